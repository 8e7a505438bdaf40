#include "ovlibrary/device/ovdevicetransport.h"

#include "ovlibrary/device/ovdeviceprotocol.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A virtual keypad or USB device that takes no report for this long counts
// as gone.
constexpr int StallMs = 10000;

QString errnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

void signalEventFd(int fd)
{
    const quint64 one = 1;
    (void)!::write(fd, &one, sizeof one);
}

// A keypad behind a non-blocking descriptor. interrupt() and nudge() write
// to event descriptors that every wait watches beside the device's, so no
// wait needs a timeout to notice them.
class FdTransport : public OVDeviceTransport
{
public:
    FdTransport(int fd, int stopFd, int nudgeFd, const QString &serial)
        : m_fd(fd), m_stopFd(stopFd), m_nudgeFd(nudgeFd), m_serial(serial)
    {
    }

    ~FdTransport() override
    {
        ::close(m_fd);
        ::close(m_stopFd);
        ::close(m_nudgeFd);
    }

    void interrupt() override { signalEventFd(m_stopFd); }
    void nudge() override { signalEventFd(m_nudgeFd); }
    QString serialNumber() const override { return m_serial; }
    bool peerHungUp() const override
    {
        pollfd state{m_fd, POLLRDHUP, 0};
        return ::poll(&state, 1, 0) > 0
            && (state.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
    }
    QString lastError() const override
    {
        std::lock_guard locker(m_errorMutex);
        return m_error;
    }

protected:
    enum class Wait { Ready, NotYet, Stopped };

    // Waits for `events` on the device, at most timeoutMs (-1: no limit).
    // Errors and hang-ups count as ready: the next call on the descriptor
    // tells them. A read also returns on nudge().
    Wait waitFor(short events, int timeoutMs)
    {
        const bool reading = events & POLLIN;
        pollfd fds[3] = {{m_fd, events, 0}, {m_stopFd, POLLIN, 0}, {m_nudgeFd, POLLIN, 0}};
        const int n = ::poll(fds, reading ? 3 : 2, timeoutMs);
        if (n <= 0)
            return Wait::NotYet; // timeout or EINTR
        if (fds[1].revents & POLLIN) {
            setError(QStringLiteral("closed by the host"));
            return Wait::Stopped;
        }
        if (reading && (fds[2].revents & POLLIN)) {
            quint64 count = 0;
            (void)!::read(m_nudgeFd, &count, sizeof count);
        }
        return fds[0].revents ? Wait::Ready : Wait::NotYet;
    }

    // Waits until the device takes more bytes; false when interrupted, or
    // when `stall` has run out (with `stalled` as the error).
    bool waitToWrite(const QDeadlineTimer &stall, const QString &stalled)
    {
        const Wait wait = waitFor(POLLOUT, int(stall.remainingTime()));
        if (wait == Wait::Stopped)
            return false;
        if (wait == Wait::NotYet && stall.hasExpired())
            return setError(stalled);
        return true;
    }

    // As readReport() answers: 1 readable, 0 not yet, -1 interrupted.
    int waitToRead(int timeoutMs)
    {
        const Wait wait = waitFor(POLLIN, timeoutMs);
        return wait == Wait::Ready ? 1 : wait == Wait::NotYet ? 0 : -1;
    }

    // The reader and the writer thread may both fail at the same moment.
    bool setError(const QString &text)
    {
        std::lock_guard locker(m_errorMutex);
        m_error = text;
        return false;
    }

    int m_fd;

private:
    int m_stopFd;
    int m_nudgeFd;
    QString m_serial;
    mutable std::mutex m_errorMutex;
    QString m_error;
};

// A virtual keypad: a Unix stream socket. The stream keeps no boundaries,
// so a report is every next reportSize bytes.
class SocketTransport : public FdTransport
{
public:
    SocketTransport(int fd, int stopFd, int nudgeFd, int reportSize, const QString &serial)
        : FdTransport(fd, stopFd, nudgeFd, serial), m_buffer(reportSize, '\0')
    {
    }

