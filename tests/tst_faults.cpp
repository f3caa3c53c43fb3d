// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appprocess.h"
#include "desktop.h"
#include "otheruser.h"
#include "processmemory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// nobody, running copies of the programs the tests publish for it.
OtherUser &nobody()
{
    static OtherUser user;
    return user;
}

QString runtimeFolder()
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
}

QStringList asNobody(const QStringList &command)
{
    return nobody().asUser(command);
}

// Runs a command as nobody to its end; its exit code, or -1.
int runAsNobody(const QStringList &command, QByteArray *output = nullptr)
{
    return nobody().run(command, output);
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool chownTree(const QString &path)
{
    return nobody().chownTree(path);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Size, time and hash: enough to tell that a large file is as it was.
QString fingerprint(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QStringLiteral("%1 bytes, %2, %3")
        .arg(file.size())
        .arg(QFileInfo(path).lastModified().toMSecsSinceEpoch())
        .arg(QString::fromLatin1(hash.result().toHex()));
}

} // namespace

// Faults around the running application: other users, broken settings, no
// D-Bus. Each start is the built application under the harness's X server.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAndShowsItsWindow();
    void otherUserCannotConnect();
    void brokenSettings_data();
    void brokenSettings();
    void settingsNotToRead_data();
    void settingsNotToRead();
    void unreadableLockIsTakenOver();

private:
    // Empty when this machine can run programs as another user.
    static QString whyNobodyCannotRun();
    // Starts the application as nobody, with home as its home; returns its windows.
    static QStringList startAsNobody(AppProcess &app, const QTemporaryDir &home);

    Desktop desktop;
};

void TestFaults::initTestCase()
{
    if (AppProcess::binary().isEmpty())
        QSKIP("KIV_GPS_BINARY is not set: run through the harness");
    QVERIFY2(desktop.startWindowManager(), "openbox did not start");
    // What nobody runs, copied out of the build tree, whose parents it may
    // not enter. Failing here is a fault of the set-up, not a reason to skip.
    if (whyNobodyCannotRun().isEmpty()) {
        QVERIFY2(!nobody().publish(AppProcess::binary(), { QStringLiteral("position") }).isEmpty(),
                 qPrintable(nobody().error()));
        QVERIFY2(!nobody().publish(QStringLiteral(KIV_SOCKET_PROBE)).isEmpty(),
                 qPrintable(nobody().error()));
        // The homes the cases make for nobody, too.
        qputenv("TMPDIR", QFile::encodeName(OtherUser::openFolder()));
    }
}

QString TestFaults::whyNobodyCannotRun()
{
    return nobody().whyUnavailable();
}

