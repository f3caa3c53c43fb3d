// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsfake.h"
#include "processmemory.h"
#include "satellitemodel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// gpsd killed and started again, many times in a row, under the real plug-in
// and the real model: the satellites come back every time, and the process
// keeps neither memory nor descriptors of the connections it lost. Several
// gpsds, one model each, go down and up together, so that the restarts add
// up quickly; the restarts of all of them count towards the process's growth.
namespace {

constexpr int Servers = 5;
constexpr int Rounds = 10; // Servers * Rounds restarts in all
// Measured once the first restarts have settled the caches.
constexpr int WarmRound = 1;
constexpr qint64 MaxGrowthKiB = 4 * 1024;
constexpr int MaxExtraDescriptors = 2;
// Shorter than gpsfake takes to start, so that some restarts find no gpsd yet.
constexpr int RestartDelay = 200;

// Free ports of the range kept for these tests, one for each server, kept for
// the whole test so that each gpsd comes back where its model looks.
QVector<quint16> freePorts(int count)
{
    QVector<quint16> ports;
    const int offset = int(QCoreApplication::applicationPid() % 1000);
    for (int i = 0; i < 1000 && ports.size() < count; ++i) {
        const quint16 port = quint16(48000 + (offset + i) % 1000);
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            ports.append(port);
    }
    return ports;
}

struct Server
{
    quint16 port = 0;
    std::unique_ptr<GpsFake> gpsfake;
    std::unique_ptr<SatelliteModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QSignalSpy> errors;
    std::unique_ptr<QSignalSpy> reports;
};

} // namespace

class TestGpsdRestarts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void satellitesReturnAfterEveryRestart();
};

void TestGpsdRestarts::initTestCase()
{
    // Qt leaves out non-testable plug-ins, such as ours, while QtTest runs.
    qunsetenv("QT_QTESTLIB_RUNNING");
    QCoreApplication::addLibraryPath(QStringLiteral(KIV_PLUGIN_ROOT));
    if (QStandardPaths::findExecutable(QStringLiteral("gpsfake")).isEmpty())
        QSKIP("gpsfake is not installed");
}

void TestGpsdRestarts::satellitesReturnAfterEveryRestart()
{
    const QString log = qEnvironmentVariable("KIV_SOURCE_DIR") + QStringLiteral("/data/demo.nmea");
    QVERIFY(QFile::exists(log));
    const QVector<quint16> ports = freePorts(Servers);
    QCOMPARE(ports.size(), Servers);
    std::vector<Server> servers(Servers);
    for (int i = 0; i < Servers; ++i) {
        Server &server = servers[size_t(i)];
        server.port = ports.at(i);
        server.gpsfake = std::make_unique<GpsFake>();
        QVERIFY(server.gpsfake->start(server.port, log, 0.02));
        qputenv("GPSD_SERVER", server.gpsfake->address().toUtf8());
        server.model = std::make_unique<SatelliteModel>();
        server.model->setErrorRestartDelay(RestartDelay);
        server.tester = std::make_unique<QAbstractItemModelTester>(
            server.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(server.model->locationBackend(), QStringLiteral("gpsd"));
        server.errors
            = std::make_unique<QSignalSpy>(server.model.get(), &SatelliteModel::errorHappened);
        server.reports
            = std::make_unique<QSignalSpy>(server.model.get(), &SatelliteModel::countInViewChanged);
    }
    qunsetenv("GPSD_SERVER");
    for (const Server &server : servers)
        QTRY_VERIFY_WITH_TIMEOUT(server.model->rowCount() > 0, 15000);

    qint64 warmKiB = 0;
    int warmDescriptors = 0;
    for (int round = 1; round <= Rounds; ++round) {
        for (Server &server : servers)
            server.gpsfake.reset();
        for (Server &server : servers) {
            QTRY_VERIFY_WITH_TIMEOUT(server.errors->count() > 0, 5000);
            server.gpsfake = std::make_unique<GpsFake>();
            QVERIFY(server.gpsfake->launch(server.port, log, 0.02));
        }
        for (Server &server : servers)
            QVERIFY2(server.gpsfake->waitUntilUp(), qPrintable(QString::number(round)));
        for (Server &server : servers) {
            server.errors->clear();
            server.reports->clear();
        }
        // Each model starts its sources again a moment after its error, and
        // again after each attempt that found no gpsd; then its sky returns.
        QStringList counts;
        for (Server &server : servers) {
            QTRY_VERIFY_WITH_TIMEOUT(server.reports->count() > 0 && server.model->rowCount() > 0,
                                     15000);
            QCOMPARE(server.errors->count(), 0);
            counts << QString::number(server.model->rowCount());
        }
        if (round == WarmRound) {
            warmKiB = ProcessMemory::residentKiB();
            warmDescriptors = ProcessMemory::openDescriptors();
        }
        qInfo("restart %d of %d: satellites %s, %lld KiB resident, %d descriptors", round * Servers,
              Rounds * Servers, qPrintable(counts.join(QLatin1Char(' '))),
              ProcessMemory::residentKiB(), ProcessMemory::openDescriptors());
    }
    const qint64 growthKiB = ProcessMemory::residentKiB() - warmKiB;
    const int extraDescriptors = ProcessMemory::openDescriptors() - warmDescriptors;
    qInfo("after restart %d: resident memory %+lld KiB, descriptors %+d", WarmRound * Servers,
          growthKiB, extraDescriptors);
    QVERIFY2(growthKiB < MaxGrowthKiB, qPrintable(QString::number(growthKiB)));
    QVERIFY2(extraDescriptors <= MaxExtraDescriptors,
             qPrintable(QString::number(extraDescriptors)));
}

QTEST_GUILESS_MAIN(TestGpsdRestarts)
#include "tst_gpsdrestarts.moc"
