// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kiv-bench: one measurement of kiv-gps or of a bare Qt Quick window, printed
// as JSON lines on stdout. bench/run.py runs it many times and compares.
//
//   kiv-bench app|bare startup
//   kiv-bench app|bare report [--counts 12,40,150] [--samples 5] [--warmup 2] [--spacing 0]
//       --spacing MS: a report every MS ms, and each one's CPU counted until the next;
//       0: reports back to back, each counted until its frame is swapped
//   kiv-bench app|bare idle [--seconds 60] [--windows 10]
//   kiv-bench app|bare frames [--seconds 60]   (a redraw every 200 ms, nothing changed)
//   app only: [--satellites 30], the satellites in view from the start on;
//             report, frames, animations: KIV_BENCH_SET, properties changed before
//             measuring (see applyOverrides).
//   kiv-bench app|bare memory [--reports 100,10000]
//   kiv-bench app animations [--satellites 30] [--samples 3]
//       frame times of page switches (as a title click makes them), radar to
//       chart and back, and of swipes from the radar to the chart, each
//       --samples times
//   both: [--full], the window full screen.
//   bare only: [--size WIDTHxHEIGHT], the window size of the app side;
//              [--renderer opengl], Qt's default renderer instead of the one
//              kiv-gps chooses (chooseSceneGraphBackend()).

#include "benchreports.h"
#include "callgrindmacros.h"
#include "frameprobe.h"
#include "pagestrip.h"
#include "threadclocks.h"

#include "processmemory.h"
#include "qmlitems.h"
#include "qtsingleapplication.h"
#include "renderer.h"
#include "satellitemodel.h"
#include "scriptedpositioning.h"
#include "startup.h"

#include <QApplication>
#include <QGeoPositionInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int StartupSatellites = 30;
constexpr int FrameTimeoutMs = 120000;

struct Options
{
    bool app = true;
    QString run;
    QList<int> counts { 12, 40, 150 };
    int samples = 5;
    int warmup = 2;
    int seconds = 60;
    int satellites = StartupSatellites;
    int windows = 10;
    int spacing = 0;
    QList<int> reports { 100, 10000 };
    int width = 500;
    int height = 500;
    bool full = false;
    bool openGl = false;
};

QList<int> parseList(const char *text)
{
    QList<int> values;
    const QList<QByteArray> parts = QByteArray(text).split(',');
    for (const QByteArray &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (ok && value > 0)
            values.append(value);
    }
    return values;
}

bool parseOptions(int argc, char **argv, Options &options)
{
    if (argc < 3)
        return false;
    const QByteArray side = argv[1];
    if (side != "app" && side != "bare")
        return false;
    options.app = side == "app";
    options.run = QString::fromLatin1(argv[2]);
    for (int i = 3; i + 1 < argc; i += 2) {
        const QByteArray name = argv[i];
        const char *value = argv[i + 1];
        if (name == "--counts")
            options.counts = parseList(value);
        else if (name == "--samples")
            options.samples = qMax(1, atoi(value));
        else if (name == "--warmup")
            options.warmup = qMax(0, atoi(value));
        else if (name == "--seconds")
            options.seconds = qMax(1, atoi(value));
        else if (name == "--satellites")
            options.satellites = qMax(0, atoi(value));
        else if (name == "--windows")
            options.windows = qMax(1, atoi(value));
        else if (name == "--spacing")
            options.spacing = qMax(0, atoi(value));
        else if (name == "--reports")
            options.reports = parseList(value);
        else if (name == "--size")
            sscanf(value, "%dx%d", &options.width, &options.height);
        else if (name == "--full")
            options.full = qstrcmp(value, "0") != 0;
        else if (name == "--renderer" && qstrcmp(value, "opengl") == 0)
            options.openGl = true;
        else
            return false;
    }
    static const QStringList runs { QStringLiteral("startup"), QStringLiteral("report"),
                                    QStringLiteral("idle"),    QStringLiteral("frames"),
                                    QStringLiteral("memory"),  QStringLiteral("animations") };
    return runs.contains(options.run) && !options.counts.isEmpty() && !options.reports.isEmpty()
        && (options.app || options.run != QLatin1String("animations"));
}

void print(QJsonObject object, const Options &options)
{
    object.insert(QStringLiteral("side"),
                  options.app ? QStringLiteral("app") : QStringLiteral("bare"));
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    fprintf(stdout, "%s\n", line.constData());
    fflush(stdout);
}