QStringList TestFaults::startAsNobody(AppProcess &app, const QTemporaryDir &home)
{
    QProcessEnvironment env = app.processEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.filePath(QStringLiteral("system")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    app.setProcessEnvironment(env);
    app.QProcess::start(QStringLiteral("setpriv"), asNobody({ AppProcess::binary() }));
    if (!app.waitForStarted(5000))
        return {};
    return Desktop::windowsOf(app.processId());
}

// Also run with no system bus and with no session bus (see CMakeLists.txt).
void TestFaults::startsAndShowsItsWindow()
{
    qInfo("system bus %s, session bus %s", qgetenv("DBUS_SYSTEM_BUS_ADDRESS").constData(),
          qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
    AppProcess app;
    app.start();
    const QStringList windows = Desktop::windowsOf(app.processId());
    QCOMPARE(windows.size(), 1);
    QCOMPARE(Desktop::title(windows.constFirst()), QStringLiteral("GPS/GLONASS"));
    QTRY_VERIFY(Desktop::isViewable(windows.constFirst()));
    QTest::qWait(1000);
    QCOMPARE(app.state(), QProcess::Running);
    // The single instance needs no bus either.
    AppProcess second;
    second.start();
    QCOMPARE(second.finish(), 255);
    QCOMPARE(app.state(), QProcess::Running);
}

void TestFaults::otherUserCannotConnect()
{
    const QString why = whyNobodyCannotRun();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    AppProcess primary;
    primary.start();
    QCOMPARE(Desktop::windowsOf(primary.processId()).size(), 1);
    const QStringList sockets
        = QDir(runtimeFolder()).entryList({ QStringLiteral("*.socket") }, QDir::System);
    QCOMPARE(sockets.size(), 1);
    const QString socket = runtimeFolder() + QLatin1Char('/') + sockets.constFirst();
    const QString probe = QStringLiteral(KIV_SOCKET_PROBE);

    // The owner gets in; that is what the probe sees when it works.
    QProcess owner;
    owner.start(probe, { socket });
    QVERIFY(owner.waitForFinished(5000));
    QCOMPARE(owner.exitCode(), 0);

    QByteArray refusal;
    QCOMPARE(runAsNobody({ probe, socket }, &refusal), 1);
    qInfo("nobody, private folder: %s", refusal.trimmed().constData());

    // Even with every folder on the way opened up, the socket itself is the
    // owner's alone.
    QStringList opened;
    for (QDir dir(runtimeFolder()); !dir.isRoot(); dir.cdUp()) {
        if ((modeOf(dir.path()) & S_IXOTH) == 0)
            opened << dir.path();
    }
    QVector<mode_t> modes;
    for (const QString &folder : qAsConst(opened)) {
        modes << modeOf(folder);
        QVERIFY(setMode(folder, modes.last() | S_IXOTH));
    }
    const int opensUp = runAsNobody({ probe, socket }, &refusal);
    for (int i = 0; i < opened.size(); ++i)
        setMode(opened.at(i), modes.at(i));
    QCOMPARE(opensUp, 1);
    qInfo("nobody, open folders: %s", refusal.trimmed().constData());
    QCOMPARE(primary.state(), QProcess::Running);
}

void TestFaults::brokenSettings_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<QString>("file"); // below the home
    QTest::addColumn<bool>("told"); // one line on standard error names it

    const QString user = QStringLiteral("config/kiv/gps.conf");
    const QByteArray plain("[General]\nidle-restart=600000\n\n[window]\ncolour=blue\n");
    QByteArray junk;
    for (int i = 0; i < 512; ++i)
        junk += char((i * 37 + 11) & 0xff);
    QTest::newRow("writable, plain") << plain << 0644 << 0755 << false << user << false;
    QTest::newRow("unreadable") << plain << 0000 << 0755 << true << user << false;
    QTest::newRow("binary junk") << junk << 0644 << 0755 << true << user << true; // has an "@"
    QTest::newRow("unterminated group") << QByteArray("[General\nidle-restart=1000\n[window\n")
                                        << 0644 << 0755 << true << user << false;
    // Lines that Qt's parser drops without an error, and would not write back.
    QTest::newRow("line without a value")
        << QByteArray("[General]\nidle-restart=600000\nmy own note\n") << 0644 << 0755 << true
        << user << false;
    QTest::newRow("comment") << QByteArray("; keep me\n[General]\nidle-restart=600000\n") << 0644
                             << 0755 << true << user << false;
    QTest::newRow("read-only folder") << plain << 0644 << 0555 << true << user << false;
    QTest::newRow("read-only folder, no file")
        << QByteArray() << 0644 << 0555 << true << user << false;
    // Values Qt would decode as types: a list of 2^31 entries (std::bad_alloc,
    // abort), a cursor and a pixmap. The system's and the organisation's file
    // are read too, on a first run as well.
    const QByteArray list(R"(@Variant(\0\0\0\t\x7f\xff\xff\xff))");
    QTest::newRow("@Variant: 47 bytes") << "[General]\nx=" + list + '\n'
                                        << 0644 << 0755 << true << user << true;
    QTest::newRow("@Variant: a cursor")
        << QByteArray("[General]\nidle-restart=600000\ncursor=@Variant(\\0\\0\\0\\xJ)\n") << 0644
        << 0755 << true << user << true;
    QTest::newRow("@Variant: a pixmap")
        << QByteArray("[General]\npixmap=@Variant(\\0\\0\\0\\x41\\0\\0\\0\\0)\n") << 0644 << 0755
        << true << user << true;
    QTest::newRow("@Variant: 2^31 strings, the organisation's") << QByteArray(R"([General]
names=@Variant(\0\0\0\v\x7f\xff\xff\xff)
)") << 0644 << 0755 << true << QStringLiteral("config/kiv.conf") << true;
    QTest::newRow("@Variant: 47 bytes, the system's")
        << "[General]\nx=" + list + '\n'
        << 0644 << 0755 << true << QStringLiteral("system/kiv/gps.conf") << true;
}

// The user's settings survive whatever state they are in: the application
// starts with the defaults and never replaces the file by a broken one. Run
// as nobody, since root reads and writes whatever it likes.
void TestFaults::brokenSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, unchanged);
    QFETCH(QString, file);
    QFETCH(bool, told);
    const QString why = whyNobodyCannotRun();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(setMode(home.path(), 0755));
    const QString path = home.filePath(file);
    const QString folder = QFileInfo(path).path();
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(runtime));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(chownTree(home.path()));
    QVERIFY(setMode(runtime, 0700));
    if (!content.isEmpty())
        QVERIFY(setMode(path, mode_t(fileMode)));
    QVERIFY(setMode(folder, mode_t(folderMode)));

    AppProcess app;
    QCOMPARE(startAsNobody(app, home).size(), 1);
    QTest::qWait(500);
    QCOMPARE(app.state(), QProcess::Running);
    app.stop();
    const QByteArray errors = app.readAllStandardError();
    const QByteArray named = QFile::encodeName(path);
    QCOMPARE(errors.count(named), told ? 1 : 0);
    if (told)
        QVERIFY2(errors.contains("settings file " + named + " not read"), errors.constData());

    if (!content.isEmpty())
        QCOMPARE(int(modeOf(path)), fileMode);
    QCOMPARE(int(modeOf(folder)), folderMode);
    const QByteArray after = contentOf(path); // root reads it whatever its mode
    if (unchanged) {
        QCOMPARE(after, content);
        // Nothing written beside it either, no half-done temporary file.
        QStringList expected;
        if (!content.isEmpty())
            expected << QFileInfo(path).fileName();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), expected);
        return;
    }
    QVERIFY2(after.contains("idle-restart=600000"), after.constData());
    QVERIFY2(after.contains("restart-after-sleep=10000"), after.constData());
    QVERIFY2(after.contains("colour=blue"), after.constData());
}

