/*
 * Tracks keypads coming and going. USB keypads are found through udev: at construction the
 * existing hidraw nodes are enumerated without signals, then a socket notifier on the udev monitor
 * delivers add and remove events, and nodes are counted per device so a keypad is reported with
 * its first node and removed with its last. Virtual keypads are tracked by comparing
 * socket-name-to-inode maps between rescans, which start on inotify folder changes or on
 * lookAgainEverywhere. A rescan can re-arm a single-shot timer a limited number of times while
 * socket files outnumber listening sockets or a link loss is expected.
 */
#include "ovlibrary/device/ovdevicewatcher.h"

#include "ovlibrary/device/ovdeviceprotocol.h"
#include "ovlibrary/device/ovdevicetransport.h"

#include <QDebug>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QSet>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <libudev.h>

#include <mutex>

namespace {

// With these values a change is followed by at most 20 rescans 50 ms apart, about one second of
// looking.
constexpr int LookAgainMs = 50;
constexpr int LookAgainTimes = 20;

// The live watchers, for lookAgainEverywhere().
std::mutex watchersMutex;
// A function-local static, read or changed only while watchersMutex is held.
QSet<OVDeviceWatcher *> &watchers()
{
    static QSet<OVDeviceWatcher *> all;
    return all;
}

// The hid parent of a hidraw node carries HID_ID "bus:vendor:product" in
// hex and HID_UNIQ, the serial number.
bool readHidId(udev_device *node, int *vid, int *pid, QString *serial)
{
    udev_device *hid = udev_device_get_parent_with_subsystem_devtype(node, "hid", nullptr);
    if (!hid)
        return false;
    // For example "0003:00001234:00005678" splits into three hex parts, giving vid 0x1234 and pid
    // 0x5678; the bus part is ignored.
    const QStringList parts = QString::fromLatin1(udev_device_get_property_value(hid, "HID_ID")).split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    bool vidOk = false;
    bool pidOk = false;
    *vid = parts.at(1).toInt(&vidOk, 16);
    *pid = parts.at(2).toInt(&pidOk, 16);
    *serial = QString::fromUtf8(udev_device_get_property_value(hid, "HID_UNIQ"));
    // The serial is filled in even when a number fails to parse; callers drop the id on false.
    return vidOk && pidOk;
}

} // namespace

QString OVDeviceWatcher::DeviceId::key() const
{
    // Ids are joined in decimal with the serial; this string is the counting key in
    // m_nodesPerDevice.
    return QStringLiteral("%1:%2:%3").arg(vid).arg(pid).arg(serial);
}

OVDeviceWatcher::OVDeviceWatcher(QObject *parent)
    : QObject(parent)
{
    // Nodes present now are added with report false, so nothing is signalled during construction.
    startUdev();
    watchSocketFolder();
    // Registered only after the timer exists, so a queued lookAgainAfterLinkLoss always finds one.
    std::lock_guard locker(watchersMutex);
    watchers().insert(this);
}

OVDeviceWatcher::~OVDeviceWatcher()
{
    {
        // Unregistered before teardown so lookAgainEverywhere no longer queues calls to this
        // watcher.
        std::lock_guard locker(watchersMutex);
        watchers().remove(this);
    }
    delete m_udevNotifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void OVDeviceWatcher::startUdev()
{
    m_udev = udev_new();
    if (!m_udev) {
        qInfo("No udev: USB keypads coming and going are not seen");
        return;
    }
    // hidraw nodes, not USB devices: a keypad can be opened once its node
    // exists, and a USB device shows up before that.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // Without events m_udevNotifier stays null, but the enumeration below still fills m_hidNodes.
    if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) >= 0
        && udev_monitor_enable_receiving(m_monitor) >= 0) {
        m_udevNotifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
        connect(m_udevNotifier, &QSocketNotifier::activated, this, &OVDeviceWatcher::onUdevEvent);
    } else {
        qInfo("No udev events: USB keypads coming and going are not seen");
    }

    udev_enumerate *present = udev_enumerate_new(m_udev);
    udev_enumerate_add_match_subsystem(present, "hidraw");
    udev_enumerate_scan_devices(present);
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(present))
    {
        udev_device *node = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        DeviceId id;
        if (node && readHidId(node, &id.vid, &id.pid, &id.serial))
            addHidNode(QString::fromUtf8(udev_device_get_syspath(node)), id, false);
        if (node)
            udev_device_unref(node);
    }
    udev_enumerate_unref(present);
}

void OVDeviceWatcher::onUdevEvent()
{
    udev_device *node = udev_monitor_receive_device(m_monitor);
    if (!node)
        return;
    // Only "add" and "remove" matter; any other action is ignored.
    const QByteArray action = udev_device_get_action(node);
    const QString sysPath = QString::fromUtf8(udev_device_get_syspath(node));
    DeviceId id;
    if (action == "add" && readHidId(node, &id.vid, &id.pid, &id.serial))
        addHidNode(sysPath, id, true);
    else if (action == "remove")
        removeHidNode(sysPath);
    udev_device_unref(node);
}

