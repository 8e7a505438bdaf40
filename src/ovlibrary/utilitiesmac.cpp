/*
 * Tells whether a program is running by comparing its path with the executable link of each
 * process under /proc. The accessibility call only logs that it is unsupported.
 */
#include "utilitiesmac.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

namespace {

// The kernel marks the executable of a process whose file was replaced.
const QString kDeletedSuffix = QStringLiteral(" (deleted)");

// Empty when the link cannot be read, such as for another user's process, so that process never
// matches.
QString executableOf(const QString &pid)
{
    QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (target.endsWith(kDeletedSuffix))
        target.chop(kDeletedSuffix.size());
    return target;
}

bool isProcessId(const QString &name)
{
    bool number = false;
    name.toUInt(&number);
    return number;
}

} // namespace

bool UtilitiesMac::applicationIsLaunched(const QString &application)
{
    if (!QDir::isAbsolutePath(application))
        return false;
    const QFileInfo info(application);
    // A file that exists is compared by its canonical path; a missing one is compared by its
    // cleaned path.
    const QString wanted = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(application);
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (isProcessId(entry) && executableOf(entry) == wanted)
            return true;
    }
    return false;
}

void UtilitiesMac::openAccessibilityWidow()
{
    qInfo("Opening the accessibility settings is unsupported on this platform");
}
