// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcess>
#include <QTemporaryDir>

// The built application (KIV_GPS_BINARY) as a child process, with settings
// of its own so that a run never sees another run's configuration. It shares
// the harness's XDG_RUNTIME_DIR, where the single instance coordinates.
class AppProcess : public QProcess
{
    Q_OBJECT

public:
    explicit AppProcess(QObject *parent = nullptr);
    ~AppProcess() override;

    void start(const QStringList &arguments = {});
    // Waits for the end and returns the exit code, or -1000 on a crash or time-out.
    int finish(int timeout = 10000);
    // Ends a running instance; SIGTERM first.
    void stop();

    QString configFolder() const { return m_config.path(); }
    static QString binary();

private:
    QTemporaryDir m_config;
};
