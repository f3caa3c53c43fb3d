// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QStringList>

// The harness's X display as the process tests see it: a window manager, so
// that full screen and raising behave as on a desktop, and queries through
// Debian's X tools (xdotool, xprop, xwininfo).
class Desktop
{
public:
    ~Desktop();

    // Starts openbox and waits until it manages the screen.
    bool startWindowManager();

    // Runs a tool to its end and returns its standard output.
    static QByteArray run(const QString &program, const QStringList &arguments);

    // The top-level client windows of a process, waiting up to timeout ms for one.
    static QStringList windowsOf(qint64 pid, int timeout = 10000);
    // Every client window named name.
    static QStringList windowsNamed(const QString &name);

    static QString title(const QString &window);
    static QStringList states(const QString &window);
    static QSize size(const QString &window);
    static QSize minimumSize(const QString &window);
    static bool isViewable(const QString &window);
    // Client windows from bottom to top.
    static QStringList stacking();
    static bool isTopmost(const QString &window);
    // The window with the input focus as the window manager says (_NET_ACTIVE_WINDOW).
    static QString activeWindow();
    static void minimise(const QString &window);
    // Asks the window manager to raise and focus it, as a click in a task bar does.
    static void activate(const QString &window);
    // Keys typed into the window once it has the focus (xdotool's names: "ctrl+q").
    static void type(const QString &window, const QString &keys);
    // Alt+F4 to the focused window: the window manager's close, as from the title bar.
    static void closeFromWindowManager(const QString &window);
    // Where the window's top-left corner is on the screen.
    static QPoint position(const QString &window);
    // The window's pixels as the X server holds them (ImageMagick's import),
    // not a fresh rendering; null when it could not be read.
    static QImage screenshot(const QString &window);

private:
    QProcess m_windowManager;
};
