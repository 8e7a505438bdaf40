// The system events against real peers on the private bus (which doubles
// as the system bus): a small login manager made here that hands out sleep
// inhibitors as pipes, a screen saver service, and headless virtual keypads
// started and stopped for USB arrival and removal.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>


#include "buspeer.h"
#include "fakeloginmanager.h"
#include "ovlibrary/system/ovsystemevents.h"
#include "testsupport.h"
#include "virtualdevice.h"

namespace {

constexpr int kWait = 5000;
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

using FakeLogin::sendSignal;

} // namespace

class TestOVSystemEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sleepWaitsForTheDevicesToClose();
    void allowSleepWhileAwakeKeepsTheInhibitor();
    void lockAndUnlock_data();
    void lockAndUnlock();
    void signalsFromStrangersAreIgnored();
    void usbKeypadArrivesAndLeaves();
    void missingSourcesAreLoggedOnceAndDoNotFail();

private:
    void sleep(bool sleeping);
    void tell(const QString &by, bool lock);
    bool waitUntilSessionWatched();

    QTemporaryDir m_runtime;
    std::unique_ptr<FakeLoginManager> m_login;
    std::unique_ptr<FakeScreenSaver> m_screenSaver;
    std::unique_ptr<BusPeer> m_loginPeer;
    std::unique_ptr<BusPeer> m_screenSaverPeer;
    std::unique_ptr<OVSystemEvents> m_events;
};

