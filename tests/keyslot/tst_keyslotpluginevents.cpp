// What a key slot tells plugins, through the real plugin server to the real
// test plugin (testplugin/main.cpp) started by the plugin manager from a
// plugin folder: which events, in which order, with which values; how the
// installed plugin's manifest decides the action's flags and default images;
// and the slot's output to an open device (the virtual keypad).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "keypadcontrol.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testpluginrun.h"
#include "testsupport.h"

using namespace KeySlotFixture;
using TestPluginRun::eventsOf;

namespace {

// Starts one real plugin folder for the whole case (initTestCase through TestPluginRun::start with
// pluginManifest), then each test places a slot from the fixture's Setup, assigns an ActionData
// and reads what the plugin got through received(). init calls received() to drop leftovers, so
// each test sees only the messages its own calls caused. The tests compare event names in order
// and whole payloads, check that the installed manifest's values win over flags given in
// ActionData, and check that location -1 or a removed manifest sends nothing. The last test starts
// a virtual keypad process and opens the fixture's device, so that sendToDevice output shows up in
// the keypad's command log.
const QString kAction = QStringLiteral("com.example.keyslot.action");
const QString kPlain = QStringLiteral("com.example.keyslot.plain");
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");
// The context sent to the plugin is this id with its hyphens removed.
const QString kActionId = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
// Milliseconds, used for every wait in this file.
constexpr int kWait = 10000;
// kVid, kPid and kSerial open the keypad's device and name its socket "0100_1000_KEYSLOT01.sock".
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
const QString kSerial = QStringLiteral("KEYSLOT01");

// Turns a JSON object into the compact text that sendToPlugin takes.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// kAction: two states with images, no "UserTitleEnabled". kPlain: no
// states, user titles switched off.
QJsonObject pluginManifest()
{
    // resetImageTakesTheManifestImages expects these two paths to replace the record's own state
    // images.
    const QJsonArray states{QJsonObject{{"Image", "Images/state0"}},
                            QJsonObject{{"Image", "Images/state1"}}};
    // Only kAction sets "DisableCaching"; only kPlain turns off user titles and use in routines.
    return QJsonObject{
        {"Name", "keyslot"},
        {"Version", "1.0"},
        {"CodePath", "testplugin"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}, {"States", states},
                                           {"DisableCaching", true}},
                               QJsonObject{{"UUID", kPlain}, {"UserTitleEnabled", false},
                                           {"SupportedInMultiActions", false}}}},
    };
}

} // namespace

class TestKeySlotPluginEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void appearsWhenAssigned();
    void manifestDecidesTheFlags();
    void silentAtLocationMinusOne();
    void silentForARemovedPlugin();
    void contextIsMadeOnceAndSaved();
    void itemSendsItsOwnRecord();
    void titleParametersAreThoseOfStateZero();
    void inputAndInspectorEvents();
    void canResetImage_data();
    void canResetImage();
    void resetImageTakesTheManifestImages();
    void sendToDeviceReachesAnOpenKeypad();

private:
    // Defaults to the fixture's kLocation; -1 gives a slot that sends no events and saves under
    // "-1,-1".
    std::unique_ptr<OVActionCanvasLabel> placedSlot(int location = kLocation) const
    {
        return m_setup.placedSlot(location);
    }
    // Every message the plugin received since the last call, in order.
    QJsonArray received();

    // Holds the plugin folder for the whole case, so it is a member and not a local.
    QTemporaryDir m_dir;
    QString m_pluginFolder;
    Setup m_setup;
};

void TestKeySlotPluginEvents::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY2(QFileInfo(QStringLiteral(OV_TEST_PLUGIN)).isExecutable(), OV_TEST_PLUGIN);
    QVERIFY(m_dir.isValid());
    // Returns an empty path when the plugin could not be set up or started.
    m_pluginFolder = TestPluginRun::start(m_dir.path(), "keyslot.ovPlugin", OV_TEST_PLUGIN,
                                          pluginManifest(), kWait);
    QVERIFY(!m_pluginFolder.isEmpty());
}

