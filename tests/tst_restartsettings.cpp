// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "restartsettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Which settings files the model may write its defaults into: only those that
// Qt writes back with every line intact.
class TestRestartSettings : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void TestRestartSettings::read_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("rewritable");
    QTest::addColumn<int>("idleRestart");
    QTest::addColumn<int>("restartAfterSleep");

    QTest::newRow("no file") << QByteArray() << true << 300000 << 10000;
    QTest::newRow("empty") << QByteArray("") << true << 300000 << 10000;
    QTest::newRow("plain") << QByteArray("[General]\nidle-restart=600000\n[window]\ncolour=blue\n")
                           << true << 600000 << 10000;
    QTest::newRow("CRLF and blanks")
        << QByteArray("[General]\r\n  idle-restart = 5 \r\n\r\n") << true << 5 << 10000;
    QTest::newRow("negative") << QByteArray("restart-after-sleep=-10000\n") << true << 300000 << 0;
    QTest::newRow("not a number") << QByteArray("idle-restart=soon\n") << true << 0 << 10000;
    QTest::newRow("comment") << QByteArray("; mine\nidle-restart=7\n") << false << 7 << 10000;
    QTest::newRow("line without =") << QByteArray("idle-restart=7\nnote\n") << false << 7 << 10000;
    QTest::newRow("NUL byte") << QByteArray("idle-restart=7\n\0\n", 17) << false << 7 << 10000;
    QTest::newRow("vertical tab") << QByteArray("\v\nidle-restart=7\n") << false << 7 << 10000;
    QTest::newRow("escape") << QByteArray("idle-restart=7\nname=a\\tb\n") << false << 7 << 10000;
    QTest::newRow("percent key") << QByteArray("idle-restart=7\n%41=1\n") << false << 7 << 10000;
    QTest::newRow("quoted") << QByteArray("idle-restart=7\nname=\"a;b\"\n") << false << 7 << 10000;
    QTest::newRow("variant") << QByteArray("idle-restart=7\nsize=@Size(1 2)\n") << false << 7
                             << 10000;
    QTest::newRow("unterminated group")
        << QByteArray("[General\nidle-restart=7\n") << false << 7 << 10000;
}

void TestRestartSettings::read()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, rewritable);
    QFETCH(int, idleRestart);
    QFETCH(int, restartAfterSleep);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("gps.conf"));
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    {
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(RestartSettings::isRewritable(settings), rewritable);
        const RestartSettings values = RestartSettings::read(settings);
        QCOMPARE(values.idleRestart, idleRestart);
        QCOMPARE(values.restartAfterSleep, restartAfterSleep);
    }
    QFile file(path);
    if (!rewritable) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        return;
    }
    // The defaults were added to what was there.
    QSettings again(path, QSettings::IniFormat);
    QCOMPARE(again.value(QStringLiteral("idle-restart")).isValid(), true);
    QCOMPARE(again.value(QStringLiteral("restart-after-sleep")).isValid(), true);
}

QTEST_GUILESS_MAIN(TestRestartSettings)
#include "tst_restartsettings.moc"
