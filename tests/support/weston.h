// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A Wayland session as users' compositors give one: weston 10 headless with
// its CPU renderer and its desktop shell, in the harness's XDG_RUNTIME_DIR.
// --debug offers the screenshot protocol, so pictures come from the
// compositor as weston-screenshooter takes them.
class Weston
{
public:
    ~Weston();

    // Starts it and waits until its socket is there; false with error() set otherwise.
    bool start();
    QString error() const { return m_error; }
    QString socketName() const { return m_socket; }

    // env as a client of this session sees it: WAYLAND_DISPLAY and no X server.
    QProcessEnvironment clientEnvironment(QProcessEnvironment env) const;

    // The whole output as the compositor holds it; null when none was taken.
    QImage screenshot() const;

private:
    QProcess m_process;
    QTemporaryDir m_folder;
    QString m_socket;
    QString m_error;
};
