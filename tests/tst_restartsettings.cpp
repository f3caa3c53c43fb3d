// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "restartsettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Which settings files the model may write its defaults into: only those that
// Qt writes back with every line intact.
class TestRestartSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void read_data();
    void read();
    void defaultFiles();
    void mayHoldTypedValue_data();
    void mayHoldTypedValue();
    void load_data();
    void load();

private:
    // Stands in for both the user's and the system's configuration folders, so no real settings
    // are read or written. It is removed with this object.
    QTemporaryDir m_home;
};

void TestRestartSettings::initTestCase()
{
    // The names kivInit() gives; every folder QSettings() reads is one of ours.
    QCoreApplication::setOrganizationName(QStringLiteral("kiv"));
    // With these two names Qt's own file is user/kiv/gps.conf below m_home, and it falls back to
    // user/kiv.conf, system/kiv/gps.conf and system/kiv.conf.
    QCoreApplication::setApplicationName(QStringLiteral("gps"));
    // Both variables are set before the first QSettings is made, because Qt may look the folders
    // up once and keep them for the whole process.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("user"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home.filePath(QStringLiteral("system"))));
}

void TestRestartSettings::read_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("rewritable");
    // This column and the next hold what read() must return, in milliseconds, whether or not the
    // file may be rewritten.
    QTest::addColumn<int>("idleRestart");
    QTest::addColumn<int>("restartAfterSleep");

    // 300000 and 10000 are the defaults, returned when a key is absent.
    QTest::newRow("no file") << QByteArray() << true << 300000 << 10000;
    // The file exists here with no bytes in it, unlike the row above, where the null array keeps
    // it from being created.
    QTest::newRow("empty") << QByteArray("") << true << 300000 << 10000;
    // Keys under [General] are read without a group name, just like keys above any group header.
    // The foreign [window] group does not stop a rewrite.
    QTest::newRow("plain") << QByteArray("[General]\nidle-restart=600000\n[window]\ncolour=blue\n")
                           << true << 600000 << 10000;
    QTest::newRow("CRLF and blanks")
        << QByteArray("[General]\r\n  idle-restart = 20000 \r\n\r\n") << true << 20000 << 10000;
    // Too short an idle time reads as the shortest one; off stays off.
    QTest::newRow("5 ms") << QByteArray("idle-restart=5\n") << true << 10000 << 10000;
    QTest::newRow("just below the shortest")
        << QByteArray("idle-restart=9999\n") << true << 10000 << 10000;
    QTest::newRow("the shortest") << QByteArray("idle-restart=10000\n") << true << 10000 << 10000;
    // Only positive values below 10000 are raised to it: 5 becomes 10000, while -5 stays -5.
    QTest::newRow("off") << QByteArray("idle-restart=-5\n") << true << -5 << 10000;
    // The sleep value is cut off at 0 instead, so -10000 does not survive as a negative number.
    QTest::newRow("negative") << QByteArray("restart-after-sleep=-10000\n") << true << 300000 << 0;
    // The key is present, so the default does not apply: the text converts to 0, and 0 is not
    // raised to the shortest time.
    QTest::newRow("not a number") << QByteArray("idle-restart=soon\n") << true << 0 << 10000;
    // From here on the files must not be rewritten, yet their values still count: each row reads
    // 70000, not the default.
    QTest::newRow("comment") << QByteArray("; mine\nidle-restart=70000\n") << false << 70000
                             << 10000;
    QTest::newRow("line without =")
        << QByteArray("idle-restart=70000\nnote\n") << false << 70000 << 10000;
    // The length is given because the constructor would otherwise stop at the NUL: 19 bytes for
    // the first line, then the NUL and a newline make 21.
    QTest::newRow("NUL byte") << QByteArray("idle-restart=70000\n\0\n", 21) << false << 70000
                              << 10000;
    QTest::newRow("vertical tab") << QByteArray("\v\nidle-restart=70000\n") << false << 70000
                                  << 10000;
    // The file holds a backslash and the letter t, not a tab.
    QTest::newRow("escape") << QByteArray("idle-restart=70000\nname=a\\tb\n") << false << 70000
                            << 10000;
    // Qt decodes %41 to A and would write the key back as A=1, a different line.
    QTest::newRow("percent key") << QByteArray("idle-restart=70000\n%41=1\n") << false << 70000
                                 << 10000;
    QTest::newRow("quoted") << QByteArray("idle-restart=70000\nname=\"a;b\"\n") << false << 70000
                            << 10000;
    QTest::newRow("variant") << QByteArray("idle-restart=70000\nsize=@Size(1 2)\n") << false
                             << 70000 << 10000;
    QTest::newRow("unterminated group")
        << QByteArray("[General\nidle-restart=70000\n") << false << 70000 << 10000;
}

