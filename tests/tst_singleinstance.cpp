// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appprocess.h"
#include "desktop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QRasterWindow>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Read from the environment at each call. The tests that redirect a start change only that child's
// environment, so this keeps naming the harness's own folder.
QString runtimeFolder()
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
}

// Returns bare names, so callers put the folder in front again. QDir lists sockets, FIFOs and
// dangling links only under the System filter; without it the "*.socket" lookups would come back
// empty. Subfolders are left out, and a missing folder gives an empty list.
QStringList filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({ pattern }, QDir::Files | QDir::System | QDir::Hidden);
}

// Builds a message as the instance reads it: a four-byte big-endian length, then the body. The
// length is passed separately so that it can disagree with the body: framed(100, "raise") gives 00
// 00 00 64 and then only five bytes.
QByteArray framed(quint32 declaredSize, const QByteArray &body)
{
    uchar header[4];
    qToBigEndian(declaredSize, header);
    return QByteArray(reinterpret_cast<const char *>(header), 4) + body;
}

// As if left there long ago.
bool backdate(const QString &path)
{
    // setFileTime needs an open file, and read-only is enough for the owner. It also leaves the
    // content as it is, where a write-only open would truncate it.
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        && file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                            QFileDevice::FileModificationTime);
}

// A private folder whose path alone is too long for a local socket.
QString makeLongFolder(const QString &parent)
{
    // On Linux a socket path has 108 bytes at most, so the 120 characters exceed that whatever the
    // parent is, yet stay within the 255 bytes a single file name may have. With owner-only
    // permissions, length is the one thing that rules the folder out. An empty string means it
    // could not be made.
    const QString path = parent + QLatin1Char('/') + QString(120, QLatin1Char('x'));
    if (!QDir().mkpath(path)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

// Has to be called before the process starts, since QProcess hands over the environment at that
// moment. Only these two variables change; the rest of the child's environment stays.
void useFolders(AppProcess &app, const QString &runtime, const QString &temp)
{
    QProcessEnvironment env = app.processEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), temp);
    app.setProcessEnvironment(env);
}

// Fragments of the application's messages on standard error, matched as substrings. If the wording
// changes there, it has to change here too, or the checks that a message is absent would pass
// without testing anything.
const QByteArray RunsAlone("a later start will open a second window");
const QByteArray Unanswered("did not answer");

