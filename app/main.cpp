#include "kivintegration.h"
#include "positioningsystemmodel.h"
#include "qtsingleapplication.h"
#include "satellitemodel.h"
#include "satelliteproxymodel.h"

#include <QCommandLineParser>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>

#include <memory>

namespace {

QObject *satelliteModelProvider(QQmlEngine *, QJSEngine *)
{
    return SatelliteModel::instance();
}

QObject *satelliteProxyModelProvider(QQmlEngine *, QJSEngine *)
{
    return SatelliteProxyModel::instance();
}

QObject *positioningSystemModelProvider(QQmlEngine *, QJSEngine *)
{
    return PositioningSystemModel::instance();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    auto app = std::make_unique<QtSingleApplication>(argc, argv, true);
    kivInit("2.0.4", "GPS");

    if (app->isRunning()) {
        app->sendMessage(QStringLiteral("raise"), 5000);
        app.reset();
        return -1;
    }

    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kiv-gps")));

    qmlRegisterSingletonType<SatelliteModel>("Satellite", 1, 0, "SatelliteModel",
                                             satelliteModelProvider);
    qmlRegisterSingletonType<SatelliteProxyModel>("Satellite", 1, 0, "SatelliteProxyModel",
                                                  satelliteProxyModelProvider);
    qmlRegisterSingletonType<PositioningSystemModel>("Satellite", 1, 0, "PositioningSystemModel",
                                                     positioningSystemModelProvider);

    auto parser = std::make_unique<QCommandLineParser>();
    parser->addHelpOption();
    auto modeOption = std::make_unique<QCommandLineOption>(
        QStringLiteral("mode"), QStringLiteral("Display the application singlemode"));
    modeOption->setValueName(QStringLiteral("mode"));
    modeOption->setDefaultValue(QStringLiteral("single"));
    parser->addOption(*modeOption);
    parser->process(*app);

    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->rootContext()->setContextProperty(QStringLiteral("singleApp"), app.get());
    engine->load(QUrl(QStringLiteral("qrc:///qml/main.qml")));
    if (engine->rootObjects().isEmpty()) {
        engine.reset();
        parser.reset();
        app.reset();
        return -1;
    }

    QObject *window = engine->rootObjects().constFirst();
    window->setProperty("visibility",
                        parser->isSet(*modeOption) ? QStringLiteral("FullScreen")
                                                   : QStringLiteral("Windowed"));

    const int result = app->exec();
    engine.reset();
    modeOption.reset();
    parser.reset();
    app.reset();
    return result;
}
