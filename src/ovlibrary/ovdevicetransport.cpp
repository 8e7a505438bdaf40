/*
 * Opens keypads for OVDeviceTransport::open, trying a virtual keypad socket before a USB device
 * through hidapi, and lists the attached devices of both kinds. SocketTransport and UsbTransport
 * are the two private implementations. Virtual keypads are found by scanning OVDeviceProtocol's
 * folder and keeping names that parse, entries that are sockets and, when /proc/net/unix can be
 * read, sockets that someone listens on. hidapi is initialised once per process before it is used.
 * Each transport keeps its error text under a mutex, because the reader and writer threads share
 * it.
 */
#include "ovdevicetransport.h"

#include "ovdeviceprotocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A virtual keypad that takes no report for this long counts as gone.
constexpr int SocketStallMs = 10000;

QString errnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

class SocketTransport : public OVDeviceTransport
{
public:
    SocketTransport(int fd, int reportSize, const QString &serial)
        : m_fd(fd), m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_reportSize(reportSize), m_serial(serial)
    {
    }

    ~SocketTransport() override
    {
        ::close(m_fd);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    // Sends the report as stream bytes and retries after partial sends. The stall timer restarts
    // after each send that moves bytes.
    bool writeReport(const QByteArray &report) override
    {
        const char *data = report.constData();
        qsizetype left = report.size();
        QDeadlineTimer stall(SocketStallMs);
        while (left > 0) {
            const ssize_t sent = ::send(m_fd, data, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                data += sent;
                left -= sent;
                stall.setRemainingTime(SocketStallMs);
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return setError(QStringLiteral("the keypad went away (%1)").arg(errnoText()));
            // 1 means writable, which leads to another send; 0 means timeout and -1 means woken.
            const int ready = waitFor(POLLOUT, int(stall.remainingTime()));
            if (ready < 0)
                return false;
            if (ready == 0 && stall.hasExpired())
                return setError(QStringLiteral("the keypad stopped reading"));
        }
        return true;
    }

    int readReport(QByteArray *report, int timeoutMs) override
    {
        // An interruption also returns 0 here, as a timeout does; the stop text is then in
        // lastError.
        const int ready = waitFor(POLLIN, timeoutMs);
        if (ready <= 0)
            return 0;
        // The buffer is sized on the first read.
        if (m_buffer.size() != m_reportSize)
            m_buffer.resize(m_reportSize);
        // Receives only the bytes the current report still lacks, so the next report's bytes stay
        // queued.
        const ssize_t got = ::recv(m_fd, m_buffer.data() + m_filled, size_t(m_reportSize - m_filled), MSG_DONTWAIT);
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
        m_filled += int(got);
        // A partial report keeps its bytes in m_buffer for the next call.
        if (m_filled < m_reportSize)
            return 0;
        *report = m_buffer;
        m_filled = 0;
        return 1;
    }

    void interrupt() override
    {
        const quint64 one = 1;
        // The wake counter is never drained, so after one interrupt every wait ends at once.
        if (m_wakeFd >= 0)
            (void)!::write(m_wakeFd, &one, sizeof one);
    }

    QString serialNumber() const override { return m_serial; }
    QString lastError() const override
    {
        std::lock_guard locker(m_errorMutex);
        return m_error;
    }

private:
    // The reader and the writer thread may both fail at the same moment.
    bool setError(const QString &text)
    {
        std::lock_guard locker(m_errorMutex);
        m_error = text;
        return false;
    }

    // 1 when the socket is ready, 0 on timeout, -1 when interrupted.
    int waitFor(short events, int timeoutMs)
    {
        pollfd fds[2] = {{m_fd, events, 0}, {m_wakeFd, POLLIN, 0}};
        // A negative timeout becomes 0, so poll returns at once instead of waiting without limit.
        const int n = ::poll(fds, m_wakeFd >= 0 ? 2 : 1, qMax(0, timeoutMs));
        if (n > 0 && m_wakeFd >= 0 && (fds[1].revents & POLLIN)) {
            setError(QStringLiteral("closed by the host"));
            return -1;
        }
        // Errors and hang-ups surface on the following send or recv.
        return n > 0 ? 1 : 0;
    }

    int m_fd;
    int m_wakeFd;
    int m_reportSize;
    QString m_serial;
    mutable std::mutex m_errorMutex;
    QString m_error;
    QByteArray m_buffer;
    int m_filled = 0;
};

void initHidApi()
{
    static std::once_flag once;
    // Concurrent first callers wait until the single hid_init call is done; its result is not
    // checked.
    std::call_once(once, [] { hid_init(); });
}

QString hidError(hid_device *device)
{
    const wchar_t *text = hid_error(device);
    // hid_error may return null.
    return text ? QString::fromWCharArray(text) : QStringLiteral("unknown error");
}

class UsbTransport : public OVDeviceTransport
{
public:
    UsbTransport(hid_device *device, int reportSize, const QString &serial)
        : m_device(device), m_reportSize(reportSize), m_serial(serial)
    {
    }

    ~UsbTransport() override { hid_close(m_device); }

    bool writeReport(const QByteArray &report) override
    {
        // Report id 0 in front: the keypad uses unnumbered reports.
        QByteArray out(1, '\0');
        out.append(report);
        const int written = hid_write(m_device, reinterpret_cast<const unsigned char *>(out.constData()),
                                      size_t(out.size()));
        // Only a negative result fails; a short count is accepted.
        if (written < 0)
            return setError(QStringLiteral("USB write failed"));
        return true;
    }

    int readReport(QByteArray *report, int timeoutMs) override
    {
        // One byte more than a report, so that an over-long one shows.
        QByteArray buffer(m_reportSize + 1, '\0');
        const int got = hid_read_timeout(m_device, reinterpret_cast<unsigned char *>(buffer.data()),
                                         size_t(buffer.size()), timeoutMs);
        if (got < 0) {
            setError(QStringLiteral("USB read failed"));
            return -1;
        }
        // 0 bytes means the timeout passed.
        if (got == 0)
            return 0;
        buffer.truncate(got);
        *report = buffer;
        return 1;
    }

    QString serialNumber() const override { return m_serial; }
    QString lastError() const override
    {
        std::lock_guard locker(m_errorMutex);
        return m_error;
    }

private:
    // hidapi keeps one error text per device, which the other thread's next
    // call replaces: read it under the same lock as ours.
    bool setError(const QString &what)
    {
        std::lock_guard locker(m_errorMutex);
        // hidError is read inside the lock, before the other thread can replace it.
        m_error = QStringLiteral("%1 (%2)").arg(what, hidError(m_device));
        return false;
    }

    hid_device *m_device;
    int m_reportSize;
    QString m_serial;
    mutable std::mutex m_errorMutex;
    QString m_error;
};

// The vid, pid and serial come from the parsed socket name.
struct SocketEntry
{
    QString path;
    int vid = 0;
    int pid = 0;
    QString serial;
};

bool isSocket(const QString &path)
{
    struct stat info = {};
    // lstat does not follow links, so a symlink that points to a socket is not taken.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Paths of the Unix sockets someone listens on. A keypad that was killed
// leaves its socket file behind; only a listening socket is a keypad.
// Empty (nothing known) when the kernel's table cannot be read.
bool listeningSocketPaths(QSet<QString> *paths)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The bit in the Flags column that marks a listening socket.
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
        // Takes the first seven non-empty fields as the columns; index then points past the
        // seventh.
        for (; index < fields.size() && columns.size() < 7; ++index) {
            if (!fields.at(index).isEmpty())
                columns.append(fields.at(index));
        }
        // A line that ends after the seventh column is an unbound socket and has no path.
        if (columns.size() < 7 || index >= fields.size())
            continue;
        // The rest is joined back with single spaces, so a path such as "a  b" keeps its spaces,
        // since splitting on single spaces left the empty fields between them in place.
        const QByteArray path = fields.mid(index).join(' ');
        bool ok = false;
        // Flags is written in hex.
        const unsigned long flags = columns.at(3).toULong(&ok, 16);
        if (ok && (flags & acceptingConnections) && !path.isEmpty())
            paths->insert(QFile::decodeName(path));
    }
    // True even when no socket listens, so the caller filters by an empty set.
    return true;
}

// Sockets of the virtual keypads, in name order; none when the folder is
// not safe to trust.
QList<SocketEntry> virtualKeypadSockets()
{
    QList<SocketEntry> entries;
    if (!OVDeviceProtocol::ensureVirtualKeypadFolder())
        return entries;
    const QDir folder(OVDeviceProtocol::virtualKeypadFolder());
    // QDir::System is needed so socket files, which are not regular files, are listed.
    const QStringList names = folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QSet<QString> listening;
    // When the table cannot be read, stale sockets are not filtered out.
    const bool knowsListening = listeningSocketPaths(&listening);
    for (const QString &name : names) {
        SocketEntry entry;
        entry.path = folder.filePath(name);
        if (!OVDeviceProtocol::parseVirtualKeypadSocketName(name, &entry.vid, &entry.pid, &entry.serial)
            || !isSocket(entry.path))
            continue;
        // A socket file that nobody listens on is left by a keypad that was killed.
        if (knowsListening && !listening.contains(entry.path))
            continue;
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
    // Non-blocking, as the transport's polling expects.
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
    // Refused when the credentials cannot be read, or when the peer's uid differs from ours.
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
    // The first match in name order wins; an empty serial matches any serial.
    for (const SocketEntry &entry : virtualKeypadSockets()) {
        if (entry.vid != vid || entry.pid != pid || (!serial.isEmpty() && entry.serial != serial))
            continue;
        const int fd = connectSocket(entry.path, error);
        // A failed connect to the first match returns null with the reason in `error`; later
        // matches are not tried.
        if (fd < 0)
            return nullptr;
        // Uses entry.serial, so the transport knows the real serial even when the caller passed an
        // empty one.
        return std::make_unique<SocketTransport>(fd, reportSize, entry.serial);
    }
    // Without a match, `error` is left untouched.
    return nullptr;
}

std::unique_ptr<OVDeviceTransport> openUsbKeypad(int vid, int pid, const QString &serial, int reportSize,
                                                 QString *error)
{
    initHidApi();
    const std::wstring wideSerial = serial.toStdWString();
    // A null serial lets hidapi open the first device with this vid and pid.
    hid_device *device = hid_open(ushort(vid), ushort(pid), serial.isEmpty() ? nullptr : wideSerial.c_str());
    if (!device) {
        *error = QStringLiteral("no USB device %1:%2").arg(vid, 4, 16, QLatin1Char('0')).arg(pid, 4, 16, QLatin1Char('0'));
        return nullptr;
    }
    QString actualSerial = serial;
    wchar_t buffer[256] = {};
    // At most 255 characters, so the zeroed buffer stays terminated; if the query fails, the
    // serial stays empty.
    if (actualSerial.isEmpty() && hid_get_serial_number_string(device, buffer, 255) == 0)
        actualSerial = QString::fromWCharArray(buffer);
    return std::make_unique<UsbTransport>(device, reportSize, actualSerial);
}

QJsonObject deviceObject(int vid, int pid, const QString &serial)
{
    return QJsonObject{{QStringLiteral("VID"), vid}, {QStringLiteral("PID"), pid},
                       {QStringLiteral("SerialNumber"), serial}};
}

} // namespace

std::unique_ptr<OVDeviceTransport> OVDeviceTransport::open(int vid, int pid, const QString &serial, int reportSize,
                                                           QString *error)
{
    QString socketError;
    if (auto socket = openVirtualKeypad(vid, pid, serial, reportSize, &socketError))
        return socket;
    auto usb = openUsbKeypad(vid, pid, serial, reportSize, error);
    // socketError is set only when a matching socket existed and did not connect; that reason then
    // replaces the USB error.
    if (!usb && !socketError.isEmpty())
        *error = socketError;
    return usb;
}

QList<QJsonObject> OVDeviceTransport::attachedDevices()
{
    QList<QJsonObject> devices;
    QSet<QString> seen; // a keypad with several HID interfaces is listed once
    initHidApi();
    // Vendor and product 0 list every HID device.
    hid_device_info *all = hid_enumerate(0, 0);
    for (const hid_device_info *info = all; info; info = info->next) {
        const QString serial = info->serial_number ? QString::fromWCharArray(info->serial_number) : QString();
        // Every HID interface of one keypad yields the same key.
        const QString key = QStringLiteral("%1:%2:%3").arg(info->vendor_id).arg(info->product_id).arg(serial);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        devices.append(deviceObject(info->vendor_id, info->product_id, serial));
    }
    hid_free_enumeration(all);
    // Virtual keypads are added without that de-duplication.
    for (const SocketEntry &entry : virtualKeypadSockets())
        devices.append(deviceObject(entry.vid, entry.pid, entry.serial));
    return devices;
}

QStringList OVDeviceTransport::virtualKeypadSocketNames()
{
    QStringList names;
    for (const SocketEntry &entry : virtualKeypadSockets())
        names.append(entry.path.section(QLatin1Char('/'), -1));
    return names;
}