// Where the application keeps its lock in the harness's runtime folder: named
// after the executable's real path, as every start works it out.
QString lockPath()
{
    // Symbolic links are resolved first, because the hash below is taken over the path: the same
    // executable reached through a link would otherwise give another lock name.
    const QString binary = QFileInfo(AppProcess::binary()).canonicalFilePath();
    // The first 16 hex digits, that is 8 of the 20 bytes of the SHA-1 sum.
    const QByteArray hash
        = QCryptographicHash::hash(binary.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return runtimeFolder() + QLatin1Char('/') + QFileInfo(binary).fileName() + QLatin1Char('-')
        + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

// CPU time of a process so far, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    // Returns -1 if the process is gone. Ticks become seconds only when divided by
    // sysconf(_SC_CLK_TCK), as busyPeerCannotHoldOffARaise does.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Searching for the last ')' copes with a command name that holds brackets itself. Skipping
    // two characters passes the ") ", so index 0 below is the state letter.
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold spaces: utime and stime
    // are the 12th and 13th of them.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// A same-user peer that keeps its connections to the running instance open:
// as soon as one is dropped it connects again. Every other one is slow,
// sending a frame that would never end a byte at a time; the rest say nothing.
class BusyPeer
{
public:
    // Each slot starts at -1, meaning not connected, and the thread makes the first connections
    // itself. It is started in the body, not in the initialiser list, because the atomics it uses
    // are declared after m_thread and would not be initialised yet.
    BusyPeer(const QString &path, int connections)
        : m_path(QFile::encodeName(path))
        , m_fds(size_t(connections), -1)
    {
        m_thread = std::thread([this] { run(); });
    }
    // The order matters: the descriptors belong to the thread until it has been joined, so they
    // are closed only afterwards. The flag is looked at once per pass, so the join may have to
    // wait out a poll of up to 50 ms.
    ~BusyPeer()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    // Connections held in the latest pass, counted before that pass looks for dropped ones.
    int open() const { return m_open; }
    // Counts each successful connect, the first one of a slot included. With 100 connections,
    // filling the slots makes 100, and reaching 200 takes another 100 replacements.
    int reconnects() const { return m_reconnects; }

private:
    // Returns a connected descriptor that the caller must close, or -1, in which case run() tries
    // the slot again in its next pass.
    int connectOne()
    {
        // Close-on-exec matters because the test starts processes while this thread runs. A child
        // that inherited a descriptor would keep the connection open after it was closed here.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address is zeroed and one byte is held back, so the path stays terminated even if it
        // had to be cut.
        std::strncpy(address.sun_path, m_path.constData(), sizeof address.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }

    // Each pass fills the empty slots, feeds the slow ones, waits briefly and closes what the
    // instance has dropped, which empties those slots for the next pass. While this runs, no other
    // thread touches m_fds; the test reads only the atomic counters.
    void run()
    {
        // Big-endian, so 0x10 in the third byte is 16 * 256 = 4096, one less than the "just over
        // the limit" row of hostilePeers declares. The size itself is therefore no reason to
        // refuse the frame.
        const char header[4] = { 0, 0, 0x10, 0 }; // 4096 bytes to come
        int round = 0;
        while (!m_stop) {
            // Rebuilt in each pass, as the descriptors change whenever a slot is reconnected.
            std::vector<pollfd> polled;
            int open = 0;
            for (size_t i = 0; i < m_fds.size(); ++i) {
                // A slot that cannot be connected is passed over, neither counted as open nor
                // polled, and stays at -1 for the next pass.
                if (m_fds[i] < 0) {
                    m_fds[i] = connectOne();
                    if (m_fds[i] < 0)
                        continue;
                    ++m_reconnects;
                    // Odd slots are the slow ones: they send the header on connecting and then one
                    // byte in every fourth pass. MSG_NOSIGNAL is needed because the instance may
                    // have closed its end already, and the resulting SIGPIPE would end the whole
                    // test program.
                    if (i % 2)
                        ::send(m_fds[i], header, sizeof header, MSG_NOSIGNAL);
                } else if (i % 2 && round % 4 == 0) {
                    ::send(m_fds[i], "r", 1, MSG_NOSIGNAL);
                }
                ++open;
                polled.push_back({ m_fds[i], POLLIN, 0 });
            }
            // Published before the poll so that the test sees a fresh count while this thread
            // waits. With nothing connected, the poll is simply a 50 ms pause and the loop does
            // not spin.
            m_open = open;
            ::poll(polled.data(), nfds_t(polled.size()), 50);
            for (const pollfd &p : polled) {
                char buffer[64];
                // Zero or less from recv is the end of the stream or an error, so the connection
                // is gone. Bytes that do arrive are read and thrown away, and the connection is
                // kept.
                if ((p.revents & (POLLIN | POLLHUP | POLLERR))
                    && ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                    // A pollfd carries the descriptor but not its slot, so the slot is found by
                    // value. Open descriptors are unique, so at most one matches.
                    for (int &fd : m_fds) {
                        if (fd == p.fd) {
                            ::close(fd);
                            fd = -1;
                        }
                    }
                }
            }
            ++round;
        }
    }

    QByteArray m_path;
    // The index decides the role, odd for slow and even for silent, so a slot keeps its role
    // across reconnects.
    std::vector<int> m_fds;
    std::thread m_thread;
    // This and the two counters are shared between the test's thread and run(), hence atomic.
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_open { 0 };
    std::atomic<int> m_reconnects { 0 };
};

// A window of the test's own, laid over the application's.
class Cover : public QRasterWindow
{
protected:
    // Only the window's place in the stacking matters, not what it shows, so nothing is painted.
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
    // Qt Test finds these slots by name: initTestCase runs once before the rest, cleanup after
    // each test function and each of its rows, and a slot ending in _data supplies the rows for
    // the one it is named after.
    void initTestCase();
    void cleanup();
    void laterStartRaises_data();
    void laterStartRaises();
    void simultaneousStarts_data();
    void simultaneousStarts();
    void lockLeftBehindIsTakenOver_data();
    void lockLeftBehindIsTakenOver();
    void strangeLockPath_data();
    void strangeLockPath();
    void liveLockIsNeverTakenOver();
    void unansweredLaterStartSaysWhy();
    void runtimeFolderTooLongForASocket();
    void noUsableFolder_data();
    void noUsableFolder();
    void closingTheWindowReleasesTheInstance();
    void hostilePeers_data();
    void hostilePeers();
    void busyPeerCannotHoldOffARaise_data();
    void busyPeerCannotHoldOffARaise();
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
    // One window shared by all tests. hide() shows it and cleanup() takes it away again.
    Cover cover;
};

void TestSingleInstance::initTestCase()
{
    // A skip in initTestCase skips the whole class, so without the harness nothing is reported as
    // failed.
    if (AppProcess::binary().isEmpty())
        QSKIP("KIV_GPS_BINARY is not set: run through the harness");
    QVERIFY2(desktop.startWindowManager(), "openbox did not start");
    cover.setTitle(QStringLiteral("cover"));
    // Larger than the 500 by 500 window laterStartRaises expects of the application, so that it
    // can lie over all of it.
    cover.setGeometry(0, 0, 1200, 1000);
}

void TestSingleInstance::cleanup()
{
    // Runs after a failed row as well, so a cover left up by one row cannot lie over the next
    // row's window.
    cover.hide();
}

QString TestSingleInstance::startPrimary(AppProcess &app, const QStringList &arguments)
{
    app.start(arguments);
    const QStringList windows = Desktop::windowsOf(app.processId());
    // No window and two windows both give an empty string. QVERIFY cannot be used in a function
    // that returns a value, so each caller has to check the result.
    if (windows.size() != 1)
        return {};
    return windows.constFirst();
}

// The two ways differ in what a raise must undo: a minimised window is no longer viewable, while a
// covered one is viewable but not on top. The checks retry because the window manager acts in its
// own time.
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
    // A minimised window has to come back before its place in the stacking means anything, so that
    // is waited for first.
    if (minimised)
        QTRY_VERIFY(Desktop::isViewable(window));
    QTRY_VERIFY(Desktop::isTopmost(window));
}

void TestSingleInstance::verifyLaterStartRaises(const QString &window, const QStringList &arguments,
                                                const QString &runtime, const QString &temp)
{
    // With no runtime folder given, the second start uses the harness's folders. If the primary
    // was redirected, the same two folders must be passed here, or the two would look for each
    // other in different places.
    AppProcess second;
    if (!runtime.isEmpty())
        useFolders(second, runtime, temp);
    second.start(arguments);
    // 255 is the status of a start that handed over to the running instance; a primary closed by
    // its user exits with 0.
    QCOMPARE(second.finish(), 255);
    // It never reached the command line: no help, no parser error.
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QVERIFY(!second.readAllStandardError().contains("Unknown option"));
    // Evaluated after the second start has ended. If the window is viewable by then, only its
    // place on top is waited for; if not, its return is waited for as well.
    verifyShown(window, !Desktop::isViewable(window));
}

void TestSingleInstance::laterStartRaises_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("minimise");
    QTest::newRow("covered, no arguments") << QStringList() << false;
    QTest::newRow("minimised, no arguments") << QStringList() << true;
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << false;
    // These options would print help, change the mode or be refused by a parser. The same outcome
    // in each row shows that the hand-over comes before the arguments are looked at.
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
    // The primary was started without arguments, so a changed size or a fullscreen state could
    // only come from the later start's options.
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
        // SIGKILL cannot be caught, so the instance gets no chance to clean up.
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));
        // Its lock and socket are left behind for the starts to contend for.
        QCOMPARE(filesIn(runtimeFolder(), QStringLiteral("*.lock")).size(), 1);
    }
    std::vector<std::unique_ptr<AppProcess>> apps;
    // All the objects are made before the first start, so the starts follow each other as closely
    // as possible.
    for (int i = 0; i < starts; ++i)
        apps.push_back(std::make_unique<AppProcess>());
    // The qualified call goes past AppProcess's own start to the plain QProcess one, which returns
    // without waiting for the process to get anywhere. That is what makes the starts overlap.
    for (auto &app : apps)
        app->QProcess::start(AppProcess::binary(), {});

    AppProcess *primary = nullptr;
    int laterStarts = 0;
    for (auto &app : apps) {
        // The one still running after 8 s is taken for the primary, and a second such process
        // fails the test. Of 20 starts, 19 must therefore end with 255.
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
    // One list is found by title across the desktop, the other by the primary's process id. That
    // they are equal shows that no other start left a window behind.
    QCOMPARE(windows, Desktop::windowsOf(primary->processId()));
    QCOMPARE(windows.size(), 1);
}

