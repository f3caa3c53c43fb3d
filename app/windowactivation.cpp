// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowactivation.h"

#include <KStartupInfo>
#include <KWindowSystem>
#include <KX11Extras>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

const QString Prefix = QStringLiteral("startup-id ");
// Launchers' ids are a few dozen characters: host, program, pid, time.
constexpr int MaxIdLength = 200;

QByteArray &startupId()
{
    static QByteArray id;
    return id;
}

// Printable ASCII without spaces, as launchers make them; anything else is not one.
bool isStartupId(const QByteArray &id)
{
    if (id.isEmpty() || id.size() > MaxIdLength)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](char c) { return c > ' ' && c < 127; });
}

} // namespace

WindowActivation::WindowActivation(QWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

void WindowActivation::keepStartupId()
{
    startupId() = qgetenv("DESKTOP_STARTUP_ID");
}

QString WindowActivation::handOverMessage()
{
    if (!KWindowSystem::isPlatformX11())
        return QString();
    QByteArray id = startupId();
    if (!isStartupId(id))
        id = KStartupInfo::createNewStartupId();
    return isStartupId(id) ? Prefix + QString::fromLatin1(id) : QString();
}

void WindowActivation::handle(const QString &message)
{
    if (message.startsWith(Prefix)) {
        const QByteArray id = message.mid(Prefix.size()).toLatin1();
        m_startupId = isStartupId(id) ? id : QByteArray();
        return;
    }
    if (message != QLatin1String("raise") || !m_window || !KWindowSystem::isPlatformX11())
        return;
    const QByteArray id = std::exchange(m_startupId, QByteArray());
    if (id.isEmpty())
        return;
    KStartupInfoId info;
    info.initId(id);
    KX11Extras::activateWindow(m_window->winId(), long(info.timestamp()));
    // The launcher's busy feedback for that start ends here, with the window it asked for.
    KStartupInfo::appStarted(id);
}
