#include "ovlibrary/system/utilitiesmac.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include "ovlibrary/system/ovprocesstable.h"

bool UtilitiesMac::applicationIsLaunched(const QString &application)
{
    if (!QDir::isAbsolutePath(application))
        return false;
    const QFileInfo info(application);
    const QString wanted = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(application);
    const QList<qint64> ids = OVProcessTable::processIds();
    for (const qint64 pid : ids) {
        if (OVProcessTable::executableOf(pid) == wanted)
            return true;
    }
    return false;
}

void UtilitiesMac::openAccessibilityWidow()
{
    qInfo("Opening the accessibility settings is unsupported on this platform");
}