void TestSingleInstance::lockLeftBehindIsTakenOver_data()
{
    // The content is used only when rewrite is set; otherwise the lock stays just as the killed
    // instance left it.
    QTest::addColumn<bool>("rewrite");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("liveNamesake"); // the pid of a live kiv-gps that holds no such lock
    QTest::addColumn<bool>("old"); // the rewritten lock backdated
    const QByteArray garbled("\xff\xfe\n\n\x01lock?\n", 10);
    QTest::newRow("as the crash left it") << false << QByteArray() << false << false;
    QTest::newRow("empty") << true << QByteArray() << false << true;
    QTest::newRow("garbled") << true << garbled << false << true;
    QTest::newRow("garbled, written just now") << true << garbled << false << false;
    // The pid of this test program: certainly alive, but under another name. The content is two
    // lines, the pid and then the program's name.
    QTest::newRow("another program's pid")
        << true << QByteArray::number(qint64(::getpid())) + "\ntst_singleinstance\n"
        << false << true;
    // The content is empty here because the namesake's pid is not known until the test has started
    // it.
    QTest::newRow("a kiv-gps that holds another lock") << true << QByteArray() << true << true;
}

// A crash, maybe while the lock was being written, a full disk, a truncated
// file: whatever the lock file holds, no live owner means the next start takes over.
void TestSingleInstance::lockLeftBehindIsTakenOver()
{
    QFETCH(bool, rewrite);
    QFETCH(QByteArray, content);
    QFETCH(bool, liveNamesake);
    QFETCH(bool, old);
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

    // Declared before the namesake and so destroyed after it: the folder outlasts the process that
    // uses it.
    QTemporaryDir elsewhere;
    AppProcess namesake;
    if (liveNamesake) {
        // In folders of its own the namesake does not meet the lock under test and becomes a
        // primary there. The rewritten lock then names a live process of the right name that does
        // not hold it.
        useFolders(namesake, elsewhere.path(), elsewhere.path());
        QVERIFY(!startPrimary(namesake).isEmpty());
        content = QByteArray::number(namesake.processId()) + "\nkiv-gps\n";
    }
    if (rewrite) {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
        // Closed before backdating, since writing out buffered data later would set the
        // modification time back to now.
        file.close();
        if (old)
            QVERIFY(backdate(lock));
    }

    AppProcess successor;
    const QString window = startPrimary(successor);
    QVERIFY2(!window.isEmpty(),
             qPrintable(QStringLiteral("no new primary after a crash: %1")
                            .arg(QString::fromLocal8Bit(successor.readAllStandardError()))));
    QCOMPARE(successor.state(), QProcess::Running);
    hide(window, true);
    verifyLaterStartRaises(window, {});
    // Stopped first, so that everything it wrote to standard error is there to be read.
    successor.stop();
    // Taking over after a crash is silent, unlike replacing something strange, for which
    // strangeLockPath expects one line.
    QCOMPARE(successor.readAllStandardError(), QByteArray());
}

