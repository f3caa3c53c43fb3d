// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "jsonreader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// A pull parser: the caller asks for the value it expects, and the reader checks the grammar while
// m_pos moves through the caller's bytes, which must outlive it. A well-formed value of another
// type is skipped and the read returns false, so parsing can go on. A syntax error also returns
// false, but through fail(), which ends all further reading. enter(), readKey() and next() step
// through objects and arrays, and finish() tells the two cases apart at the end.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the UTF-8 sequence at p, or 0 when it is not one: no overlong
// forms, no surrogates, nothing past U+10FFFF.
int utf8Length(const unsigned char *p, const unsigned char *end)
{
    // The bounds test comes first, so a sequence cut off by the end is refused without reading
    // past it.
    const auto continues = [&](int i, unsigned char low = 0x80, unsigned char high = 0xbf) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    const unsigned char c = p[0];
    // 0xc0 and 0xc1 are left out, as they could only start overlong forms of values below 0x80.
    if (c >= 0xc2 && c <= 0xdf)
        return continues(1) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        // The second byte settles the special cases: after 0xe0, anything below 0xa0 would be
        // overlong; after 0xed, anything above 0x9f would be a surrogate.
        const unsigned char low = c == 0xe0 ? 0xa0 : 0x80;
        const unsigned char high = c == 0xed ? 0x9f : 0xbf;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        // After 0xf0 the values start at U+10000 with 0x90; after 0xf4 they end at U+10FFFF with
        // 0x8f.
        const unsigned char low = c == 0xf0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xf4 ? 0x8f : 0xbf;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

// Puts six bits in each continuation byte and the rest in the lead byte: U+20AC becomes e2 82 ac.
// Surrogates are not checked here; unescape() replaces them first.
void appendUtf8(std::string *out, char32_t code)
{
    if (code < 0x80) {
        out->push_back(char(code));
    } else if (code < 0x800) {
        out->push_back(char(0xc0 | (code >> 6)));
        out->push_back(char(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out->push_back(char(0xe0 | (code >> 12)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3f)));
        out->push_back(char(0x80 | (code & 0x3f)));
    } else {
        out->push_back(char(0xf0 | (code >> 18)));
        out->push_back(char(0x80 | ((code >> 12) & 0x3f)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3f)));
        out->push_back(char(0x80 | (code & 0x3f)));
    }
}

// Needs four digits that scanString() has checked, since the -1 of hexValue() would spoil the sum.
unsigned hex4(const char *p)
{
    return unsigned(hexValue(p[0]) << 12 | hexValue(p[1]) << 8 | hexValue(p[2]) << 4
                    | hexValue(p[3]));
}

// The text between the quotes of a checked string, its escapes resolved. A
// lone surrogate escape becomes U+FFFD.
std::string unescape(const char *p, const char *end)
{
    std::string out;
    out.reserve(size_t(end - p));
    while (p < end) {
        if (*p != '\\') {
            out.push_back(*p++);
            continue;
        }
        // scanString() has made sure that a backslash is never the last byte.
        const char kind = p[1];
        p += 2;
        switch (kind) {
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            char32_t code = hex4(p);
            p += 4;
            // A high surrogate counts only with a low one right behind it: D83D and DE00 give
            // 0x10000 + 0xF400 + 0x200 = U+1F600. If the second escape is no low surrogate, p
            // stays before it and the next round reads it on its own.
            if (code >= 0xd800 && code <= 0xdbff && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                const char32_t low = hex4(p + 2);
                if (low >= 0xdc00 && low <= 0xdfff) {
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    p += 6;
                }
            }
            if (code >= 0xd800 && code <= 0xdfff)
                code = 0xfffd;
            appendUtf8(&out, code);
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            out.push_back(kind);
        }
    }
    return out;
}

} // namespace

JsonReader::JsonReader(const QByteArray &text)
    : m_pos(text.constData())
    , m_end(text.constData() + text.size())
{
}

