// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the application's end of life in a process of its own: a QML engine
// that touches the three singletons and the per-system counts, a report, quit,
// engine deleted, main returns. tst_exitpath reads its exit status and stderr.
//
// Usage: exitpathchild qml|satellites-first|counts-first

#include "positioningsystemmodel.h"
#include "qmltypes.h"
#include "satellitemodel.h"
#include "scriptedpositioning.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

const char Scene[] = R"(
import QtQuick 2.9
import QtQuick.Window 2.2
import Satellite 1.0

Window {
    id: root

    property int inView: SatelliteModel.countInView
    property int strongest: chart.count > 0 ? chart.itemAt(0).strength : -1

    function readCounts() {
        var result = [];
        for (var i = 0; i < legend.count; ++i)
            result.push(legend.itemAt(i).count);
        return result;
    }

    visible: true
    width: 200
    height: 200

    Column {
        Repeater {
            id: legend

            model: PositioningSystemModel
            delegate: Text {
                property int count: gSystemCountRole

                color: gSystemColor
                text: gSystemName + " " + count
            }
        }
        Repeater {
            id: chart

            model: SatelliteProxyModel
            delegate: Text {
                property int strength: model.strength

                text: satelliteId + " " + strength
            }
        }
    }
}
)";

void complain(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    if (mode != QLatin1String("qml") && mode != QLatin1String("satellites-first")
        && mode != QLatin1String("counts-first")) {
        complain(QStringLiteral("unknown mode ") + mode);
        return 2;
    }

    registerSatelliteTypes();

    // The map and its filter models come before anything else that Qt's
    // proxies use, so they are the last to go at exit.
    if (mode == QLatin1String("counts-first"))
        PositioningSystemModel::countBySystem(QGeoSatelliteInfo::GPS);

    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->loadData(QByteArray(Scene));
    if (engine->rootObjects().isEmpty())
        return 3;
    QObject *window = engine->rootObjects().constFirst();

    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(3, 20, QGeoSatelliteInfo::GPS),
          scriptedSatellite(5, 45, QGeoSatelliteInfo::GLONASS),
          scriptedSatellite(8, 30, QGeoSatelliteInfo::GPS),
          scriptedSatellite(11, 10, QGeoSatelliteInfo::Undefined) });

    // What the views read after the report.
    QVariant counts;
    QMetaObject::invokeMethod(window, "readCounts", Q_RETURN_ARG(QVariant, counts));
    if (counts.toList() != QVariantList({ 1, 2, 1 }))
        complain(QStringLiteral("legend counts: ") + counts.toStringList().join(QLatin1Char(',')));
    if (window->property("inView").toInt() != 4)
        complain(QStringLiteral("countInView: ") + window->property("inView").toString());
    if (window->property("strongest").toInt() != 45)
        complain(QStringLiteral("strongest: ") + window->property("strongest").toString());

    // Closing the last window ends the event loop, as in the application.
    QTimer::singleShot(0, window, [window] { QMetaObject::invokeMethod(window, "close"); });
    const int result = app.exec();

    if (mode == QLatin1String("satellites-first"))
        delete SatelliteModel::instance();
    engine.reset();
    return result;
}