void TestSingleInstance::strangeLockPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("takenOver"); // else it runs on its own
    QTest::newRow("empty folder") << QStringLiteral("folder") << true;
    QTest::newRow("folder with a file in it") << QStringLiteral("full folder") << false;
    QTest::newRow("dangling symbolic link") << QStringLiteral("dangling") << true;
    QTest::newRow("link to a file elsewhere") << QStringLiteral("link") << true;
    QTest::newRow("link to a folder elsewhere") << QStringLiteral("folder link") << true;
    QTest::newRow("second name of a file elsewhere") << QStringLiteral("hard link") << true;
    QTest::newRow("FIFO") << QStringLiteral("fifo") << true;
    QTest::newRow("socket") << QStringLiteral("socket") << true;
    QTest::newRow("another user's file") << QStringLiteral("foreign") << true;
}

// Whatever sits where the lock belongs, no instance runs and none is waited
// for: the start takes the path over without reaching through it, or runs on
// its own, and says which in one line.
void TestSingleInstance::strangeLockPath()
{
    QFETCH(QString, kind);
    QFETCH(bool, takenOver);
    // Worked out rather than looked up, because something has to stand there before any instance
    // has made a lock.
    const QString path = lockPath();
    const QByteArray native = QFile::encodeName(path);
    // What an earlier test's instance left behind on SIGTERM, or an earlier row.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QVERIFY(QDir(path).removeRecursively());
    // Removes a link itself, not what it points to. The result is not checked, as there may be
    // nothing to remove.
    QFile::remove(path);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    const QByteArray precious("keep me\n");
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(precious);
    }
    // Three days back, so that any write through a link would show as a clearly different time.
    // The reference time must be read after this.
    QVERIFY(backdate(target));
    const QDateTime targetTime = QFileInfo(target).lastModified();

    if (kind == QLatin1String("folder") || kind == QLatin1String("full folder")) {
        QVERIFY(QDir().mkdir(path));
        if (kind == QLatin1String("full folder"))
            QVERIFY(QFile::copy(target, path + QStringLiteral("/mine")));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("gone")), path));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("folder link")) {
        QVERIFY(QFile::link(elsewhere.path(), path));
    } else if (kind == QLatin1String("hard link")) {
        // A hard link needs both folders on the same filesystem; across two, link() fails and so
        // does this row.
        QCOMPARE(::link(QFile::encodeName(target).constData(), native.constData()), 0);
    } else if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading normally blocks until someone opens it for writing, so a
        // start that simply opened whatever it found would hang here.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
        // bind() creates the socket file, and closing the descriptor leaves it there with nobody
        // listening.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    } else if (kind == QLatin1String("foreign")) {
        // Only root may give a file away, so for other users this row is skipped rather than
        // failed.
        if (::geteuid() != 0)
            QSKIP("not root: cannot give a file to another user");
        QVERIFY(QFile::copy(target, path));
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    }
    // exists() follows links and is false for a dangling one, so the link itself has to be asked
    // about first.
    QVERIFY(QFileInfo(path).isSymLink() || QFileInfo::exists(path));

    QElapsedTimer clock;
    clock.start();
    AppProcess first;
    const QString window = startPrimary(first);
    qInfo("window after %lld ms", clock.elapsed());
    QVERIFY2(!window.isEmpty(), "locked out");
    QCOMPARE(first.state(), QProcess::Running);

    AppProcess second;
    if (takenOver) {
        hide(window, true);
        verifyLaterStartRaises(window, {});
    } else {
        // The first instance is still running here. With the lock path unusable the second cannot
        // know of it, so it must open its own window and say so once.
        QVERIFY2(!startPrimary(second).isEmpty(), "the second start was locked out");
        second.stop();
        QCOMPARE(second.readAllStandardError().count(RunsAlone), 1);
    }
    first.stop();
    // Trimming drops the final newline, so one message gives one element. Empty output also gives
    // one, an empty one, and it is the text check below that catches it.
    const QList<QByteArray> lines = first.readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    qInfo("%s", lines.constFirst().constData());
    QVERIFY2(lines.constFirst().contains(takenOver ? "replaced it" : RunsAlone.constData()),
             lines.constFirst().constData());

    // Nothing was written or removed through a link; a folder with our files stays.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), precious);
    QCOMPARE(QFileInfo(target).lastModified(), targetTime);
    // For the row that links to a folder: taking over the path must remove the link and not the
    // folder behind it.
    QVERIFY(QFileInfo::exists(elsewhere.path()));
    if (takenOver) {
        // Where it stood, our own lock file, if anything (SIGTERM leaves it).
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(!QFileInfo::exists(path) || QFileInfo(path).isFile());
        QFile::remove(path);
    } else {
        // rmdir succeeds only on an empty folder, so this also checks that nothing was added
        // beside our file.
        QVERIFY(QFile::remove(path + QStringLiteral("/mine")) && QDir().rmdir(path));
    }
}

