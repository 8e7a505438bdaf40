/*
 * Talks to a virtual keypad over a non-blocking Unix stream socket. open creates the event
 * descriptors, then connectSocket connects and checks that the peer runs as the same user.
 * writeMessage pushes the whole message through as a byte stream and reports progress in whole
 * reports. readReport rebuilds fixed-size reports from partial receives in m_buffer, and m_filled
 * carries a partial report over to the next call.
 */
#include "ovlibrary/device/ovsockettransport.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Returns the connected descriptor, or -1 with the reason in `error`.
int connectSocket(const QString &path, QString *error)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The address was zeroed, and the path must leave room for its terminating zero byte.
    if (size_t(encoded.size()) >= sizeof address.sun_path) {
        *error = QStringLiteral("socket path too long: %1").arg(path);
        return -1;
    }
    memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = OVFdTransport::errnoText();
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        *error = QStringLiteral("cannot connect to %1 (%2)").arg(path, OVFdTransport::errnoText());
        ::close(fd);
        return -1;
    }
    // Key presses from a process of another user must not drive our actions.
    ucred peer = {};
    socklen_t length = sizeof peer;
    // When the credentials cannot be read, the connection is refused as well.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
        *error = QStringLiteral("%1 is served by another user").arg(path);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

OVSocketTransport::OVSocketTransport(int fd, int stopFd, int nudgeFd, int reportSize, const QString &serial)
    : OVFdTransport(fd, stopFd, nudgeFd, serial), m_buffer(reportSize, '\0')
{
}

bool OVSocketTransport::writeMessage(const QByteArray &reports, int reportSize,
                                     const std::function<void(int)> &written)
{
    const char *data = reports.constData();
    qsizetype left = reports.size();
    // The timer restarts after every send that moves bytes, so only StallMs without any progress
    // fails.
    QDeadlineTimer stall(StallMs);
    qsizetype toldReports = 0;
    while (left > 0) {
        const ssize_t sent = ::send(m_fd, data, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            left -= sent;
            stall.setRemainingTime(StallMs);
            // A large message takes several sends: tell its progress.
            const qsizetype whole = (reports.size() - left) / reportSize;
            if (whole > toldReports && left > 0) {
                toldReports = whole;
                written(int(whole));
            }
            continue;
        }
        // A send of 0 bytes falls through to the wait, as if the socket were full.
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return setError(QStringLiteral("the keypad went away (%1)").arg(errnoText()));
        if (!waitToWrite(stall, QStringLiteral("the keypad stopped reading")))
            return false;
    }
    // Always called once the whole message has gone out.
    written(int(reports.size() / reportSize));
    return true;
}

int OVSocketTransport::readReport(QByteArray *report, int timeoutMs)
{
    const int ready = waitToRead(timeoutMs);
    if (ready <= 0)
        return ready;
    // The buffer keeps the reportSize it was given at construction.
    const qsizetype size = m_buffer.size();
    // Receives only the bytes the current report still lacks, so bytes of the next report stay in
    // the socket.
    const ssize_t got = ::recv(m_fd, m_buffer.data() + m_filled, size_t(size - m_filled), MSG_DONTWAIT);
    if (got == 0) {
        setError(m_filled > 0 ? QStringLiteral("the keypad closed the connection within a report")
                              : QStringLiteral("the keypad closed the connection"));
        return -1;
    }
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        setError(QStringLiteral("the keypad went away (%1)").arg(errnoText()));
        return -1;
    }
    m_filled += got;
    // A partial report keeps its bytes for the next call.
    if (m_filled < size)
        return 0;
    *report = m_buffer;
    // The next report is written from the start of the buffer.
    m_filled = 0;
    return 1;
}

std::unique_ptr<OVDeviceTransport> OVSocketTransport::open(const QString &path, const QString &serial,
                                                           int reportSize, QString *error)
{
    int stopFd = -1;
    int nudgeFd = -1;
    // The socket is connected only once both event descriptors exist; they are closed again when
    // the connect fails.
    if (!makeEventFds(&stopFd, &nudgeFd, error))
        return nullptr;
    const int fd = connectSocket(path, error);
    if (fd < 0) {
        ::close(stopFd);
        ::close(nudgeFd);
        return nullptr;
    }
    return std::make_unique<OVSocketTransport>(fd, stopFd, nudgeFd, reportSize, serial);
}
