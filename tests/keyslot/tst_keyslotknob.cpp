// A knob's press and turns, and the media keys of a key or a knob, against
// real peers: the test plugin (dial events and their timing), a headless
// virtual keypad (brightness in its log), the sound server's null sink and a
// null source made here (volume and mute), and a media player on the private
// session bus.
#include <QElapsedTimer>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "buspeer.h"
#include "keypadcontrol.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/system/ovmediakeys.h"
#include "soundserver.h"
#include "testpluginhost.h"
#include "testsupport.h"
#include "ovlibrary/system/volumecontroller.h"

using namespace KeySlotFixture;
using Knob = OVActionCanvasLabel::KnobActionType;

namespace {

// The plugin action that the test plugin declares in the manifest built in initTestCase.
const QString kAction = QStringLiteral("com.example.knob.action");
const QString kMultimedia = QStringLiteral("com.nevric.orvane.system.multimedia");
const QString kActionId = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
// A second action id, used by the marker slot that ends each wait, so its events can be told apart
// from those of the tested slot.
const QString kMarkerId = QStringLiteral("99999999-4e5f-6071-8293-a4b5c6d7e8f9");
// The name of the null source that SoundServer sets up for the microphone tests.
const QString kSource = QStringLiteral("ovtest_knob_mic");
const QString kSerial = QStringLiteral("KNOB01");
constexpr int kMarkerLocation = 3;
// Timeout in milliseconds for every wait on a peer.
constexpr int kWait = 10000;

// The context waited for is the action id with its dashes removed, so "0a1b2c3d-4e5f-..." becomes
// "0a1b2c3d4e5f...".
QString contextOf(const QString &actionId)
{
    return QString(actionId).remove('-');
}

} // namespace

// The plugin and the sound devices are started once for the whole case and restored at its end,
// while the page setup and the keypad are begun and stopped around each test.
class TestKeySlotKnob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pluginKnobDialsAndTurns();
    void onlyAKnobReacts();
    void emptyKnobReachesNoPlugin();
    void brightnessKnob();
    void pageChangeKnob();
    void mediaKeys_data();
    void mediaKeys();
    void microphoneKnob_data();
    void microphoneKnob();

private:
    // Places a slot, makes it the given controller kind, and gives it the plugin action only when
    // uuid is not empty, so an empty uuid leaves a slot with no action.
    std::unique_ptr<OVActionCanvasLabel> knobWith(const QString &uuid,
                                                  const QJsonObject &settings = {},
                                                  const QString &kind = "Knob");
    // Presses a knob of the plugin's action and returns what the plugin
    // received until its dialUp: timers due before that have fired.
    TestPluginHost::Received untilMarkerDialUp();

    TestPluginHost m_plugin;
    Setup m_setup;
    RunningKeypad m_keypad;
    SoundServer::TestDevices m_sound;
};

void TestKeySlotKnob::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    const QJsonObject manifest{
        {"Name", "knob"},
        {"Version", "1.0"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}}}}};
    // The macro OV_TEST_PLUGIN supplies the path of the plugin to start with this manifest.
    QVERIFY(m_plugin.start(QStringLiteral(OV_TEST_PLUGIN), manifest, kWait));

    QString error;
    // Sets up the sink and a source named kSource; the error text is shown if that fails.
    QVERIFY2(m_sound.setUp(kSource, &error), qPrintable(error));
}

void TestKeySlotKnob::cleanupTestCase()
{
    // The sound devices are restored before the plugin stops.
    m_sound.restore();
    m_plugin.stop();
}

void TestKeySlotKnob::init()
{
    QVERIFY(m_setup.begin());
}

void TestKeySlotKnob::cleanup()
{
    m_setup.end();
    m_keypad.stop();
    m_plugin.received(kAction, kWait); // the next test starts from nothing
}

std::unique_ptr<OVActionCanvasLabel> TestKeySlotKnob::knobWith(const QString &uuid,
                                                               const QJsonObject &settings,
                                                               const QString &kind)
{
    auto slot = m_setup.placedSlot();
    slot->setController(kind);
    if (!uuid.isEmpty())
        slot->setActionData(pluginAction(uuid, kActionId, settings));
    return slot;
}

TestPluginHost::Received TestKeySlotKnob::untilMarkerDialUp()
{
    // Pressing the marker sends a dialDown now and a dialUp later; receiveUntil collects every
    // message of the plugin action until the marker's context sends dialUp.
    auto marker = m_setup.placedSlot(kMarkerLocation);
    marker->setController("Knob");
    marker->setActionData(pluginAction(kAction, kMarkerId));
    marker->performActionKnob(OVActionCanvasLabel::KnobPress);
    TestPluginHost::Received all;
    // QVERIFY returns from the function it is in, which must return void; the lambda gives it one,
    // so a timeout fails the test while this function still returns what arrived.
    [&] {
        QVERIFY(m_plugin.receiveUntil(kAction, contextOf(kMarkerId), "dialUp", all, kWait));
    }();
    return all;
}

