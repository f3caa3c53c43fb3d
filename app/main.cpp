// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programmessage.h"
#include "qtsingleapplication.h"
#include "startup.h"
#include "windowactivation.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QQmlApplicationEngine>
#include <QWindow>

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

// The command line and its --mode option.
std::unique_ptr<QCommandLineOption> addOptions(QCommandLineParser &parser)
{
    parser.addHelpOption();
    auto modeOption = std::make_unique<QCommandLineOption>(
        QStringLiteral("mode"), QStringLiteral("Display the application singlemode"));
    modeOption->setValueName(QStringLiteral("mode"));
    modeOption->setDefaultValue(QStringLiteral("single"));
    parser.addOption(*modeOption);
    return modeOption;
}

// Without a display a QApplication would abort: the help and the parser's
// errors as ever, and any other start ends saying why there is no window.
int runWithoutDisplay(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    initDesktopIntegration();
    QCommandLineParser parser;
    const auto modeOption = addOptions(parser);
    parser.process(app);
    printProgramMessage(noDisplayMessage());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!prepareProcess())
        return runWithoutDisplay(argc, argv);
    auto app = std::make_unique<QtSingleApplication>(argc, argv, true);
    initDesktopIntegration();

    if (app->isRunning()) {
        // The hand-over and "raise" share the time-out.
        const QDeadlineTimer deadline(5000);
        const QString handOver = WindowActivation::handOverMessage();
        if (!handOver.isEmpty())
            app->sendMessage(handOver, int(deadline.remainingTime()));
        if (!app->sendMessage(QStringLiteral("raise"), int(deadline.remainingTime())))
            reportUnanswered(*app);
        app.reset();
        return -1;
    }

    auto parser = std::make_unique<QCommandLineParser>();
    auto modeOption = addOptions(*parser);
    parser->process(*app);
    setIconRendererAndTypes();

    auto engine = std::make_unique<QQmlApplicationEngine>();
    QObject *window = loadMainWindow(*engine, app.get());
    if (!window) {
        engine.reset();
        parser.reset();
        app.reset();
        return -1;
    }

    // After the window's own handler, which shows and raises it.
    auto *activation = new WindowActivation(qobject_cast<QWindow *>(window), app.get());
    QObject::connect(app.get(), &QtSingleApplication::messageReceived, activation,
                     &WindowActivation::handle);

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
