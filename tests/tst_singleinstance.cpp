// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appprocess.h"
#include "desktop.h"

#include <QDir>
#include <QLocalSocket>
#include <QRasterWindow>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

QString runtimeFolder()
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
}

QStringList filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({ pattern }, QDir::Files | QDir::System | QDir::Hidden);
}

QByteArray framed(quint32 declaredSize, const QByteArray &body)
{
    uchar header[4];
    qToBigEndian(declaredSize, header);
    return QByteArray(reinterpret_cast<const char *>(header), 4) + body;
}

// As if left there long ago.
bool backdate(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        && file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                            QFileDevice::FileModificationTime);
}

// A private folder whose path alone is too long for a local socket.
QString makeLongFolder(const QString &parent)
{
    const QString path = parent + QLatin1Char('/') + QString(120, QLatin1Char('x'));
    if (!QDir().mkpath(path)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

void useFolders(AppProcess &app, const QString &runtime, const QString &temp)
{
    QProcessEnvironment env = app.processEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), temp);
    app.setProcessEnvironment(env);
}

const QByteArray RunsAlone("a later start will open a second window");

// A window of the test's own, laid over the application's.
class Cover : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override { }
};

} // namespace

// The single instance, against the built application: a later start hands
// over to the running one, whatever its arguments and whatever peers the
// running one has to put up with.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void laterStartRaises_data();
    void laterStartRaises();
    void simultaneousStarts_data();
    void simultaneousStarts();
    void lockLeftBehindIsTakenOver_data();
    void lockLeftBehindIsTakenOver();
    void liveLockIsNeverTakenOver();
    void unansweredLaterStartSaysWhy();
    void runtimeFolderTooLongForASocket();
    void noUsableFolder_data();
    void noUsableFolder();
    void closingTheWindowReleasesTheInstance();
    void hostilePeers_data();
    void hostilePeers();
    void unsafeRuntimeFolderIsNotUsed();

private:
    // Starts the primary and returns its window.
    QString startPrimary(AppProcess &app, const QStringList &arguments = {});
    // Hides the primary's window (covered or minimised) and checks it is.
    void hide(const QString &window, bool minimise);
    void verifyShown(const QString &window, bool minimised);
    void verifyLaterStartRaises(const QString &window, const QStringList &arguments,
                                const QString &runtime = {}, const QString &temp = {});

    Desktop desktop;
    Cover cover;
};

void TestSingleInstance::initTestCase()
{
    if (AppProcess::binary().isEmpty())
        QSKIP("KIV_GPS_BINARY is not set: run through the harness");
    QVERIFY2(desktop.startWindowManager(), "openbox did not start");
    cover.setTitle(QStringLiteral("cover"));
    cover.setGeometry(0, 0, 1200, 1000);
}

void TestSingleInstance::cleanup()
{
    cover.hide();
}

QString TestSingleInstance::startPrimary(AppProcess &app, const QStringList &arguments)
{
    app.start(arguments);
    const QStringList windows = Desktop::windowsOf(app.processId());
    if (windows.size() != 1)
        return {};
    return windows.constFirst();
}

void TestSingleInstance::hide(const QString &window, bool minimise)
{
    if (minimise) {
        Desktop::minimise(window);
        QTRY_VERIFY(!Desktop::isViewable(window));
    } else {
        cover.show();
        cover.raise();
        QTRY_VERIFY(!Desktop::isTopmost(window));
        QVERIFY(Desktop::isViewable(window));
    }
}

void TestSingleInstance::verifyShown(const QString &window, bool minimised)
{
    if (minimised)
        QTRY_VERIFY(Desktop::isViewable(window));
    QTRY_VERIFY(Desktop::isTopmost(window));
}

void TestSingleInstance::verifyLaterStartRaises(const QString &window, const QStringList &arguments,
                                                const QString &runtime, const QString &temp)
{
    AppProcess second;
    if (!runtime.isEmpty())
        useFolders(second, runtime, temp);
    second.start(arguments);
    QCOMPARE(second.finish(), 255);
    // It never reached the command line: no help, no parser error.
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QVERIFY(!second.readAllStandardError().contains("Unknown option"));
    verifyShown(window, !Desktop::isViewable(window));
}