void TestKeySlotKnob::pluginKnobDialsAndTurns()
{
    auto knob = knobWith(kAction, {{"step", 2}});
    // Drains the events sent when the knob got its action, so pressed holds only those of the
    // press.
    m_plugin.received(kAction, kWait);
    QElapsedTimer pressedAt;
    pressedAt.start();

    // The press sends dialDown at once and dialUp later from a timer, which is why the time since
    // the press is checked.
    knob->performActionKnob(OVActionCanvasLabel::KnobPress);
    TestPluginHost::Received pressed;
    QVERIFY(m_plugin.receiveUntil(kAction, contextOf(kActionId), "dialUp", pressed, kWait));
    // Not early, counted here from the press: the plugin's own times also
    // hold how late its dialDown arrived. A coarse timer may be 5 % early.
    QVERIFY2(pressedAt.elapsed() >= 47, qPrintable(QString::number(pressedAt.elapsed())));
    QCOMPARE(pressed.events(), (QStringList{"dialDown", "dialUp"}));
    // The gap is taken from the times the plugin recorded for each message and must stay under
    // 1050 ms.
    const qint64 gap = pressed.atMs.at(1) - pressed.atMs.at(0);
    qInfo("dialUp came %lld ms after dialDown", gap);
    QVERIFY2(gap < 1050, qPrintable(QString::number(gap)));
    const QJsonObject payload = pressed.messages.at(0).toObject().value("payload").toObject();
    // The first message is the dialDown; its payload names the controller and carries the settings
    // given to knobWith.
    QCOMPARE(payload.value("controller").toString(), QString("Knob"));
    QCOMPARE(payload.value("settings").toObject(), (QJsonObject{{"step", 2}}));

    TestPluginHost::Received turned;
    knob->performActionKnob(OVActionCanvasLabel::KnobRotateClockwise);
    QVERIFY(m_plugin.receiveUntil(kAction, contextOf(kActionId), "dialRotate", turned, kWait));
    knob->performActionKnob(OVActionCanvasLabel::KnobRotateCounterClockwise);
    QVERIFY(m_plugin.receiveUntil(kAction, contextOf(kActionId), "dialRotate", turned, kWait));
    QCOMPARE(turned.events(), (QStringList{"dialRotate", "dialRotate"}));
    // The first rotate is clockwise with 1 tick, the second counter-clockwise with -1;
    // toBool(true) makes a missing pressed field fail the check.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject turn = turned.messages.at(i).toObject().value("payload").toObject();
        QCOMPARE(turn.value("ticks").toInt(), i == 0 ? 1 : -1);
        QCOMPARE(turn.value("pressed").toBool(true), false);
    }
}

void TestKeySlotKnob::onlyAKnobReacts()
{
    // Both slots are keys, so knob events must reach neither the plugin nor the brightness
    // display.
    auto key = knobWith(kAction, {}, "Keypad");
    auto brightness = knobWith("com.nevric.orvane.device.brightness", {}, "Keypad");
    QSignalSpy display(brightness.get(), &OVActionCanvasLabel::sigUpdateDeviceBrightnessDisplay);
    m_plugin.received(kAction, kWait);

    for (const Knob type : {OVActionCanvasLabel::KnobPress, OVActionCanvasLabel::KnobRotateClockwise,
                            OVActionCanvasLabel::KnobRotateCounterClockwise}) {
        key->performActionKnob(type);
        brightness->performActionKnob(type);
    }

    QCOMPARE(display.size(), 0);
    // The marker's events end the wait; every message up to its dialUp must carry the marker's
    // context, so the key sent nothing.
    const TestPluginHost::Received all = untilMarkerDialUp();
    for (const QJsonValue &message : all.messages)
        QCOMPARE(message.toObject().value("context").toString(), contextOf(kMarkerId));
}

