/*
 * Implements the waiting shared by the descriptor-based keypad transports. Each wait polls the
 * device descriptor together with a stop eventfd, and reads also poll a nudge eventfd, so
 * interrupt() and nudge() from another thread end a blocked wait at once. waitFor is the core:
 * waitToWrite and waitToRead turn its three outcomes into what writers and readers return. Errors
 * are stored by setError under a mutex and read back by lastError. The object owns all three
 * descriptors and closes them when destroyed.
 */
#include "ovlibrary/device/ovfdtransport.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Adding 1 to an eventfd's counter makes it readable for every poll on it.
void signalEventFd(int fd)
{
    const quint64 one = 1;
    (void)!::write(fd, &one, sizeof one);
}

} // namespace

OVFdTransport::OVFdTransport(int fd, int stopFd, int nudgeFd, const QString &serial)
    : m_fd(fd), m_stopFd(stopFd), m_nudgeFd(nudgeFd), m_serial(serial)
{
}

OVFdTransport::~OVFdTransport()
{
    ::close(m_fd);
    ::close(m_stopFd);
    ::close(m_nudgeFd);
}

void OVFdTransport::interrupt()
{
    // Nothing ever reads the stop counter, so after one interrupt every later wait returns
    // Stopped.
    signalEventFd(m_stopFd);
}

void OVFdTransport::nudge()
{
    // waitFor drains this counter, so several nudges before a read wake it only once.
    signalEventFd(m_nudgeFd);
}

bool OVFdTransport::peerHungUp() const
{
    // A timeout of 0 checks the state without waiting. POLLHUP, POLLERR and POLLNVAL are reported
    // even though only POLLRDHUP is asked for.
    pollfd state{m_fd, POLLRDHUP, 0};
    return ::poll(&state, 1, 0) > 0
        && (state.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

QString OVFdTransport::lastError() const
{
    std::lock_guard locker(m_errorMutex);
    return m_error;
}

bool OVFdTransport::makeEventFds(int *stopFd, int *nudgeFd, QString *error)
{
    *stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    *nudgeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // On failure, whichever descriptor did open is closed. The errno text is taken before the
    // closes, which could change errno.
    if (*stopFd >= 0 && *nudgeFd >= 0)
        return true;
    *error = QStringLiteral("no event descriptor (%1)").arg(errnoText());
    if (*stopFd >= 0)
        ::close(*stopFd);
    if (*nudgeFd >= 0)
        ::close(*nudgeFd);
    return false;
}

QString OVFdTransport::errnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

OVFdTransport::Wait OVFdTransport::waitFor(short events, int timeoutMs)
{
    const bool reading = events & POLLIN;
    // The nudge descriptor comes last, so a write can leave it out by polling only the first two
    // entries.
    pollfd fds[3] = {{m_fd, events, 0}, {m_stopFd, POLLIN, 0}, {m_nudgeFd, POLLIN, 0}};
    const int n = ::poll(fds, reading ? 3 : 2, timeoutMs);
    if (n <= 0)
        return Wait::NotYet; // timeout or EINTR
    // A stop wins over a device that is ready in the same poll.
    if (fds[1].revents & POLLIN) {
        setError(QStringLiteral("closed by the host"));
        return Wait::Stopped;
    }
    // Draining the counter keeps the next read from waking at once again. The result stays NotYet
    // unless the device is also ready.
    if (reading && (fds[2].revents & POLLIN)) {
        quint64 count = 0;
        (void)!::read(m_nudgeFd, &count, sizeof count);
    }
    // Any event on the device counts as Ready, including POLLERR and POLLHUP.
    return fds[0].revents ? Wait::Ready : Wait::NotYet;
}

bool OVFdTransport::waitToWrite(const QDeadlineTimer &stall, const QString &stalled)
{
    const Wait wait = waitFor(POLLOUT, int(stall.remainingTime()));
    if (wait == Wait::Stopped)
        return false;
    // NotYet before the deadline returns true, and the caller tries its write again.
    if (wait == Wait::NotYet && stall.hasExpired())
        return setError(stalled);
    return true;
}

int OVFdTransport::waitToRead(int timeoutMs)
{
    const Wait wait = waitFor(POLLIN, timeoutMs);
    // For example, a timeout gives 0 and a stop gives -1.
    return wait == Wait::Ready ? 1 : wait == Wait::NotYet ? 0 : -1;
}

// Returns false so callers can end with `return setError(...)`.
bool OVFdTransport::setError(const QString &text)
{
    std::lock_guard locker(m_errorMutex);
    m_error = text;
    return false;
}