void TestSingleInstance::laterStartRaises_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("minimise");
    QTest::newRow("covered, no arguments") << QStringList() << false;
    QTest::newRow("minimised, no arguments") << QStringList() << true;
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << false;
    QTest::newRow("--mode") << QStringList { QStringLiteral("--mode"), QStringLiteral("demo") }
                            << false;
    QTest::newRow("unknown option") << QStringList { QStringLiteral("--bogus") } << false;
    QTest::newRow("--mode without value") << QStringList { QStringLiteral("--mode") } << true;
}

void TestSingleInstance::laterStartRaises()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, minimise);
    AppProcess primary;
    const QString window = startPrimary(primary);
    QVERIFY(!window.isEmpty());
    hide(window, minimise);
    verifyLaterStartRaises(window, arguments);
    // A later --mode changes nothing but the stacking.
    QVERIFY(!Desktop::states(window).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")));
    QCOMPARE(Desktop::size(window), QSize(500, 500));
    QCOMPARE(primary.state(), QProcess::Running);
}

void TestSingleInstance::simultaneousStarts_data()
{
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("afterCrash"); // a primary killed with SIGKILL first
    QTest::newRow("8") << 8 << false;
    QTest::newRow("20") << 20 << false;
    QTest::newRow("20 after a crash") << 20 << true;
}

void TestSingleInstance::simultaneousStarts()
{
    QFETCH(int, starts);
    QFETCH(bool, afterCrash);
    if (afterCrash) {
        AppProcess crashed;
        QVERIFY(!startPrimary(crashed).isEmpty());
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));
        // Its lock and socket are left behind for the starts to contend for.
        QCOMPARE(filesIn(runtimeFolder(), QStringLiteral("*.lock")).size(), 1);
    }
    std::vector<std::unique_ptr<AppProcess>> apps;
    for (int i = 0; i < starts; ++i)
        apps.push_back(std::make_unique<AppProcess>());
    for (auto &app : apps)
        app->QProcess::start(AppProcess::binary(), {});

    AppProcess *primary = nullptr;
    int laterStarts = 0;
    for (auto &app : apps) {
        if (!app->waitForFinished(8000)) {
            QVERIFY2(!primary, "more than one instance kept running");
            primary = app.get();
            continue;
        }
        QCOMPARE(app->finish(), 255);
        ++laterStarts;
    }
    QVERIFY(primary);
    QCOMPARE(laterStarts, starts - 1);
    const QStringList windows = Desktop::windowsNamed(QStringLiteral("GPS/GLONASS"));
    QCOMPARE(windows, Desktop::windowsOf(primary->processId()));
    QCOMPARE(windows.size(), 1);
}

void TestSingleInstance::lockLeftBehindIsTakenOver_data()
{
    QTest::addColumn<bool>("rewrite");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("liveNamesake"); // the pid of a live kiv-gps that holds no such lock
    QTest::newRow("as the crash left it") << false << QByteArray() << false;
    QTest::newRow("empty") << true << QByteArray() << false;
    QTest::newRow("garbled") << true << QByteArray("\xff\xfe\n\n\x01lock?\n", 10) << false;
    QTest::newRow("another program's pid")
        << true << QByteArray::number(qint64(::getpid())) + "\ntst_singleinstance\n"
        << false;
    QTest::newRow("a kiv-gps that holds another lock") << true << QByteArray() << true;
}

// A crash, maybe while the lock was being written, a full disk, a truncated
// file: whatever the lock file holds, no live owner means the next start takes over.
void TestSingleInstance::lockLeftBehindIsTakenOver()
{
    QFETCH(bool, rewrite);
    QFETCH(QByteArray, content);
    QFETCH(bool, liveNamesake);
    {
        AppProcess crashed;
        QVERIFY(!startPrimary(crashed).isEmpty());
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));
    }
    // What the crash left behind.
    const QStringList locks = filesIn(runtimeFolder(), QStringLiteral("*.lock"));
    QCOMPARE(locks.size(), 1);
    QCOMPARE(filesIn(runtimeFolder(), QStringLiteral("*.socket")).size(), 1);
    const QString lock = runtimeFolder() + QLatin1Char('/') + locks.constFirst();

    QTemporaryDir elsewhere;
    AppProcess namesake;
    if (liveNamesake) {
        useFolders(namesake, elsewhere.path(), elsewhere.path());
        QVERIFY(!startPrimary(namesake).isEmpty());
        content = QByteArray::number(namesake.processId()) + "\nkiv-gps\n";
    }
    if (rewrite) {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        QVERIFY(backdate(lock));
    }

    AppProcess successor;
    const QString window = startPrimary(successor);
    QVERIFY2(!window.isEmpty(), "no new primary after a crash");
    QCOMPARE(successor.state(), QProcess::Running);
    hide(window, true);
    verifyLaterStartRaises(window, {});
}

