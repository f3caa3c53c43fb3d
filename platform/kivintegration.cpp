// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kivintegration.h"

#include <QCoreApplication>
#include <QString>

void kivInit(const char *version, const char *name)
{
    // A null version or a null or empty name leaves Qt's own value in place, while an empty
    // version is still set.
    if (version)
        QCoreApplication::setApplicationVersion(QString::fromUtf8(version));
    QCoreApplication::setOrganizationName(QStringLiteral("kiv"));
    if (name && *name)
        QCoreApplication::setApplicationName(QString::fromUtf8(name).toLower());
}