void TestKeySlotPluginEvents::cleanupTestCase()
{
    // Releasing the manager and server ends the plugin that initTestCase started.
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestKeySlotPluginEvents::init()
{
    QVERIFY(m_setup.begin());
    received(); // start from nothing
}

void TestKeySlotPluginEvents::cleanup()
{
    m_setup.end();
}

QJsonArray TestKeySlotPluginEvents::received()
{
    // Asks for the messages about kAction, waiting up to kWait.
    return TestPluginRun::received(kAction, kWait);
}

void TestKeySlotPluginEvents::appearsWhenAssigned()
{
    auto slot = placedSlot();
    QSignalSpy privateAppear(slot.get(),
                             &OVActionCanvasLabel::sigWillAppearForPrivatePluginAction);
    ActionData action = pluginAction(kAction, kActionId);
    action.Settings = QJsonObject{{"volume", 3}};

    // This one assignment makes the plugin receive both events in the expected list.
    slot->setActionData(action);

    const QJsonArray messages = received();
    QCOMPARE(eventsOf(messages), (QStringList{"willAppear", "titleParametersDidChange"}));
    const QString context = QString(kActionId).remove('-');
    const QJsonObject coordinates{{"column", 2}, {"row", 1}};
    QCOMPARE(messages.at(0).toObject(),
             (QJsonObject{{"action", kAction},
                          {"context", context},
                          {"device", kModel},
                          {"event", "willAppear"},
                          {"payload", QJsonObject{{"coordinates", coordinates},
                                                  {"isInMultiAction", false},
                                                  {"settings", action.Settings},
                                                  {"state", 0}}}}));
    const QJsonObject title = messages.at(1).toObject().value("payload").toObject();
    QCOMPARE(title.value("title").toString(), QString("zero"));
    QCOMPARE(title.value("coordinates").toObject(), coordinates);
    // The private signal fires once with the action's UUID, its context and its settings.
    QCOMPARE(privateAppear.size(), 1);
    QCOMPARE(privateAppear.first(), (QVariantList{kAction, context, action.Settings}));
    // Paths are cleaned first because the two may differ only in separators or a trailing slash.
    QCOMPARE(QDir::cleanPath(slot->getPluginFilePath()), QDir::cleanPath(m_pluginFolder));
}

void TestKeySlotPluginEvents::manifestDecidesTheFlags()
{
    auto slot = placedSlot(-1);
    ActionData action = pluginAction(kAction, kActionId);
    // All three flags are set false, but after assignment the installed manifest decides them.
    action.UserTitleEnabled = false;
    action.SupportedInMultiActions = false;
    action.VisibleInActionsList = false;
    slot->setActionData(action);
    // kAction's manifest has no "UserTitleEnabled", so user titles end up enabled, and
    // "DisableCaching" comes from the manifest.
    QVERIFY(slot->userTitleEnabled());
    QVERIFY(slot->disableCaching());
    QVERIFY(slot->getActionData().SupportedInMultiActions);
    QVERIFY(slot->getActionData().VisibleInActionsList);

    // Same ActionID, another manifest entry: kPlain switches user titles and routine use off and
    // has no "DisableCaching".
    slot->setActionData(pluginAction(kPlain, kActionId));
    QVERIFY(!slot->userTitleEnabled());
    QVERIFY(!slot->disableCaching());
    QVERIFY(!slot->getActionData().SupportedInMultiActions);
}

void TestKeySlotPluginEvents::silentAtLocationMinusOne()
{
    auto slot = placedSlot(-1);
    slot->setActionData(pluginAction(kAction, kActionId));
    // Nothing reaches the plugin, and the saved coordinates are the "-1,-1" of the hidden
    // location.
    QCOMPARE(received(), QJsonArray());
    QCOMPARE(slot->getActionData().coordinates, QString("-1,-1"));
}

void TestKeySlotPluginEvents::silentForARemovedPlugin()
{
    const QString manifest = m_pluginFolder + "/manifest.json";
    const QByteArray content = TestSupport::readBytes(manifest);
    // The guard writes the manifest back even when a check fails, so later tests still find the
    // plugin.
    auto restore = qScopeGuard([&] { TestSupport::writeBytes(manifest, content); });
    QVERIFY(QFile::remove(manifest));
    QVERIFY(OVPluginManager::isPluginRemoved(kModel, kAction));
    auto slot = placedSlot();
    QSignalSpy privateAppear(slot.get(),
                             &OVActionCanvasLabel::sigWillAppearForPrivatePluginAction);

    slot->setActionData(pluginAction(kAction, kActionId));

    QCOMPARE(received(), QJsonArray());
    QCOMPARE(privateAppear.size(), 0);
}

void TestKeySlotPluginEvents::contextIsMadeOnceAndSaved()
{
    auto slot = placedSlot(-1);
    // No ActionID is given, so none exists yet.
    slot->setActionData(pluginAction(kAction));
    // Nothing is saved until a context is asked for.
    QVERIFY(savedAction(m_setup.page, "-1,-1").isEmpty());

    // The first call makes an ActionID and saves the record.
    const QString context = slot->getContext();

    // 32 lowercase letters or digits: the saved id without its hyphens.
    QVERIFY2(QRegularExpression("^[a-z0-9]{32}$").match(context).hasMatch(), qPrintable(context));
    const QString saved = savedAction(m_setup.page, "-1,-1").value("ActionID").toString();
    QCOMPARE(QString(saved).remove('-'), context);
    // The saved id keeps its hyphens, in five groups.
    QCOMPARE(saved.split('-').size(), 5);
    QCOMPARE(slot->getContext(), context);
    QCOMPARE(slot->getActionID(), saved);

    slot->resetActionData();
    // After a reset there is no action, so the context is empty.
    QCOMPARE(slot->getContext(), QString()); // no action, no context
}

void TestKeySlotPluginEvents::itemSendsItsOwnRecord()
{
    auto slot = placedSlot();
    ActionData routine = pluginAction(kRoutine, kActionId);
    const QString itemId = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QJsonObject itemSettings{{"n", 2}};
    // Items 0 and 1 are fillers; item 2 is kAction with its own id, settings, state 1 and states.
    routine.Actions = QJsonArray{
        QJsonObject{{"UUID", kPlain}, {"ActionID", "a"}},
        QJsonObject{{"UUID", kPlain}, {"ActionID", "b"}},
        QJsonObject{{"UUID", kAction}, {"ActionID", itemId}, {"Settings", itemSettings},
                    {"State", 1}, {"States", QJsonArray{QJsonObject{{"Title", "item"}}}}}};
    slot->setActionData(routine);
    // Drops the messages sent for the routine itself.
    received();
    // Selects item 2 by writing the member directly, so the next events speak for that item.
    slot->m_currentMultiActionItemIndex = 2;

    slot->willAppear();
    slot->keyDown();

    const QJsonArray messages = received();
    QCOMPARE(eventsOf(messages), (QStringList{"willAppear", "keyDown"}));
    const QJsonObject expectedPayload{{"coordinates", QJsonObject{{"column", 2}, {"row", 1}}},
                                      {"isInMultiAction", true},
                                      {"settings", itemSettings},
                                      {"state", 1}};
    const QJsonObject appear = messages.at(0).toObject();
    QCOMPARE(appear.value("action").toString(), kAction);
    // The context comes from the item's ActionID, not the routine's.
    QCOMPARE(appear.value("context").toString(), QString(itemId).remove('-'));
    QCOMPARE(appear.value("payload").toObject(), expectedPayload);
    QJsonObject keyDownPayload = expectedPayload;
    // keyDown adds the controller; without setController it is "Keypad".
    keyDownPayload.insert("controller", "Keypad");
    QCOMPARE(messages.at(1).toObject().value("payload").toObject(), keyDownPayload);
    QCOMPARE(messages.at(1).toObject().value("context").toString(), QString(itemId).remove('-'));

    // A title typed for an item is the item's alone; its plugin is not told.
    slot->setTitle("typed");
    QCOMPARE(received(), QJsonArray());
    QCOMPARE(slot->getTitle(0), QString("typed"));
}

void TestKeySlotPluginEvents::titleParametersAreThoseOfStateZero()
{
    auto slot = placedSlot();
    ActionData action = pluginAction(kAction, kActionId);
    // The record is in state 1, yet the title sent is that of state 0.
    action.State = 1;
    slot->setActionData(action);
    received();

    slot->setTitleColor(QColor("#123456"));
    // Each setter sends one event; the second payload is checked because it holds both changes.
    slot->setTitleFontSize(30); // both notify

    const QJsonArray messages = received();
    QCOMPARE(eventsOf(messages),
             (QStringList{"titleParametersDidChange", "titleParametersDidChange"}));
    const QJsonObject payload = messages.at(1).toObject().value("payload").toObject();
    QCOMPARE(payload.value("state").toInt(), 1);
    QCOMPARE(payload.value("title").toString(), QString("zero"));
    // Apart from the two set values these are the defaults, with the software's default font
    // family.
    QCOMPARE(payload.value("titleParameters").toObject(),
             (QJsonObject{{"alignment", "bottom"},
                          {"bold", false},
                          {"colour", "#123456"},
                          {"fontFamily", Utilities::getSoftwareDefaultFontFamily()},
                          {"fontSize", 30},
                          {"italic", false},
                          {"showTitle", true},
                          {"underline", false}}));
}

void TestKeySlotPluginEvents::inputAndInspectorEvents()
{
    auto slot = placedSlot();
    // Set before assignment so that the dial events carry "Knob".
    slot->setController("Knob");
    slot->setActionData(pluginAction(kAction, kActionId));
    received();

    slot->keyUp();
    slot->dialDown();
    slot->dialRotate(-1, false);
    slot->dialUp();
    slot->propertyInspectorDidAppear();
    slot->propertyInspectorDidDisappear();
    slot->sendToPlugin(compact({{"from", "inspector"}}));
    slot->willDisappear();

    const QJsonArray messages = received();
    // The expected list has no entry for the sendToPlugin call.
    QCOMPARE(eventsOf(messages),
             (QStringList{"keyUp", "dialDown", "dialRotate", "dialUp", "propertyInspectorDidAppear",
                          "propertyInspectorDidDisappear", "willDisappear"}));
    QCOMPARE(messages.at(1).toObject().value("payload").toObject().value("controller").toString(),
             QString("Knob"));
    // The tick count passes through with its sign.
    QCOMPARE(messages.at(2).toObject().value("payload").toObject().value("ticks").toInt(), -1);
}

void TestKeySlotPluginEvents::canResetImage_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("canReset");
    // kPlain's manifest has no states, so any image can be reset; the manifest's own image at
    // state 0 cannot; a custom one can; state 2 lies past the manifest's two states.
    QTest::newRow("manifest without states") << kPlain << 0 << "" << true;
    QTest::newRow("manifest image") << kAction << 0 << "Images/state0" << false;
    QTest::newRow("custom image") << kAction << 0 << "CUSTOM.png" << true;
    QTest::newRow("state past the manifest") << kAction << 2 << "Images/state0" << true;
}

