/*
 * Carries SIGTERM, SIGINT and SIGHUP from the signal handler into the event loop through a socket
 * pair. The handler writes the signal number as one byte to the write end, whose descriptor sits
 * in a file-scope variable the handler can reach. A notifier on the read end calls onReadable in
 * the event loop, which logs, emits sigQuitRequested and ends the loop. That variable being -1
 * marks that no instance holds the handlers.
 */
#include "shell/ovquitsignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t s_writeFd = -1;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Async-signal-safe: one write, errno kept for the interrupted code.
void onSignal(int signal)
{
    // The write can set errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // The socket is non-blocking, so a full buffer makes the write fail instead of hanging the
    // handler; the byte already queued is enough to wake the loop.
    [[maybe_unused]] const ssize_t written = ::write(s_writeFd, &byte, 1);
    errno = savedErrno;
}

bool setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

} // namespace

OVQuitSignals::OVQuitSignals(QObject *parent)
    : QObject(parent)
{
    if (s_writeFd != -1) {
        qWarning() << "Quit signals are already handled by another instance";
        return;
    }
    // Close-on-exec keeps both ends out of any process this one starts.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        qCritical() << "Cannot handle quit signals: socketpair failed, errno" << errno;
        return;
    }
    // Set before the handlers go in, so a signal arriving at once has a descriptor to write to.
    s_writeFd = m_fds[1];
    if (!setHandler(onSignal)) {
        qCritical() << "Cannot handle quit signals: sigaction failed, errno" << errno;
        setHandler(SIG_DFL);
        s_writeFd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &OVQuitSignals::onReadable);
}

OVQuitSignals::~OVQuitSignals()
{
    if (m_notifier) {
        // Handlers go back to the default before the descriptors close, so no handler writes to a
        // closed socket.
        setHandler(SIG_DFL);
        s_writeFd = -1;
    }
    for (int fd : m_fds) {
        if (fd != -1)
            ::close(fd);
    }
}

void OVQuitSignals::onReadable()
{
    unsigned char byte = 0;
    // Drains every queued byte, since several signals may arrive before the loop runs; the last
    // one is kept.
    while (::read(m_fds[0], &byte, 1) == 1)
        m_received = byte;
    qInfo().noquote() << "Signal" << m_received << "received; quitting";
    emit sigQuitRequested(m_received);
    // Not quit(): that first asks every window to close, and the main
    // window refuses (closing only minimises it).
    QCoreApplication::exit(0);
}
