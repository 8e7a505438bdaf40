/*
 * Turns udev hidraw events and changes in the virtual keypad socket folder into arrival and
 * removal signals keyed by vid, pid and serial. The constructor first runs startUdev, which lists
 * the hidraw nodes already present without signalling and opens a netlink monitor; a socket
 * notifier on that monitor then drives onUdevEvent. It next runs watchSocketFolder, which records
 * the current socket names and rescans whenever the folder changes or every 500 ms. USB keypads
 * are counted per device key across their hidraw nodes, while virtual keypads are found by
 * comparing the fresh socket listing with m_sockets.
 */
#include "ovdevicewatcher.h"

#include "ovdeviceprotocol.h"
#include "ovdevicetransport.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <libudev.h>

namespace {

// The hid parent of a hidraw node carries HID_ID "bus:vendor:product" in
// hex and HID_UNIQ, the serial number.
bool readHidId(udev_device *node, int *vid, int *pid, QString *serial)
{
    udev_device *hid = udev_device_get_parent_with_subsystem_devtype(node, "hid", nullptr);
    if (!hid)
        return false;
    // A missing HID_ID becomes an empty string, which splits into one part and is rejected. For
    // example, "0003:00001234:00005678" gives vid 0x1234 = 4660 and pid 0x5678 = 22136.
    const QStringList parts = QString::fromLatin1(udev_device_get_property_value(hid, "HID_ID")).split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    bool vidOk = false;
    bool pidOk = false;
    *vid = parts.at(1).toInt(&vidOk, 16);
    *pid = parts.at(2).toInt(&pidOk, 16);
    *serial = QString::fromUtf8(udev_device_get_property_value(hid, "HID_UNIQ"));
    // Only the two hex fields decide success, so a device without HID_UNIQ is accepted with an
    // empty serial.
    return vidOk && pidOk;
}

} // namespace

// Decimal vid, pid and serial joined by colons, for example "4660:22136:A1". It is the key of
// m_nodesPerDevice, so all nodes of one keypad share one count.
QString OVDeviceWatcher::DeviceId::key() const
{
    return QStringLiteral("%1:%2:%3").arg(vid).arg(pid).arg(serial);
}

OVDeviceWatcher::OVDeviceWatcher(QObject *parent)
    : QObject(parent)
{
    startUdev();
    watchSocketFolder();
}

OVDeviceWatcher::~OVDeviceWatcher()
{
    // The notifier is deleted before the monitor is released, so it stops watching the monitor's
    // descriptor before that descriptor goes away.
    delete m_udevNotifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void OVDeviceWatcher::startUdev()
{
    m_udev = udev_new();
    // Without a udev context there is no USB watching and no initial list; the socket folder is
    // still watched.
    if (!m_udev)
        return;
    // hidraw nodes, not USB devices: a keypad can be opened once its node
    // exists, and a USB device shows up before that.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // If any monitor step fails, no notifier is made. The initial list below still fills
    // m_hidNodes, but later USB changes are never seen.
    if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) >= 0
        && udev_monitor_enable_receiving(m_monitor) >= 0) {
        m_udevNotifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
        connect(m_udevNotifier, &QSocketNotifier::activated, this, &OVDeviceWatcher::onUdevEvent);
    }

    // Enumeration runs after the monitor is enabled. A node seen both here and in an event is kept
    // once, because addHidNode ignores a path it already holds.
    udev_enumerate *present = udev_enumerate_new(m_udev);
    udev_enumerate_add_match_subsystem(present, "hidraw");
    udev_enumerate_scan_devices(present);
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(present))
    {
        udev_device *node = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        DeviceId id;
        // report is false here, so keypads present at start only fill the counts and emit nothing.
        if (node && readHidId(node, &id.vid, &id.pid, &id.serial))
            addHidNode(QString::fromUtf8(udev_device_get_syspath(node)), id, false);
        if (node)
            udev_device_unref(node);
    }
    udev_enumerate_unref(present);
}

