// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "restartsettings.h"

#include "programmessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cstring>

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
    for (const QString &path : defaultFiles()) {
        const QString why = whyNotToRead(path);
        if (!why.isEmpty()) {
            printProgramMessage(
                QCoreApplication::translate("RestartSettings",
                                            "settings file %1 not read, using the defaults: %2."),
                { path, why });
            return {};
        }
    }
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

QString RestartSettings::whyNotToRead(const QString &path)
{
    const QString notAFile
        = QCoreApplication::translate("RestartSettings", "not a file of at most %1 KiB")
              .arg(MaxFileSize / 1024);
    // Through links, as Qt reads them.
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (!info.isFile())
        return notAFile;
    QFile file(path);
    // What we cannot open, Qt cannot either.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.read(MaxFileSize + 1);
    if (content.size() > MaxFileSize)
        return notAFile;
    if (mayHoldTypedValue(content))
        return QCoreApplication::translate("RestartSettings",
                                           "a value in it may be encoded as a type (@Variant "
                                           "and the like)");
    return {};
}

bool RestartSettings::mayHoldTypedValue(const QByteArray &content)
{
    // Qt decodes a value, or an entry of a list, that starts with "@" once
    // its quotes and escapes are gone. Rather than redo its parser, any "@"
    // counts that does not follow a letter or digit ("me@example.org" does
    // not count), and so does any escape that may spell one or go before
    // one: \x40, \100, or an unknown one such as \q, which Qt drops. A
    // comment counts too.
    for (int i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (c == '@') {
            if (i == 0 || !std::isalnum(uchar(content.at(i - 1))))
                return true;
        } else if (c == '\\' && i + 1 < content.size()) {
            const char next = content.at(i + 1);
            if (!std::strchr("abfnrtv\"'?\\\r\n", next) || next == '\0')
                return true;
            ++i;
        }
    }
    return false;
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
