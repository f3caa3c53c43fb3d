// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "positioningsystemmodel.h"
#include "qmltypes.h"
#include "satellitemodel.h"
#include "satelliteproxymodel.h"
#include "startup.h"
#include "testsupport.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

// The end of main(): the QML engine deletes the singletons it was handed,
// while the per-system filter models live on until process exit. A crash in
// the static destructors fails the test through its exit status.
class TestTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void engineDeletesSingletons();
};

void TestTeardown::initTestCase()
{
    initDesktopIntegration();
    registerSatelliteTypes();
}

void TestTeardown::engineDeletesSingletons()
{
    MessageCatcher catcher;
    auto *engine = new QQmlEngine;
    QQmlComponent component(engine);
    component.setData("import QtQml 2.15\n"
                      "import Satellite 1.0\n"
                      "QtObject {\n"
                      "    property int inView: SatelliteModel.countInView\n"
                      "    property int sorted: SatelliteProxyModel.rowCount()\n"
                      "    property color gps: PositioningSystemModel.getSystemColor(1)\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/teardown.qml")));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));

    QPointer<SatelliteModel> satellites = SatelliteModel::instance();
    QPointer<SatelliteProxyModel> sorted = SatelliteProxyModel::instance();
    QPointer<PositioningSystemModel> systems = PositioningSystemModel::instance();
    ScriptedPositioning &control = ScriptedPositioning::instance();
    control.emitInView({ scriptedSatellite(3, 40), scriptedSatellite(7, 20),
                         scriptedSatellite(65, 30, QGeoSatelliteInfo::GLONASS) });
    QCOMPARE(object->property("inView").toInt(), 3);
    QCOMPARE(systems->index(1).data(PositioningSystemModel::SystemCountRole).toInt(), 2);
    QCOMPARE(systems->index(2).data(PositioningSystemModel::SystemCountRole).toInt(), 1);
    // Pending work that must die with the model.
    QVERIFY(QMetaObject::invokeMethod(satellites, "onResume"));
    QVERIFY(QMetaObject::invokeMethod(satellites, "onSystemdLogindPrepareForSleep"));

    object.reset();
    delete engine;
    QVERIFY(!satellites);
    QVERIFY(!sorted);
    QVERIFY(!systems);
    QVERIFY(!control.satelliteSource);

    // The surviving filter models now see an empty source.
    QCOMPARE(PositioningSystemModel::countBySystem(1), 0);
    control.reset();
    QTest::qWait(1500);
    QCOMPARE(control.calls.size(), 0);
    QCOMPARE(catcher.messages, QStringList());
}

QTEST_MAIN(TestTeardown)
#include "tst_teardown.moc"
