/*
 * Starts Xvfb as a child process and learns its display number from the line it writes on stdout;
 * the destructor stops it. runThisProgram launches the current test executable again against that
 * display with the marker variable set. runThisProgramOnNewServer combines the two and maps the
 * result to Passed, Failed or Missing.
 */
#include "xvfbserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <signal.h>
#include <sys/prctl.h>

XvfbServer::~XvfbServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Terminate gives the server a chance to exit on its own; kill follows only if it is still
    // running after five seconds, and the second wait collects it.
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool XvfbServer::start(QString *error, bool *missing, const QSize &size)
{
    const QString program = QStandardPaths::findExecutable("Xvfb");
    // `missing` may be null, but `error` is written without a check and must point somewhere.
    if (missing)
        *missing = program.isEmpty();
    if (program.isEmpty()) {
        *error = "Xvfb is not installed";
        return false;
    }
    // A test killed on a timeout takes its server along.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -displayfd picks a free display and writes its number once it accepts clients.
    // -noreset: by default the server resets when its last client leaves, and a
    // client that connects during the reset is turned away.
    m_process.start(program, {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                                QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height())});
    if (!m_process.waitForStarted(5000)) {
        *error = m_process.errorString();
        return false;
    }
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    // The number may arrive in pieces, so output accumulates until a newline is seen. A server
    // that exits before writing ends the loop early, and its stderr becomes the error.
    while (!number.contains('\n') && !deadline.hasExpired()) {
        if (m_process.waitForReadyRead(int(deadline.remainingTime())))
            number += m_process.readAllStandardOutput();
        else if (m_process.state() != QProcess::Running)
            break;
    }
    if (!number.contains('\n')) {
        *error = QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    // For output "99\n" the display becomes ":99".
    m_display = ":" + QString::fromLatin1(number.trimmed());
    return true;
}

bool XvfbServer::runThisProgram(QByteArray *output, int timeoutMs) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", m_display);
    environment.insert(QString::fromLatin1(kRerunVariable), "1");
    QProcess check;
    check.setProcessEnvironment(environment);
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QCoreApplication::applicationFilePath(), {});
    if (!check.waitForStarted(5000)) {
        *output = check.errorString().toLocal8Bit();
        return false;
    }
    // On a timeout the copy is killed, but whatever it printed is still returned; the result is
    // true only for a normal exit with code 0.
    const bool finished = check.waitForFinished(timeoutMs);
    if (!finished)
        check.kill();
    check.waitForFinished(5000);
    *output = check.readAll();
    return finished && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

XvfbServer::Outcome XvfbServer::runThisProgramOnNewServer(QByteArray *output)
{
    XvfbServer xvfb;
    QString error;
    bool missing = false;
    if (!xvfb.start(&error, &missing)) {
        *output = error.toLocal8Bit();
        return missing ? Outcome::Missing : Outcome::Failed;
    }
    return xvfb.runThisProgram(output) ? Outcome::Passed : Outcome::Failed;
}
