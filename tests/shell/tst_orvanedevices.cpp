// The main window and the system's events, with real peers: headless
// virtual keypads and lamp accessories started and stopped here, a login
// manager and a screen saver of our own on the private bus (which doubles
// as the system bus), and the test plugin.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "buspeer.h"
#include "fakeloginmanager.h"
#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include <QLabel>
#include "shell/orvane.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "ovlibrary/system/ovsystemevents.h"
#include "testpluginrun.h"
#include "testmain.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "virtualdevice.h"

namespace {

using namespace TestSupport;

// Timeout in milliseconds for every QTRY macro and signal-spy wait in this file.
constexpr int kWait = 15000;
const QString kModel = QStringLiteral("TamblinDidaVur");
// Window titles the tests expect while the served keypad is open and after it is closed.
const QString kConnected = QStringLiteral("Cadmira Zizi - Device is Connected");
const QString kNotDetected = QStringLiteral("Cadmira Zizi - Device Not Detected!");
// Action UUID put in the test plugin's manifest and looked up with TestPluginRun::received.
const QString kPluginAction = QStringLiteral("com.nevric.test.devices.action");

// The arguments go to VirtualDevice::start together with vid and pid; usbArrival builds the same
// struct from its data columns.
struct Keypad
{
    QStringList arguments;
    int vid;
    int pid;
};

// Takes no arguments; usbArrival compares a row's vid with this one to decide whether to check the
// model's view and the title.
const Keypad kServed{{}, 0x0100, 0x1000};
// On the USB list, but not a device this edition sells.
const Keypad kOtherEdition{{"--model", "LF-730", "--vid", "0x0200", "--pid", "0x1000"}, 0x0200, 0x1000};
const Keypad kLamp{{"--lamp"}, 0x6603, 0x0001};

} // namespace

// Each test gets a new window and new fake login manager and screen saver from init; cleanup ends
// the window before the fakes it talks to leave the bus.
class TestOrvaneDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void usbArrival_data();
    void usbArrival();
    void removalActsOnTheNextTurn_data();
    void removalActsOnTheNextTurn();
    void lockClosesAllUnlockReconnectsTheSupported();
    void sleepClosesThenAllowsAndWakeReconnects();
    void deviceSwitchFallsBackAndSavesAProfile();
    void deviceSwitchEmptiesOnlyOurCopiedKey_data();
    void deviceSwitchEmptiesOnlyOurCopiedKey();
    void labelledModelShowsItsConnectionInTheLabel();

private:
    std::unique_ptr<VirtualDevice> startDevice(const Keypad &keypad, const QString &serial);
    OVDevice *servedDevice() const;
    void sleep(bool sleeping);
    void lock(bool locked);

    // Set as XDG_RUNTIME_DIR in initTestCase, and given to every VirtualDevice, so the window and
    // the devices meet in the same folder.
    QTemporaryDir m_runtime;
    std::unique_ptr<FakeLoginManager> m_login;
    std::unique_ptr<FakeScreenSaver> m_screenSaver;
    std::unique_ptr<BusPeer> m_loginPeer;
    std::unique_ptr<BusPeer> m_screenSaverPeer;
    std::unique_ptr<Orvane> m_window;
    // Found among the window's children in init; it belongs to the window and is gone with it.
    OVSystemEvents *m_events = nullptr;
};

void TestOrvaneDevices::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    QVERIFY(m_runtime.isValid());
    LanguageUtilities::instance(nullptr)->initLanguage("Cadmira"); // English
    // The window's device watcher looks for virtual devices where the test
    // starts them.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestOrvaneDevices::init()
{
    clearDataFolder();
    m_login = std::make_unique<FakeLoginManager>();
    m_screenSaver = std::make_unique<FakeScreenSaver>();
    // The login manager's peer is given QDBusConnection::SystemBus; the screen saver's peer takes
    // the constructor's default bus.
    m_loginPeer = std::make_unique<BusPeer>("fake-login", "org.freedesktop.login1",
                                            FakeLoginManager::path(), m_login.get(),
                                            QDBusConnection::SystemBus);
    m_screenSaverPeer = std::make_unique<BusPeer>("fake-screensaver", "org.freedesktop.ScreenSaver",
                                                  FakeScreenSaver::path(), m_screenSaver.get());
    QVERIFY(m_loginPeer->registered && m_screenSaverPeer->registered);
    // Built only after both peers are registered, so the fakes are already on the bus when the
    // window starts.
    m_window = std::make_unique<Orvane>(nullptr);
    m_events = m_window->findChild<OVSystemEvents *>();
    QVERIFY(m_events);
    // The window must hold the login manager's inhibitor before a test starts; the sleep test
    // checks that it lets it go on PrepareForSleep and takes it again after waking.
    QTRY_VERIFY_WITH_TIMEOUT(m_login->latestHeld(), kWait);
}