void TestSingleInstance::liveLockIsNeverTakenOver()
{
    AppProcess primary;
    const QString window = startPrimary(primary);
    QVERIFY(!window.isEmpty());
    const QStringList locks = filesIn(runtimeFolder(), QStringLiteral("*.lock"));
    QCOMPARE(locks.size(), 1);
    QVERIFY(backdate(runtimeFolder() + QLatin1Char('/') + locks.constFirst()));

    hide(window, false);
    verifyLaterStartRaises(window, {});
    QCOMPARE(Desktop::windowsNamed(QStringLiteral("GPS/GLONASS")), QStringList { window });
    QCOMPARE(primary.state(), QProcess::Running);
}

// An instance that hangs cannot be raised; the later start says so, and where.
void TestSingleInstance::unansweredLaterStartSaysWhy()
{
    AppProcess primary;
    QVERIFY(!startPrimary(primary).isEmpty());
    ::kill(pid_t(primary.processId()), SIGSTOP);
    AppProcess second;
    second.start();
    const int status = second.finish(15000);
    ::kill(pid_t(primary.processId()), SIGCONT);
    QCOMPARE(status, 255);
    const QList<QByteArray> lines = second.readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.constFirst().contains("did not answer")
                 && lines.constFirst().contains(QFile::encodeName(runtimeFolder())),
             lines.constFirst().constData());
}

