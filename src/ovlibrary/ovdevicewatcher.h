#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;
struct udev;
struct udev_monitor;

// Reports keypads coming and going: USB HID devices through udev, virtual
// keypads through their sockets appearing in and leaving the socket folder.
// Devices present at construction are not reported; the signals tell
// changes only, in the thread the watcher lives in.
class OVDeviceWatcher : public QObject
{
    Q_OBJECT

public:
    explicit OVDeviceWatcher(QObject *parent = nullptr);
    ~OVDeviceWatcher() override;

signals:
    void sigDeviceArrived(int vid, int pid, const QString &serial);
    void sigDeviceRemoved(int vid, int pid, const QString &serial);

private:
    struct DeviceId
    {
        int vid = 0;
        int pid = 0;
        QString serial;
        QString key() const;
    };

    void startUdev();
    void onUdevEvent();
    void addHidNode(const QString &sysPath, const DeviceId &id, bool report);
    void removeHidNode(const QString &sysPath);
    void watchSocketFolder();
    void rescanSocketFolder();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_udevNotifier = nullptr;
    // A keypad may have several hidraw nodes: it arrives with its first and
    // leaves with its last.
    QHash<QString, DeviceId> m_hidNodes; // by sysfs path
    QHash<QString, int> m_nodesPerDevice;

    QFileSystemWatcher *m_folderWatcher = nullptr;
    QString m_socketFolder;
    QSet<QString> m_sockets; // file names
};