// Its dial events have no action and no context, so no plugin is told, and
// asking for the context makes and saves nothing.
void TestKeySlotKnob::emptyKnobReachesNoPlugin()
{
    // Two slots without an action; the second is destroyed right after its press.
    auto knob = knobWith(QString());
    auto gone = knobWith(QString());
    m_plugin.received(kAction, kWait);

    knob->performActionKnob(OVActionCanvasLabel::KnobPress);
    knob->performActionKnob(OVActionCanvasLabel::KnobRotateClockwise);
    knob->performActionKnob(OVActionCanvasLabel::KnobRotateCounterClockwise);
    gone->performActionKnob(OVActionCanvasLabel::KnobPress);
    gone.reset(); // its pending dialUp goes with it

    const TestPluginHost::Received all = untilMarkerDialUp();
    // Only the marker's own events arrive: willAppear and titleParametersDidChange from giving it
    // its action, then its press.
    QCOMPARE(all.events(), (QStringList{"willAppear", "titleParametersDidChange", "dialDown",
                                        "dialUp"}));
    QVERIFY(savedAction(m_setup.page).isEmpty());
    // The empty knob still has no action id after being dialed.
    QVERIFY(knob->getActionID().isEmpty());
}

void TestKeySlotKnob::brightnessKnob()
{
    // Opens the headless keypad on the device with this model and serial, so brightness changes
    // reach its log.
    QVERIFY(m_keypad.open(*m_setup.device, kModel, kSerial, kWait));
    auto knob = knobWith("com.nevric.orvane.device.brightness", {{"actionIdx", 0}});
    QSignalSpy display(knob.get(), &OVActionCanvasLabel::sigUpdateDeviceBrightnessDisplay);

    knob->performActionKnob(OVActionCanvasLabel::KnobPress);
    // A press emits one display update and each turn emits one more, giving 3 in all.
    QCOMPARE(display.size(), 1);
    knob->performActionKnob(OVActionCanvasLabel::KnobRotateCounterClockwise);
    knob->performActionKnob(OVActionCanvasLabel::KnobRotateClockwise);
    QCOMPARE(display.size(), 3);

    const QStringList log = m_keypad.logAfterMarker(*m_setup.device, kWait);
    // The press writes no BRIGHTNESS line; counter-clockwise gives 95 and clockwise then 100, so a
    // turn moves the level by 5.
    QCOMPARE(log.filter(QRegularExpression("^BRIGHTNESS ")),
             (QStringList{"BRIGHTNESS 95 0 0", "BRIGHTNESS 100 0 0"}));
}

void TestKeySlotKnob::pageChangeKnob()
{
    // Counter-clockwise asks for the previous page, clockwise for the next, and the press switches
    // to the profile named in ProfileUUID.
    auto knob = knobWith("com.nevric.orvane.page.change", {{"ProfileUUID", "P2"}});
    QSignalSpy previous(knob.get(), &OVActionCanvasLabel::sigPreviousPage);
    QSignalSpy next(knob.get(), &OVActionCanvasLabel::sigNextPage);
    QSignalSpy profile(knob.get(), &OVActionCanvasLabel::sigSwitchProfile);

    knob->performActionKnob(OVActionCanvasLabel::KnobRotateCounterClockwise);
    knob->performActionKnob(OVActionCanvasLabel::KnobRotateClockwise);
    knob->performActionKnob(OVActionCanvasLabel::KnobRotateClockwise);
    knob->performActionKnob(OVActionCanvasLabel::KnobPress);

    QCOMPARE(previous.size(), 1);
    QCOMPARE(next.size(), 2);
    QCOMPARE(profile.size(), 1);
    // The switch carries the device model and the profile id "P2".
    QCOMPARE(profile.first(), (QVariantList{QString(kModel), QString("P2")}));
}