    bool writeMessage(const QByteArray &reports, int reportSize,
                      const std::function<void(int)> &written) override
    {
        const char *data = reports.constData();
        qsizetype left = reports.size();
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
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return setError(QStringLiteral("the keypad went away (%1)").arg(errnoText()));
            if (!waitToWrite(stall, QStringLiteral("the keypad stopped reading")))
                return false;
        }
        written(int(reports.size() / reportSize));
        return true;
    }

    int readReport(QByteArray *report, int timeoutMs) override
    {
        const int ready = waitToRead(timeoutMs);
        if (ready <= 0)
            return ready;
        const qsizetype size = m_buffer.size();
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
        if (m_filled < size)
            return 0;
        *report = m_buffer;
        m_filled = 0;
        return 1;
    }

private:
    QByteArray m_buffer;
    qsizetype m_filled = 0;
};

void initHidApi()
{
    static std::once_flag once;
    std::call_once(once, [] { hid_init(); });
}

// A USB keypad through its hidraw node: one report per write, each with
// the report id 0 in front (the keypad uses unnumbered reports); a read
// gives one report.
class HidrawTransport : public FdTransport
{
public:
    HidrawTransport(int fd, int stopFd, int nudgeFd, int reportSize, const QString &serial)
        : FdTransport(fd, stopFd, nudgeFd, serial), m_reportSize(reportSize)
    {
    }

    bool writeMessage(const QByteArray &reports, int reportSize,
                      const std::function<void(int)> &written) override
    {
        QByteArray out(reportSize + 1, '\0');
        const int count = int(reports.size() / reportSize);
        for (int i = 0; i < count; ++i) {
            memcpy(out.data() + 1, reports.constData() + qsizetype(i) * reportSize, size_t(reportSize));
            if (!writeReport(out))
                return false;
            written(i + 1);
        }
        return true;
    }

    int readReport(QByteArray *report, int timeoutMs) override
    {
        const int ready = waitToRead(timeoutMs);
        if (ready <= 0)
            return ready;
        // One byte more than a report, so that an over-long one shows.
        QByteArray buffer(m_reportSize + 1, '\0');
        const ssize_t got = ::read(m_fd, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return 0;
            setError(QStringLiteral("USB read failed (%1)").arg(errnoText()));
            return -1;
        }
        if (got == 0)
            return 0;
        buffer.truncate(got);
        *report = buffer;
        return 1;
    }

private:
    bool writeReport(const QByteArray &out)
    {
        QDeadlineTimer stall(StallMs);
        for (;;) {
            const ssize_t sent = ::write(m_fd, out.constData(), size_t(out.size()));
            if (sent == out.size())
                return true;
            if (sent >= 0)
                return setError(QStringLiteral("USB write cut short"));
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return setError(QStringLiteral("USB write failed (%1)").arg(errnoText()));
            if (!waitToWrite(stall, QStringLiteral("the USB keypad stopped taking reports")))
                return false;
        }
    }

    int m_reportSize;
};

// The event descriptors of a transport; false (with the reason) when the
// system has none to give.
bool makeEventFds(int *stopFd, int *nudgeFd, QString *error)
{
    *stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    *nudgeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (*stopFd >= 0 && *nudgeFd >= 0)
        return true;
    *error = QStringLiteral("no event descriptor (%1)").arg(errnoText());
    if (*stopFd >= 0)
        ::close(*stopFd);
    if (*nudgeFd >= 0)
        ::close(*nudgeFd);
    return false;
}

struct SocketEntry
{
    QString path;
    int vid = 0;
    int pid = 0;
    QString serial;
    quint64 inode = 0; // of the listening socket, or of the file
};

