/*
 * Gathers USB device, sleep and lock events from a device watcher, the login manager on the system
 * bus and the screen saver on the session bus, and re-emits them as its own signals.
 * PrepareForSleep drives m_sleeping. A delay inhibitor, taken through callLoginManager, is held
 * until allowSleep() releases it during a sleep, and is taken again on wake. Lock and unlock from
 * either source pass through onSessionLock and onSessionUnlock, which drop repeats. Failures are
 * logged once per key.
 */
#include "ovlibrary/system/ovsystemevents.h"

#include "ovlibrary/device/ovdevicewatcher.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QVariant>
#include <QVariantList>

namespace {

constexpr int kCallTimeoutMs = 5000;
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

OVSystemEvents::OVSystemEvents(QObject *parent)
    : OVSystemEvents(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{
}

OVSystemEvents::OVSystemEvents(const QDBusConnection &systemBus,
                               const QDBusConnection &sessionBus, QObject *parent)
    : QObject(parent), m_systemBus(systemBus), m_sessionBus(sessionBus),
      m_deviceWatcher(new OVDeviceWatcher(this))
{
    // The watcher's arrival and removal signals are forwarded unchanged as this object's signals.
    connect(m_deviceWatcher, &OVDeviceWatcher::sigDeviceArrived, this,
            &OVSystemEvents::sigUsbDeviceArrived);
    connect(m_deviceWatcher, &OVDeviceWatcher::sigDeviceRemoved, this,
            &OVSystemEvents::sigUsbDeviceRemoved);
    watchLoginManager();
    watchScreenSaver();
}

OVSystemEvents::~OVSystemEvents() = default;

// The signals are taken only from the owner of the service's name: anyone
// on the bus can send a signal that looks like it.
void OVSystemEvents::watchLoginManager()
{
    if (!m_systemBus.isConnected()) {
        reportOnce("system bus", "No system bus: sleep and session locks are not seen");
        return;
    }
    m_systemBus.connect(kLogin, kLoginPath, kLoginManager, "PrepareForSleep", this,
                        SLOT(onPrepareForSleep(bool)));
    // Taken at start so that the very first sleep already waits for allowSleep().
    takeSleepInhibitor();

    // "auto": our own session, or the user's graphical one when we were
    // started outside of any (by the service manager, say).
    callLoginManager("GetSession", {QStringLiteral("auto")}, "session locks are not seen",
                     [this](const QVariant &session) {
                         // An invalid value means GetSession failed and was logged. Locks then
                         // come only from the screen saver.
                         if (!session.isValid())
                             return;
                         const QString path = session.value<QDBusObjectPath>().path();
                         m_systemBus.connect(kLogin, path, kLoginSession, "Lock", this,
                                             SLOT(onSessionLock()));
                         m_systemBus.connect(kLogin, path, kLoginSession, "Unlock", this,
                                             SLOT(onSessionUnlock()));
                     });
}

// Hands the reply's first value to `done`, or an invalid one after logging
// the failure.
void OVSystemEvents::callLoginManager(const QString &method, const QVariantList &arguments,
                                      const QString &failure,
                                      std::function<void(const QVariant &)> done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kLoginManager, method);
    call.setArguments(arguments);
    // Parented to this, so a reply still pending when this object goes away does not outlive it.
    auto *watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, failure, done](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                // A reply with no arguments counts as a failure, just like an error reply.
                if (reply.type() != QDBusMessage::ErrorMessage && !reply.arguments().isEmpty()) {
                    done(reply.arguments().first());
                    return;
                }
                onLoginManagerError(reply, failure);
                done(QVariant());
            });
}

void OVSystemEvents::watchScreenSaver()
{
    if (!m_sessionBus.isConnected()) {
        reportOnce("session bus", "No session bus: screen saver locks are not seen");
        return;
    }
    m_sessionBus.connect(kScreenSaver, kScreenSaverPath, kScreenSaver, "ActiveChanged", this,
                         SLOT(onScreenSaverActiveChanged(bool)));
}

// The guard keeps a held inhibitor or an outstanding request from leading to a second Inhibit
// call.
void OVSystemEvents::takeSleepInhibitor()
{
    if (!m_systemBus.isConnected() || m_inhibitor.isValid() || m_inhibitorPending)
        return;
    m_inhibitorPending = true;
    // These are the what, who, why and mode arguments of Inhibit. In delay mode the login manager
    // postpones sleep until the returned descriptor is closed or its own delay runs out.
    const QVariantList arguments{QStringLiteral("sleep"), QStringLiteral("Orvane"),
                                 QStringLiteral("Closing the keypads"), QStringLiteral("delay")};
    callLoginManager("Inhibit", arguments, "sleep does not wait for the keypads to close",
                     [this](const QVariant &inhibitor) {
                         // Cleared before any check, so a later wake can ask again even when this
                         // reply is dropped.
                         m_inhibitorPending = false;
                         // Too late for a sleep the devices were already closed for.
                         if (!inhibitor.isValid() || (m_sleeping && m_sleepAllowed))
                             return;
                         m_inhibitor = inhibitor.value<QDBusUnixFileDescriptor>();
                     });
}

void OVSystemEvents::releaseSleepInhibitor()
{
    // Replacing the descriptor with an empty one drops this object's copy of it. The inhibitor
    // ends once no copy is left open.
    m_inhibitor = QDBusUnixFileDescriptor();
}

void OVSystemEvents::allowSleep()
{
    // Acts only during a sleep and only once per sleep. A call while awake would give up the
    // inhibitor the next sleep needs.
    if (!m_sleeping || m_sleepAllowed)
        return;
    m_sleepAllowed = true;
    releaseSleepInhibitor();
}

void OVSystemEvents::onPrepareForSleep(bool sleeping)
{
    if (sleeping == m_sleeping)
        return;
    m_sleeping = sleeping;
    // Every transition starts with no allowSleep() yet.
    m_sleepAllowed = false;
    if (sleeping) {
        emit sigWillSleep();
    } else {
        // m_sleeping is already false here, so the reply for the new inhibitor is kept. If
        // allowSleep() never came, the old inhibitor is still held and this returns at once.
        takeSleepInhibitor();
        emit sigDidWake();
    }
}

void OVSystemEvents::onScreenSaverActiveChanged(bool active)
{
    if (active)
        onSessionLock();
    else
        onSessionUnlock();
}

// The screen saver and the login manager may both tell of one lock.
void OVSystemEvents::onSessionLock()
{
    if (m_locked)
        return;
    m_locked = true;
    emit sigLocked();
}

void OVSystemEvents::onSessionUnlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    emit sigUnlocked();
}

void OVSystemEvents::onLoginManagerError(const QDBusMessage &reply, const QString &what)
{
    const QString error = reply.errorName();
    // Both names mean there is no login manager on the bus. They share one key, so this is logged
    // once, whichever call found it. Other errors are keyed by the call's failure text.
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        reportOnce("login manager", "No login manager: sleep and session locks are not seen");
    else
        reportOnce(what, QStringLiteral("Login manager: %1 (%2)").arg(what, reply.errorMessage()));
}

void OVSystemEvents::reportOnce(const QString &key, const QString &text)
{
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    qInfo().noquote() << text;
}