void TestKeySlotPluginEvents::canResetImage()
{
    QFETCH(QString, uuid);
    QFETCH(int, state);
    QFETCH(QString, image);
    QFETCH(bool, canReset);
    auto slot = placedSlot(-1);
    ActionData action = pluginAction(uuid, kActionId);
    action.State = state;
    // Three equal states, so the chosen state always has the row's image.
    action.States = QJsonArray{QJsonObject{{"Image", image}}, QJsonObject{{"Image", image}},
                               QJsonObject{{"Image", image}}};
    slot->setActionData(action);
    QCOMPARE(slot->canResetImage(), canReset);
}

void TestKeySlotPluginEvents::resetImageTakesTheManifestImages()
{
    // State images are resolved under the profile's Images folder.
    const QString images = m_setup.page.page.profilePath + "/Images/";
    QVERIFY(TestSupport::writeBytes(images + "ONE.png", "1"));
    QVERIFY(TestSupport::writeBytes(images + "TWO.png", "2"));
    auto slot = placedSlot(-1);
    ActionData action = pluginAction(kAction, kActionId);
    action.State = 1;
    action.States = QJsonArray{QJsonObject{{"Image", "ONE.png"}, {"Title", "a"}},
                               QJsonObject{{"Image", "TWO.png"}, {"Title", "b"}},
                               QJsonObject{{"Image", "THREE.png"}}};
    slot->setActionData(action);
    QSignalSpy changed(slot.get(), &OVActionCanvasLabel::tryToUpdateChoosingLabelPixmap);

    slot->resetImage();

    // Only the current state's own file goes.
    QVERIFY(QFileInfo::exists(images + "ONE.png"));
    // Only TWO.png, the current state 1's own file, is deleted; ONE.png stays.
    QVERIFY(!QFileInfo::exists(images + "TWO.png"));
    const QJsonArray saved = savedAction(m_setup.page, "-1,-1").value("States").toArray();
    // States 0 and 1 take the manifest images and keep their titles; state 2 has no manifest image
    // and gets an empty one.
    QCOMPARE(saved, (QJsonArray{QJsonObject{{"Image", "Images/state0"}, {"Title", "a"}},
                                QJsonObject{{"Image", "Images/state1"}, {"Title", "b"}},
                                QJsonObject{{"Image", ""}}}));
    // One pixmap update for the whole reset.
    QCOMPARE(changed.size(), 1);
    QVERIFY(!slot->canResetImage());
}

