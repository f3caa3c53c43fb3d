// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpsfake.h"
#include "processmemory.h"
#include "satellitemodel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// gpsd killed and started again, many times in a row, under the real plug-in
// and the real model: the satellites come back every time, and the process
// keeps neither memory nor descriptors of the connections it lost.
namespace {

constexpr int Restarts = 50;
// Measured once the first cycles have settled the caches.
constexpr int WarmCycle = 5;
constexpr qint64 MaxGrowthKiB = 4 * 1024;
constexpr int MaxExtraDescriptors = 2;

// A free port of the range kept for these tests.
quint16 freePort()
{
    const int offset = int(QCoreApplication::applicationPid() % 1000);
    for (int i = 0; i < 1000; ++i) {
        const quint16 port = quint16(48000 + (offset + i) % 1000);
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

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
    const quint16 port = freePort();
    QVERIFY(port != 0);
    auto gpsfake = std::make_unique<GpsFake>();
    QVERIFY(gpsfake->start(port, log, 0.02));
    qputenv("GPSD_SERVER", gpsfake->address().toUtf8());

    SatelliteModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.locationBackend(), QStringLiteral("gpsd"));
    QSignalSpy errors(&model, &SatelliteModel::errorHappened);
    QSignalSpy reports(&model, &SatelliteModel::countInViewChanged);
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, 15000);

    qint64 warmKiB = 0;
    int warmDescriptors = 0;
    for (int cycle = 1; cycle <= Restarts; ++cycle) {
        gpsfake.reset();
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0, 5000);
        gpsfake = std::make_unique<GpsFake>();
        QVERIFY2(gpsfake->start(port, log, 0.02), qPrintable(QString::number(cycle)));
        errors.clear();
        reports.clear();
        // The sources start again 5 s after the error; then the sky returns.
        QTRY_VERIFY_WITH_TIMEOUT(reports.count() > 0 && model.rowCount() > 0, 15000);
        QCOMPARE(errors.count(), 0);
        if (cycle == WarmCycle) {
            warmKiB = ProcessMemory::residentKiB();
            warmDescriptors = ProcessMemory::openDescriptors();
        }
        if (cycle % 10 == 0)
            qInfo("restart %d: %d satellites, %lld KiB resident, %d descriptors", cycle,
                  model.rowCount(), ProcessMemory::residentKiB(), ProcessMemory::openDescriptors());
    }
    const qint64 growthKiB = ProcessMemory::residentKiB() - warmKiB;
    const int extraDescriptors = ProcessMemory::openDescriptors() - warmDescriptors;
    qInfo("after restart %d: resident memory %+lld KiB, descriptors %+d", WarmCycle, growthKiB,
          extraDescriptors);
    QVERIFY2(growthKiB < MaxGrowthKiB, qPrintable(QString::number(growthKiB)));
    QVERIFY2(extraDescriptors <= MaxExtraDescriptors,
             qPrintable(QString::number(extraDescriptors)));
}

QTEST_GUILESS_MAIN(TestGpsdRestarts)
#include "tst_gpsdrestarts.moc"