void TestSingleInstance::liveLockIsNeverTakenOver()
{
    AppProcess primary;
    const QString window = startPrimary(primary);
    QVERIFY(!window.isEmpty());
    const QStringList locks = filesIn(runtimeFolder(), QStringLiteral("*.lock"));
    QCOMPARE(locks.size(), 1);
    // The lock now looks three days old although its owner is alive, so age alone must not be a
    // reason to take it over.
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
    QElapsedTimer clock;
    clock.start();
    second.start();
    // Well above the 5 s the start spends waiting, so that finish() does not give up before it
    // does.
    const int status = second.finish(15000);
    const qint64 waited = clock.elapsed();
    ::kill(pid_t(primary.processId()), SIGCONT);
    // Checked only after SIGCONT: a failed check returns at once and would leave the primary
    // stopped.
    QCOMPARE(status, 255);
    // It waits the whole 5 s for an answer before it gives up.
    qInfo("gave up after %lld ms", waited);
    QVERIFY2(waited >= 5000, qPrintable(QString::number(waited)));
    const QList<QByteArray> lines = second.readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    // The line must also name the runtime folder, so that the user can tell where the silent
    // instance was looked for.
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
    // The fallback folder carries the user's id, so users who share a temporary folder get
    // different ones.
    const QString fallback = temp.filePath(QStringLiteral("kiv-single-%1").arg(::getuid()));
    QCOMPARE(filesIn(fallback, QStringLiteral("*.socket")).size(), 1);
    QCOMPARE(QFileInfo(fallback).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    hide(window, true);
    // The second start needs the same two folders, the lock being in one and the socket in the
    // other.
    verifyLaterStartRaises(window, {}, runtime, temp.path());
    primary.stop();
    // A working fallback is no reason to complain: later starts can still reach this instance.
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
        // With the same long folder in both roles, the fallback path is too long for a socket as
        // well.
        runtime = makeLongFolder(base.path());
        temp = runtime;
    } else {
        runtime = base.path();
        temp = base.path();
        // The fallback's name is taken beforehand by a plain mkdir, which leaves its mode to the
        // umask. The permissions set next open the runtime folder to others.
        QVERIFY(QDir(temp).mkdir(QStringLiteral("kiv-single-%1").arg(::getuid())));
        QVERIFY(QFile::setPermissions(runtime,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadOther | QFile::ExeOther));
    }
    QVERIFY(!runtime.isEmpty());

    // The pointers keep both processes running side by side, so the second start happens while the
    // first is alive.
    std::vector<std::unique_ptr<AppProcess>> apps;
    for (int i = 0; i < 2; ++i) {
        apps.push_back(std::make_unique<AppProcess>());
        useFolders(*apps.back(), runtime, temp);
        QVERIFY2(!startPrimary(*apps.back()).isEmpty(), "locked out");
    }
    QCOMPARE(Desktop::windowsNamed(QStringLiteral("GPS/GLONASS")).size(), 2);
    // An instance on its own leaves no lock, which would only get in the way of later starts.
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
    // A normal exit removes both the lock and the socket, where a killed instance leaves them. The
    // pattern matches any name, so nothing else may remain either.
    QCOMPARE(filesIn(runtimeFolder(), QStringLiteral("*")), QStringList());

    AppProcess next;
    QVERIFY(!startPrimary(next).isEmpty());
    QCOMPARE(next.state(), QProcess::Running);
}