void TestFaults::settingsNotToRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("100 MB of plain lines") << QStringLiteral("lines");
    QTest::newRow("100 MB on one line") << QStringLiteral("line");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
}

// A settings file that is far too large, or no file at all, is not read: the
// window shows as soon as ever, with the defaults, the file stays as it was,
// and one line says so.
void TestFaults::settingsNotToRead()
{
    QFETCH(QString, kind);
    AppProcess app;
    const QString folder = app.configFolder() + QStringLiteral("/kiv");
    const QString path = folder + QStringLiteral("/gps.conf");
    QVERIFY(QDir().mkpath(folder));
    if (kind == QLatin1String("lines") || kind == QLatin1String("line")) {
        // Plain lines without the defaults: a file Qt would otherwise rewrite whole.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nrestart-after-sleep=2000\n[mine]\n");
        const QByteArray chunk = kind == QLatin1String("lines")
            ? QByteArray("colour=blue\n").repeated(1 << 16)
            : QByteArray(1 << 20, 'x');
        if (kind == QLatin1String("line"))
            file.write("long=");
        while (file.size() < 100 * 1000 * 1000)
            QCOMPARE(file.write(chunk), qint64(chunk.size()));
        file.write("\n");
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    const QString before
        = QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() ? fingerprint(path) : QString();

    QElapsedTimer clock;
    clock.start();
    app.start();
    QCOMPARE(Desktop::windowsOf(app.processId()).size(), 1);
    qInfo("window after %lld ms, peak resident memory %lld MiB", clock.elapsed(),
          ProcessMemory::peakResidentKiB(app.processId()) / 1024);
    QTest::qWait(500);
    QCOMPARE(app.state(), QProcess::Running);
    app.stop();
    QCOMPARE(app.readAllStandardError().count("settings file " + QFile::encodeName(path)), 1);

    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                    | QDir::NoDotAndDotDot),
             QStringList { QStringLiteral("gps.conf") });
    if (!before.isEmpty())
        QCOMPARE(fingerprint(path), before);
}

// A lock file that its owner may not even read is still taken over once
// its process is gone. As nobody: root reads whatever it likes.
void TestFaults::unreadableLockIsTakenOver()
{
    const QString why = whyNobodyCannotRun();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(setMode(home.path(), 0755) && QDir().mkpath(runtime));
    QVERIFY(chownTree(home.path()));
    QVERIFY(setMode(runtime, 0700));
    {
        AppProcess crashed;
        QCOMPARE(startAsNobody(crashed, home).size(), 1);
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));
    }
    const QStringList locks = QDir(runtime).entryList({ QStringLiteral("*.lock") }, QDir::Files);
    QCOMPARE(locks.size(), 1);
    QVERIFY(setMode(runtime + QLatin1Char('/') + locks.constFirst(), 0000));

    AppProcess successor;
    QCOMPARE(startAsNobody(successor, home).size(), 1);
    QTest::qWait(500);
    QCOMPARE(successor.state(), QProcess::Running);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
