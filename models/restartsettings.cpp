// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "restartsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString IdleRestartKey = QStringLiteral("idle-restart");
const QString RestartAfterSleepKey = QStringLiteral("restart-after-sleep");

int readValue(QSettings &settings, const QString &key, int defaultValue, bool writeDefault)
{
    if (writeDefault && !settings.contains(key))
        settings.setValue(key, defaultValue);
    return settings.value(key, defaultValue).toInt();
}

} // namespace

RestartSettings RestartSettings::read(QSettings &settings)
{
    // Leave a file that would lose lines to its owner and only read from it.
    const bool writeDefaults = isRewritable(settings);
    RestartSettings values;
    values.idleRestart = readValue(settings, IdleRestartKey, DefaultIdleRestart, writeDefaults);
    // Milliseconds meant as seconds (5) would restart the sources at every
    // pause of the pointer.
    if (values.idleRestart > 0)
        values.idleRestart = qMax(values.idleRestart, MinimumIdleRestart);
    // QTimer refuses negative intervals and would never fire.
    values.restartAfterSleep = qMax(
        0, readValue(settings, RestartAfterSleepKey, DefaultRestartAfterSleep, writeDefaults));
    return values;
}

RestartSettings RestartSettings::load()
{
    if (!filesFit(defaultFiles()))
        return {};
    QSettings settings;
    return read(settings);
}

QStringList RestartSettings::defaultFiles()
{
    // As QSettings() names them on XDG platforms: the application's file and
    // the organisation's, in the user's folder and in every system folder.
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty())
        organisation = QCoreApplication::organizationDomain();
    if (organisation.isEmpty())
        organisation = QStringLiteral("Unknown Organization");
    const QString application = QCoreApplication::applicationName();
    const QString extension = QStringLiteral(".conf");
    QStringList files;
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        if (!application.isEmpty())
            files << folder + QLatin1Char('/') + organisation + QLatin1Char('/') + application
                    + extension;
        files << folder + QLatin1Char('/') + organisation + extension;
    }
    return files;
}

bool RestartSettings::filesFit(const QStringList &files)
{
    return std::all_of(files.cbegin(), files.cend(), [](const QString &path) {
        // Through links, as Qt reads them.
        const QFileInfo file(path);
        return !file.exists() || (file.isFile() && file.size() <= MaxFileSize);
    });
}

bool RestartSettings::isRewritable(const QSettings &settings)
{
    if (settings.status() != QSettings::NoError)
        return false;
    QFile file(settings.fileName());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the plain subset of the format: groups, and keys with values free of
    // quoting, escapes, comments and encoded variants. Anything else may be
    // written back changed or without its lines.
    static const QRegularExpression plain(QStringLiteral(
        R"(^[ \t\r]*(\[[A-Za-z0-9_./-]+\]|[A-Za-z0-9_.-]+[ \t]*=[ !#$&'()*+,\-./0-9:<=>?A-Z\[\]^_`a-z{|}~]*)?[ \t\r]*$)"));
    const QByteArray content = file.readAll();
    const QList<QByteArray> lines = content.split('\n');
    return std::all_of(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
        // Not fromLatin1(QByteArray): that one stops at the first NUL byte.
        return plain.match(QString::fromLatin1(line.constData(), line.size())).hasMatch();
    });
}