void OVDeviceWatcher::onUdevEvent()
{
    // Each notifier activation takes one device from the monitor; a null device means nothing is
    // queued.
    udev_device *node = udev_monitor_receive_device(m_monitor);
    if (!node)
        return;
    const QByteArray action = udev_device_get_action(node);
    const QString sysPath = QString::fromUtf8(udev_device_get_syspath(node));
    DeviceId id;
    // An add whose hid parent cannot be read is skipped. Actions other than add and remove are
    // ignored.
    if (action == "add" && readHidId(node, &id.vid, &id.pid, &id.serial))
        addHidNode(sysPath, id, true);
    else if (action == "remove")
        removeHidNode(sysPath);
    udev_device_unref(node);
}

void OVDeviceWatcher::addHidNode(const QString &sysPath, const DeviceId &id, bool report)
{
    if (m_hidNodes.contains(sysPath))
        return;
    m_hidNodes.insert(sysPath, id);
    // Only the first node of a key signals. For two nodes of one keypad, the count goes to 1
    // (signal if report is true) and then to 2 (silent).
    if (++m_nodesPerDevice[id.key()] == 1 && report)
        emit sigDeviceArrived(id.vid, id.pid, id.serial);
}

// Removal is matched by path: the node's parents are already gone then.
void OVDeviceWatcher::removeHidNode(const QString &sysPath)
{
    if (!m_hidNodes.contains(sysPath))
        return;
    const DeviceId id = m_hidNodes.take(sysPath);
    // With two nodes the count drops 2 to 1 and nothing is emitted; the last removal drops it to
    // 0, erases the key and emits.
    if (--m_nodesPerDevice[id.key()] > 0)
        return;
    m_nodesPerDevice.remove(id.key());
    emit sigDeviceRemoved(id.vid, id.pid, id.serial);
}

void OVDeviceWatcher::watchSocketFolder()
{
    // The path is kept so rescanSocketFolder can add the watch again after the folder was
    // recreated.
    m_socketFolder = OVDeviceProtocol::virtualKeypadFolder();
    m_folderWatcher = new QFileSystemWatcher(this);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &OVDeviceWatcher::rescanSocketFolder);
    // If the folder cannot be ensured it is not watched now; each timer rescan tries again.
    if (OVDeviceProtocol::ensureVirtualKeypadFolder())
        m_folderWatcher->addPath(m_socketFolder);
    const QStringList names = OVDeviceTransport::virtualKeypadSocketNames();
    // Sockets present at start are recorded without signals, like the USB nodes.
    m_sockets = QSet<QString>(names.begin(), names.end());
    // A killed keypad cannot remove its socket file, so the folder does not
    // change; a slow rescan notices that nobody listens there any more.
    auto *rescanTimer = new QTimer(this);
    connect(rescanTimer, &QTimer::timeout, this, &OVDeviceWatcher::rescanSocketFolder);
    rescanTimer->start(500);
}

void OVDeviceWatcher::rescanSocketFolder()
{
    // A removed folder takes its watch along; it comes back empty.
    if (!m_folderWatcher->directories().contains(m_socketFolder) && OVDeviceProtocol::ensureVirtualKeypadFolder())
        m_folderWatcher->addPath(m_socketFolder);
    const QStringList names = OVDeviceTransport::virtualKeypadSocketNames();
    const QSet<QString> now(names.begin(), names.end());
    // m_sockets is updated before any signal, so a slot that triggers a rescan sees the new set.
    const QSet<QString> before = m_sockets;
    m_sockets = now;
    for (const QString &name : before) {
        DeviceId id;
        // Names that do not parse are tracked in m_sockets but never signalled.
        if (!now.contains(name) && OVDeviceProtocol::parseVirtualKeypadSocketName(name, &id.vid, &id.pid, &id.serial))
            emit sigDeviceRemoved(id.vid, id.pid, id.serial);
    }
    // Removals are emitted before arrivals, and arrivals follow the name order of the listing.
    for (const QString &name : names) {
        DeviceId id;
        if (!before.contains(name) && OVDeviceProtocol::parseVirtualKeypadSocketName(name, &id.vid, &id.pid, &id.serial))
            emit sigDeviceArrived(id.vid, id.pid, id.serial);
    }
}
