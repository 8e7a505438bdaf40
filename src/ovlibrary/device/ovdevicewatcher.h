#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

// Reports keypads coming and going: USB HID devices through udev, virtual
// keypads through their sockets appearing in and leaving the socket folder
// (inotify). Nothing runs on a clock: the watcher sleeps until the kernel
// or a dying device link wakes it. Devices present at construction are not
// reported; the signals tell changes only, in the thread the watcher lives
// in. A virtual keypad started again under the same name is another
// keypad: the old one is reported removed, then the new one arrived.
class OVDeviceWatcher : public QObject
{
    Q_OBJECT

public:
    explicit OVDeviceWatcher(QObject *parent = nullptr);
    ~OVDeviceWatcher() override;

    // Makes every watcher of the process look at the virtual keypads again
    // at once. A device link calls it when it dies: a killed keypad leaves
    // its socket file behind, which changes nothing inotify could report.
    // Safe from any thread.
    static void lookAgainEverywhere();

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
    // After a change: rescans, and keeps looking for a while at sockets
    // nobody listens on yet.
    void lookAgain();
    void lookAgainAfterLinkLoss();
    void rescanSocketFolder();
    void scheduleLookAgain();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_udevNotifier = nullptr;
    // A keypad may have several hidraw nodes: it arrives with its first and
    // leaves with its last.
    QHash<QString, DeviceId> m_hidNodes; // by sysfs path
    QHash<QString, int> m_nodesPerDevice;

    QFileSystemWatcher *m_folderWatcher = nullptr;
    QString m_socketFolder;
    QHash<QString, quint64> m_sockets; // listening socket inode by file name
    // A socket file is made before its keypad listens on it, and listen()
    // changes nothing in the folder: a file not listened on yet is looked
    // at again a few times, after short pauses.
    QTimer *m_lookAgainTimer = nullptr;
    int m_looksLeft = 0;
    // A link died: its keypad's listening socket may outlive the link for
    // a moment, and nothing in the folder changes when it goes.
    bool m_expectingLoss = false;
};
