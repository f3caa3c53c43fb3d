// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QWindow;

// The input focus for the running window when a later start raises it. A
// window manager that keeps other windows from stealing the focus gives it
// to a window whose activation carries the time of the user's request:
// a later start sends, before "raise", a message with its startup
// notification id (the launcher's, else one it makes with the X server's
// current time), and the running instance activates its window with that
// time once the window has raised itself. X11 only: Qt 5.15's Wayland
// plug-in has no xdg-activation.
class WindowActivation : public QObject
{
    Q_OBJECT

public:
    explicit WindowActivation(QWindow *window, QObject *parent = nullptr);

    // Before the application object exists: Qt's xcb plug-in takes
    // DESKTOP_STARTUP_ID out of the environment.
    static void keepStartupId();
    // For a later start: the message that hands its startup id over; empty
    // where there is nothing to hand over.
    static QString handOverMessage();

    // Every single-instance message, after the window has seen it.
    void handle(const QString &message);

private:
    QPointer<QWindow> m_window;
    // From the last hand-over; used by the next "raise" only.
    QByteArray m_startupId;
};
