#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

class TestSatelliteModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sortsInViewReport();

private:
    SatelliteModel *model = nullptr;
};

void TestSatelliteModel::initTestCase()
{
    model = SatelliteModel::instance();
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 this);
    QCOMPARE(model->locationBackend(), QStringLiteral("scripted"));
}

void TestSatelliteModel::sortsInViewReport()
{
    QSignalSpy countSpy(model, &SatelliteModel::countInViewChanged);
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(70, 30, QGeoSatelliteInfo::GLONASS), scriptedSatellite(3, 40),
          scriptedSatellite(12, 20) });
    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(model->rowCount(), 3);
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row).data(SatelliteModel::SatelliteIdRole).toInt();
    QCOMPARE(ids, QList<int>({ 3, 12, 70 }));
}

QTEST_MAIN(TestSatelliteModel)
#include "tst_satellitemodel.moc"