void TestOrvaneDevices::cleanup()
{
    // The window goes first, while the fakes it uses still exist.
    m_window.reset();
    // Clears the build id that labelledModelShowsItsConnectionInTheLabel sets, so the next test's
    // window does not see it.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    m_loginPeer.reset();
    m_screenSaverPeer.reset();
    m_login.reset();
    m_screenSaver.reset();
}

std::unique_ptr<VirtualDevice> TestOrvaneDevices::startDevice(const Keypad &keypad,
                                                              const QString &serial)
{
    auto device = std::make_unique<VirtualDevice>();
    // A device that fails to start gives nullptr, which every caller checks with QVERIFY.
    if (!device->start(m_runtime.path(), keypad.arguments, keypad.vid, keypad.pid, serial))
        return nullptr;
    return device;
}

OVDevice *TestOrvaneDevices::servedDevice() const
{
    // Looks up the view of kModel with an empty second argument; with no such view the result is
    // nullptr.
    const OVDeviceDisplayWidget *view = m_window->actionCanvas()->getDisplayWidget(kModel, QString());
    return view ? view->getCurrentDevice() : nullptr;
}

void TestOrvaneDevices::sleep(bool sleeping)
{
    // Sends PrepareForSleep from the fake login manager's object; true means about to sleep, false
    // means waking.
    FakeLogin::sendSignal(m_loginPeer->bus, FakeLoginManager::path(),
                          "org.freedesktop.login1.Manager", "PrepareForSleep", {sleeping});
}

void TestOrvaneDevices::lock(bool locked)
{
    // Sends ActiveChanged from the fake screen saver's object; true raises sigLocked and false
    // sigUnlocked in the tests below.
    FakeLogin::sendSignal(m_screenSaverPeer->bus, FakeScreenSaver::path(),
                          "org.freedesktop.ScreenSaver", "ActiveChanged", {locked});
}

void TestOrvaneDevices::usbArrival_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("opened");
    QTest::newRow("keypad on the list") << QStringList() << 0x0100 << 0x1000 << true;
    QTest::newRow("lamp accessory, by its serial") << QStringList{"--lamp"} << 0x6603 << 0x0001 << true;
    QTest::newRow("pair off the list")
        << QStringList{"--model", kModel, "--vid", "0x1234", "--pid", "0x5678"} << 0x1234 << 0x5678
        << false;
    // Even with the served model's name, ids of 0 must not be opened.
    QTest::newRow("ids 0") << QStringList{"--model", kModel, "--vid", "0", "--pid", "0"} << 0 << 0
                           << false;
}

