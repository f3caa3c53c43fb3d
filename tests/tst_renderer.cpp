// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appprocess.h"
#include "desktop.h"
#include "renderer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

Q_DECLARE_METATYPE(GraphicsDevices)

namespace {

// Builds dev/ and sys/class/drm/ below root from entries such as
// "card0=simpledrm", "card0=virtio_gpu:0" (its virtio feature bits), "card0="
// (a node sysfs knows nothing of) or "nvidia0" (a node outside dri/).
bool buildTree(const QString &root, const QString &nodes)
{
    QDir dir(root);
    if (!dir.mkpath(QStringLiteral("dev/dri/by-path"))
        || !dir.mkpath(QStringLiteral("sys/class/drm")))
        return false;
    for (const QString &entry : nodes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString node = entry.section(QLatin1Char('='), 0, 0);
        const QString path = entry.contains(QLatin1Char('='))
            ? root + QStringLiteral("/dev/dri/") + node
            : root + QStringLiteral("/dev/") + node;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QString driver = entry.section(QLatin1Char('='), 1).section(QLatin1Char(':'), 0, 0);
        if (driver.isEmpty())
            continue;
        const QString device
            = root + QStringLiteral("/sys/class/drm/") + node + QStringLiteral("/device");
        const QString target = root + QStringLiteral("/drivers/") + driver;
        if (!dir.mkpath(device) || !dir.mkpath(target)
            || !QFile::link(target, device + QStringLiteral("/driver")))
            return false;
        const QString features = entry.section(QLatin1Char(':'), 1);
        if (!features.isEmpty()) {
            QFile bits(device + QStringLiteral("/features"));
            if (!bits.open(QIODevice::WriteOnly) || bits.write(features.toLatin1() + '\n') < 0)
                return false;
        }
    }
    return true;
}

// Runs its arguments with root/dev as /dev and root/sys/class/drm as
// /sys/class/drm, in a mount namespace of their own; everything else as it is.
const char NamespaceScript[] = R"(set -eu
fake=$1; shift
for n in null zero full random urandom tty; do
    [ -e "/dev/$n" ] || continue
    : >"$fake/dev/$n"
    mount --bind "/dev/$n" "$fake/dev/$n"
done
# Device nodes, as the real ones are.
for node in "$fake"/dev/dri/* "$fake"/dev/nvidia*; do
    if [ -f "$node" ]; then mount --bind /dev/null "$node"; fi
done
mkdir -p "$fake/dev/shm"
mount --rbind /dev/shm "$fake/dev/shm"
mount --rbind "$fake/dev" /dev
mkdir -p "$fake/class"
mount --rbind /sys/class "$fake/class"
mount -t tmpfs kiv-test /sys/class
for class in "$fake"/class/*; do
    name=${class##*/}
    [ "$name" = drm ] && continue
    mkdir "/sys/class/$name"
    mount --rbind "$class" "/sys/class/$name"
done
mkdir /sys/class/drm
mount --rbind "$fake/sys/class/drm" /sys/class/drm
exec "$@"
)";

QStringList unshareArguments()
{
    // As another user, a user namespace of its own gives the right to mount.
    return geteuid() == 0 ? QStringList { QStringLiteral("-m"), QStringLiteral("--propagation"),
                                          QStringLiteral("private") }
                          : QStringList { QStringLiteral("-rm") };
}

QStringList threadNames(qint64 pid)
{
    QStringList names;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    return names;
}

} // namespace

// Which renderer kiv-gps draws with, decided without loading OpenGL.
class TestRenderer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void devices_data();
    void devices();
    void choice_data();
    void choice();

private:
    Desktop desktop;
    bool canUnshare = false;
};

void TestRenderer::initTestCase()
{
    QVERIFY2(desktop.startWindowManager(), "openbox did not start");
    QProcess probe;
    probe.start(QStringLiteral("unshare"), unshareArguments() << QStringLiteral("true"));
    canUnshare = probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
    if (!canUnshare)
        qWarning("unshare cannot make a mount namespace here: %s",
                 probe.readAllStandardError().constData());
}