void TestRestartSettings::read()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, rewritable);
    QFETCH(int, idleRestart);
    QFETCH(int, restartAfterSleep);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("gps.conf"));
    // isNull() and not isEmpty(): the "empty" row must still create its file.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    {
        // The inner scope matters: destroying the QSettings writes pending changes to disk, so the
        // checks below see the final file.
        QSettings settings(path, QSettings::IniFormat);
        // Asked before read(), which may add the defaults and so change what is being judged.
        QCOMPARE(RestartSettings::isRewritable(settings), rewritable);
        const RestartSettings values = RestartSettings::read(settings);
        QCOMPARE(values.idleRestart, idleRestart);
        QCOMPARE(values.restartAfterSleep, restartAfterSleep);
    }
    QFile file(path);
    if (!rewritable) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte, so even a reordered or reformatted line would fail.
        QCOMPARE(file.readAll(), content);
        return;
    }
    // The defaults were added to what was there.
    QSettings again(path, QSettings::IniFormat);
    // Only the presence of both keys is checked; their values were compared above.
    QCOMPARE(again.value(QStringLiteral("idle-restart")).isValid(), true);
    QCOMPARE(again.value(QStringLiteral("restart-after-sleep")).isValid(), true);
}

void TestRestartSettings::defaultFiles()
{
    const QStringList files = RestartSettings::defaultFiles();
    // The first entry must be the file Qt itself writes to. value(0) gives an empty string for an
    // empty list, so that case fails here and does not crash.
    QCOMPARE(files.value(0), QSettings().fileName());
    // The fallback files are looked up without regard to their order.
    QVERIFY(files.contains(m_home.filePath(QStringLiteral("user/kiv.conf"))));
    QVERIFY(files.contains(m_home.filePath(QStringLiteral("system/kiv/gps.conf"))));
    QVERIFY(files.contains(m_home.filePath(QStringLiteral("system/kiv.conf"))));
}

void TestRestartSettings::mayHoldTypedValue_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("typed");

    // A raw string, so the backslashes reach the file as written.
    const QByteArray list = R"(@Variant(\0\0\0\t\x7f\xff\xff\xff))";
    QTest::newRow("plain") << QByteArray("[General]\nidle-restart=60000\n") << false;
    // An @ counts only where a value begins, not inside a word.
    QTest::newRow("in a word") << QByteArray("mail=me@example.org\n") << false;
    QTest::newRow("known escapes") << QByteArray(R"(name="a\tb\\c\"d")") << false;
    QTest::newRow("a list of 2^31") << "x=" + list << true;
    QTest::newRow("a size") << QByteArray("size=@Size(1 2)") << true;
    // Qt would return the plain text @x for this, but a value starting with @ is reported all the
    // same: the check leans towards refusing.
    QTest::newRow("text Qt reads as @x") << QByteArray("x=@@x") << true;
    // Qt decodes each element of a comma-separated list by itself, so an @ after a comma begins a
    // value too.
    QTest::newRow("in a list") << "x=1, " + list << true;
    // Empty quotes add nothing to the value, which leaves the @ as its first character.
    QTest::newRow("after quotes") << "x=\"\" " + list << true;
    QTest::newRow("after a continued line") << "x=\\\n" + list << true;
    // Hexadecimal 40 and octal 100 are both 64, the code of @, so an escape can spell the first
    // character.
    QTest::newRow("hex escape") << QByteArray(R"(x=\x40Variant(\0))") << true;
    QTest::newRow("octal escape") << QByteArray(R"(x=\100Variant(\0))") << true;
    QTest::newRow("after an escape Qt drops") << "x=\\q" + list << true;
    QTest::newRow("first byte") << list << true;
}

// Whatever Qt would decode as a type is seen in the raw text.
void TestRestartSettings::mayHoldTypedValue()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, typed);
    QCOMPARE(RestartSettings::mayHoldTypedValue(content), typed);
    // Typed content stops here, so Qt is never asked to decode it.
    if (typed)
        return;
    // And what passes decodes to text only.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plain.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    // Asking for the value is what makes Qt decode it. A string list would fail as well, since its
    // type is not QString.
    for (const QString &key : settings.allKeys())
        QCOMPARE(settings.value(key).userType(), int(QMetaType::QString));
}