void TestSingleInstance::runtimeFolderTooLongForASocket()
{
    QTemporaryDir temp;
    const QString runtime = makeLongFolder(temp.path());
    QVERIFY(!runtime.isEmpty());
    AppProcess primary;
    useFolders(primary, runtime, temp.path());
    const QString window = startPrimary(primary);
    QVERIFY(!window.isEmpty());
    // It listens elsewhere, in a folder only we can enter, and keeps the lock.
    QCOMPARE(filesIn(runtime, QStringLiteral("*.socket")), QStringList());
    QCOMPARE(filesIn(runtime, QStringLiteral("*.lock")).size(), 1);
    const QString fallback = temp.filePath(QStringLiteral("kiv-single-%1").arg(::getuid()));
    QCOMPARE(filesIn(fallback, QStringLiteral("*.socket")).size(), 1);
    QCOMPARE(QFileInfo(fallback).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    hide(window, true);
    verifyLaterStartRaises(window, {}, runtime, temp.path());
    primary.stop();
    QVERIFY(!primary.readAllStandardError().contains(RunsAlone));
}

void TestSingleInstance::noUsableFolder_data()
{
    QTest::addColumn<bool>("privateFolders");
    QTest::newRow("every socket path too long") << true;
    QTest::newRow("no private folder") << false;
}

// Nowhere to meet: each start runs on its own and says so, and none is locked out.
void TestSingleInstance::noUsableFolder()
{
    QFETCH(bool, privateFolders);
    QTemporaryDir base;
    QString runtime;
    QString temp;
    if (privateFolders) {
        runtime = makeLongFolder(base.path());
        temp = runtime;
    } else {
        runtime = base.path();
        temp = base.path();
        QVERIFY(QDir(temp).mkdir(QStringLiteral("kiv-single-%1").arg(::getuid())));
        QVERIFY(QFile::setPermissions(runtime,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther));
    }
    QVERIFY(!runtime.isEmpty());

    std::vector<std::unique_ptr<AppProcess>> apps;
    for (int i = 0; i < 2; ++i) {
        apps.push_back(std::make_unique<AppProcess>());
        useFolders(*apps.back(), runtime, temp);
        QVERIFY2(!startPrimary(*apps.back()).isEmpty(), "locked out");
    }
    QCOMPARE(Desktop::windowsNamed(QStringLiteral("GPS/GLONASS")).size(), 2);
    QCOMPARE(filesIn(runtime, QStringLiteral("*.lock")), QStringList());
    for (auto &app : apps) {
        QCOMPARE(app->state(), QProcess::Running);
        app->stop();
        QCOMPARE(app->readAllStandardError().count(RunsAlone), 1);
    }
}

void TestSingleInstance::closingTheWindowReleasesTheInstance()
{
    {
        AppProcess first;
        const QString window = startPrimary(first);
        QVERIFY(!window.isEmpty());
        // openbox closes the active window on Alt+F4, as a user would.
        Desktop::run(QStringLiteral("xdotool"),
                     { QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                       QStringLiteral("key"), QStringLiteral("alt+F4") });
        QCOMPARE(first.finish(), 0);
    }
    QCOMPARE(filesIn(runtimeFolder(), QStringLiteral("*")), QStringList());

    AppProcess next;
    QVERIFY(!startPrimary(next).isEmpty());
    QCOMPARE(next.state(), QProcess::Running);
}

void TestSingleInstance::hostilePeers_data()
{
    QTest::addColumn<QByteArrayList>("sends");
    QTest::addColumn<bool>("acknowledged");
    QByteArrayList silentFlood;
    for (int i = 0; i < 40; ++i)
        silentFlood << QByteArray();
    QTest::newRow("silent") << QByteArrayList { QByteArray() } << false;
    QTest::newRow("garbage length")
        << QByteArrayList { QByteArray("\xff\xff\xff\xffjunk") } << false;
    QTest::newRow("huge declared and sent")
        << QByteArrayList { framed(10 << 20, QByteArray(1 << 20, 'x')) } << false;
    QTest::newRow("just over the limit")
        << QByteArrayList { framed(4097, QByteArray(4097, 'r')) } << false;
    QTest::newRow("truncated") << QByteArrayList { framed(100, "raise") } << false;
    QTest::newRow("half a header") << QByteArrayList { QByteArray("\0\0", 2) } << false;
    QTest::newRow("flood of silent peers") << silentFlood << false;
    QTest::newRow("binary message")
        << QByteArrayList { framed(5, QByteArray("\0\1\2\3\xff", 5)) } << true;
    QTest::newRow("other letter case") << QByteArrayList { framed(5, "Raise") } << true;
    QTest::newRow("empty message") << QByteArrayList { framed(0, {}) } << true;
}

void TestSingleInstance::hostilePeers()
{
    QFETCH(QByteArrayList, sends);
    QFETCH(bool, acknowledged);
    AppProcess primary;
    const QString window = startPrimary(primary);
    QVERIFY(!window.isEmpty());
    const QStringList sockets = filesIn(runtimeFolder(), QStringLiteral("*.socket"));
    QCOMPARE(sockets.size(), 1);
    const QString path = runtimeFolder() + QLatin1Char('/') + sockets.constFirst();
    QCOMPARE(QFileInfo(path).permissions()
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    hide(window, false);
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (const QByteArray &bytes : sends) {
        peers.push_back(std::make_unique<QLocalSocket>());
        QLocalSocket &peer = *peers.back();
        peer.connectToServer(path);
        QVERIFY(peer.waitForConnected(2000));
        if (!bytes.isEmpty()) {
            peer.write(bytes);
            peer.waitForBytesWritten(2000);
        }
    }
    // The running instance is still responsive while the peers hang on.
    verifyLaterStartRaises(window, {});

    for (auto &peer : peers) {
        if (peer->state() != QLocalSocket::UnconnectedState)
            QVERIFY2(peer->waitForDisconnected(5000), "the peer was not dropped");
        QCOMPARE(peer->readAll() == QByteArray("A"), acknowledged);
    }
    QCOMPARE(primary.state(), QProcess::Running);
    hide(window, true);
    verifyLaterStartRaises(window, {});
}

void TestSingleInstance::unsafeRuntimeFolderIsNotUsed()
{
    QTemporaryDir open;
    QTemporaryDir temp;
    QVERIFY(QFile::setPermissions(open.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                      | QFile::ExeGroup));
    AppProcess primary;
    QProcessEnvironment env = primary.processEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), open.path());
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    primary.setProcessEnvironment(env);
    const QString window = startPrimary(primary);
    QVERIFY(!window.isEmpty());
    QVERIFY(filesIn(open.path(), QStringLiteral("*")).isEmpty());

    AppProcess second;
    second.setProcessEnvironment(env);
    second.start();
    QCOMPARE(second.finish(), 255);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
