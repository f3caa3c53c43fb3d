// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

namespace {

// xdotool prints decimal ids, xprop hex ones: compare them as numbers.
QString normalised(const QString &window)
{
    // Base 0 takes the base from the prefix, so xprop's "0x1400003" and xdotool's "20971523" both
    // come out as "20971523". Text that is no number is returned as it came.
    bool ok = false;
    const qulonglong id = window.toULongLong(&ok, 0);
    return ok ? QString::number(id) : window;
}

// Skipping empty parts drops the piece after the last newline, so a tool that printed nothing
// gives an empty list, not one empty id.
QStringList lines(const QByteArray &output)
{
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

Desktop::~Desktop()
{
    // SIGTERM first, then SIGKILL after three seconds. The last wait lets the killed process end
    // before the QProcess member is destroyed; after a normal end it returns at once.
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(3000))
            m_windowManager.kill();
        m_windowManager.waitForFinished(3000);
    }
}

bool Desktop::startWindowManager()
{
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {});
    if (!m_windowManager.waitForStarted(5000))
        return false;
    // A started process does not manage the screen yet. The root window's property shows that a
    // manager has taken over, so poll for it up to ten seconds.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QByteArray check
            = run(QStringLiteral("xprop"),
                  { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
        if (check.contains("window id"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Blocks the calling thread without running its event loop. A tool that cannot start gives empty
// output, one killed after ten seconds whatever it had printed; the exit code is not looked at, so
// callers judge by the text alone.
QByteArray Desktop::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        process.kill();
    return process.readAllStandardOutput();
}

QStringList Desktop::windowsOf(qint64 pid, int timeout)
{
    // The search runs at least once, even with a timeout of 0. It returns with the first round
    // that finds a titled window, so one that opens later may be missing.
    const QDeadlineTimer deadline(timeout);
    do {
        const QStringList found = lines(
            run(QStringLiteral("xdotool"),
                { QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid) }));
        // Qt's helper windows carry no title: only the titled ones are clients.
        QStringList clients;
        for (const QString &window : found) {
            if (!title(window).isEmpty())
                clients << window;
        }
        if (!clients.isEmpty())
            return clients;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}

QStringList Desktop::windowsNamed(const QString &name)
{
    // xdotool takes a regular expression: escaping and anchoring it keep "Map" from matching "Map
    // 2". One search, no waiting.
    return lines(run(QStringLiteral("xdotool"),
                     { QStringLiteral("search"), QStringLiteral("--name"),
                       QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1Char('$') }));
}

QString Desktop::title(const QString &window)
{
    const QByteArray out = run(QStringLiteral("xprop"),
                               { QStringLiteral("-id"), window, QStringLiteral("-notype"),
                                 QStringLiteral("_NET_WM_NAME") });
    // The greedy group runs to the last quote, so a title with quotes in it is not cut short.
    // Without the property there is no match and the title is empty, which windowsOf() relies on.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("= \"(.*)\"")).match(QString::fromUtf8(out));
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList Desktop::states(const QString &window)
{
    const QString out
        = QString::fromUtf8(run(QStringLiteral("xprop"),
                                { QStringLiteral("-id"), window, QStringLiteral("-notype"),
                                  QStringLiteral("_NET_WM_STATE") }));
    // A missing property is reported without an equals sign and gives an empty list.
    const int equals = out.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    QStringList result;
    for (const QString &state : out.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        result << state.trimmed();
    return result;
}

QSize Desktop::size(const QString &window)
{
    const QString out
        = QString::fromUtf8(run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window }));
    const auto width = QRegularExpression(QStringLiteral("Width: (\\d+)")).match(out);
    const auto height = QRegularExpression(QStringLiteral("Height: (\\d+)")).match(out);
    // An invalid QSize, not 0 x 0, tells that the window could not be read.
    if (!width.hasMatch() || !height.hasMatch())
        return {};
    return { width.captured(1).toInt(), height.captured(1).toInt() };
}

QSize Desktop::minimumSize(const QString &window)
{
    const QString out = QString::fromUtf8(
        run(QStringLiteral("xprop"),
            { QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS") }));
    const auto match
        = QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(out);
    // A window that sets no minimum gives an invalid QSize too.
    if (!match.hasMatch())
        return {};
    return { match.captured(1).toInt(), match.captured(2).toInt() };
}

bool Desktop::isViewable(const QString &window)
{
    // Viewable means mapped along with its ancestors; a window covered by others still counts.
    return run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window })
        .contains("Map State: IsViewable");
}

QStringList Desktop::stacking()
{
    const QString out = QString::fromUtf8(
        run(QStringLiteral("xprop"),
            { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") }));
    // The ids follow the hash: "window id # 0x1400003, 0x1600003" becomes two decimal ids,
    // comparable with xdotool's.
    const int hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return {};
    QStringList result;
    for (const QString &window : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        result << normalised(window.trimmed());
    return result;
}

bool Desktop::isTopmost(const QString &window)
{
    const QStringList order = stacking();
    // constLast() must not be called on an empty list, hence the first test.
    return !order.isEmpty() && order.constLast() == normalised(window);
}

QString Desktop::activeWindow()
{
    const QString out
        = QString::fromUtf8(run(QStringLiteral("xprop"),
                                { QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW") }));
    const int hash = out.indexOf(QLatin1Char('#'));
    // An id of 0x0 comes back as "0"; only a missing property gives an empty string.
    return hash < 0 ? QString() : normalised(out.mid(hash + 1).trimmed());
}

void Desktop::minimise(const QString &window)
{
    // With --sync xdotool waits for the effect, at most until run() ends it. Failure is not
    // reported.
    run(QStringLiteral("xdotool"),
        { QStringLiteral("windowminimize"), QStringLiteral("--sync"), window });
}

void Desktop::activate(const QString &window)
{
    run(QStringLiteral("xdotool"),
        { QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
}

void Desktop::type(const QString &window, const QString &keys)
{
    // The keys go to whichever window has the focus, so activation has to come first.
    activate(window);
    run(QStringLiteral("xdotool"), { QStringLiteral("key"), keys });
}

void Desktop::closeFromWindowManager(const QString &window)
{
    // Returns once the keys are sent, without waiting for the window to close.
    type(window, QStringLiteral("alt+F4"));
}

QPoint Desktop::position(const QString &window)
{
    const QString out
        = QString::fromUtf8(run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window }));
    const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)"));
    const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)"));
    // Unlike size(), a failed query is not told apart: without a match both numbers read as 0.
    // Negative positions are valid.
    return QPoint(x.match(out).captured(1).toInt(), y.match(out).captured(1).toInt());
}

QImage Desktop::screenshot(const QString &window)
{
    // "png:-" sends the image to standard output, so run() hands it over without a temporary file.
    return QImage::fromData(run(QStringLiteral("import"),
                                { QStringLiteral("-window"), window, QStringLiteral("png:-") }),
                            "PNG");
}