qint64 processCpuNs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval &tv) {
        return qint64(tv.tv_sec) * 1000000000 + qint64(tv.tv_usec) * 1000;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// VmRSS and VmHWM of this process, in kB.
QJsonObject memoryStatus()
{
    QJsonObject result;
    const qint64 resident = ProcessMemory::residentKiB();
    const qint64 peak = ProcessMemory::peakResidentKiB();
    if (resident >= 0)
        result.insert(QStringLiteral("VmRSS"), resident);
    if (peak >= 0)
        result.insert(QStringLiteral("VmHWM"), peak);
    return result;
}

QGeoPositionInfo benchPosition(int sample)
{
    const QGeoCoordinate coordinate(59.9343 + sample * 1e-6, 30.3351, 12.5);
    QGeoPositionInfo info(coordinate, QDateTime::currentDateTimeUtc());
    info.setAttribute(QGeoPositionInfo::GroundSpeed, 1.5);
    return info;
}

struct Report
{
    QList<QGeoSatelliteInfo> inView;
    QList<QGeoSatelliteInfo> inUse;
};

// Built before a measurement starts: making the data is the source's work.
Report makeReport(int count, int sample)
{
    Report report;
    report.inView = benchSatellitesInView(count, sample);
    report.inUse = benchSatellitesInUse(report.inView);
    return report;
}

// Gives QML what a report gives it: an in-view and an in-use report, and the
// deletions they leave behind, as the event loop would run them next.
void sendReport(const Report &report)
{
    ScriptedPositioning &positioning = ScriptedPositioning::instance();
    positioning.emitInView(report.inView);
    positioning.emitInUse(report.inUse);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Bench
{
public:
    explicit Bench(const Options &options)
        : m_options(options)
    {
    }

    // Everything up to the loaded window; false when it could not be built.
    bool start(int &argc, char **argv)
    {
        m_mainNs = FrameProbe::monotonicNs();
        if (m_options.app) {
            // The start-up of kiv-gps, in its order.
            prepareProcess();
            auto app = std::make_unique<QtSingleApplication>(argc, argv, true);
            initDesktopIntegration();
            if (app->isRunning()) {
                fprintf(stderr, "kiv-bench: another instance is running\n");
                return false;
            }
            setIconRendererAndTypes();
            m_engine = std::make_unique<QQmlApplicationEngine>();
            loadMainWindow(*m_engine, app.get());
            m_app = std::move(app);
        } else {
            // The bare window like for like: kiv-gps's renderer and its defaults.
            if (!m_options.openGl)
                setOpenGlDefaults();
            QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
            m_app = std::make_unique<QApplication>(argc, argv);
            if (!m_options.openGl)
                chooseSceneGraphBackend();
            m_engine = std::make_unique<QQmlApplicationEngine>();
            m_engine->rootContext()->setContextProperty(QStringLiteral("benchWidth"),
                                                        m_options.width);
            m_engine->rootContext()->setContextProperty(QStringLiteral("benchHeight"),
                                                        m_options.height);
            m_engine->load(QUrl(QStringLiteral("qrc:///bench/Baseline.qml")));
        }
        if (m_engine->rootObjects().isEmpty()) {
            fprintf(stderr, "kiv-bench: the window did not load\n");
            return false;
        }
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        if (!m_window) {
            fprintf(stderr, "kiv-bench: the root object is not a window\n");
            return false;
        }
        m_probe = std::make_unique<FrameProbe>(m_window);
        m_window->setProperty("visibility",
                              m_options.full ? QStringLiteral("FullScreen")
                                             : QStringLiteral("Windowed"));
        if (m_options.app) {
            // The real pages create the model; placeholders may not.
            SatelliteModel::instance();
            if (!ScriptedPositioning::instance().satelliteSource) {
                fprintf(stderr, "kiv-bench: the scripted satellite source is not in use\n");
                return false;
            }
            sendReport(makeReport(m_options.satellites, 0));
            ScriptedPositioning::instance().emitPosition(benchPosition(0));
        }
        m_loadedNs = FrameProbe::monotonicNs();
        return true;
    }

    int exec()
    {
        QTimer::singleShot(0, m_app.get(), [this] { QCoreApplication::exit(run()); });
        return QCoreApplication::exec();
    }

    void shutdown()
    {
        m_probe.reset();
        m_engine.reset();
        m_app.reset();
    }

private:
    int run()
    {
        if (!m_probe->waitForFrame(0, FrameTimeoutMs)) {
            fprintf(stderr, "kiv-bench: no frame was shown\n");
            return 2;
        }
        if (m_options.run == QLatin1String("startup"))
            return startup();
        m_probe->waitForQuiet(200, 5000);
        if (m_options.run == QLatin1String("report"))
            return reports();
        if (m_options.run == QLatin1String("idle"))
            return idle();
        if (m_options.run == QLatin1String("frames"))
            return frames();
        if (m_options.run == QLatin1String("animations"))
            return animations();
        return memory();
    }

    int startup()
    {
        // Read a little after the swap: the parts, not the sum.
        const ThreadClocks threads = ThreadClocks::stop();
        const FrameProbe::Frame first = m_probe->lastFrame();
        print({ { QStringLiteral("kind"), QStringLiteral("startup") },
                { QStringLiteral("mainNs"), double(m_mainNs) },
                { QStringLiteral("loadedNs"), double(m_loadedNs) },
                { QStringLiteral("frameNs"), double(first.monotonicNs) },
                { QStringLiteral("mainCpuNs"), double(first.mainCpuNs) },
                { QStringLiteral("processCpuNs"), double(first.processCpuNs) },
                { QStringLiteral("threadsNs"), threads.toJson() },
                { QStringLiteral("memory"), memoryStatus() },
                { QStringLiteral("width"), m_window->width() },
                { QStringLiteral("height"), m_window->height() },
                { QStringLiteral("threaded"), m_probe->threadedRenderLoop() } },
              m_options);
        return 0;
    }

    int reports()
    {
        QList<int> pages;
        if (m_options.app) {
            if (applyOverrides())
                m_probe->waitForQuiet(200, 5000);
            PageStrip strip(m_window);
            if (!strip.isValid())
                fprintf(
                    stderr,
                    "kiv-bench: no page strip (chartList) found; measuring the window as it is\n");
            for (int page = 0; page < 3; ++page) {
                if (strip.isValid() && page >= strip.count())
                    fprintf(stderr, "kiv-bench: the page strip has no page %d; skipped\n", page);
                else if (strip.isValid())
                    pages.append(page);
            }
            if (!strip.isValid())
                pages.append(-1);
            for (int page : qAsConst(pages)) {
                // Under valgrind the strip's 500 ms move takes ten to fifty times longer.
                if (page >= 0 && !strip.show(page, RUNNING_ON_VALGRIND ? 300000 : 10000)) {
                    fprintf(stderr, "kiv-bench: page %d did not come to rest\n", page);
                    return 3;
                }
                if (!measurePage(page >= 0 ? PageStrip::pageName(page) : QStringLiteral("window")))
                    return 4;
            }
            // The totals page opens on its fix; scrolled down, the satellite rows are on screen.
            if (pages.contains(2) && scrollToSatelliteList()
                && !measurePage(QStringLiteral("total-scrolled")))
                return 4;
            return 0;
        }
        return measurePage(QStringLiteral("bare")) ? 0 : 4;
    }

    bool scrollToSatelliteList()
    {
        QObject *scroller = objectsById(m_window, QStringLiteral("scroller")).value(0);
        auto *flickable
            = scroller ? scroller->property("contentItem").value<QQuickItem *>() : nullptr;
        // Known by its type: a component's root id is not visible from outside.
        QQuickItem *list = nullptr;
        QList<QQuickItem *> items
            = flickable ? QList<QQuickItem *> { flickable } : QList<QQuickItem *>();
        while (!items.isEmpty() && !list) {
            QQuickItem *item = items.takeFirst();
            if (QLatin1String(item->metaObject()->className())
                    .startsWith(QLatin1String("SatelliteList")))
                list = item;
            items.append(item->childItems());
        }
        if (!flickable || !list) {
            fprintf(stderr, "kiv-bench: no satellite list on the totals page; not scrolled\n");
            return false;
        }
        flickable->setProperty(
            "contentY",
            list->mapToItem(flickable->property("contentItem").value<QQuickItem *>(), QPointF())
                .y());
        return true;
    }

    bool measurePage(const QString &page)
    {
        const bool callgrind = RUNNING_ON_VALGRIND;
        // Run with --instr-atstart=no: start-up runs at full speed. Callgrind's
        // requests act on the calling thread alone: the main thread counts from
        // the report to the swap, the render thread each frame (see FrameProbe).
        if (callgrind && !m_instrumented) {
            CALLGRIND_START_INSTRUMENTATION;
            m_probe->setDumpFrames(true);
            m_instrumented = true;
        }
        const bool spaced = m_options.spacing > 0;
        const qint64 spacingNs = qint64(m_options.spacing) * 1000000;
        for (int count : qAsConst(m_options.counts)) {
            QJsonArray cpu;
            QJsonArray wall;
            QJsonArray swapCpu;
            QJsonArray spent;
            QJsonArray frames;
            for (int i = 0; i < m_options.warmup + m_options.samples; ++i) {
                const bool measured = i >= m_options.warmup;
                const Report report = makeReport(count, ++m_sample);
                if (spaced)
                    waitUntil(m_nextReportNs);
                else if (callgrind) // ten to fifty times slower: no frame may still be on its way
                    m_probe->waitForQuiet(1000, 60000);
                else
                    m_probe->waitForQuiet(100, 2000);
                const int frames0 = m_probe->frames();
                const ThreadClocks clocks0 = ThreadClocks::start();
                const qint64 wall0 = FrameProbe::monotonicNs();
                const QByteArray label = QStringLiteral("report page=%1 n=%2 sample=%3")
                                             .arg(page)
                                             .arg(count)
                                             .arg(i - m_options.warmup)
                                             .toLatin1();
                if (measured && callgrind) {
                    m_probe->labelNextFrame(label);
                    CALLGRIND_ZERO_STATS;
                }
                sendReport(report);
                // Back to back, the swap ends a measurement, so a frame follows even a
                // report that changes nothing visible. Spaced, the application draws
                // what it draws; the bare window, with no report to show, draws one frame.
                if (!spaced || !m_options.app)
                    m_window->update();
                m_nextReportNs = wall0 + spacingNs;
                const int timeoutMs = spaced ? int(spacingNs / 1000000) : FrameTimeoutMs;
                const bool swapped = m_probe->waitForFrame(frames0, timeoutMs);
                if (measured && callgrind)
                    CALLGRIND_DUMP_STATS_AT(label.constData());
                if (!spaced && !swapped) {
                    fprintf(stderr, "kiv-bench: no frame after a report\n");
                    return false;
                }
                const FrameProbe::Frame frame = m_probe->lastFrame();
                // Spaced, everything up to the next report belongs to this one.
                if (spaced)
                    waitUntil(m_nextReportNs);
                const ThreadClocks clocks = ThreadClocks::stop() - clocks0;
                if (!measured)
                    continue;
                if (swapped) {
                    cpu.append(double(frame.mainCpuNs - clocks0.main));
                    wall.append(double(frame.monotonicNs - wall0));
                    swapCpu.append(double(frame.processCpuNs - clocks0.process));
                }
                spent.append(clocks.toJson());
                frames.append(m_probe->frames() - frames0);
            }
            print({ { QStringLiteral("kind"), QStringLiteral("report") },
                    { QStringLiteral("page"), page },
                    { QStringLiteral("n"), count },
                    { QStringLiteral("spacingMs"), m_options.spacing },
                    // Main thread and all threads from the report to its frame's swap,
                    // for the reports that made a frame; and the wall time between.
                    { QStringLiteral("cpuNs"), cpu },
                    { QStringLiteral("processToSwapNs"), swapCpu },
                    { QStringLiteral("wallNs"), wall },
                    // Per report, until the next one (spaced) or the swap, by thread.
                    { QStringLiteral("threadsNs"), spent },
                    { QStringLiteral("frames"), frames },
                    { QStringLiteral("threaded"), m_probe->threadedRenderLoop() } },
                  m_options);
        }
        return true;
    }

    // Runs the event loop until the monotonic clock reaches `ns`.
    static void waitUntil(qint64 ns)
    {
        const qint64 remainingMs = (ns - FrameProbe::monotonicNs()) / 1000000;
        if (remainingMs <= 0)
            return;
        QEventLoop loop;
        QTimer::singleShot(int(remainingMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // For finding the floor: KIV_BENCH_SET="id.property=value;..." sets a
    // property of every item of that id, e.g. "satelliteImage.visible=false".
    // Whether anything was set.
    bool applyOverrides()
    {
        bool applied = false;
        const QString overrides = QString::fromLocal8Bit(qgetenv("KIV_BENCH_SET"));
        for (const QString &entry : overrides.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const int dot = entry.indexOf(QLatin1Char('.'));
            const int equals = entry.indexOf(QLatin1Char('='), dot);
            if (dot < 1 || equals < 0) {
                fprintf(stderr, "kiv-bench: KIV_BENCH_SET: bad entry %s\n", qPrintable(entry));
                continue;
            }
            const QString property = entry.mid(dot + 1, equals - dot - 1);
            const QList<QObject *> objects = objectsById(m_window->contentItem(), entry.left(dot));
            for (QObject *object : objects)
                object->setProperty(property.toLatin1().constData(), entry.mid(equals + 1));
            applied = applied || !objects.isEmpty();
            fprintf(stderr, "kiv-bench: %s on %d items\n", qPrintable(entry), int(objects.size()));
        }
        return applied;
    }

    // The cost of drawing the window, all threads: with a software renderer most
    // of what a report costs is the frame it leads to.
    int frames()
    {
        if (m_options.app) {
            sendReport(makeReport(m_options.satellites, ++m_sample));
            m_probe->waitForQuiet(200, 5000);
            if (applyOverrides())
                m_probe->waitForQuiet(200, 5000);
        }
        QTimer redraw;
        // From each redraw asked for to its swap: whether animations keep their pace.
        QList<qint64> wallNs;
        qint64 askedNs = 0;
        int framesAsked = 0;
        QObject::connect(&redraw, &QTimer::timeout, m_window, [&] {
            if (askedNs > 0 && m_probe->frames() > framesAsked)
                wallNs.append(m_probe->lastFrame().monotonicNs - askedNs);
            framesAsked = m_probe->frames();
            askedNs = FrameProbe::monotonicNs();
            m_window->update();
        });
        redraw.start(200);
        const int frames0 = m_probe->frames();
        const ThreadClocks clocks0 = ThreadClocks::start();
        waitUntil(FrameProbe::monotonicNs() + qint64(m_options.seconds) * 1000000000);
        const ThreadClocks clocks = ThreadClocks::stop() - clocks0;
        const int frames = m_probe->frames() - frames0;
        std::sort(wallNs.begin(), wallNs.end());
        QJsonObject perFrame;
        const QJsonObject total = clocks.toJson();
        for (auto it = total.begin(); it != total.end(); ++it)
            perFrame.insert(it.key(), frames > 0 ? it.value().toDouble() / frames : 0.0);
        print({ { QStringLiteral("kind"), QStringLiteral("frames") },
                { QStringLiteral("satellites"), m_options.app ? m_options.satellites : 0 },
                { QStringLiteral("frames"), frames },
                { QStringLiteral("cpuNsPerFrame"), perFrame.value(QStringLiteral("process")) },
                { QStringLiteral("wallNsPerFrame"),
                  wallNs.isEmpty() ? 0.0 : double(wallNs.at(wallNs.size() / 2)) },
                { QStringLiteral("threadsNsPerFrame"), perFrame } },
              m_options);
        return frames > 0 ? 0 : 5;
    }

    // Each page switch between the radar and the chart and each swipe from the
    // radar to the chart, from the click or the press until the strip rests:
    // the gaps between swaps and the CPU they took. No swipe back: with many
    // satellites the chart scrolls sideways itself and takes the drag.
    int animations()
    {
        PageStrip strip(m_window);
        if (!strip.isValid() || strip.count() < 2 || !strip.show(0, 10000)) {
            fprintf(stderr, "kiv-bench: no page strip with a radar and a chart\n");
            return 3;
        }
        if (applyOverrides())
            m_probe->waitForQuiet(200, 5000);
        for (const QString &what : { QStringLiteral("switch"), QStringLiteral("swipe") }) {
            QJsonArray gaps;
            QJsonArray first;
            QJsonArray spent;
            QJsonArray frames;
            const bool swipe = what == QLatin1String("swipe");
            for (int i = 0; i < m_options.samples; ++i) {
                for (int page : { 1, 0 }) {
                    if (swipe && page == 0) {
                        strip.show(0, 10000);
                        continue;
                    }
                    m_probe->waitForQuiet(200, 5000);
                    const ThreadClocks clocks0 = ThreadClocks::start();
                    const qint64 start = FrameProbe::monotonicNs();
                    m_probe->startRecording();
                    const bool rested
                        = swipe ? strip.swipe(page, 160, 10000) : strip.show(page, 10000);
                    // The frame of the strip's last step may still be on its way.
                    m_probe->waitForQuiet(100, 2000);
                    const QVector<qint64> swaps = m_probe->takeRecording();
                    const ThreadClocks clocks = ThreadClocks::stop() - clocks0;
                    if (!rested || swaps.isEmpty()) {
                        fprintf(stderr, "kiv-bench: the %s to page %d did not come to rest\n",
                                qPrintable(what), page);
                        return 3;
                    }
                    first.append(double(swaps.constFirst() - start));
                    for (int k = 1; k < swaps.size(); ++k)
                        gaps.append(double(swaps.at(k) - swaps.at(k - 1)));
                    spent.append(clocks.toJson());
                    frames.append(swaps.size());
                }
            }
            print({ { QStringLiteral("kind"), QStringLiteral("animation") },
                    { QStringLiteral("what"), what },
                    { QStringLiteral("n"), m_options.satellites },
                    { QStringLiteral("width"), m_window->width() },
                    { QStringLiteral("height"), m_window->height() },
                    // From the click or press to the first swap, and between swaps.
                    { QStringLiteral("firstNs"), first },
                    { QStringLiteral("gapsNs"), gaps },
                    { QStringLiteral("threadsNs"), spent },
                    { QStringLiteral("frames"), frames },
                    { QStringLiteral("threaded"), m_probe->threadedRenderLoop() } },
                  m_options);
        }
        return 0;
    }

    // One report every 2 s and a position every 3 s, as the sources send them.
    int idle()
    {
        int sample = 0;
        QTimer satellites;
        QObject::connect(&satellites, &QTimer::timeout,
                         [&] { sendReport(makeReport(m_options.satellites, ++sample)); });
        satellites.start(2000);
        QTimer position;
        QObject::connect(&position, &QTimer::timeout, [&] {
            ScriptedPositioning::instance().emitPosition(benchPosition(++sample));
        });
        position.start(3000);

        const qint64 windowNs = qint64(m_options.seconds) * 1000000000 / m_options.windows;
        QJsonArray shares;
        const qint64 start = FrameProbe::monotonicNs();
        const qint64 startCpu = processCpuNs();
        qint64 windowStart = start;
        qint64 windowCpu = startCpu;
        for (int w = 0; w < m_options.windows; ++w) {
            QEventLoop loop;
            QTimer::singleShot(int((windowStart + windowNs - FrameProbe::monotonicNs()) / 1000000),
                               &loop, &QEventLoop::quit);
            loop.exec();
            const qint64 now = FrameProbe::monotonicNs();
            const qint64 cpu = processCpuNs();
            shares.append(double(cpu - windowCpu) / double(now - windowStart));
            windowStart = now;
            windowCpu = cpu;
        }
        print({ { QStringLiteral("kind"), QStringLiteral("idle") },
                { QStringLiteral("cpuShare"),
                  double(windowCpu - startCpu) / double(windowStart - start) },
                { QStringLiteral("windows"), shares },
                { QStringLiteral("frames"), m_probe->frames() } },
              m_options);
        return 0;
    }

    // Reports as fast as they are taken in, with a frame now and then, and
    // the resident memory at each checkpoint.
    int memory()
    {
        QJsonArray checkpoints;
        int sent = 0;
        for (int checkpoint : qAsConst(m_options.reports)) {
            while (sent < checkpoint) {
                ++sent;
                sendReport(makeReport(4 + (sent * 5) % 7, sent));
                if (sent % 3 == 0)
                    ScriptedPositioning::instance().emitPosition(benchPosition(sent));
                QCoreApplication::processEvents();
                if (sent % 50 == 0) {
                    const int frames = m_probe->frames();
                    m_window->update();
                    m_probe->waitForFrame(frames, FrameTimeoutMs);
                }
            }
            m_probe->waitForQuiet(100, 2000);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QJsonObject status = memoryStatus();
            status.insert(QStringLiteral("reports"), sent);
            checkpoints.append(status);
        }
        print({ { QStringLiteral("kind"), QStringLiteral("memory") },
                { QStringLiteral("checkpoints"), checkpoints } },
              m_options);
        return 0;
    }

    Options m_options;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<FrameProbe> m_probe;
    qint64 m_mainNs = 0;
    qint64 m_loadedNs = 0;
    qint64 m_nextReportNs = 0;
    int m_sample = 0;
    bool m_instrumented = false;
};

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        fprintf(
            stderr,
            "usage: kiv-bench app|bare startup|report|idle|frames|memory|animations [options]\n");
        return 1;
    }
    Bench bench(options);
    int result = 1;
    if (bench.start(argc, argv))
        result = bench.exec();
    bench.shutdown();
    return result;
}
