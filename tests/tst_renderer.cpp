// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appprocess.h"
#include "desktop.h"
#include "renderer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks how kiv-gps picks its renderer, from fake device trees up to the running program. A tree
// is built in a temporary directory from a short device description. The device test then hands
// its dev and sys paths straight to graphicsDevices(), while the others start the real binary with
// the tree mounted in place of the system's. What the binary loaded is read from outside: its
// memory map, its thread names or the loader's trace. The mount namespace is probed once at the
// start, and tests that depend on it are skipped where it cannot be made.
Q_DECLARE_METATYPE(GraphicsDevices)

namespace {

// KIV_SOURCE_DIR must be in the environment: without it the path starts at /tests/support, and sh
// finds no script there.
QString supportScript(const char *name)
{
    return qEnvironmentVariable("KIV_SOURCE_DIR") + QStringLiteral("/tests/support/")
        + QLatin1String(name);
}

// Builds root/dev and root/sys as the kernel lays them out, from devices as
// tests/support/drmtree.sh takes them, separated by ';'.
bool buildTree(const QString &root, const QString &devices)
{
    QProcess tree;
    tree.setProcessChannelMode(QProcess::ForwardedChannels);
    // Each device becomes one argument. An empty description adds none, since empty parts are
    // skipped, so the script gets the root alone and the tree has no device.
    tree.start(QStringLiteral("sh"),
               QStringList { supportScript("drmtree.sh"), root }
                   + devices.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    // A timeout, a crash and a non-zero exit all count as failure; the exit code means something
    // only after a normal exit.
    return tree.waitForFinished(10000) && tree.exitStatus() == QProcess::NormalExit
        && tree.exitCode() == 0;
}

// Runs program with root/dev as /dev and root/sys over /sys, in a mount
// namespace of its own; the program keeps the process id started here.
void startInTree(QProcess &process, const QString &root, const QString &program,
                 const QStringList &arguments = {})
{
    // Returns at once; the caller waits for the start or the end, whichever it needs.
    process.start(QStringLiteral("sh"),
                  QStringList { supportScript("drmroot.sh"), root, program } + arguments);
}

// Devices as the kernel shows them, for drmtree.sh.
const char Simpledrm[]
    = "card0 platform/simple-framebuffer.0 platform simple-framebuffer simpledrm";
// The dash stands where the entry above names its module; the rows called "built in" use it.
const char SimpledrmBuiltIn[] = "card0 platform/simple-framebuffer.0 platform simple-framebuffer -";
const char Ofdrm[] = "card0 platform/of-display platform of-display ofdrm";
const char OfdrmBuiltIn[] = "card0 platform/of-display platform of-display -";
const char Intel[] = "card1,renderD128 pci0000:00/0000:00:02.0 pci i915 i915";
const char VirtioNoVirgl[]
    = "card0,renderD128 pci0000:00/0000:00:01.0/virtio0 virtio virtio_gpu virtio_gpu "
      "0000000000000000";

// Each directory under task is one thread, and its comm file holds the name with a newline, hence
// the trim. The kernel cuts names to 15 characters. A thread that ends between the listing and the
// open is left out.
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
    void init();
    void devices_data();
    void devices();
    void choice_data();
    void choice();
    void help_data();
    void help();

private:
    Desktop desktop;
    bool canUnshare = false;
};

// Runs "true" in an empty tree as a probe: only a clean exit shows that the mounts work. A failure
// here is a warning and not a test failure, so that devices() still runs.
void TestRenderer::initTestCase()
{
    QVERIFY2(desktop.startWindowManager(), "openbox did not start");
    QTemporaryDir root;
    QVERIFY(buildTree(root.path(), QString()));
    QProcess probe;
    startInTree(probe, root.path(), QStringLiteral("true"));
    canUnshare = probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
    if (!canUnshare)
        qWarning("unshare cannot make a mount namespace here: %s",
                 probe.readAllStandardError().constData());
}

// Every test but devices() runs the program in a tree of its own.
void TestRenderer::init()
{
    // devices() passes the tree's paths as arguments and mounts nothing, so it is the one test
    // that can go on. The names are compared by content, not by pointer.
    if (!canUnshare && qstrcmp(QTest::currentTestFunction(), "devices") != 0)
        QSKIP("no mount namespace: needs root, or user namespaces for unshare -r");
}

void TestRenderer::devices_data()
{
    QTest::addColumn<QString>("devices");
    QTest::addColumn<GraphicsDevices>("expected");
    QTest::newRow("no device") << QString() << GraphicsDevices::None;
    QTest::newRow("simpledrm") << Simpledrm << GraphicsDevices::DisplayOnly;
    QTest::newRow("simpledrm, built in") << SimpledrmBuiltIn << GraphicsDevices::DisplayOnly;
    QTest::newRow("ofdrm") << Ofdrm << GraphicsDevices::DisplayOnly;
    QTest::newRow("ofdrm, built in") << OfdrmBuiltIn << GraphicsDevices::DisplayOnly;
    QTest::newRow("efidrm, built in")
        << "card0 platform/efi-framebuffer.0 platform efi-framebuffer -"
        << GraphicsDevices::DisplayOnly;
    // The literals join into one string that splits at ';' into three devices. The render node of
    // the third does not make it a GPU.
    QTest::newRow("emulated adapters")
        << "card0 pci0000:00/0000:00:02.0 pci bochs-drm bochs;"
           "card1 pci0000:00/0000:00:03.0 pci cirrus-qemu cirrus_qemu;"
           "card2,renderD128 pci0000:00/0000:00:04.0 pci qxl qxl"
        << GraphicsDevices::DisplayOnly;
    QTest::newRow("vgem on the faux bus")
        << "card0,renderD128 faux/vgem faux faux_driver -" << GraphicsDevices::DisplayOnly;
    QTest::newRow("virtio-gpu without virgl") << VirtioNoVirgl << GraphicsDevices::DisplayOnly;
    QTest::newRow("virtio-gpu with virgl")
        << "card0,renderD128 pci0000:00/0000:00:01.0/virtio0 virtio virtio_gpu virtio_gpu "
           "1100000000000000"
        << GraphicsDevices::Gpu;
    QTest::newRow("Intel") << Intel << GraphicsDevices::Gpu;
    QTest::newRow("Intel, built in")
        << "card0,renderD128 pci0000:00/0000:00:02.0 pci i915 -" << GraphicsDevices::Gpu;
    // One real GPU is enough: %1 becomes the simpledrm entry, so card0 alone would give
    // DisplayOnly and card1 turns the result to Gpu.
    QTest::newRow("a GPU beside a framebuffer")
        << QStringLiteral("%1;card1,renderD128 pci0000:00/0000:00:01.0/0000:01:00.0 pci amdgpu "
                          "amdgpu")
               .arg(QLatin1String(Simpledrm))
        << GraphicsDevices::Gpu;
    QTest::newRow("NVIDIA's own driver") << "nvidia0" << GraphicsDevices::Gpu;
    // Only a node name, with no bus or driver after it: a device that cannot be identified counts
    // as a GPU.
    QTest::newRow("a node sysfs does not know") << "card0" << GraphicsDevices::Gpu;
}

void TestRenderer::devices()
{
    QFETCH(QString, devices);
    QFETCH(GraphicsDevices, expected);
    QTemporaryDir root;
    QVERIFY(buildTree(root.path(), devices));
    QCOMPARE(
        graphicsDevices(root.path() + QStringLiteral("/dev"), root.path() + QStringLiteral("/sys")),
        expected);
}

// An empty variable sets nothing; otherwise it reads NAME=value. An empty renderThread means no
// thread may have QSG in its name, "*" leaves the threads unchecked, and other text must occur in
// some thread's name.
void TestRenderer::choice_data()
{
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("openGl");
    // The software renderer draws on the GUI thread unless the user asks for
    // its own thread; with OpenGL, Qt picks the loop.
    QTest::addColumn<QString>("renderThread");
    QTest::newRow("no GPU") << QString() << QString() << false << QString();
    QTest::newRow("simpledrm") << Simpledrm << QString() << false << QString();
    QTest::newRow("ofdrm, built in") << OfdrmBuiltIn << QString() << false << QString();
    QTest::newRow("virtio-gpu without virgl") << VirtioNoVirgl << QString() << false << QString();
    QTest::newRow("GPU") << Intel << QString() << true << "*";
    QTest::newRow("GPU, LIBGL_ALWAYS_SOFTWARE")
        << Intel << "LIBGL_ALWAYS_SOFTWARE=1" << false << QString();
    // The user's own setting wins: OpenGL is expected although the tree has no device.
    QTest::newRow("no GPU, QT_QUICK_BACKEND set")
        << QString() << "QT_QUICK_BACKEND=" << true << "*";
    // The expected name is 15 characters long, as much as the kernel keeps of a thread's name.
    QTest::newRow("no GPU, QSG_RENDER_LOOP=threaded")
        << QString() << "QSG_RENDER_LOOP=threaded" << false << "QSGSoftwareRend";
}

void TestRenderer::choice()
{
    QFETCH(QString, devices);
    QFETCH(QString, variable);
    QFETCH(bool, openGl);
    QFETCH(QString, renderThread);
    QTemporaryDir root;
    QVERIFY(buildTree(root.path(), devices));

    AppProcess app;
    QProcessEnvironment env = app.processEnvironment();
    // Settings inherited from the shell running the tests would otherwise decide the renderer in
    // place of the row.
    for (const char *name :
         { "QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RENDER_LOOP", "LIBGL_ALWAYS_SOFTWARE" })
        env.remove(QString::fromLatin1(name));
    // "QSG_RENDER_LOOP=threaded" gives the name QSG_RENDER_LOOP and the value threaded. The second
    // section runs to the end, so a value with '=' in it stays whole.
    if (!variable.isEmpty())
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startInTree(app, root.path(), AppProcess::binary());
    QVERIFY(app.waitForStarted(5000));
    const QStringList windows = Desktop::windowsOf(app.processId());
    QCOMPARE(windows.size(), 1);
    QTRY_VERIFY(Desktop::isViewable(windows.constFirst()));
    // The renderer is in place, its libraries and threads too, once the
    // window shows a frame: more than the one colour of an undrawn window.
    const auto drawn = [](const QImage &picture) {
        // Any pixel unlike the top left one will do. An empty picture skips the loops and counts
        // as not drawn.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixel(x, y) != picture.pixel(0, 0))
                    return true;
            }
        }
        return false;
    };
    // The screenshot is taken anew on each try, until a frame shows or ten seconds pass.
    QTRY_VERIFY_WITH_TIMEOUT(drawn(Desktop::screenshot(windows.constFirst())), 10000);

    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    // Mesa's drivers are files ending in _dri.so, so one in the memory map shows that OpenGL was
    // loaded. The map must be read while the program runs.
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
    // A program that had ended would list no threads, which the check for no QSG thread would
    // accept.
    QCOMPARE(app.state(), QProcess::Running);
    app.stop();
}