void TestOVSystemEvents::initTestCase()
{
    TestSupport::startMessageLog();
    QVERIFY(QDBusConnection::systemBus().isConnected());
    QVERIFY(m_runtime.isValid());
    // The device watcher looks for virtual keypads where the test starts them.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestOVSystemEvents::init()
{
    TestSupport::clearMessageLog();
    m_login = std::make_unique<FakeLoginManager>();
    m_screenSaver = std::make_unique<FakeScreenSaver>();
    m_loginPeer = std::make_unique<BusPeer>("fake-login", "org.freedesktop.login1", kLoginPath,
                                            m_login.get(), QDBusConnection::SystemBus);
    m_screenSaverPeer = std::make_unique<BusPeer>("fake-screensaver", "org.freedesktop.ScreenSaver",
                                                  kScreenSaverPath, m_screenSaver.get());
    QVERIFY(m_loginPeer->registered);
    QVERIFY(m_screenSaverPeer->registered);
    m_events = std::make_unique<OVSystemEvents>();
    QTRY_VERIFY_WITH_TIMEOUT(m_login->latestHeld(), kWait);
}

void TestOVSystemEvents::cleanup()
{
    m_events.reset();
    m_loginPeer.reset();
    m_screenSaverPeer.reset();
    m_login.reset();
    m_screenSaver.reset();
}

void TestOVSystemEvents::sleep(bool sleeping)
{
    sendSignal(m_loginPeer->bus, kLoginPath, "org.freedesktop.login1.Manager", "PrepareForSleep",
               {sleeping});
}

// Held while awake, released only once the devices are closed, taken
// again after the wake.
void TestOVSystemEvents::sleepWaitsForTheDevicesToClose()
{
    QCOMPARE(m_login->inhibits, QStringList{"sleep|Orvane|Closing the keypads|delay"});
    QSignalSpy willSleep(m_events.get(), &OVSystemEvents::sigWillSleep);
    QSignalSpy didWake(m_events.get(), &OVSystemEvents::sigDidWake);

    for (int round = 1; round <= 2; ++round) {
        sleep(true);
        QVERIFY(willSleep.wait(kWait));
        QVERIFY(m_login->latestHeld());
        m_events->allowSleep();
        QTRY_VERIFY_WITH_TIMEOUT(!m_login->latestHeld(), kWait);

        sleep(false);
        QVERIFY(didWake.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(m_login->readEnds.size(), round + 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_login->latestHeld(), kWait);
    }
    QCOMPARE(willSleep.size(), 2);
    QCOMPARE(didWake.size(), 2);
}

// Only a sleep under way may be let through; a repeated announcement is
// the same sleep, and a wake keeps the inhibitor still held.
void TestOVSystemEvents::allowSleepWhileAwakeKeepsTheInhibitor()
{
    QSignalSpy willSleep(m_events.get(), &OVSystemEvents::sigWillSleep);
    QSignalSpy didWake(m_events.get(), &OVSystemEvents::sigDidWake);
    m_events->allowSleep();
    sleep(true);
    sleep(true);
    sleep(false);
    QVERIFY(didWake.wait(kWait));
    QCOMPARE(willSleep.size(), 1);
    QVERIFY(m_login->latestHeld());
    QCOMPARE(m_login->readEnds.size(), 1);
}

void TestOVSystemEvents::lockAndUnlock_data()
{
    QTest::addColumn<QString>("lockBy");
    QTest::addColumn<QString>("unlockBy");
    QTest::newRow("screen saver") << "screensaver" << "screensaver";
    QTest::newRow("login session") << "session" << "session";
    QTest::newRow("locked by both, unlocked by one") << "both" << "session";
}

void TestOVSystemEvents::tell(const QString &by, bool lock)
{
    if (by != "session")
        sendSignal(m_screenSaverPeer->bus, kScreenSaverPath, "org.freedesktop.ScreenSaver",
                   "ActiveChanged", {lock});
    if (by != "screensaver")
        sendSignal(m_loginPeer->bus, kSessionPath, "org.freedesktop.login1.Session",
                   lock ? "Lock" : "Unlock");
}

// The session is looked up after the start: once a lock of the session
// comes through, it is watched.
bool TestOVSystemEvents::waitUntilSessionWatched()
{
    QSignalSpy locked(m_events.get(), &OVSystemEvents::sigLocked);
    QSignalSpy unlocked(m_events.get(), &OVSystemEvents::sigUnlocked);
    QElapsedTimer timer;
    timer.start();
    while (locked.isEmpty() && timer.elapsed() < kWait) {
        tell("session", true);
        locked.wait(50);
    }
    tell("session", false);
    return !locked.isEmpty() && (!unlocked.isEmpty() || unlocked.wait(kWait));
}

// One lock told by both sources is one lock; an unlock comes once.
void TestOVSystemEvents::lockAndUnlock()
{
    QFETCH(QString, lockBy);
    QFETCH(QString, unlockBy);
    QVERIFY(waitUntilSessionWatched());
    QSignalSpy locked(m_events.get(), &OVSystemEvents::sigLocked);
    QSignalSpy unlocked(m_events.get(), &OVSystemEvents::sigUnlocked);

    // The two sources reach us over two buses, so the screen saver's lock is
    // seen first; the session's lock and unlock then come in their own order.
    tell(lockBy == "both" ? "screensaver" : lockBy, true);
    QVERIFY(locked.wait(kWait));
    if (lockBy == "both")
        tell("session", true);
    tell(unlockBy, false);
    QVERIFY(unlocked.wait(kWait));
    tell(unlockBy, false);
    QVERIFY(!unlocked.wait(200));
    QCOMPARE(locked.size(), 1);
    QCOMPARE(unlocked.size(), 1);
}

// Anyone on a bus can send a signal that looks like the login manager's or
// the screen saver's; only the owners of those names are listened to.
void TestOVSystemEvents::signalsFromStrangersAreIgnored()
{
    QVERIFY(waitUntilSessionWatched());
    QSignalSpy willSleep(m_events.get(), &OVSystemEvents::sigWillSleep);
    QSignalSpy locked(m_events.get(), &OVSystemEvents::sigLocked);
    const QStringList forged[] = {
        {"--system", "/org/freedesktop/login1", "org.freedesktop.login1.Manager.PrepareForSleep",
         "boolean:true"},
        {"--session", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged",
         "boolean:true"},
        {"--system", kSessionPath, "org.freedesktop.login1.Session.Lock"},
    };
    for (const QStringList &arguments : forged) {
        QProcess send;
        send.start("dbus-send", QStringList{"--type=signal"} + arguments);
        QVERIFY(send.waitForFinished(kWait));
        QCOMPARE(send.exitCode(), 0);
    }
    // What the real login manager sends afterwards comes after the forgeries.
    sendSignal(m_loginPeer->bus, kSessionPath, "org.freedesktop.login1.Session", "Unlock");
    tell("session", true);
    QVERIFY(locked.wait(kWait));
    QCOMPARE(locked.size(), 1);
    QCOMPARE(willSleep.size(), 0);
}

void TestOVSystemEvents::usbKeypadArrivesAndLeaves()
{
    QSignalSpy arrived(m_events.get(), &OVSystemEvents::sigUsbDeviceArrived);
    QSignalSpy removed(m_events.get(), &OVSystemEvents::sigUsbDeviceRemoved);
    auto keypad = std::make_unique<VirtualDevice>();
    QVERIFY(keypad->start(m_runtime.path(), {}, kVid, kPid, "EVENTS1"));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, kWait);
    QCOMPARE(arrived.first(), QVariantList({kVid, kPid, QString("EVENTS1")}));

    keypad.reset();
    QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, kWait);
    QCOMPARE(removed.first(), QVariantList({kVid, kPid, QString("EVENTS1")}));
}

// Without a bus, or without the login manager, each is said once and the
// rest still works.
void TestOVSystemEvents::missingSourcesAreLoggedOnceAndDoNotFail()
{
    m_events.reset();
    m_loginPeer.reset();
    TestSupport::clearMessageLog();
    {
        OVSystemEvents events(QDBusConnection(QStringLiteral("no such bus")),
                              QDBusConnection(QStringLiteral("no such bus")));
        events.allowSleep();
    }
    QCOMPARE(TestSupport::loggedCount("No system bus: sleep and session locks are not seen"), 1);
    QCOMPARE(TestSupport::loggedCount("No session bus: screen saver locks are not seen"), 1);

    OVSystemEvents events;
    QSignalSpy locked(&events, &OVSystemEvents::sigLocked);
    QTRY_COMPARE_WITH_TIMEOUT(TestSupport::loggedCount("No login manager"), 1, kWait);
    sendSignal(m_screenSaverPeer->bus, kScreenSaverPath, "org.freedesktop.ScreenSaver",
               "ActiveChanged", {true});
    QVERIFY(locked.wait(kWait));
    QCOMPARE(TestSupport::loggedCount("No login manager"), 1);
    QCOMPARE(TestSupport::loggedCount("Login manager:"), 0);
}

QTEST_GUILESS_MAIN(TestOVSystemEvents)
#include "tst_ovsystemevents.moc"
