/*
 * Checks whether a host and port accept a TCP connection without sending any data. start() looks
 * the host up, then tryNextAddress() makes a non-blocking connect to each address in turn and
 * waits on a write notifier, and addressAnswered() decides whether to go on. finish() ends every
 * outcome with one finished signal: Open, Closed, TimedOut or Unknown. A run counter drops look-up
 * answers from a cancelled or replaced run, and one timer bounds the look-up and all connects
 * together.
 */
#include "OBSWebSocketPlugin/obsconnectprobe.h"

#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool toSocketAddress(const QHostAddress &address, quint16 port, sockaddr_storage *storage,
                     socklen_t *length)
{
    *storage = {};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        *length = sizeof(sockaddr_in);
        return true;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
    // A numeric scope is used as the interface index; a name is looked up, and an unknown name
    // gives 0, which means no scope.
    const QString scope = address.scopeId();
    bool numeric = false;
    const uint scopeNumber = scope.toUInt(&numeric);
    if (!scope.isEmpty())
        in6->sin6_scope_id = numeric ? scopeNumber : if_nametoindex(scope.toLatin1().constData());
    *length = sizeof(sockaddr_in6);
    return true;
}

// The words a Qt socket uses for the errors that mean "not reachable now";
// empty for any other error.
QString unreachableReason(int error)
{
    switch (error) {
    case ECONNREFUSED: return QStringLiteral("Connection refused");
    case ENETUNREACH: return QStringLiteral("Network unreachable");
    case EHOSTUNREACH: return QStringLiteral("Host unreachable");
    case ETIMEDOUT: return QStringLiteral("Connection timed out");
    default: return QString();
    }
}

} // namespace

OBSConnectProbe::OBSConnectProbe(int timeoutMs, QObject *parent) : QObject(parent)
{
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(timeoutMs);
    // A timeout ends the probe with an empty reason, whether it is still looking up or connecting.
    connect(m_timeout, &QTimer::timeout, this, [this] { finish(Result::TimedOut, QString()); });
}

OBSConnectProbe::~OBSConnectProbe()
{
    closeSocket();
}

void OBSConnectProbe::start(const QString &host, quint16 port)
{
    // Ends the previous run first, so its socket closes and its pending look-up answer is
    // discarded by the counter.
    cancel();
    ++m_run;
    m_running = true;
    this->m_port = port;
    m_addresses.clear();
    m_lastReason.clear();
    m_timeout->start();
    // Through the look-up even for an address, so the result always comes
    // from the event loop.
    const quint64 thisRun = m_run;
    QHostInfo::lookupHost(host, this,
                          [this, thisRun](const QHostInfo &info) { onLookedUp(info, thisRun); });
}

void OBSConnectProbe::cancel()
{
    if (!m_running)
        return;
    // cancel emits no finished; raising the counter is what makes a pending look-up answer stale.
    ++m_run;
    m_running = false;
    m_timeout->stop();
    closeSocket();
}

void OBSConnectProbe::onLookedUp(const QHostInfo &info, quint64 forRun)
{
    // A look-up answer from an earlier run, or one arriving after cancel or finish, is ignored.
    if (!m_running || forRun != m_run)
        return;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        finish(Result::Unknown, info.errorString());
        return;
    }
    m_addresses = info.addresses();
    tryNextAddress();
}

void OBSConnectProbe::tryNextAddress()
{
    closeSocket();
    if (m_addresses.isEmpty()) {
        // Reached once every address was refused or unreachable; the reason is the last address's,
        // e.g. "Connection timed out".
        finish(Result::Closed, m_lastReason);
        return;
    }
    sockaddr_storage target;
    socklen_t length = 0;
    if (!toSocketAddress(m_addresses.takeFirst(), m_port, &target, &length)) {
        // An unsupported address ends the probe at once; the addresses after it are not tried.
        finish(Result::Unknown, QStringLiteral("Unsupported address"));
        return;
    }
    m_socketFd = ::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socketFd < 0) {
        finish(Result::Unknown, qt_error_string(errno));
        return;
    }
    const int result = ::connect(m_socketFd, reinterpret_cast<sockaddr *>(&target), length);
    // An immediate success skips the notifier and reports Open at once.
    const int error = result == 0 ? 0 : errno;
    // An interrupted connect goes on by itself: wait for it like one in progress.
    if (error == EINPROGRESS || error == EINTR) {
        // The descriptor becomes writable when the connect completes, whether it succeeded or not.
        m_notifier = new QSocketNotifier(m_socketFd, QSocketNotifier::Write, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &OBSConnectProbe::onWritable);
        return;
    }
    addressAnswered(error);
}

void OBSConnectProbe::onWritable()
{
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of the pending connect; 0 means it connected.
    if (::getsockopt(m_socketFd, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
        error = errno;
    addressAnswered(error);
}

// A refused or unreachable address passes on to the next one; an error of
// another kind ends the probe undecided.
void OBSConnectProbe::addressAnswered(int error)
{
    if (error == 0) {
        finish(Result::Open, QString());
        return;
    }
    // Example: with two addresses, a refused first one records "Connection refused" and moves on;
    // if the second times out, the probe finishes Closed with "Connection timed out".
    const QString reason = unreachableReason(error);
    if (reason.isEmpty()) {
        finish(Result::Unknown, qt_error_string(error));
        return;
    }
    m_lastReason = reason;
    tryNextAddress();
}

void OBSConnectProbe::finish(Result result, const QString &reason)
{
    // Everything is torn down before the signal, so a slot may call start() again without meeting
    // this run's socket, timer or addresses.
    closeSocket();
    m_timeout->stop();
    m_addresses.clear();
    m_running = false;
    emit finished(result, reason);
}

void OBSConnectProbe::closeSocket()
{
    if (m_notifier) {
        // Off before the descriptor goes: it may be reused at once.
        m_notifier->setEnabled(false);
        // Deleted later rather than now, because this can run inside the notifier's own activated
        // signal through onWritable.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_socketFd >= 0) {
        ::close(m_socketFd);
        m_socketFd = -1;
    }
}