void TestRenderer::help_data()
{
    QTest::addColumn<QString>("devices");
    QTest::newRow("no device") << QString();
    QTest::newRow("simpledrm") << Simpledrm;
    QTest::newRow("ofdrm") << Ofdrm;
    QTest::newRow("GPU") << Intel;
}

// The help is printed before any renderer is chosen: no OpenGL driver is
// loaded for it, whatever the devices.
void TestRenderer::help()
{
    QFETCH(QString, devices);
    QTemporaryDir root;
    QVERIFY(buildTree(root.path(), devices));
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
    // Makes the dynamic loader report the files it loads on standard error, apart from the help
    // text on standard output.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    app.setProcessEnvironment(env);
    startInTree(app, root.path(), AppProcess::binary(), { QStringLiteral("--help") });
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(app.readAllStandardOutput().contains("--mode <mode>"));
    const QByteArray loaded = app.readAllStandardError();
    QVERIFY(loaded.contains("file=")); // the loader's trace is there to read
    // These two checks look for something absent and would pass on an empty trace, so they rely on
    // the check before them.
    QVERIFY2(!loaded.contains("_dri.so"), "an OpenGL driver was loaded");
    QVERIFY2(!loaded.contains("libLLVM"), "LLVM was loaded");
}

// The test itself needs no GUI application: the windows it looks at belong to the program it
// starts.
QTEST_GUILESS_MAIN(TestRenderer)
#include "tst_renderer.moc"