void TestSingleInstance::hostilePeers_data()
{
    QTest::addColumn<QByteArrayList>("sends");
    // Whether the peer gets the reply "A". The rows expect it for each complete frame within the
    // limit, whatever the body says.
    QTest::addColumn<bool>("acknowledged");
    QByteArrayList silentFlood;
    // Each entry is one connection, and an empty one sends nothing, so this makes 40 silent peers.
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
    // Two of the four length bytes. The size is given explicitly because the bytes are zero and
    // would otherwise end the string at once.
    QTest::newRow("half a header") << QByteArrayList { QByteArray("\0\0", 2) } << false;
    QTest::newRow("flood of silent peers") << silentFlood << false;
    QTest::newRow("binary message")
        << QByteArrayList { framed(5, QByteArray("\0\1\2\3\xff", 5)) } << true;
    QTest::newRow("other letter case") << QByteArrayList { framed(5, "Raise") } << true;
    QTest::newRow("empty message") << QByteArrayList { framed(0, {}) } << true;
    // A hand-over of a startup id that is none, then a raise of a peer's own.
    const QByteArray bogusIds[]
        = { "startup-id ", "startup-id a b\x01_TIME1", "startup-id x_TIME99999999999999999999999",
            "startup-id " + QByteArray(3000, 'x') };
    // The row name shows only the first 20 characters, which still differ between the four. The id
    // and the raise go out on separate connections, and both must be acknowledged.
    for (const QByteArray &id : bogusIds)
        QTest::addRow("hand-over \"%.20s\"", id.constData())
            << QByteArrayList { framed(id.size(), id), framed(5, "raise") } << true;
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
    // The mask keeps only the read and write bits of group and others, and none of them may be
    // set.
    QCOMPARE(QFileInfo(path).permissions()
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    hide(window, false);
    // Holds the connections open until the end of the test, so the raise below happens with all of
    // them still there.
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
        // Waiting on a socket that is already disconnected would return false, so a peer dropped
        // early is not waited for.
        if (peer->state() != QLocalSocket::UnconnectedState)
            QVERIFY2(peer->waitForDisconnected(5000), "the peer was not dropped");
        // Data received before the drop can still be read. Anything but exactly "A" counts as not
        // acknowledged.
        QCOMPARE(peer->readAll() == QByteArray("A"), acknowledged);
    }
    QCOMPARE(primary.state(), QProcess::Running);
    hide(window, true);
    verifyLaterStartRaises(window, {});
}

