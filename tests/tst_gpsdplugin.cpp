// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventloopwatchdog.h"
#include "fakegpsd.h"
#include "gpsdpositionsource.h"
#include "gpsdsatellitesource.h"
#include "satellitemodel.h"
#include "skyoracle.h"
#include "testshare.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>

using namespace SkyOracle;
using Satellites = QList<QGeoSatelliteInfo>;

// What gpsd 3.27 reports for the receivers of tests/data (gpsd-json), served at a
// live pace by the scripted gpsd: into the plug-in's sources, and for a few
// receivers also through the real plug-in into SatelliteModel. Then the model
// through the real plug-in: a multi-band sky, a receiver that falls silent,
// gpsd back after a loss, and a gpsd with two receivers, whose sky and fix the
// model takes from one of them.
namespace {

constexpr qint64 MaxStallMsec = 200;
// gpsd's epoch of 1 s and the model's 2 s and 3 s, two hundred times faster.
constexpr int EpochMsec = 5;
constexpr int SkyInterval = 10;
constexpr int PositionInterval = 15;
// The model's intervals are its own: these receivers go at a tenth of the speed.
constexpr int ModelEpochMsec = 100;
// gpsd writes an epoch as a burst of lines; a log without TPVs in bursts of this many.
constexpr int MaxBurst = 20;
constexpr int MaxFaults = 5;

// Everything the scripted gpsd has sent so far.
struct Sent
{
    // Full SKYs, as a source and as the model delivers them.
    QSet<QString> skies;
    QSet<QString> modelSkies;
    QString lastSky;
    QString lastModelSky;
    int lastInView = 0; // satellites, not signals
    int lastInUse = 0;
    bool anySky = false;
    QSet<QString> fixes; // "" for a TPV without a fix
    QString lastFix;
    bool anyTpv = false;
    int byPrnRange = 0; // satellites without gnssid

    void add(const QJsonObject &object)
    {
        const QString kind = object.value(QLatin1String("class")).toString();
        if (kind == QLatin1String("SKY") && object.value(QLatin1String("satellites")).isArray()) {
            lastSky = sourceSky(object);
            lastModelSky = modelSky(object);
            const QVector<Satellite> satellites = mergedSatellites(object);
            lastInView = satellites.size();
            lastInUse
                = int(std::count_if(satellites.cbegin(), satellites.cend(),
                                    [](const Satellite &satellite) { return satellite.used; }));
            skies.insert(lastSky);
            modelSkies.insert(lastModelSky);
            anySky = true;
            for (const QJsonValue &satellite : satellitesOf(object))
                byPrnRange += satellite.toObject().contains(QLatin1String("gnssid")) ? 0 : 1;
        } else if (kind == QLatin1String("TPV")) {
            lastFix = fixOf(object);
            fixes.insert(lastFix);
            anyTpv = true;
        }
    }
};

// Faults found while the stream runs, where a test macro cannot stop it.
struct Faults
{
    QStringList found;
    void add(const QString &fault)
    {
        if (found.size() < MaxFaults)
            found << fault;
    }
    // An empty sky too must have been sent as such, not made of a DOP-only SKY.
    void checkSky(const QString &sky, const QSet<QString> &sent)
    {
        if (!sent.contains(sky))
            add(QStringLiteral("delivered a sky never sent: '%1'").arg(sky));
    }
};

QByteArray tpvLine(const QByteArray &device, int latitude)
{
    return R"({"class":"TPV","device":")" + device + R"(","mode":2,"lat":)"
        + QByteArray::number(latitude) + R"(,"lon":37.6})";
}

QByteArray skyLine(const QByteArray &device, int prn)
{
    return R"({"class":"SKY","device":")" + device + R"(","satellites":[{"PRN":)"
        + QByteArray::number(prn) + R"(,"ss":30.0,"used":true,"gnssid":0,"svid":1}]})";
}

std::unique_ptr<SatelliteModel> modelOn(const FakeGpsd &gpsd)
{
    qputenv("GPSD_SERVER", gpsd.address().toUtf8());
    auto model = std::make_unique<SatelliteModel>();
    qunsetenv("GPSD_SERVER");
    return model;
}

// The real model through the real plug-in, on a scripted gpsd.
struct ModelOnGpsd
{
    FakeGpsd gpsd;
    std::unique_ptr<SatelliteModel> model = modelOn(gpsd);
    QAbstractItemModelTester tester { model.get() };
    QSignalSpy errors { model.get(), &SatelliteModel::errorHappened };
};

} // namespace

class TestGpsdPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Satellites>("QList<QGeoSatelliteInfo>");
        qRegisterMetaType<QGeoPositionInfo>();
        // Qt leaves out non-testable plug-ins, such as ours, while QtTest runs.
        qunsetenv("QT_QTESTLIB_RUNNING");
        QCoreApplication::addLibraryPath(QStringLiteral(KIV_PLUGIN_ROOT));
    }

    void receivers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("throughModel");
        const QDir folder(qEnvironmentVariable("KIV_TEST_DATA") + QStringLiteral("/gpsd-json"));
        const QStringList names
            = folder.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
        if (names.isEmpty())
            QTest::newRow("no receivers") << QString() << false;
        // DOP-only SKYs and a fix before the date; no gnssid; explicitly empty
        // skies; one satellite a signal.
        const QStringList throughModel { QStringLiteral("neo-m8n.json"),
                                         QStringLiteral("oncore-binary.json"),
                                         QStringLiteral("trimble-lassen_iq.json"),
                                         QStringLiteral("ublox-f9p-hpnmea.json"),
                                         QStringLiteral("ublox-f9p-rtcm.json") };
        // What a receiver costs: the pauses of receivers() below, and a start.
        QVector<qint64> costs;
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const qint64 pauses = text.count("\"class\":\"TPV\"") + text.count('\n') / MaxBurst;
            costs << (throughModel.contains(name) ? pauses * ModelEpochMsec + 1500
                                                  : pauses * EpochMsec + 100);
        }
        const QVector<bool> mine = rowsOfThisShare(costs);
        for (int row = 0; row < names.size(); ++row) {
            const QString &name = names.at(row);
            if (mine.at(row))
                QTest::newRow(qPrintable(name))
                    << folder.filePath(name) << throughModel.contains(name);
        }
    }

    void receivers()
    {
        QFETCH(QString, path);
        QFETCH(bool, throughModel);
        // The build unpacks them: their absence is a fault of the set-up.
        if (path.isEmpty())
            QFAIL("no receivers in KIV_TEST_DATA/gpsd-json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');

        FakeGpsd gpsd;
        const auto session = std::make_shared<GpsdSession>(GpsdServer::parse(gpsd.address()));
        GpsdSatelliteSource satellites(session);
        GpsdPositionSource position(session);
        satellites.setUpdateInterval(SkyInterval);
        position.setUpdateInterval(PositionInterval);

        Sent sent;
        Faults faults;
        int skies = 0;
        int fixes = 0;
        QString lastSky;
        QString lastFix;
        Satellites inView;
        connect(&satellites, &GpsdSatelliteSource::satellitesInViewUpdated, this,
                [&](const Satellites &infos) { inView = infos; });
        connect(&satellites, &GpsdSatelliteSource::satellitesInUseUpdated, this,
                [&](const Satellites &inUse) {
                    ++skies;
                    lastSky = sourceSky(inView, inUse);
                    faults.checkSky(lastSky, sent.skies);
                });
        connect(&position, &GpsdPositionSource::positionUpdated, this,
                [&](const QGeoPositionInfo &info) {
                    ++fixes;
                    lastFix = fixOf(info);
                    if (!sent.fixes.contains(lastFix))
                        faults.add(QStringLiteral("delivered a fix never sent: '%1'").arg(lastFix));
                    if (info.isValid() != info.coordinate().isValid())
                        faults.add(QStringLiteral("a fix without a time: '%1'").arg(lastFix));
                });

        std::unique_ptr<SatelliteModel> model;
        std::unique_ptr<QAbstractItemModelTester> tester;
        if (throughModel) {
            qputenv("GPSD_SERVER", gpsd.address().toUtf8());
            model = std::make_unique<SatelliteModel>();
            tester = std::make_unique<QAbstractItemModelTester>(
                model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
            QCOMPARE(model->locationBackend(), QStringLiteral("gpsd"));
            connect(model.get(), &SatelliteModel::countInUseChanged, this,
                    [&] { faults.checkSky(modelSky(*model), sent.modelSkies); });
            connect(model.get(), &SatelliteModel::positionChanged, this, [&] {
                const QString fix = fixOf(*model);
                if (!sent.fixes.contains(fix))
                    faults.add(QStringLiteral("the model shows a fix never sent: '%1'").arg(fix));
            });
        }

        satellites.startUpdates();
        position.startUpdates();
        // One watch for the two sources on a session; the model has its own.
        QTRY_COMPARE(gpsd.clientCount(), throughModel ? 2 : 1);
        EventLoopWatchdog watchdog;
        int burst = 0;
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            gpsd.sendLine(line);
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            sent.add(object);
            if (object.value(QLatin1String("class")) == QLatin1String("TPV")
                || ++burst == MaxBurst) {
                burst = 0;
                QTest::qWait(throughModel ? ModelEpochMsec : EpochMsec);
            }
        }

        // Held-back reports follow within an interval; then the stream has ended.
        QTRY_COMPARE_WITH_TIMEOUT(lastSky, sent.lastSky, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(lastFix, sent.lastFix, 1000);
        QCOMPARE(skies > 0, sent.anySky);
        QCOMPARE(fixes > 0, sent.anyTpv);
        if (throughModel) {
            QTRY_COMPARE_WITH_TIMEOUT(modelSky(*model), sent.lastModelSky, 3000);
            QTRY_COMPARE_WITH_TIMEOUT(fixOf(*model), sent.lastFix, 4000);
            // Each satellite counted once, in view and in use.
            QCOMPARE(model->countInView(), sent.lastInView);
            QCOMPARE(model->countInUse(), sent.lastInUse);
            qunsetenv("GPSD_SERVER");
        }
        QVERIFY2(faults.found.isEmpty(), qPrintable(faults.found.join(QLatin1String("; "))));
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
        if (sent.byPrnRange > 0)
            qInfo("%d satellites without gnssid, placed by their PRN", sent.byPrnRange);
    }

    // gpsd 3.27 with a u-blox F9P (ublox-f9p-rtcm.json, line 42): 75 signals
    // of 42 satellites, 37 of them used; each is one row, used or not.
    void multiBandSkyThroughTheModel()
    {
        QFile file(qEnvironmentVariable("KIV_TEST_DATA")
                   + QStringLiteral("/gpsd-json/ublox-f9p-rtcm.json"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray line = file.readAll().split('\n').value(41);
        QCOMPARE(satellitesOf(QJsonDocument::fromJson(line).object()).size(), 75);
        ModelOnGpsd on;
        FakeGpsd &gpsd = on.gpsd;
        SatelliteModel &model = *on.model;
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(line);
        QTRY_COMPARE(model.countInView(), 42);
        QCOMPARE(model.countInUse(), 37);
        QSet<int> ids;
        QMap<int, int> perSystem;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids.insert(model.index(row).data(SatelliteModel::SatelliteIdRole).toInt());
            ++perSystem[model.index(row).data(SatelliteModel::TypeIdRole).toInt()];
        }
        QCOMPARE(ids.size(), 42);
        QMap<int, int> sentPerSystem;
        for (const Satellite &satellite : mergedSatellites(QJsonDocument::fromJson(line).object()))
            ++sentPerSystem[satellite.system];
        QCOMPARE(perSystem, sentPerSystem);
    }

    // gpsd is there and answers, but the receiver says nothing more: no fix
    // and no sky within 10 s, and no error.
    void silentReceiverThroughTheModel()
    {
        ModelOnGpsd on;
        FakeGpsd &gpsd = on.gpsd;
        SatelliteModel &model = *on.model;
        QSignalSpy &errors = on.errors;
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine("/dev/pts/1", 3));
        gpsd.sendLine(tpvLine("/dev/pts/1", 55));
        QTRY_VERIFY(model.rowCount() == 1 && model.latitude() == 55);
        QElapsedTimer silence;
        silence.start();
        QTRY_VERIFY_WITH_TIMEOUT(std::isnan(model.latitude()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() == 0, 10000 - int(silence.elapsed()));
        qInfo("no fix and no sky %lld ms after the last report", silence.elapsed());
        QCOMPARE(errors.count(), 0);
        QVERIFY(gpsd.received.count("?VERSION;") >= 2); // probed, and answered
    }

    // After an error the model hears from gpsd again, which ends the notice:
    // within 2 s of gpsd's return, even without satellites.
    void returnAfterALoss_data()
    {
        QTest::addColumn<bool>("answersWatch");
        QTest::addColumn<bool>("fixes");
        QTest::newRow("fixes only") << false << true;
        QTest::newRow("no receiver") << true << false;
    }

    void returnAfterALoss()
    {
        QFETCH(bool, answersWatch);
        QFETCH(bool, fixes);
        ModelOnGpsd on;
        FakeGpsd &gpsd = on.gpsd;
        SatelliteModel &model = *on.model;
        QSignalSpy &errors = on.errors;
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine("/dev/pts/1", 3));
        QTRY_COMPARE(model.rowCount(), 1);

        gpsd.dropClients();
        QTRY_COMPARE(errors.count(), 1);
        if (answersWatch)
            gpsd.watchReply = FakeGpsd::watchAnswer();
        QSignalSpy inView(&model, &SatelliteModel::countInViewChanged);
        QSignalSpy positions(&model, &SatelliteModel::positionChanged);
        QTimer receiver; // a fix a second, and never a sky
        connect(&receiver, &QTimer::timeout, this,
                [&] { gpsd.sendLine(tpvLine("/dev/pts/1", 56)); });
        if (fixes)
            receiver.start(1000);
        // The model starts the sources again 5 s after the error.
        QTRY_COMPARE_WITH_TIMEOUT(gpsd.clientCount(), 1, 7000);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(inView.count() + positions.count() > 0, 2000);
        qInfo("heard from gpsd %lld ms after it took the connection", clock.elapsed());
        QCOMPARE(errors.count(), 1);
        if (fixes)
            QCOMPARE(model.latitude(), 56.0);
    }

    void severalDevicesThroughTheModel()
    {
        ModelOnGpsd on;
        FakeGpsd &gpsd = on.gpsd;
        SatelliteModel &model = *on.model;
        QTRY_COMPARE(gpsd.clientCount(), 1);
        // /dev/pts/1 reports first; the first fix the position source sees is
        // another device's.
        gpsd.sendLine(skyLine("/dev/pts/1", 1));
        QTRY_COMPARE(model.rowCount(), 1);
        QStringList shown;
        connect(&model, &SatelliteModel::positionChanged, this,
                [&] { shown << QString::number(model.latitude()); });
        connect(&model, &SatelliteModel::countInViewChanged, this, [&] {
            shown << QStringLiteral("PRN %1").arg(
                model.index(0).data(SatelliteModel::SatelliteIdRole).toInt());
        });
        for (int epoch = 0; epoch < 4; ++epoch) {
            gpsd.sendLine(tpvLine("/dev/pts/2", 20));
            gpsd.sendLine(skyLine("/dev/pts/2", 2));
            gpsd.sendLine(tpvLine("/dev/pts/1", 10));
            gpsd.sendLine(skyLine("/dev/pts/1", 1));
            QTest::qWait(1000);
        }
        // Each of the model's reports comes from /dev/pts/1.
        QVERIFY2(shown.contains(QStringLiteral("10")) && shown.contains(QStringLiteral("PRN 1")),
                 qPrintable(shown.join(QLatin1String(", "))));
        QVERIFY2(shown.filter(QStringLiteral("2")).isEmpty(),
                 qPrintable(shown.join(QLatin1String(", "))));
    }
};

QTEST_GUILESS_MAIN(TestGpsdPlugin)
#include "tst_gpsdplugin.moc"