// Plugged in after the window is up: opened a second after the arrival,
// never earlier; keypads join the model's view (no serial number).
void TestOrvaneDevices::usbArrival()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(bool, opened);
    QSignalSpy arrived(m_events, &OVSystemEvents::sigUsbDeviceArrived);
    QSignalSpy connected(m_window->actionCanvas(), &OVActionCanvasWidget::sigDeviceConnected);
    // Started by the notification itself: a poll that notices it late
    // would shorten the measured delay.
    QElapsedTimer sinceArrival;
    // Owns the connection below: it is destroyed on return, which disconnects the lambda before
    // sinceArrival, captured by reference, goes out of scope.
    QObject scope;
    connect(m_events, &OVSystemEvents::sigUsbDeviceArrived, &scope, [&sinceArrival] {
        // Only the first arrival starts the clock, so a repeated notification cannot shorten the
        // measured time.
        if (!sinceArrival.isValid())
            sinceArrival.start();
    });
    auto device = startDevice({arguments, vid, pid}, "ARRIVE1");
    QVERIFY(device);
    if (!opened) {
        // Two seconds is longer than the one-second delay, so any connection would have been made
        // by then.
        QVERIFY(!connected.wait(2000)); // an arrival is acted on after one second
        QCOMPARE(device->command("status"), QString("disconnected"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(device->command("status"), QString("connected"), kWait);
    // 950 ms leaves 50 ms of slack under the one-second delay; a connection at 900 ms fails.
    QVERIFY2(sinceArrival.elapsed() >= 950, qPrintable(QString::number(sinceArrival.elapsed())));
    // Only the served keypad is checked in the view and title; the lamp row ends at the device's
    // own status.
    if (vid == kServed.vid) {
        // The keypad reports the link before the window hears of it.
        QTRY_VERIFY_WITH_TIMEOUT(servedDevice() && servedDevice()->isHidDeviceOpen(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), kConnected, kWait);
    }
}

void TestOrvaneDevices::removalActsOnTheNextTurn_data()
{
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("closes");
    QTest::newRow("the keypad's pair") << 0x0100 << 0x1000 << true;
    // Shares the keypad's pid but not its vid, so the keypad stays open.
    QTest::newRow("a pair off the list") << 0x1234 << 0x1000 << false;
    QTest::newRow("ids 0") << 0 << 0 << false;
}

void TestOrvaneDevices::removalActsOnTheNextTurn()
{
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(bool, closes);
    QSignalSpy connected(m_window->actionCanvas(), &OVActionCanvasWidget::sigDeviceConnected);
    auto keypad = startDevice(kServed, "REMOVE1");
    QVERIFY(keypad);
    m_window->connectToDevices();
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    QCOMPARE(m_window->windowTitle(), kConnected);

    // Emitted by hand with the keypad's serial, as if the system had reported the removal.
    emit m_events->sigUsbDeviceRemoved(vid, pid, "REMOVE1");
    QVERIFY(servedDevice()->isHidDeviceOpen()); // not inside the notification
    // The removal is acted on from the event loop, so it takes effect only during these turns.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(servedDevice()->isHidDeviceOpen(), !closes);
    QCOMPARE(m_window->windowTitle(), closes ? kNotDetected : kConnected);
    // The virtual keypad's own status follows after the window closes it, so it is polled.
    if (closes)
        QTRY_COMPARE_WITH_TIMEOUT(keypad->command("status"), QString("disconnected"), kWait);
}

void TestOrvaneDevices::lockClosesAllUnlockReconnectsTheSupported()
{
    // Made first: the keypads' arrival may connect them before the test does.
    QSignalSpy connected(m_window->actionCanvas(), &OVActionCanvasWidget::sigDeviceConnected);
    auto served = startDevice(kServed, "LOCK1");
    auto other = startDevice(kOtherEdition, "LOCK2");
    auto lamp = startDevice(kLamp, "LOCK3");
    QVERIFY(served && other && lamp);
    m_window->connectToDevices();
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(lamp->command("status"), QString("connected"), kWait);
    // The other edition's keypad is on the USB list but is never opened, before the lock or after
    // it.
    QCOMPARE(other->command("status"), QString("disconnected"));

    QSignalSpy locked(m_events, &OVSystemEvents::sigLocked);
    lock(true);
    // Waits until the lock notification has reached the window before checking what it closed.
    QVERIFY(locked.wait(kWait));
    QVERIFY(!servedDevice()->isHidDeviceOpen()); // closed inside the notification
    QCOMPARE(m_window->windowTitle(), kNotDetected);
    QTRY_COMPARE_WITH_TIMEOUT(served->command("status"), QString("disconnected"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(lamp->command("status"), QString("disconnected"), kWait);
    // A connection asked for while locked (a keypad's late arrival) opens nothing.
    m_window->connectToDevices();
    QVERIFY(!servedDevice()->isHidDeviceOpen());

    QSignalSpy unlocked(m_events, &OVSystemEvents::sigUnlocked);
    lock(false);
    QVERIFY(unlocked.wait(kWait));
    QVERIFY(!servedDevice()->isHidDeviceOpen()); // reconnected on the next turn
    QTRY_VERIFY_WITH_TIMEOUT(servedDevice()->isHidDeviceOpen(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(lamp->command("status"), QString("connected"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), kConnected, kWait);
    // Unlocking reopens the served keypad and the lamp but still leaves the other edition closed.
    QCOMPARE(other->command("status"), QString("disconnected"));
}

void TestOrvaneDevices::sleepClosesThenAllowsAndWakeReconnects()
{
    QTemporaryDir plugins;
    const QJsonObject manifest{{"Name", "Devices"},
                               {"CodePath", "testplugin"},
                               {"Actions", QJsonArray{QJsonObject{{"UUID", kPluginAction}}}}};
    // An empty result from TestPluginRun::start counts as a failure to start the plugin.
    QVERIFY(!TestPluginRun::start(plugins.path(), "devices.ovPlugin", OV_TEST_PLUGIN, manifest, kWait)
                 .isEmpty());
    // A script plugin, which a wake-up loads again.
    const QString script = plugins.path() + "/plugins/script.ovPlugin";
    QVERIFY(QDir().mkpath(script));
    QVERIFY(writeBytes(script + "/code.js", "setInterval(() => {}, 100000);\n"));
    QVERIFY(writeBytes(script + "/manifest.json",
                       R"({"Name":"Script","CodePath":"code.js","Actions":[{"UUID":"com.nevric.test.script"}]})"));
    // An empty second member of loadPlugin's result counts as a failed load.
    QVERIFY(!OVPluginManager::instance()->loadPlugin(script).second.isEmpty());
    QSignalSpy connected(m_window->actionCanvas(), &OVActionCanvasWidget::sigDeviceConnected);
    auto keypad = startDevice(kServed, "SLEEP1");
    QVERIFY(keypad);
    m_window->connectToDevices();
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    TestPluginRun::received(kPluginAction, kWait); // what came before

    // Sleep: marked sleeping and the keypad closed before the inhibitor goes.
    QSignalSpy willSleep(m_events, &OVSystemEvents::sigWillSleep);
    sleep(true);
    QVERIFY(willSleep.wait(kWait));
    // The inhibitor is released only after the sleeping mark and the closed keypad checked next,
    // both already in place when sigWillSleep arrives.
    QVERIFY(!m_login->latestHeld());
    QVERIFY(OVPluginServer::instance()->isSleeping());
    QVERIFY(!servedDevice()->isHidDeviceOpen());
    QCOMPARE(m_window->windowTitle(), kNotDetected);

    // Wake: awake at once; the plugin hears of it and the keypad comes back
    // on the next turn.
    QSignalSpy didWake(m_events, &OVSystemEvents::sigDidWake);
    // Emptied so that the wait below sees only the connection made after waking.
    connected.clear();
    // Collects log lines from here on; firstLine searches them to order the plugin reload and the
    // reconnection.
    LogCapture log;
    sleep(false);
    QVERIFY(didWake.wait(kWait));
    QVERIFY(!OVPluginServer::instance()->isSleeping());
    // Still closed right after sigDidWake: the keypad is reopened on a later turn, as the wait
    // below shows.
    QVERIFY(!servedDevice()->isHidDeviceOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    QCOMPARE(m_window->windowTitle(), kConnected);
    QVERIFY(TestPluginRun::eventsOf(TestPluginRun::received(kPluginAction, kWait))
                .contains("systemDidWakeUp"));
    // The script plugin was loaded again before the keypad was reconnected.
    const auto firstLine = [](const QString &part) {
        for (int i = 0; i < LogCapture::lines.size(); ++i) {
            if (LogCapture::lines.at(i).contains(part))
                return i;
        }
        return -1;
    };
    const int reloaded = firstLine("Plugin script.ovPlugin is loaded again");
    const int reconnected = firstLine("Device 0100:1000 attached");
    // Fails when the reload line is missing, and when the attach line is missing or comes first,
    // since -1 and any index at or before reloaded both fail.
    QVERIFY2(reloaded >= 0 && reconnected > reloaded, qPrintable(LogCapture::lines.join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(m_login->latestHeld(), kWait); // held again for the next sleep
}

void TestOrvaneDevices::deviceSwitchFallsBackAndSavesAProfile()
{
    const QList<ProfileInformation> profiles =
        OVProfileManager::instance()->getManifestProfileNameList().value(kModel);
    QVERIFY(!profiles.isEmpty());
    // Saves a different model as current and an empty profile name and path for kModel, so the
    // fallback below must fill both.
    Utilities::saveCurrentDevice("LF-730");
    Utilities::saveDeviceConfig(kModel, QString(), QString());

    // A name that matches no keypad makes the window fall back to kModel and save its first
    // manifest profile.
    m_window->onUsbDeviceChanged("No keypad of this name");

    QCOMPARE(Utilities::getCurrentDevice(), kModel);
    QString name;
    QString path;
    Utilities::getDeviceConfig(kModel, name, path);
    QCOMPARE(name, profiles.first().profileName);
    QCOMPARE(path, profiles.first().profilePath);
    QCOMPARE(m_window->actionCanvas()->getCurrentDisplayWidget()->getCurrentDeviceUUID(), kModel);
}

void TestOrvaneDevices::deviceSwitchEmptiesOnlyOurCopiedKey_data()
{
    QTest::addColumn<bool>("copiedKey");
    QTest::newRow("a copied key") << true;
    QTest::newRow("the user's text") << false;
}

void TestOrvaneDevices::deviceSwitchEmptiesOnlyOurCopiedKey()
{
    QFETCH(bool, copiedKey);
    // Owned by the clipboard once setMimeData takes it, so it is not deleted here.
    auto *data = new QMimeData;
    data->setText("the user's text");
    if (copiedKey)
        data->setObjectName("ovCopyAction"); // what a key's copy puts there
    QApplication::clipboard()->setMimeData(data);
    // Checks the starting state, so the result after the switch means something for both rows.
    QCOMPARE(OVActionCanvasLabel::clipboardHoldsCopiedKey(), copiedKey);

    m_window->onUsbDeviceChanged("Tamblin Deck One");

    QVERIFY(!OVActionCanvasLabel::clipboardHoldsCopiedKey());
    // Switching devices empties the clipboard only when it held a copied key; the user's own text
    // stays.
    QCOMPARE(QApplication::clipboard()->text(), copiedKey ? QString() : QString("the user's text"));
}

// The "L6202L" model's label follows connection and full disconnection,
// not a single removal.
void TestOrvaneDevices::labelledModelShowsItsConnectionInTheLabel()
{
    // A model with its own ids, started like the others through VirtualDevice with these
    // arguments.
    const Keypad labelled{{"--model", "L6202L", "--vid", "0x5548", "--pid", "0x6675"}, 0x5548, 0x6675};
    // The old window goes before the build id and saved device change, so the new window reads
    // both when it is built.
    m_window.reset();
    OVCoreConfiguration::overrideBuildIdForTesting("L6202L_Control_Panel");
    Utilities::saveCurrentDevice("L6202L");
    m_window = std::make_unique<Orvane>(nullptr);
    QLabel label;
    m_window->setConnectionLabel(&label);
    QSignalSpy connected(m_window->actionCanvas(), &OVActionCanvasWidget::sigDeviceConnected);
    auto keypad = startDevice(labelled, "LABEL1");
    QVERIFY(keypad);
    m_window->connectToDevices();
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    QCOMPARE(label.text(), QString("设备连接状态:设备已连接"));
    // Removing this one pair and serial closes the keypad, yet the label keeps the connected text.
    m_window->disconnectFromDevice(labelled.vid, labelled.pid, "LABEL1");
    QCOMPARE(label.text(), QString("设备连接状态:设备已连接"));
    QTRY_COMPARE_WITH_TIMEOUT(keypad->command("status"), QString("disconnected"), kWait);
    connected.clear();
    m_window->connectToDevices();
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), kWait);
    // Only disconnecting from every device switches the label to its other text.
    m_window->disconnectFromDevices();
    QCOMPARE(label.text(), QString("设备连接状态:未检测到设备！"));
}

// The web engine of the default plugin needs a GUI application with shared
// OpenGL contexts.
OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestOrvaneDevices)

#include "tst_orvanedevices.moc"
