#include "ovlibrary/device/ovdevicetransport.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

#include "ovlibrary/device/ovdeviceprotocol.h"
#include "ovlibrary/device/ovhidrawtransport.h"
#include "ovlibrary/device/ovsockettransport.h"

namespace {

void initHidApi()
{
    static std::once_flag once;
    std::call_once(once, [] { hid_init(); });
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

std::unique_ptr<OVDeviceTransport> openVirtualKeypad(int vid, int pid, const QString &serial, int reportSize,
                                                     QString *error)
{
    for (const SocketEntry &entry : listVirtualKeypads()) {
        if (entry.vid != vid || entry.pid != pid || (!serial.isEmpty() && entry.serial != serial))
            continue;
        return OVSocketTransport::open(entry.path, entry.serial, reportSize, error);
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
    return OVHidrawTransport::open(node, actualSerial, reportSize, error);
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