void TestRenderer::devices_data()
{
    QTest::addColumn<QString>("nodes");
    QTest::addColumn<GraphicsDevices>("expected");
    QTest::newRow("no device") << QString() << GraphicsDevices::None;
    QTest::newRow("firmware framebuffer") << "card0=simpledrm" << GraphicsDevices::DisplayOnly;
    QTest::newRow("emulated adapters")
        << "card0=bochs-drm,card1=cirrus-qemu,card2=qxl" << GraphicsDevices::DisplayOnly;
    QTest::newRow("render node of vgem") << "renderD128=vgem" << GraphicsDevices::DisplayOnly;
    QTest::newRow("virtio-gpu without virgl")
        << "card0=virtio_gpu:0000000000000000,renderD128=virtio_gpu:0000000000000000"
        << GraphicsDevices::DisplayOnly;
    QTest::newRow("virtio-gpu with virgl")
        << "card0=virtio_gpu:1100000000000000" << GraphicsDevices::Gpu;
    QTest::newRow("Intel") << "card0=i915,renderD128=i915" << GraphicsDevices::Gpu;
    QTest::newRow("a GPU beside a framebuffer")
        << "card0=simpledrm,card1=amdgpu,renderD128=amdgpu" << GraphicsDevices::Gpu;
    QTest::newRow("NVIDIA's own driver") << "nvidia0" << GraphicsDevices::Gpu;
    QTest::newRow("a node sysfs does not know") << "card0=" << GraphicsDevices::Gpu;
}

void TestRenderer::devices()
{
    QFETCH(QString, nodes);
    QFETCH(GraphicsDevices, expected);
    QTemporaryDir root;
    QVERIFY(buildTree(root.path(), nodes));
    QCOMPARE(
        graphicsDevices(root.path() + QStringLiteral("/dev"), root.path() + QStringLiteral("/sys")),
        expected);
}

void TestRenderer::choice_data()
{
    QTest::addColumn<QString>("nodes");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("openGl");
    // The software renderer draws on the GUI thread unless the user asks for
    // its own thread; with OpenGL, Qt picks the loop.
    QTest::addColumn<QString>("renderThread");
    QTest::newRow("no GPU") << QString() << QString() << false << QString();
    QTest::newRow("firmware framebuffer") << "card0=simpledrm" << QString() << false << QString();
    QTest::newRow("virtio-gpu without virgl")
        << "card0=virtio_gpu:0000000000000000" << QString() << false << QString();
    QTest::newRow("GPU") << "card0=i915,renderD128=i915" << QString() << true << "*";
    QTest::newRow("GPU, LIBGL_ALWAYS_SOFTWARE") << "card0=i915,renderD128=i915"
                                                << "LIBGL_ALWAYS_SOFTWARE=1" << false << QString();
    QTest::newRow("no GPU, QT_QUICK_BACKEND set")
        << QString() << "QT_QUICK_BACKEND=" << true << "*";
    QTest::newRow("no GPU, QSG_RENDER_LOOP=threaded")
        << QString() << "QSG_RENDER_LOOP=threaded" << false << "QSGSoftwareRend";
}

void TestRenderer::choice()
{
    QFETCH(QString, nodes);
    QFETCH(QString, variable);
    QFETCH(bool, openGl);
    QFETCH(QString, renderThread);
    if (!canUnshare)
        QSKIP("no mount namespace: needs root, or user namespaces for unshare -r");
    QTemporaryDir root;
    QVERIFY(buildTree(root.path(), nodes));

    AppProcess app;
    QProcessEnvironment env = app.processEnvironment();
    for (const char *name :
         { "QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RENDER_LOOP", "LIBGL_ALWAYS_SOFTWARE" })
        env.remove(QString::fromLatin1(name));
    if (!variable.isEmpty())
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // unshare execs the shell, which execs kiv-gps: one process id throughout.
    app.QProcess::start(QStringLiteral("unshare"),
                        unshareArguments()
                            << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                            << QString::fromLatin1(NamespaceScript) << QStringLiteral("sh")
                            << root.path() << AppProcess::binary());
    QVERIFY(app.waitForStarted(5000));
    const QStringList windows = Desktop::windowsOf(app.processId());
    QCOMPARE(windows.size(), 1);
    QTRY_VERIFY(Desktop::isViewable(windows.constFirst()));
    // The renderer is in place, its libraries and threads too, once the
    // window shows a frame: more than the one colour of an undrawn window.
    const auto drawn = [](const QImage &picture) {
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixel(x, y) != picture.pixel(0, 0))
                    return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawn(Desktop::screenshot(windows.constFirst())), 10000);

    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QCOMPARE(maps.readAll().contains("_dri.so"), openGl);
    if (renderThread != QLatin1String("*")) {
        const QStringList threads = threadNames(app.processId());
        const QStringList renderThreads = threads.filter(QStringLiteral("QSG"));
        if (renderThread.isEmpty())
            QVERIFY2(renderThreads.isEmpty(), qPrintable(renderThreads.join(QLatin1Char(' '))));
        else
            QVERIFY2(!threads.filter(renderThread).isEmpty(),
                     qPrintable(threads.join(QLatin1Char(' '))));
    }
    QCOMPARE(app.state(), QProcess::Running);
    app.stop();
}

QTEST_GUILESS_MAIN(TestRenderer)
#include "tst_renderer.moc"
