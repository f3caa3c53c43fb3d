// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programmessage.h"
#include "qtsingleapplication.h"
#include "startup.h"

#include <QCommandLineParser>
#include <QQmlApplicationEngine>

#include <memory>

namespace {

// So that a start that raised nothing says why.
void reportUnanswered(const QtSingleApplication &app)
{
    printProgramMessage(QCoreApplication::translate("main",
                                                    "another instance holds the lock in %1 but "
                                                    "did not answer; nothing was raised."),
                        { app.lockFolder() });
}

} // namespace

int main(int argc, char *argv[])
{
    prepareProcess();
    auto app = std::make_unique<QtSingleApplication>(argc, argv, true);
    nameApplication();

    if (app->isRunning()) {
        if (!app->sendMessage(QStringLiteral("raise"), 5000))
            reportUnanswered(*app);
        app.reset();
        return -1;
    }

    auto parser = std::make_unique<QCommandLineParser>();
    parser->addHelpOption();
    auto modeOption = std::make_unique<QCommandLineOption>(
        QStringLiteral("mode"), QStringLiteral("Display the application singlemode"));
    modeOption->setValueName(QStringLiteral("mode"));
    modeOption->setDefaultValue(QStringLiteral("single"));
    parser->addOption(*modeOption);
    parser->process(*app);
    prepareWindow();

    auto engine = std::make_unique<QQmlApplicationEngine>();
    QObject *window = loadMainWindow(*engine, app.get());
    if (!window) {
        engine.reset();
        parser.reset();
        app.reset();
        return -1;
    }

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
