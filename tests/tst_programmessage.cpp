// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programmessage.h"

#include <QtTest>

// The program's lines on standard error: texts from outside as text, and short.
class TestProgramMessage : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs the two slots by name: line() runs once for each row that line_data() adds.
    void line_data();
    void line();
};

void TestProgramMessage::line_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("outside");
    QTest::addColumn<QString>("expected"); // after "tst_programmessage: "

    const QString longPath = QLatin1Char('/') + QString(300, QLatin1Char('p'));
    QTest::newRow("plain") << QStringLiteral("gpsd at %1: %2")
                           << QStringList { QStringLiteral("[::1]:2947"),
                                            QStringLiteral("No such device") }
                           << QStringLiteral("gpsd at [::1]:2947: No such device");
    // The first value is itself "%2". Filling in the values one after the other would put "b"
    // there as well and give "b and b".
    QTest::newRow("placeholders from outside stay")
        << QStringLiteral("%1 and %2") << QStringList { QStringLiteral("%2"), QStringLiteral("b") }
        << QStringLiteral("%2 and b");
    QTest::newRow("a control character in our own text")
        << QStringLiteral("a\tb") << QStringList() << QStringLiteral("a\\x09b");
    // longPath has 301 characters. 197 of them and three dots make 200, while the text after it,
    // "why" included, still follows the cut.
    QTest::newRow("cut at 200, but not our own text")
        << QStringLiteral("%1 is not read; %2") << QStringList { longPath, QStringLiteral("why") }
        << longPath.left(197) + QStringLiteral("... is not read; why");
    // No escape is cut in half: 65 of four characters fill 200 but the last.
    QTest::newRow("escapes are not split")
        << QStringLiteral("%1") << QStringList { QString(66, QChar(0x1b)) }
        << QStringLiteral("\\x1b").repeated(49) + QStringLiteral("...");
    QTest::newRow("a pair of surrogates is one character")
        << QStringLiteral("%1")
        << QStringList { QString::fromUtf8("\xf0\x9f\x9b\xb0\xf3\xa0\x80\x81") } // satellite, a tag
        << QString::fromUtf8("\xf0\x9f\x9b\xb0") + QStringLiteral("\\U000e0001");
    // Half a pair stands for no character, so its own four digits are shown, after a small u; the
    // whole character above takes a capital U and eight.
    QTest::newRow("a lone surrogate")
        << QStringLiteral("%1") << QStringList { QString(QChar(0xd800)) }
        << QStringLiteral("\\ud800");
}

void TestProgramMessage::line()
{
    QFETCH(QString, format);
    QFETCH(QStringList, outside);
    QFETCH(QString, expected);
    // The rows leave out the prefix, which is the same for all of them and is put in front here.
    QCOMPARE(programMessageLine(format, outside),
             QStringLiteral("tst_programmessage: ") + expected);
}

// A core application is enough, as only strings are compared; no display is needed.
QTEST_GUILESS_MAIN(TestProgramMessage)
#include "tst_programmessage.moc"