bool JsonReader::readNumber(double *value)
{
    skipSpace();
    const char *begin = m_pos;
    const char *end = nullptr;
    if (m_pos == m_end || !(*m_pos == '-' || isDigit(*m_pos))) {
        skip();
        return false;
    }
    if (!scanNumber(&end))
        return false;
    // from_chars() ignores the locale, so the decimal separator is a point everywhere.
    const auto result = std::from_chars(begin, end, *value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large is infinite, too small is zero; the grammar was checked.
        const char *exponent
            = std::find_if(begin, end, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = exponent < end && exponent[1] == '-';
        *value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (*begin == '-')
            *value = -*value;
    } else if (result.ec != std::errc()) {
        return fail();
    }
    m_pos = end;
    return true;
}

bool JsonReader::readBool(bool *value)
{
    skipSpace();
    if (m_pos < m_end && (*m_pos == 't' || *m_pos == 'f')) {
        *value = *m_pos == 't';
        // The first letter is only a guess, checked here. On "tru" this fails with *value already
        // set, so use it only after true.
        return skipLiteral(*value ? "true" : "false");
    }
    skip();
    return false;
}

bool JsonReader::readString(QString *value)
{
    skipSpace();
    if (m_pos == m_end || *m_pos != '"') {
        skip();
        return false;
    }
    const char *begin = nullptr;
    const char *end = nullptr;
    bool escaped = false;
    if (!scanString(&begin, &end, &escaped))
        return false;
    // Without escapes the bytes are final and convert straight from the input.
    if (escaped) {
        const std::string text = unescape(begin, end);
        *value = QString::fromUtf8(text.data(), int(text.size()));
    } else {
        *value = QString::fromUtf8(begin, int(end - begin));
    }
    return true;
}

void JsonReader::skip()
{
    skipSpace();
    // A value is missing here. Calls after fail() end here too, as it moves m_pos to the end.
    if (m_pos == m_end) {
        fail();
        return;
    }
    // Nesting is bounded by enter(), so the recursion is too.
    switch (*m_pos) {
    case '{':
        readObject([this](std::string_view) { skip(); });
        break;
    case '[':
        readArray([this] { skip(); });
        break;
    case '"': {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool escaped = false;
        // The result can be ignored: a bad string has already set m_failed.
        scanString(&begin, &end, &escaped);
        break;
    }
    case 't':
        skipLiteral("true");
        break;
    case 'f':
        skipLiteral("false");
        break;
    case 'n':
        skipLiteral("null");
        break;
    default: {
        const char *end = nullptr;
        // scanNumber() only measures, so the move past the number is made here.
        if (scanNumber(&end))
            m_pos = end;
    }
    }
}

bool JsonReader::finish()
{
    // Only white space may follow the value: after reading the 1 of "1 2", this fails.
    skipSpace();
    if (m_pos != m_end)
        fail();
    return !m_failed;
}

bool JsonReader::enter(char open)
{
    skipSpace();
    if (m_pos == m_end || *m_pos != open) {
        skip();
        return false;
    }
    // next() lowers the depth again at the closing bracket. Here it needs no undoing, as a failure
    // is final.
    if (++m_depth > MaxDepth)
        return fail();
    ++m_pos;
    return true;
}

bool JsonReader::next(char close)
{
    skipSpace();
    // True means stop, so a loop over the elements also ends after a failure.
    if (m_failed)
        return true;
    // A comma promises another element: in "[1,]" the next read meets the ']' and fails.
    if (m_pos < m_end && *m_pos == ',') {
        ++m_pos;
        return false;
    }
    if (m_pos < m_end && *m_pos == close) {
        ++m_pos;
        --m_depth;
        return true;
    }
    fail();
    return true;
}

bool JsonReader::readKey(std::string_view *key)
{
    skipSpace();
    const char *begin = nullptr;
    const char *end = nullptr;
    bool escaped = false;
    if (m_pos == m_end || *m_pos != '"' || !scanString(&begin, &end, &escaped))
        return fail();
    if (escaped) {
        // The view points into m_key, so it holds only until another escaped key is read, even one
        // in a nested object. A plain key points into the input.
        m_key = unescape(begin, end);
        *key = m_key;
    } else {
        *key = std::string_view(begin, size_t(end - begin));
    }
    skipSpace();
    if (m_pos == m_end || *m_pos != ':')
        return fail();
    ++m_pos;
    return true;
}

// Expects m_pos on the opening quote. On success *begin and *end enclose the raw text without its
// quotes, and m_pos is past the closing one.
bool JsonReader::scanString(const char **begin, const char **end, bool *escaped)
{
    const char *p = m_pos + 1; // after the opening quote
    *begin = p;
    *escaped = false;
    while (p < m_end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            *end = p;
            m_pos = p + 1;
            return true;
        }
        // JSON allows control characters in a string only as escapes.
        if (c < 0x20)
            return fail();
        if (c == '\\') {
            *escaped = true;
            if (p + 1 >= m_end)
                return fail();
            const char kind = p[1];
            // strchr() also finds the terminating zero of its list, so a zero byte after the
            // backslash is ruled out separately.
            if (kind == 'u') {
                if (m_end - p < 6)
                    return fail();
                for (int i = 2; i < 6; ++i) {
                    if (hexValue(p[i]) < 0)
                        return fail();
                }
                p += 6;
            } else if (kind != '\0' && std::strchr("\"\\/bfnrt", kind)) {
                p += 2;
            } else {
                return fail();
            }
        } else if (c < 0x80) {
            ++p;
        } else {
            const int length = utf8Length(reinterpret_cast<const unsigned char *>(p),
                                          reinterpret_cast<const unsigned char *>(m_end));
            if (length == 0)
                return fail();
            p += length;
        }
    }
    return fail();
}

bool JsonReader::scanNumber(const char **end)
{
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    const char *p = m_pos;
    if (p < m_end && *p == '-')
        ++p;
    if (p < m_end && *p == '0') {
        // No digit may follow a leading zero: in "012" the scan stops after the 0, and next() or
        // finish() then fails on the 1.
        ++p;
    } else if (p < m_end && isDigit(*p)) {
        while (p < m_end && isDigit(*p))
            ++p;
    } else {
        return fail();
    }
    if (p < m_end && *p == '.') {
        ++p;
        if (p == m_end || !isDigit(*p))
            return fail();
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (p == m_end || !isDigit(*p))
            return fail();
        while (p < m_end && isDigit(*p))
            ++p;
    }
    *end = p;
    return true;
}

bool JsonReader::skipLiteral(std::string_view literal)
{
    // substr() stops at the end of the input, so a literal cut short compares unequal.
    if (std::string_view(m_pos, size_t(m_end - m_pos)).substr(0, literal.size()) != literal)
        return fail();
    m_pos += literal.size();
    return true;
}

void JsonReader::skipSpace()
{
    while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\t' || *m_pos == '\n' || *m_pos == '\r'))
        ++m_pos;
}

bool JsonReader::fail()
{
    m_failed = true;
    // With nothing left to read, the scanning loops stop and later reads fail as well.
    m_pos = m_end;
    return false;
}
