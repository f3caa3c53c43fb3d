// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appprocess.h"

// Runs the program named by KIV_GPS_BINARY as a child with a private XDG_CONFIG_HOME, which is set
// once here, so a second start() finds the settings the first one left.
AppProcess::AppProcess(QObject *parent)
    : QProcess(parent)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    setProcessEnvironment(env);
}

AppProcess::~AppProcess()
{
    stop();
}

QString AppProcess::binary()
{
    return QString::fromLocal8Bit(qgetenv("KIV_GPS_BINARY"));
}

void AppProcess::start(const QStringList &arguments)
{
    QProcess::start(binary(), arguments);
    waitForStarted(5000);
}

int AppProcess::finish(int timeout)
{
    // waitForFinished() also returns false for a process that has already ended, so the state is
    // tested first to keep that from counting as a time-out.
    if (state() != NotRunning && !waitForFinished(timeout))
        return -1000;
    return exitStatus() == NormalExit ? exitCode() : -1000;
}

void AppProcess::stop()
{
    if (state() == NotRunning)
        return;
    terminate();
    if (!waitForFinished(5000)) {
        kill();
        waitForFinished(5000);
    }
}
