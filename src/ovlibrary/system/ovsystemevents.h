#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

class OVDeviceWatcher;
class QDBusMessage;

// What the system does to the devices' world, in one place: USB keypads
// arriving and leaving (through OVDeviceWatcher), the computer going to
// sleep and waking, the session locking and unlocking. Sleep is announced
// by the login manager; a "delay" sleep inhibitor, held while awake, keeps
// the computer up until allowSleep() says the devices are closed. Without
// udev, a bus or the login manager each source is missing, said once in
// the log, and the rest works on.
class OVSystemEvents : public QObject
{
    Q_OBJECT

public:
    // On the process's system and session bus.
    explicit OVSystemEvents(QObject *parent = nullptr);
    OVSystemEvents(const QDBusConnection &systemBus, const QDBusConnection &sessionBus,
                   QObject *parent = nullptr);
    ~OVSystemEvents() override;

    // The devices are closed after sigWillSleep: the computer may sleep now.
    // Does nothing while no sleep is under way.
    void allowSleep();

signals:
    void sigUsbDeviceArrived(int vid, int pid, const QString &serial);
    void sigUsbDeviceRemoved(int vid, int pid, const QString &serial);
    void sigWillSleep();
    void sigDidWake();
    void sigLocked();
    void sigUnlocked();

private slots:
    void onPrepareForSleep(bool sleeping);
    void onScreenSaverActiveChanged(bool active);
    void onSessionLock();
    void onSessionUnlock();

private:
    void watchLoginManager();
    void watchScreenSaver();
    void takeSleepInhibitor();
    void releaseSleepInhibitor();
    void callLoginManager(const QString &method, const QVariantList &arguments,
                          const QString &failure, std::function<void(const QVariant &)> done);
    void reportOnce(const QString &key, const QString &text);
    void onLoginManagerError(const QDBusMessage &reply, const QString &what);

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    OVDeviceWatcher *m_deviceWatcher = nullptr;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_inhibitorPending = false;
    bool m_sleeping = false;     // between PrepareForSleep(true) and (false)
    bool m_sleepAllowed = false; // allowSleep() came during this sleep
    bool m_locked = false;
    QSet<QString> m_reported;
};