void TestSingleInstance::busyPeerCannotHoldOffARaise_data()
{
    QTest::addColumn<int>("connections");
    QTest::newRow("100") << 100;
    // More than the instance serves at once: each newcomer makes the oldest go.
    QTest::newRow("300") << 300;
}

// A peer that keeps its connections open, reconnecting each one as soon as it
// is dropped, cannot keep later starts from raising the window.
void TestSingleInstance::busyPeerCannotHoldOffARaise()
{
    QFETCH(int, connections);
    AppProcess primary;
    const QString window = startPrimary(primary);
    QVERIFY(!window.isEmpty());
    const QStringList sockets = filesIn(runtimeFolder(), QStringLiteral("*.socket"));
    QCOMPARE(sockets.size(), 1);
    // Declared after the primary and so destroyed first: its thread has ended before the instance
    // goes away.
    BusyPeer peer(runtimeFolder() + QLatin1Char('/') + sockets.constFirst(), connections);
    // Every connection dropped once and back: the instance is as busy as it gets.
    QTRY_VERIFY_WITH_TIMEOUT(peer.reconnects() >= 2 * connections, 15000);
    // The instance must really be loaded while the raises are timed: with 300 connections, more
    // than 150 have to be open.
    QVERIFY(peer.open() > connections / 2);

    // Read after the connections have settled, so the figure below covers the raises and not the
    // first rush.
    const qint64 ticksBefore = cpuTicks(primary.processId());
    QElapsedTimer clock;
    clock.start();
    qint64 slowest = 0;
    for (int i = 0; i < 10; ++i) {
        // Covered in even rounds, minimised in odd ones.
        hide(window, i % 2);
        // Times the whole life of the later start, from before it is launched until it has exited.
        QElapsedTimer raise;
        raise.start();
        AppProcess second;
        second.start();
        QCOMPARE(second.finish(), 255);
        slowest = qMax(slowest, raise.elapsed());
        QVERIFY2(!second.readAllStandardError().contains(Unanswered), "not answered");
        verifyShown(window, i % 2);
    }
    // Ticks over ticks per second give CPU seconds, and over the elapsed seconds the share of one
    // core. For instance 150 ticks at 100 per second in 3 s is 0.5, printed as 50 %. It is
    // reported, not checked.
    const double cpu = double(cpuTicks(primary.processId()) - ticksBefore) / ::sysconf(_SC_CLK_TCK)
        / (clock.elapsed() / 1000.0);
    qInfo("10 raises, the slowest start %lld ms; the instance used %.0f %% of a core; the peer "
          "had %d connections open and had connected %d times",
          slowest, cpu * 100, peer.open(), peer.reconnects());
    QCOMPARE(primary.state(), QProcess::Running);
}

void TestSingleInstance::unsafeRuntimeFolderIsNotUsed()
{
    QTemporaryDir open;
    QTemporaryDir temp;
    // Others may read and enter this folder, though only the owner may write to it. That alone
    // must keep the instance from putting anything there.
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
    // Passing over the runtime folder does not mean running alone: given the same environment, the
    // second start still finds the first and hands over.
    QCOMPARE(second.finish(), 255);
}

// The class with Q_OBJECT is defined in this source file, so the generated code has to be included
// after it; without that its meta-object is undefined and the program does not link.
QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