void TestRestartSettings::load_data()
{
    QTest::addColumn<QString>("file"); // below the test's home
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("idleRestart");

    const qint64 bound = RestartSettings::MaxFileSize;
    const QString user = QStringLiteral("user/kiv/gps.conf");
    QTest::newRow("no file") << user << QString() << qint64(0) << 300000;
    // The bound is inclusive: a file of exactly MaxFileSize bytes yields its 60000, one byte more
    // yields the default 300000.
    QTest::newRow("the largest read") << user << QStringLiteral("lines") << bound << 60000;
    QTest::newRow("a byte more") << user << QStringLiteral("lines") << bound + 1 << 300000;
    QTest::newRow("one long line") << user << QStringLiteral("line") << 4 * bound << 300000;
    QTest::newRow("the organisation's, too large")
        << QStringLiteral("user/kiv.conf") << QStringLiteral("lines") << bound + 1 << 300000;
    QTest::newRow("the system's, too large")
        << QStringLiteral("system/kiv/gps.conf") << QStringLiteral("lines") << bound + 1 << 300000;
    // Neither may block or run the start out of memory.
    QTest::newRow("FIFO") << user << QStringLiteral("fifo") << qint64(0) << 300000;
    QTest::newRow("link to /dev/zero") << user << QStringLiteral("zero") << qint64(0) << 300000;
    QTest::newRow("folder") << user << QStringLiteral("folder") << qint64(0) << 300000;
    // Qt would decode these as soon as a key is asked for, in any of the files.
    QTest::newRow("typed value, the user's")
        << user << QStringLiteral("typed") << qint64(0) << 300000;
    QTest::newRow("typed value, the organisation's")
        << QStringLiteral("user/kiv.conf") << QStringLiteral("typed") << qint64(0) << 300000;
    QTest::newRow("typed value, the system's")
        << QStringLiteral("system/kiv/gps.conf") << QStringLiteral("typed") << qint64(0) << 300000;
}

// The default settings, unless a file is one that Qt should not read: then
// the defaults, and the file as it was.
void TestRestartSettings::load()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(qint64, size);
    QFETCH(int, idleRestart);
    const QString path = m_home.filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QByteArray content;
    if (kind == QLatin1String("lines")) {
        // Plain lines that Qt would rewrite, with the defaults added.
        content = "[General]\nidle-restart=60000\n[mine]\n";
        // Lines are added until size is reached, then cut to size - 1 with a newline on top. For a
        // size of 100 that is 99 bytes plus one, so the file has exactly the length the row asks
        // for.
        for (int i = 0; content.size() < size; ++i)
            content += "key" + QByteArray::number(i) + "=value\n";
        content.truncate(int(size - 1));
        content += '\n';
    } else if (kind == QLatin1String("line")) {
        // Here size counts the x characters alone, so the file is a little longer than that.
        content = "[General]\nidle-restart=60000\nmine=" + QByteArray(int(size), 'x') + '\n';
    } else if (kind == QLatin1String("typed")) {
        // The line breaks belong to the raw string, so its lines must not be indented.
        content = R"([General]
idle-restart=60000
x=@Variant(\0\0\0\t\x7f\xff\xff\xff)
)";
    }
    // The "no file" row has neither content nor a matching kind below, so its path stays absent.
    if (!content.isEmpty()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(content), qint64(content.size()));
    } else if (kind == QLatin1String("fifo")) {
        // Nothing opens the other end, so a plain open for reading would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        // The device reports size 0 but never ends, so a limit on the reported size alone would
        // let it through.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    }

    const RestartSettings values = RestartSettings::load();
    QCOMPARE(values.idleRestart, idleRestart);
    QCOMPARE(values.restartAfterSleep, RestartSettings::DefaultRestartAfterSleep);
    // Only the files written above are read back: content is empty for the FIFO and the device,
    // where reading would not end.
    if (!content.isEmpty()) {
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray after = in.readAll();
        // Only the file that was read got the missing default.
        QCOMPARE(after == content,
                 size > RestartSettings::MaxFileSize || kind == QLatin1String("typed"));
    }
    // Each row cleans up after itself, because a file left behind would be a fallback for the next
    // one. rmdir() also fails if something was put into the folder. For a link, remove() deletes
    // the link and not its target. Without a kind, it does not matter whether load() created a
    // file.
    QFileInfo entry(path);
    if (entry.isDir())
        QVERIFY(QDir().rmdir(path));
    else
        QVERIFY(QFile::remove(path) || kind.isEmpty());
}

QTEST_GUILESS_MAIN(TestRestartSettings)
#include "tst_restartsettings.moc"
