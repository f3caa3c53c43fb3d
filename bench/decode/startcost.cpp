// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kiv-bench-decode-start-PARSER: a bare program that reads the class of one
// gpsd line with one parser, or with none ("bare"), and ends. What a parser
// adds to start-up and memory is its program against the bare one:
//
//   valgrind --tool=callgrind build/bench/decode/kiv-bench-decode-start-qt
//                                         instructions, the loader's included
//   /usr/bin/time -f %M build/bench/decode/kiv-bench-decode-start-qt
//                                         peak resident memory, KiB
#include <QByteArray>
#include <QString>

#if defined(KIV_PARSER_QT)
#include <QJsonDocument>
#include <QJsonObject>
#elif defined(KIV_PARSER_RAPIDJSON)
#include <rapidjson/document.h>
#elif defined(KIV_PARSER_SIMDJSON)
#include <simdjson.h>
#endif

#include <cstdio>

int main(int argc, char **argv)
{
    // From the command line, so that nothing is worked out while compiling.
    const QByteArray line
        = argc > 1 ? QByteArray(argv[1]) : QByteArray(R"({"class":"TPV","mode":3,"lat":44.0})");
    QString kind;
#if defined(KIV_PARSER_QT)
    kind = QJsonDocument::fromJson(line).object().value(QLatin1String("class")).toString();
#elif defined(KIV_PARSER_RAPIDJSON)
    rapidjson::Document document;
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
        line.constData(), size_t(line.size()));
    if (document.IsObject() && document.HasMember("class") && document["class"].IsString())
        kind = QString::fromUtf8(document["class"].GetString());
#elif defined(KIV_PARSER_SIMDJSON)
    simdjson::dom::parser parser;
    std::string_view text;
    if (!parser.parse(line.constData(), size_t(line.size()))["class"].get_string().get(text))
        kind = QString::fromUtf8(text.data(), int(text.size()));
#else
    kind = QString::fromLatin1(line.mid(10, 3));
#endif
    std::puts(qPrintable(kind));
    return 0;
}