void TestKeySlotKnob::mediaKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("actionIdx");
    QTest::addColumn<int>("type"); // a knob event; ignored on a key
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QStringList>("playerCalls");
    // The enum values go into the int column and are turned back with Knob(type).
    const int press = OVActionCanvasLabel::KnobPress;
    const int clockwise = OVActionCanvasLabel::KnobRotateClockwise;
    const int counter = OVActionCanvasLabel::KnobRotateCounterClockwise;
    // The sink starts at 50 %, not muted.
    QTest::newRow("knob 18 press mutes") << "Knob" << 18 << press << 50 << true << QStringList();
    QTest::newRow("knob 18 clockwise") << "Knob" << 18 << clockwise << 55 << false << QStringList();
    QTest::newRow("knob 18 counter") << "Knob" << 18 << counter << 45 << false << QStringList();
    // On a knob actionIdx 0 turns the volume like 18, while on a key it calls Previous on the
    // player.
    QTest::newRow("knob 0 clockwise") << "Knob" << 0 << clockwise << 55 << false << QStringList();
    // actionIdx 22 on a knob drives the player: press gives PlayPause, clockwise Next,
    // counter-clockwise Previous, and the volume stays at 50.
    QTest::newRow("knob 22 press") << "Knob" << 22 << press << 50 << false
                                   << QStringList{"PlayPause"};
    QTest::newRow("knob 22 clockwise") << "Knob" << 22 << clockwise << 50 << false
                                       << QStringList{"Next"};
    QTest::newRow("knob 22 counter") << "Knob" << 22 << counter << 50 << false
                                     << QStringList{"Previous"};
    // actionIdx 5 on a knob changes neither the sound nor the player.
    QTest::newRow("knob 5 press") << "Knob" << 5 << press << 50 << false << QStringList();
    QTest::newRow("knob 5 clockwise") << "Knob" << 5 << clockwise << 50 << false << QStringList();
    QTest::newRow("key 0 previous") << "Keypad" << 0 << 0 << 50 << false
                                    << QStringList{"Previous"};
    // On a key, 4 mutes and 6 lowers the volume by 5; 7 and -1 do nothing.
    QTest::newRow("key 4 mutes") << "Keypad" << 4 << 0 << 50 << true << QStringList();
    QTest::newRow("key 6 lowers") << "Keypad" << 6 << 0 << 45 << false << QStringList();
    QTest::newRow("key 7 nothing") << "Keypad" << 7 << 0 << 50 << false << QStringList();
    QTest::newRow("key -1 nothing") << "Keypad" << -1 << 0 << 50 << false << QStringList();
}

void TestKeySlotKnob::mediaKeys()
{
    QFETCH(QString, kind);
    QFETCH(int, actionIdx);
    QFETCH(int, type);
    QFETCH(int, volume);
    QFETCH(bool, muted);
    QFETCH(QStringList, playerCalls);
    // The fake player joins the private session bus under the player's service name and records
    // each call it gets.
    FakeMediaPlayer player;
    BusPeer peer("ovtest-knob-player", FakeMediaPlayer::serviceName(),
                 FakeMediaPlayer::objectPath(), &player);
    QVERIFY2(peer.registered, "the test player could not join the session bus");
    // The sink is shared by all rows, so each row resets it to 50 % and unmuted.
    QVERIFY(m_sound.sink.set(50, false));
    auto slot = knobWith(kMultimedia, {{"actionIdx", actionIdx}}, kind);

    // A knob gets the row's event; a key gets one press, and type is not used.
    if (kind == "Knob")
        slot->performActionKnob(Knob(type));
    else
        slot->performActionKeyDown();

    // Markers: sound changes run one after another, and the bus keeps order.
    const QFuture<bool> soundDone = VolumeController().increaseOutputVolume(0);
    QTRY_VERIFY_WITH_TIMEOUT(soundDone.isFinished(), kWait);
    // A media key sent directly must end the player's calls with Stop; since the bus keeps order,
    // every call the action made is recorded by then, and the final Stop is dropped before
    // comparing.
    OVMediaKeys::send(178);
    QTRY_VERIFY_WITH_TIMEOUT(player.calls.endsWith("Stop"), kWait);
    QCOMPARE(player.calls.mid(0, player.calls.size() - 1), playerCalls);
    // The sound marker has finished, so the sink already shows the action's change.
    QCOMPARE(m_sound.sink.volumePercent(), volume);
    QCOMPARE(m_sound.sink.muted(), muted);
}

void TestKeySlotKnob::microphoneKnob_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("muted");
    // Press toggles the source's mute, and each turn moves it by 2 from 50, giving 52 or 48.
    QTest::newRow("press toggles mute") << int(OVActionCanvasLabel::KnobPress) << 50 << true;
    QTest::newRow("clockwise") << int(OVActionCanvasLabel::KnobRotateClockwise) << 52 << false;
    QTest::newRow("counter") << int(OVActionCanvasLabel::KnobRotateCounterClockwise) << 48 << false;
}

void TestKeySlotKnob::microphoneKnob()
{
    QFETCH(int, type);
    QFETCH(int, volume);
    QFETCH(bool, muted);
    const SoundServer::Device &microphone = m_sound.source;
    // Resets the source, which all rows share, to 50 % and unmuted.
    QVERIFY(microphone.set(50, false));
    auto knob = knobWith("com.nevric.orvane.quickcontrol.microphone");

    knob->performActionKnob(Knob(type));

    // An increase of 0 runs after the knob's change, so once it finishes the source holds the
    // result.
    const QFuture<bool> done = VolumeController().increaseMicrophoneVolume(0);
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);
    QCOMPARE(microphone.volumePercent(), volume);
    QCOMPARE(microphone.muted(), muted);
}

QTEST_MAIN(TestKeySlotKnob)
#include "tst_keyslotknob.moc"
