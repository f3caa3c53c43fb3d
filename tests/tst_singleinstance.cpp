#include "appprocess.h"
#include "desktop.h"

#include <QDir>
#include <QLocalSocket>
#include <QRasterWindow>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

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
    void simultaneousStarts();
    void staleLockIsTakenOver();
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
    void verifyLaterStartRaises(const QString &window, const QStringList &arguments);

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

void TestSingleInstance::verifyLaterStartRaises(const QString &window, const QStringList &arguments)
{
    AppProcess second;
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

void TestSingleInstance::simultaneousStarts()
{
    constexpr int Starts = 8;
    std::vector<std::unique_ptr<AppProcess>> apps;
    for (int i = 0; i < Starts; ++i)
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
    QCOMPARE(laterStarts, Starts - 1);
    const QStringList windows = Desktop::windowsNamed(QStringLiteral("GPS/GLONASS"));
    QCOMPARE(windows, Desktop::windowsOf(primary->processId()));
    QCOMPARE(windows.size(), 1);
}

void TestSingleInstance::staleLockIsTakenOver()
{
    {
        AppProcess crashed;
        QVERIFY(!startPrimary(crashed).isEmpty());
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));
    }
    // What the crash left behind.
    QCOMPARE(filesIn(runtimeFolder(), QStringLiteral("*.lock")).size(), 1);
    QCOMPARE(filesIn(runtimeFolder(), QStringLiteral("*.socket")).size(), 1);

    AppProcess successor;
    const QString window = startPrimary(successor);
    QVERIFY2(!window.isEmpty(), "no new primary after a crash");
    QCOMPARE(successor.state(), QProcess::Running);
    hide(window, true);
    verifyLaterStartRaises(window, {});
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