// Paths of the Unix sockets someone listens on, with their sockets' inodes.
// A keypad that was killed leaves its socket file behind; only a listening
// socket is a keypad. False (nothing known) when the kernel's table cannot
// be read.
bool listeningSockets(QHash<QString, quint64> *sockets)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    constexpr unsigned long acceptingConnections = 0x00010000; // __SO_ACCEPTCON
    table.readLine(); // column titles
    while (!table.atEnd()) {
        QByteArray line = table.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        // Num RefCount Protocol Flags Type St Inode Path: the path is the
        // rest of the line and may hold spaces of its own.
        const QList<QByteArray> fields = line.split(' ');
        QList<QByteArray> columns;
        int index = 0;
        for (; index < fields.size() && columns.size() < 7; ++index) {
            if (!fields.at(index).isEmpty())
                columns.append(fields.at(index));
        }
        if (columns.size() < 7 || index >= fields.size())
            continue;
        const QByteArray path = fields.mid(index).join(' ');
        bool ok = false;
        const unsigned long flags = columns.at(3).toULong(&ok, 16);
        if (ok && (flags & acceptingConnections) && !path.isEmpty())
            sockets->insert(QFile::decodeName(path), columns.at(6).toULongLong());
    }
    return true;
}

// The inode of a socket file; 0 when it is not a socket.
quint64 socketFileInode(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return 0;
    return quint64(info.st_ino);
}

// Sockets of the virtual keypads, in name order; none when the folder is
// not safe to trust. Without `listeningOnly` also the files that killed
// keypads left behind.
QList<SocketEntry> listVirtualKeypads(bool listeningOnly = true)
{
    QList<SocketEntry> entries;
    if (!OVDeviceProtocol::ensureVirtualKeypadFolder())
        return entries;
    const QDir folder(OVDeviceProtocol::virtualKeypadFolder());
    const QStringList names = folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QHash<QString, quint64> listening;
    const bool knowsListening = listeningOnly && listeningSockets(&listening);
    for (const QString &name : names) {
        SocketEntry entry;
        entry.path = folder.filePath(name);
        if (!OVDeviceProtocol::parseVirtualKeypadSocketName(name, &entry.vid, &entry.pid, &entry.serial))
            continue;
        entry.inode = socketFileInode(entry.path);
        if (entry.inode == 0)
            continue;
        if (knowsListening) {
            if (!listening.contains(entry.path))
                continue;
            entry.inode = listening.value(entry.path);
        }
        entries.append(entry);
    }
    return entries;
}

int connectSocket(const QString &path, QString *error)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(encoded.size()) >= sizeof address.sun_path) {
        *error = QStringLiteral("socket path too long: %1").arg(path);
        return -1;
    }
    memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = errnoText();
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        *error = QStringLiteral("cannot connect to %1 (%2)").arg(path, errnoText());
        ::close(fd);
        return -1;
    }
    // Key presses from a process of another user must not drive our actions.
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
        *error = QStringLiteral("%1 is served by another user").arg(path);
        ::close(fd);
        return -1;
    }
    return fd;
}

std::unique_ptr<OVDeviceTransport> openVirtualKeypad(int vid, int pid, const QString &serial, int reportSize,
                                                     QString *error)
{
    for (const SocketEntry &entry : listVirtualKeypads()) {
        if (entry.vid != vid || entry.pid != pid || (!serial.isEmpty() && entry.serial != serial))
            continue;
        int stopFd = -1;
        int nudgeFd = -1;
        if (!makeEventFds(&stopFd, &nudgeFd, error))
            return nullptr;
        const int fd = connectSocket(entry.path, error);
        if (fd < 0) {
            ::close(stopFd);
            ::close(nudgeFd);
            return nullptr;
        }
        return std::make_unique<SocketTransport>(fd, stopFd, nudgeFd, reportSize, entry.serial);
    }
    return nullptr;
}

