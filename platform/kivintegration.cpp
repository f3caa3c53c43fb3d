#include "kivintegration.h"

#include <QCoreApplication>
#include <QString>

void kivInit(const char *version, const char *name)
{
    if (version)
        QCoreApplication::setApplicationVersion(QString::fromUtf8(version));
    QCoreApplication::setOrganizationName(QStringLiteral("kiv"));
    if (name && *name)
        QCoreApplication::setApplicationName(QString::fromUtf8(name).toLower());
}
