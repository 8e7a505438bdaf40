/*
 * Opens a path with the desktop's program. localAddress turns the path into a file address, and
 * open passes the work to UtilitiesInternal::startTask. openNow then uses xdg-open in X11 or
 * Wayland sessions when it is on the PATH, and QDesktopServices otherwise. runOpener discards the
 * child's input and output and judges success by its exit status. A child still running after the
 * wait counts as opened and deletes itself once it ends.
 */
#include "OVCommon/src/fileopener.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "OVCommon/src/utilities_internal.h"

namespace {

// Long enough for xdg-open to find no program; a program it runs in the
// foreground keeps it alive past this, which means it opened the address.
constexpr int kOpenerStartWait = 5000;
// A program that fails quickly ends xdg-open within this wait, so its exit code still decides the
// result.
constexpr int kOpenerExitWait = 10000;

} // namespace

bool FileOpener::runOpener(const QString &opener, const QUrl &address)
{
    // Allocated on the heap because the process may outlive this call.
    auto *process = new QProcess;
    // With the null device on all three channels, no pipes are set up that would need reading.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Full encoding turns the address into a single argument, so a space becomes %20.
    process->start(opener, {address.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted(kOpenerStartWait)) {
        delete process;
        return false;
    }
    if (process->waitForFinished(kOpenerExitWait)) {
        // A crash or a non-zero exit code counts as not opened.
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
    // Left to run, never killed: it is the user's file browser now.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // The process is moved to the application's thread so that its finished signal and deleteLater
    // are handled by that thread's event loop, not by the task thread that is about to end.
    if (QCoreApplication *app = QCoreApplication::instance())
        process->moveToThread(app->thread());
    return true;
}

namespace {

bool openLocalAddress(const QUrl &address)
{
    const QString platform = QGuiApplication::platformName();
    // Other platform names, offscreen for example, always use QDesktopServices.
    const bool desktop = platform == QLatin1String("xcb") || platform == QLatin1String("wayland");
    // findExecutable returns an empty string when xdg-open is not on the PATH, which also selects
    // QDesktopServices.
    const QString opener = desktop ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : QString();
    if (opener.isEmpty())
        return QDesktopServices::openUrl(address);
    return FileOpener::runOpener(opener, address);
}

} // namespace

QUrl FileOpener::localAddress(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(trimmed, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(trimmed).absoluteFilePath());
}

bool FileOpener::openNow(const QUrl &address)
{
    // An invalid address, such as the empty one from a blank path, is never handed to an opener,
    // but it is still logged.
    if (address.isValid() && openLocalAddress(address))
        return true;
    qCritical().noquote() << "operator()" << QStringLiteral("Cannot open the file address:")
                          << UtilitiesInternal::addressForLog(address);
    return false;
}

void FileOpener::open(const QString &path)
{
    // The address is worked out before the task starts, so a relative path is resolved against the
    // current directory at the time of the call.
    UtilitiesInternal::startTask([address = localAddress(path)] { openNow(address); });
}

void FileOpener::open(const QString &path, QObject *context, std::function<void(bool opened)> done)
{
    // The QPointer is copied through both lambdas and becomes null if the context is destroyed
    // before the callback runs.
    QPointer<QObject> receiver(context);
    UtilitiesInternal::startTask([address = localAddress(path), receiver, done = std::move(done)] {
        // If there is no application instance, nothing is queued and done never runs.
        const bool opened = openNow(address);
        // The receiver is a GUI object: it is looked at on the GUI thread only.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [receiver, done, opened] { if (receiver) done(opened); }, Qt::QueuedConnection);
    });
}