// The hidraw node of the first keypad with these ids (and this serial,
// when one is given), from hidapi's enumeration.
bool findHidrawNode(int vid, int pid, const QString &serial, QByteArray *node, QString *actualSerial)
{
    initHidApi();
    hid_device_info *all = hid_enumerate(ushort(vid), ushort(pid));
    for (const hid_device_info *info = all; info; info = info->next) {
        const QString itsSerial = info->serial_number ? QString::fromWCharArray(info->serial_number) : QString();
        if (serial.isEmpty() || itsSerial == serial) {
            *node = info->path;
            *actualSerial = itsSerial;
            break;
        }
    }
    hid_free_enumeration(all);
    return !node->isEmpty();
}

std::unique_ptr<OVDeviceTransport> openUsbKeypad(int vid, int pid, const QString &serial, int reportSize,
                                                 QString *error)
{
    QByteArray node;
    QString actualSerial;
    if (!findHidrawNode(vid, pid, serial, &node, &actualSerial)) {
        *error = QStringLiteral("no USB device %1:%2").arg(vid, 4, 16, QLatin1Char('0')).arg(pid, 4, 16, QLatin1Char('0'));
        return nullptr;
    }
    int stopFd = -1;
    int nudgeFd = -1;
    if (!makeEventFds(&stopFd, &nudgeFd, error))
        return nullptr;
    const int fd = ::open(node.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = OVDeviceTransport::openFailureText(QString::fromLocal8Bit(node), errno);
        qWarning().noquote() << *error;
        ::close(stopFd);
        ::close(nudgeFd);
        return nullptr;
    }
    return std::make_unique<HidrawTransport>(fd, stopFd, nudgeFd, reportSize, actualSerial);
}

QJsonObject deviceObject(int vid, int pid, const QString &serial)
{
    return QJsonObject{{QStringLiteral("VID"), vid}, {QStringLiteral("PID"), pid},
                       {QStringLiteral("SerialNumber"), serial}};
}

} // namespace

QString OVDeviceTransport::openFailureText(const QString &node, int errorNumber)
{
    const QString text = QStringLiteral("cannot open %1 (%2)")
                             .arg(node, QString::fromLocal8Bit(strerror(errorNumber)));
    if (errorNumber != EACCES && errorNumber != EPERM)
        return text;
    return text + QStringLiteral("; the udev rule %1 gives the logged-in user access to the "
                                 "keypads: see \"Installing on Linux\" in the README")
                      .arg(QLatin1String(kUdevRuleFile));
}

std::unique_ptr<OVDeviceTransport> OVDeviceTransport::open(int vid, int pid, const QString &serial, int reportSize,
                                                           QString *error)
{
    QString socketError;
    if (auto socket = openVirtualKeypad(vid, pid, serial, reportSize, &socketError))
        return socket;
    auto usb = openUsbKeypad(vid, pid, serial, reportSize, error);
    if (!usb && !socketError.isEmpty())
        *error = socketError;
    return usb;
}

QList<QJsonObject> OVDeviceTransport::attachedDevices()
{
    QList<QJsonObject> devices;
    QSet<QString> seen; // a keypad with several HID interfaces is listed once
    initHidApi();
    hid_device_info *all = hid_enumerate(0, 0);
    for (const hid_device_info *info = all; info; info = info->next) {
        const QString serial = info->serial_number ? QString::fromWCharArray(info->serial_number) : QString();
        const QString key = QStringLiteral("%1:%2:%3").arg(info->vendor_id).arg(info->product_id).arg(serial);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        devices.append(deviceObject(info->vendor_id, info->product_id, serial));
    }
    hid_free_enumeration(all);
    for (const SocketEntry &entry : listVirtualKeypads())
        devices.append(deviceObject(entry.vid, entry.pid, entry.serial));
    return devices;
}

QHash<QString, quint64> OVDeviceTransport::virtualKeypadSockets()
{
    QHash<QString, quint64> sockets;
    for (const SocketEntry &entry : listVirtualKeypads())
        sockets.insert(entry.path.section(QLatin1Char('/'), -1), entry.inode);
    return sockets;
}

int OVDeviceTransport::virtualKeypadSocketFileCount()
{
    return int(listVirtualKeypads(false).size());
}