void TestKeySlotPluginEvents::sendToDeviceReachesAnOpenKeypad()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // The keypad and this process must agree on the socket folder.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Restores the caller's value when the test ends.
    auto restoreRuntime = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
    QProcess keypad;
    auto stop = qScopeGuard([&] {
        // Drops the device before stopping the keypad, and kills the keypad if it has not ended
        // within kWait.
        m_setup.device.reset();
        keypad.terminate();
        if (!keypad.waitForFinished(kWait))
            keypad.kill();
    });
    QVERIFY(KeypadControl::start(keypad, runtime.path(), kModel, kSerial, kWait));
    // The name is built from the hex VID and PID and the serial; ".ctl" is the keypad's control
    // socket.
    const QString socket = runtime.path() + "/orvane-keypads/0100_1000_" + kSerial + ".sock";
    QLocalSocket control;
    QVERIFY(KeypadControl::connect(control, socket + ".ctl", kWait));

    auto slot = placedSlot();
    // The device is not open yet, so this sends nothing and must not crash.
    slot->sendToDevice(QStringLiteral("closed")); // not open yet: nothing, no harm
    QString model = kModel;
    int packetSize = 0;
    int packetSizePlusOne = 0;
    // The packet size for the model must be set on the device before it is opened.
    QVERIFY(Utilities::getDevicePacketSize(model, packetSize, packetSizePlusOne));
    m_setup.device->setPacketSize(packetSize);
    QSignalSpy started(m_setup.device.get(), &OVDevice::sigWriteThreadHasStarted);
    m_setup.device->openHidDevice(kVid, kPid, QString(), -1, -1);
    // Waits until the device's write thread runs before anything is sent.
    QVERIFY(started.wait(kWait));

    slot->sendToDevice(QStringLiteral("on"));
    // The test expects the string to log a LAMP line ending in " 2" and the byte list one ending
    // in " 3".
    slot->sendToDevice(QList<unsigned char>{1, 255, 0});

    auto lampLines = [&] {
        // Only LAMP commands count; other keypad commands are ignored.
        return KeypadControl::commandLog(control, kWait).filter(QRegularExpression("^LAMP "));
    };
    QTRY_COMPARE_WITH_TIMEOUT(lampLines().size(), 2, kWait);
    QVERIFY2(lampLines().at(0).endsWith(" 2"), qPrintable(lampLines().join('|')));
    QVERIFY2(lampLines().at(1).endsWith(" 3"), qPrintable(lampLines().join('|')));

    // A slot made with no device must not crash when asked to send.
    OVActionCanvasLabel withoutDevice(nullptr, nullptr);
    withoutDevice.sendToDevice(QStringLiteral("on")); // nothing to send to
}

QTEST_MAIN(TestKeySlotPluginEvents)
#include "tst_keyslotpluginevents.moc"
