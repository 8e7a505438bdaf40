/*
 * Opens web addresses, files and executables outside the program. Web addresses are trimmed and
 * handed to a background task, which tries the platform's URL handler and adds a scheme when one
 * is missing. Files go through FileOpener. Executables run in heap-allocated QProcess objects that
 * delete themselves when the program finishes or the application object is destroyed.
 */
#include "OVCommon/src/utilities.h"

#include "OVCommon/src/fileopener.h"
#include "OVCommon/src/utilities_internal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLatin1Char>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace {

bool openAddress(const QString &address)
{
    return QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void openWebAddress(QString address)
{
    if (address.startsWith(QStringLiteral("http://"))
        || address.startsWith(QStringLiteral("https://"))) {
        if (openAddress(address))
            return;
    } else {
        address.prepend(QStringLiteral("http://"));
        if (openAddress(address))
            return;
        address.insert(4, QLatin1Char('s'));
        if (openAddress(address))
            return;
    }
    qCritical().noquote() << "operator()" << QStringLiteral("Cannot open the web address:")
                          << UtilitiesInternal::addressForLog(QUrl(address));
}

} // namespace

void Utilities::openWebUrl(const QString &url)
{
    // The lambda holds its own copy of the trimmed address, so the task does not depend on the
    // caller's string.
    UtilitiesInternal::startTask([address = url.trimmed()] { openWebAddress(address); });
}

void Utilities::openFile(const QString &path)
{
    // Nonexistent paths are silently ignored; openFileUrl skips this check.
    if (QFileInfo::exists(path))
        openFileUrl(path);
}

void Utilities::openFileUrl(const QString &path)
{
    FileOpener::open(path);
}

bool Utilities::checkApplicationLaunchState(const QString &path)
{
    Q_UNUSED(path);
    return false;
}

void Utilities::openExecutableFile(const QString &path)
{
    if (path.isEmpty()) {
        qCritical().noquote() << "openExecutableFile" << QStringLiteral("The path of the file to open is empty");
        return;
    }
    auto *process = new QProcess;
    process->setWorkingDirectory(QFileInfo(path).canonicalPath());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QObject::destroyed, process, &QObject::deleteLater);
    // The program itself with an empty argument list: no shell ever sees the path.
    process->start(path, QStringList(), QIODevice::ReadWrite);
    // Waits at most 30000 ms, that is 30 seconds. A process not started by then never emits
    // finished to schedule deleteLater, so it is deleted here.
    if (!process->waitForStarted(30000))
        delete process;
}
