// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fallbackazimuths.h"
#include "positioningsystemmodel.h"
#include "processmemory.h"
#include "satellitemodel.h"
#include "satelliteproxymodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <limits>
#include <memory>
#include <random>

// A source that sends new satellite identifiers in every report, as fast as
// it can: the model's memory must not grow with the identifiers it has seen.
class TestLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabledIdsKeepTheirDrawOrder();
    void fallbackIsStable_data();
    void fallbackIsStable();
    void changingIdsStayBounded();
};

void TestLoad::initTestCase()
{
    // Before anything asks for a fallback azimuth: the draw-order test needs
    // the table as a new process has it.
    QCOMPARE(FallbackAzimuths::tableSize(), 0);
}

void TestLoad::tabledIdsKeepTheirDrawOrder()
{
    // Identifiers outside the table draw nothing, so those inside get the
    // generator's sequence in first-come order, as if the others never came.
    std::mt19937 reference;
    const double first = (reference() & 0x7fffffff) % 360;
    const double second = (reference() & 0x7fffffff) % 360;
    const QList<int> ids { 100000, 5, -1, 0, 5, 1001, 7, std::numeric_limits<int>::max() };
    QList<double> azimuths;
    for (int id : ids)
        azimuths << FallbackAzimuths::azimuth(id);
    QCOMPARE(azimuths.at(1), first);
    QCOMPARE(azimuths.at(4), first);
    QCOMPARE(azimuths.at(6), second);
    QCOMPARE(FallbackAzimuths::tableSize(), 2);
}

void TestLoad::fallbackIsStable_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("GPS") << 12;
    QTest::newRow("GLONASS") << 70;
    QTest::newRow("BeiDou") << 437;
    QTest::newRow("last tabled") << FallbackAzimuths::LastTabledId;
    QTest::newRow("first untabled") << FallbackAzimuths::LastTabledId + 1;
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -42;
    QTest::newRow("smallest") << std::numeric_limits<int>::min();
    QTest::newRow("largest") << std::numeric_limits<int>::max();
}

void TestLoad::fallbackIsStable()
{
    QFETCH(int, id);
    const double azimuth = FallbackAzimuths::azimuth(id);
    QVERIFY(azimuth >= 0 && azimuth < 360);
    QCOMPARE(azimuth, std::floor(azimuth));
    // Many other identifiers in between change nothing.
    for (int other = 1; other < 5000; ++other)
        FallbackAzimuths::azimuth(id ^ other);
    QCOMPARE(FallbackAzimuths::azimuth(id), azimuth);
}

void TestLoad::changingIdsStayBounded()
{
    constexpr int Reports = 100000;
    constexpr int PerReport = 12;
    SatelliteModel *model = SatelliteModel::instance();
    // The tester checks every reset in depth; the first thousand show the
    // model sound, the rest run at the source's own pace.
    auto tester = std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The proxies the pages use follow every reset too.
    SatelliteProxyModel *sorted = SatelliteProxyModel::instance();
    PositioningSystemModel *systems = PositioningSystemModel::instance();
    QVERIFY(sorted && systems);

    ScriptedPositioning &source = ScriptedPositioning::instance();
    QMap<int, double> seen; // the first answer for a few identifiers
    qint64 warmKiB = 0;
    for (int report = 0; report < Reports; ++report) {
        QList<QGeoSatelliteInfo> infos;
        // Without an azimuth, so that every row asks for a fallback; the ids
        // climb through and far beyond the tabled range.
        for (int i = 0; i < PerReport; ++i)
            infos << scriptedSatellite(report * PerReport + i + 1, 30,
                                       i % 2 ? QGeoSatelliteInfo::GLONASS : QGeoSatelliteInfo::GPS);
        source.emitInView(infos);
        source.emitInUse(infos.mid(0, PerReport / 2));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            const int id = index.data(SatelliteModel::SatelliteIdRole).toInt();
            const double azimuth = index.data(SatelliteModel::AzimuthRole).toDouble();
            if (id % 997 == 0)
                seen.insert(id, azimuth);
        }
        if (report == 1000)
            tester.reset();
        if (report == Reports / 10)
            warmKiB = ProcessMemory::residentKiB();
    }
    QCOMPARE(model->countInView(), PerReport);
    QCOMPARE(sorted->rowCount(), PerReport);
    QVERIFY(FallbackAzimuths::tableSize() <= FallbackAzimuths::LastTabledId);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QCOMPARE(FallbackAzimuths::azimuth(it.key()), it.value());

    // 1.2 million identifiers would cost 55 MiB in a table; allow a
    // small fraction of that for the allocator's ups and downs.
    const qint64 growthKiB = ProcessMemory::residentKiB() - warmKiB;
    qInfo("resident memory grew by %lld KiB over the last %d reports", growthKiB,
          Reports - Reports / 10);
    QVERIFY2(growthKiB < 8 * 1024, qPrintable(QString::number(growthKiB)));
}

QTEST_GUILESS_MAIN(TestLoad)
#include "tst_load.moc"