void OVDeviceWatcher::addHidNode(const QString &sysPath, const DeviceId &id, bool report)
{
    // A path already known is skipped so the same node, from enumeration and an add event, is
    // counted once.
    if (m_hidNodes.contains(sysPath))
        return;
    m_hidNodes.insert(sysPath, id);
    // A keypad with two hidraw nodes: the first add makes the count 1 and emits, the second makes
    // it 2 silently.
    if (++m_nodesPerDevice[id.key()] == 1 && report)
        emit sigDeviceArrived(id.vid, id.pid, id.serial);
}

// Removal is matched by path: the node's parents are already gone then.
void OVDeviceWatcher::removeHidNode(const QString &sysPath)
{
    if (!m_hidNodes.contains(sysPath))
        return;
    const DeviceId id = m_hidNodes.take(sysPath);
    // With two nodes, the first removal leaves 1 and returns; the second reaches 0 and emits.
    if (--m_nodesPerDevice[id.key()] > 0)
        return;
    m_nodesPerDevice.remove(id.key());
    emit sigDeviceRemoved(id.vid, id.pid, id.serial);
}

void OVDeviceWatcher::lookAgainEverywhere()
{
    std::lock_guard locker(watchersMutex);
    for (OVDeviceWatcher *watcher : watchers()) {
        // Queued, so the rescan runs in each watcher's own thread even when a dying link calls
        // from another.
        QMetaObject::invokeMethod(watcher, &OVDeviceWatcher::lookAgainAfterLinkLoss, Qt::QueuedConnection);
    }
}

void OVDeviceWatcher::watchSocketFolder()
{
    m_socketFolder = OVDeviceProtocol::virtualKeypadFolder();
    m_folderWatcher = new QFileSystemWatcher(this);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &OVDeviceWatcher::lookAgain);
    if (OVDeviceProtocol::ensureVirtualKeypadFolder())
        m_folderWatcher->addPath(m_socketFolder);
    // The baseline: sockets listening now are never reported as arrived.
    m_sockets = OVDeviceTransport::virtualKeypadSockets();
    m_lookAgainTimer = new QTimer(this);
    m_lookAgainTimer->setSingleShot(true);
    m_lookAgainTimer->setInterval(LookAgainMs);
    connect(m_lookAgainTimer, &QTimer::timeout, this, &OVDeviceWatcher::rescanSocketFolder);
}

void OVDeviceWatcher::lookAgain()
{
    m_looksLeft = LookAgainTimes;
    rescanSocketFolder();
}

void OVDeviceWatcher::lookAgainAfterLinkLoss()
{
    m_expectingLoss = true;
    lookAgain();
}

void OVDeviceWatcher::rescanSocketFolder()
{
    // A removed folder takes its watch along; it comes back empty.
    if (!m_folderWatcher->directories().contains(m_socketFolder) && OVDeviceProtocol::ensureVirtualKeypadFolder())
        m_folderWatcher->addPath(m_socketFolder);
    // Removals are emitted before arrivals, so a keypad restarted under the same name (new inode)
    // is reported removed, then arrived; a missing name yields 0 from value().
    const QHash<QString, quint64> now = OVDeviceTransport::virtualKeypadSockets();
    const QHash<QString, quint64> before = m_sockets;
    m_sockets = now;
    DeviceId id;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (now.value(it.key()) != it.value()
            && OVDeviceProtocol::parseVirtualKeypadSocketName(it.key(), &id.vid, &id.pid, &id.serial)) {
            // A removal seen ends the wait for an expected loss.
            m_expectingLoss = false;
            emit sigDeviceRemoved(id.vid, id.pid, id.serial);
        }
    }
    QStringList arrived;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            arrived.append(it.key());
    }
    // QHash has no order; sorting makes arrivals come in name order.
    arrived.sort();
    for (const QString &name : arrived) {
        if (OVDeviceProtocol::parseVirtualKeypadSocketName(name, &id.vid, &id.pid, &id.serial))
            emit sigDeviceArrived(id.vid, id.pid, id.serial);
    }
    scheduleLookAgain();
}

void OVDeviceWatcher::scheduleLookAgain()
{
    if (m_looksLeft <= 0) {
        // Once the looks run out, an expected loss is no longer waited for.
        m_expectingLoss = false;
        return;
    }
    // Stops early when no loss is expected and every socket file has a listener; with 3 files and
    // 2 listening, 3 > 2 keeps looking.
    if (!m_expectingLoss && OVDeviceTransport::virtualKeypadSocketFileCount() <= m_sockets.size())
        return;
    --m_looksLeft;
    m_lookAgainTimer->start();
}
