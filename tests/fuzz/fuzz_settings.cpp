// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A settings file of any content, read by the code the satellite model uses,
// under a GUI application as in the program: Qt decodes some types (a cursor,
// a pixmap) only where there is one.
#include "fuzzcheck.h"
#include "restartsettings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char *argv[] = { name, nullptr };
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    // In memory where there is a tmpfs: QSettings syncs every file it writes.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/kiv-fuzz-XXXXXX")
                                    : QString());
    // QSettings keeps parsed files by name and re-reads one only when its time
    // stamp or size changed: a new name each time, so no run sees the last.
    static int run = 0;
    const QString path = folder.filePath(QStringLiteral("gps-%1.conf").arg(++run));
    struct Remove
    {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove { path };
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(path);
        KIV_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        KIV_FUZZ_CHECK(file.write(content) == content.size());
    }

    // The model does not let Qt near a file that may hold a typed value.
    if (!RestartSettings::whyNotToRead(path).isEmpty()) {
        KIV_FUZZ_CHECK(contentOf(path) == content);
        return 0;
    }

    QStringList keys;
    QVariantList values;
    bool parsed = false;
    {
        QSettings settings(path, QSettings::IniFormat);
        parsed = RestartSettings::isRewritable(settings);
        keys = settings.allKeys();
        for (const QString &key : qAsConst(keys)) {
            values.append(settings.value(key));
            // What passed the check decodes to text and nothing else (a key
            // that reads back as none is a key Qt spells otherwise).
            const int type = values.constLast().userType();
            KIV_FUZZ_CHECK(type == QMetaType::UnknownType || type == QMetaType::QString
                           || type == QMetaType::QStringList);
        }
        const RestartSettings restart = RestartSettings::read(settings);
        KIV_FUZZ_CHECK(restart.restartAfterSleep >= 0);
        KIV_FUZZ_CHECK(restart.idleRestart <= 0
                       || restart.idleRestart >= RestartSettings::MinimumIdleRestart);
        // A missing key reads as its default, on a broken file too.
        if (!keys.contains(QStringLiteral("idle-restart")))
            KIV_FUZZ_CHECK(restart.idleRestart == RestartSettings::DefaultIdleRestart);
        if (!keys.contains(QStringLiteral("restart-after-sleep")))
            KIV_FUZZ_CHECK(restart.restartAfterSleep == RestartSettings::DefaultRestartAfterSleep);
    }

    if (!parsed) {
        // A file we could not read is the user's to mend: not a byte changed.
        KIV_FUZZ_CHECK(contentOf(path) == content);
        return 0;
    }
    // Rewritten with the defaults, and every key of the user's kept as it was.
    QSettings again(path, QSettings::IniFormat);
    KIV_FUZZ_CHECK(again.status() == QSettings::NoError);
    KIV_FUZZ_CHECK(again.contains(QStringLiteral("idle-restart")));
    KIV_FUZZ_CHECK(again.contains(QStringLiteral("restart-after-sleep")));
    for (int i = 0; i < keys.size(); ++i)
        KIV_FUZZ_CHECK(again.value(keys.at(i)) == values.at(i));
    return 0;
}
