// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

// Reads one JSON text in place, value by value, as its user asks: nothing is
// built that is not asked for, and what is skipped is checked all the same.
// Any fault (bad syntax or UTF-8, nesting too deep) fails the whole text, and
// from then on every read fails. There is no limit on the size of an array.
class JsonReader
{
public:
    static constexpr int MaxDepth = 32;

    explicit JsonReader(const QByteArray &text);

    // Each reads the next value, whatever it is, and says whether it had the
    // type asked for; a value of another type is skipped.
    bool readNumber(double *value);
    bool readBool(bool *value);
    bool readString(QString *value);
    void skip();
    // Calls member(key) for each member of an object, in the text's order;
    // member reads the member's value. The key lives until the next read.
    template<class Member> bool readObject(Member member);
    // Calls element() for each element of an array, which reads it.
    template<class Element> bool readArray(Element element);

    // Whether the text was one value, with nothing after it, and read whole.
    bool finish();
    bool failed() const { return m_failed; }

private:
    // The elements of an object or an array, between open and close.
    template<class Each> bool readElements(char open, char close, Each each);
    bool enter(char open); // skips a value that does not start with open
    bool next(char close); // after an element: true at close, false before the next one
    bool readKey(std::string_view *key);
    // The bytes between the quotes, checked; whether they hold an escape.
    bool scanString(const char **begin, const char **end, bool *escaped);
    bool scanNumber(const char **end);
    bool skipLiteral(std::string_view literal);
    void skipSpace();
    bool fail();

    const char *m_pos;
    const char *m_end;
    int m_depth = 0;
    bool m_failed = false;
    std::string m_key; // a key that held an escape, decoded
};

template<class Member> bool JsonReader::readObject(Member member)
{
    return readElements('{', '}', [&] {
        std::string_view key;
        if (readKey(&key))
            member(key);
    });
}

template<class Element> bool JsonReader::readArray(Element element)
{
    return readElements('[', ']', element);
}

template<class Each> bool JsonReader::readElements(char open, char close, Each each)
{
    if (!enter(open))
        return false;
    skipSpace();
    if (m_pos < m_end && *m_pos == close) {
        ++m_pos;
        --m_depth;
        return true;
    }
    do {
        each();
    } while (!next(close));
    return !m_failed;
}
