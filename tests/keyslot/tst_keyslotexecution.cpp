// A key's press, release and click against real peers: the test plugin
// (which events, and when), a headless virtual keypad (keyboard and
// brightness commands in its log), a loopback HTTP server, the keychain,
// and on Xvfb a window that receives the typed keys and the pointer.
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <memory>

#include "keychainentry.h"
#include "keypadcontrol.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "ovlibrary/system/simulatedmouseevent.h"
#include "testmain.h"
#include "testpluginhost.h"
#include "testsupport.h"
#include "urlrecorder.h"
#include "xvfbserver.h"

using namespace KeySlotFixture;

namespace {

// The plugin's own action, declared in the manifest with two states; cleanup drains its messages
// so that each test starts with none pending.
const QString kAction = QStringLiteral("com.example.exec.action");
// A built-in identifier the test plugin declares, so its key-up shows.
const QString kPageNext = QStringLiteral("com.nevric.orvane.page.next");
// A hotkey the keypad types when it can: Control, Shift and K appear in the keypad's log as
// KEYBOARD_ lines, while Control and F5 are typed by the computer instead.
const QString kDeviceHotkey = QStringLiteral("com.nevric.orvane.system.super.hotkey");
// The plugin sees this id with its dashes removed as the message context, as receiveUntil and the
// context checks below show.
const QString kActionId = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
// Context of the marker slot that untilMarkerClick places; it is compared with its dashes removed,
// like kActionId.
const QString kMarkerId = QStringLiteral("99999999-4e5f-6071-8293-a4b5c6d7e8f9");
// Serial under which every test that needs the keypad opens it.
const QString kSerial = QStringLiteral("EXEC01");
// Logged each time the computer is asked to type keys; counting it shows whether the computer,
// rather than the keypad, typed a hotkey.
const QString kNoSimulation = QStringLiteral("Key simulation is unsupported on this platform");
// Location of the marker slot, so that it is placed apart from the slot under test.
constexpr int kMarkerLocation = 3;
constexpr unsigned short kZ = 6; // key value of Z
// Timeout in milliseconds for every wait; the click test adds its expected delay on top.
constexpr int kWait = 10000;

// Control, Shift and K; and Control and F5, which the keypad cannot type.
const QJsonObject kCtrlShiftK{{"KeyCtrl", true}, {"KeyShift", true}, {"VKeyCode", 40}};
const QJsonObject kCtrlF5{{"KeyCtrl", true}, {"VKeyCode", 96}};

// QStringList::filter matches substrings, so a line counts wherever the text appears in it; this
// is what lets the password test find the secret anywhere in a log line.
int countOf(const QStringList &lines, const QString &text)
{
    return int(lines.filter(text).size());
}

// Answers every request with an empty 200 and keeps its request line.
class LoopbackHttpServer : public QTcpServer
{
public:
    // First line of each complete request, in arrival order, for example "GET /hook?a=1 HTTP/1.1".
    QStringList requestLines;

    LoopbackHttpServer()
    {
        // One signal may stand for several sockets, so the loop drains nextPendingConnection until
        // it returns null.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so bytes are collected per socket until the
                    // blank line that ends the headers appears; any body is ignored.
                    m_buffers[socket] += socket->readAll();
                    if (!m_buffers[socket].contains("\r\n\r\n"))
                        return;
                    // take() removes the buffer; the text before the first carriage return is the
                    // request line.
                    requestLines << QString::fromLatin1(m_buffers.take(socket).split('\r').first());
                    // The empty 200 with Connection: close lets the client finish, and the
                    // disconnect below ends the exchange from this side.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself once it disconnects.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    // Partial requests, keyed by socket; an entry is removed as soon as its headers are complete.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace

// One plugin process serves all tests; each test gets a fresh Setup from init(), and only the
// tests that need the keypad open it.
class TestKeySlotExecution : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pressAnnouncesTheAction_data();
    void pressAnnouncesTheAction();
    void soundboardNeedsARegularFile();
    void pathSavedWithStrayWhitespaceStillRuns_data();
    void pathSavedWithStrayWhitespaceStillRuns();
    void pluginClickSendsKeyUpAfterTheDelay_data();
    void pluginClickSendsKeyUpAfterTheDelay();
    void builtInReleaseSendsKeyUp();
    void removedPluginDoesNothing();
    void deviceHotkeyPressReleaseAndClick();
    void deviceHotkeyKeyUpDiesWithTheSlot();
    void deviceHotkeyWithFunctionKeyNeverReachesTheKeypad();
    void deviceHotkeyOnAClosedDeviceDoesNothing();
    void brightnessSteps();
    void websiteRequestsOnlyWebAddresses();
    void passwordPastesTheKeychainSecret();
    void inputReachesAWindowOnX11();

private:
    // Places a slot with the default placedSlot() location and gives it a plugin action with
    // context kActionId and the given settings.
    std::unique_ptr<OVActionCanvasLabel> slotWith(const QString &uuid,
                                                  const QJsonObject &settings = {});
    // Clicks a key of the plugin's action and returns everything the plugin
    // received until that key's key-up: timers due before it have fired.
    TestPluginHost::Received untilMarkerClick();
    // Reads the keypad log through the test device, waiting up to kWait; the tests call it once
    // their actions are done.
    QStringList keypadLogAfterMarker() { return m_keypad.logAfterMarker(*m_setup.device, kWait); }

    // Started once in initTestCase and stopped in cleanupTestCase, so its received messages must
    // be drained between tests.
    TestPluginHost m_plugin;
    Setup m_setup;
    // Opened by single tests and stopped in every cleanup, whether or not it was opened.
    RunningKeypad m_keypad;
};

void TestKeySlotExecution::initTestCase()
{
    // Each test case needs its own home; the message tells how to provide one.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // The plugin answers a key-down with the next state.
    const QJsonArray twoStates{QJsonObject(), QJsonObject()};
    const QJsonObject manifest{
        {"Name", "exec"},
        {"Version", "1.0"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}, {"States", twoStates}},
                               QJsonObject{{"UUID", kPageNext}, {"States", twoStates}}}}};
    // Fails the whole case if the plugin does not start within kWait.
    QVERIFY(m_plugin.start(QStringLiteral(OV_TEST_PLUGIN), manifest, kWait));
}

void TestKeySlotExecution::cleanupTestCase()
{
    m_plugin.stop();
}

void TestKeySlotExecution::init()
{
    // A failed begin() fails the test before its body runs.
    QVERIFY(m_setup.begin());
}

void TestKeySlotExecution::cleanup()
{
    m_setup.end();
    m_keypad.stop();
    // Reading with kWait drains whatever the plugin still had queued for its action.
    m_plugin.received(kAction, kWait); // the next test starts from nothing
}

std::unique_ptr<OVActionCanvasLabel> TestKeySlotExecution::slotWith(const QString &uuid,
                                                                     const QJsonObject &settings)
{
    // The slot belongs to the caller; destroying it removes it, which
    // deviceHotkeyKeyUpDiesWithTheSlot relies on.
    auto slot = m_setup.placedSlot();
    slot->setActionData(pluginAction(uuid, kActionId, settings));
    return slot;
}

TestPluginHost::Received TestKeySlotExecution::untilMarkerClick()
{
    auto marker = m_setup.placedSlot(kMarkerLocation);
    marker->setActionData(pluginAction(kAction, kMarkerId));
    // A click sends key-down now and key-up after the 50 ms given here, so the marker's key-up
    // comes after anything already due.
    marker->performAction(true, true, 50);
    TestPluginHost::Received all;
    // QVERIFY returns from a void function, so it runs in a lambda; on failure the test is already
    // marked failed and whatever was collected is returned.
    [&] {
        // Collects every message for the plugin's action, from any slot, up to the marker's
        // key-up.
        QVERIFY(m_plugin.receiveUntil(kAction, QString(kMarkerId).remove('-'), "keyUp", all, kWait));
    }();
    return all;
}

void TestKeySlotExecution::pressAnnouncesTheAction_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QByteArray>("signal");
    // Rows whose signal carries no arguments, or whose arguments are not checked, leave this list
    // empty.
    QTest::addColumn<QVariantList>("arguments"); // empty: not compared

    // The same openchild action also emits this signal, which the "folder tips" row checks.
    const QByteArray tips = SIGNAL(sigShowSelectActionTipsWidget());
    QTest::newRow("back to parent") << "com.nevric.orvane.profile.backtoparent" << QJsonObject()
                                    << QByteArray(SIGNAL(doubleClickedReturnAction(ActionData)))
                                    << QVariantList();
    QTest::newRow("open child") << "com.nevric.orvane.profile.openchild" << QJsonObject()
                                << QByteArray(SIGNAL(doubleClickedFolderAction(ActionData)))
                                << QVariantList();
    QTest::newRow("folder tips") << "com.nevric.orvane.profile.openchild" << QJsonObject()
                                 << tips << QVariantList();
    // The rotate signal carries the model and the ProfileUUID from the settings, here kModel and
    // "P1".
    QTest::newRow("rotate profile")
        << "com.nevric.orvane.profile.rotate" << QJsonObject{{"ProfileUUID", "P1"}}
        << QByteArray(SIGNAL(sigSwitchProfile(QString, QString)))
        << QVariantList{QString(kModel), QString("P1")};
    QTest::newRow("previous page") << "com.nevric.orvane.page.previous" << QJsonObject()
                                   << QByteArray(SIGNAL(sigPreviousPage())) << QVariantList();
    QTest::newRow("next page") << kPageNext << QJsonObject() << QByteArray(SIGNAL(sigNextPage()))
                               << QVariantList();
    // PageIndex 3 from the settings reaches the signal as the int 3.
    QTest::newRow("go to page") << "com.nevric.orvane.page.goto" << QJsonObject{{"PageIndex", 3}}
                                << QByteArray(SIGNAL(sigGotoPage(int))) << QVariantList{3};
    // With no settings the stop signal carries an empty string.
    QTest::newRow("stop audio") << "com.nevric.orvane.soundboard.stopaudioplay" << QJsonObject()
                                << QByteArray(SIGNAL(sigStopAudioPlay(QString)))
                                << QVariantList{QString()};
    const QJsonObject scene{{"sceneName", "Intro"}};
    // The OBS scene goes out as a private-plugin key-down carrying its UUID, its settings and
    // false.
    QTest::newRow("OBS scene")
        << "com.nevric.orvane.obsstudio.scene" << scene
        << QByteArray(SIGNAL(sigKeyDownForPrivatePluginAction(QString, QJsonObject, bool)))
        << QVariantList{QString("com.nevric.orvane.obsstudio.scene"), scene, false};
    QTest::newRow("chat message") << "com.nevric.orvane.youtube.chatmessage"
                                  << QJsonObject{{"chatmessage", "hello"}}
                                  << QByteArray(SIGNAL(sigSendYouTubeChatMessage(QString)))
                                  << QVariantList{QString("hello")};
    QTest::newRow("viewers") << "com.nevric.orvane.youtube.viewers" << QJsonObject()
                             << QByteArray(SIGNAL(sigGetYouTubeViewersCounts())) << QVariantList();
}

// Press and click alike; a click adds nothing for a built-in action.
void TestKeySlotExecution::pressAnnouncesTheAction()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, settings);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);
    auto slot = slotWith(uuid, settings);
    // The string form takes the SIGNAL() signature from the row; isValid() is false if the label
    // has no such signal.
    QSignalSpy spy(slot.get(), signal.constData());
    QVERIFY(spy.isValid());

    slot->performActionKeyDown();
    slot->performAction(true, true, 50);

    // One emission comes from the press and one from the click; only the first emission's
    // arguments are compared.
    QCOMPARE(spy.size(), 2);
    if (!arguments.isEmpty())
        QCOMPARE(spy.first(), arguments);
}

void TestKeySlotExecution::soundboardNeedsARegularFile()
{
    QTemporaryDir dir;
    // Four bytes are enough; only the file's existence and kind matter to the action.
    const QString sound = TestSupport::writeFileIn(dir, "sound.wav", "RIFF");
    auto slot = slotWith("com.nevric.orvane.soundboard.playaudio", {{"path", sound}});
    QSignalSpy play(slot.get(), &OVActionCanvasLabel::sigStartAudioPlay);

    slot->performActionKeyDown();
    QCOMPARE(play.size(), 1);
    // The signal carries the slot itself and -1.
    QCOMPARE(play.first().at(0).value<OVActionCanvasLabel *>(), slot.get());
    QCOMPARE(play.first().at(1).toInt(), -1);

    slot->setSettings({{"path", dir.filePath("missing.wav")}});
    // ignoreMessage also requires the message, so the test fails if it is not logged word for
    // word.
    QTest::ignoreMessage(QtCriticalMsg, "performActionKeyDown The audio file does not exist");
    slot->performActionKeyDown();
    // A directory exists but is not a regular file, and the click is refused with its own message.
    slot->setSettings({{"path", dir.path()}});
    QTest::ignoreMessage(QtCriticalMsg, "performAction The audio file path is not recognised");
    slot->performAction(true, true, 50);
    // Neither the missing file nor the directory started playback.
    QCOMPARE(play.size(), 1);
}

void TestKeySlotExecution::pathSavedWithStrayWhitespaceStillRuns_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Each row wraps the file path in before and after.
    QTest::newRow("line break after") << "" << "\n";
    QTest::newRow("CR LF after") << "" << "\r\n";
    QTest::newRow("line break before") << "\n" << "";
    QTest::newRow("tab after") << "" << "\t";
    QTest::newRow("both") << "\r\n\t" << "\t\n";
}

// Older path boxes let line breaks and tabs in at a path's ends; such keys
// open and play their file all the same.
void TestKeySlotExecution::pathSavedWithStrayWhitespaceStillRuns()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString sound = TestSupport::writeFileIn(dir, "sound.wav", "RIFF");
    auto player = slotWith("com.nevric.orvane.soundboard.playaudio", {{"path", before + sound + after}});
    QSignalSpy play(player.get(), &OVActionCanvasLabel::sigStartAudioPlay);
    player->performActionKeyDown();
    QCOMPARE(play.size(), 1);

    UrlRecorder desktop;
    // File URLs go to the recorder instead of the desktop; the scope guard unsets the handler even
    // when a check fails.
    QDesktopServices::setUrlHandler("file", &desktop, "open");
    auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
    auto opener = slotWith("com.nevric.orvane.system.open", {{"path", before + sound + after}});
    opener->performActionKeyDown();
    // The recorded URL is the bare file path, so the whitespace was stripped before opening.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.urls(), QList<QUrl>{QUrl::fromLocalFile(sound)}, kWait);
}

void TestKeySlotExecution::pluginClickSendsKeyUpAfterTheDelay_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<int>("delayMs");
    // The plain delay is the 50 ms passed to performAction; with longpress true the key-up waits
    // until 3015 ms.
    QTest::newRow("plain") << QJsonObject{{"volume", 3}} << 50;
    QTest::newRow("longpress false") << QJsonObject{{"longpress", false}} << 50;
    QTest::newRow("longpress true") << QJsonObject{{"longpress", true}} << 3015;
}

void TestKeySlotExecution::pluginClickSendsKeyUpAfterTheDelay()
{
    QFETCH(QJsonObject, settings);
    QFETCH(int, delayMs);
    auto slot = slotWith(kAction, settings);
    // Drained before the timer starts, so earlier messages neither count nor delay the
    // measurement.
    m_plugin.received(kAction, kWait);
    QElapsedTimer clicked;
    clicked.start();

    slot->performAction(true, true, 50);

    TestPluginHost::Received all;
    // The wait is extended by the expected delay, so the 3 s long press cannot time out.
    QVERIFY(m_plugin.receiveUntil(kAction, QString(kActionId).remove('-'), "keyUp", all,
                                  kWait + delayMs));
    const qint64 seenAfter = clicked.elapsed();
    QCOMPARE(all.events(), (QStringList{"keyDown", "keyUp"}));
    for (const QJsonValue &message : std::as_const(all.messages)) {
        QCOMPARE(message.toObject().value("context").toString(), QString(kActionId).remove('-'));
        QCOMPARE(message.toObject().value("payload").toObject().value("settings").toObject(),
                 settings);
    }
    // Never early (a long press must last past 3 s), counted here from the
    // click: the plugin's own times also hold how late its keyDown arrived.
    QVERIFY2(seenAfter >= delayMs - 1, qPrintable(QString::number(seenAfter)));
    // atMs holds the times the plugin recorded, so the gap excludes how late the key-down itself
    // arrived.
    const qint64 gap = all.atMs.at(1) - all.atMs.at(0);
    qInfo("keyUp came %lld ms after keyDown", gap);
    // An upper bound of delay plus one second, for example 1050 ms in the plain row.
    QVERIFY2(gap < delayMs + 1000, qPrintable(QString::number(gap)));
}

void TestKeySlotExecution::builtInReleaseSendsKeyUp()
{
    auto slot = slotWith(kPageNext);
    QSignalSpy next(slot.get(), &OVActionCanvasLabel::sigNextPage);
    // Drained so that only what this test causes reaches the plugin.
    m_plugin.received(kAction, kWait);

    slot->performActionKeyDown();
    slot->performActionKeyUp();
    slot->performAction(true, true, 50); // no key-up for a built-in click

    // The press and the click each emitted sigNextPage; the release emitted nothing.
    QCOMPARE(next.size(), 2);
    const TestPluginHost::Received all = untilMarkerClick();
    // Only the release produced a plugin message before the marker: neither the press nor the
    // click of page.next sent anything.
    QCOMPARE(all.events().mid(0, 1), QStringList{"keyUp"});
    QCOMPARE(all.messages.first().toObject().value("action").toString(), kPageNext);
    QCOMPARE(all.messages.first().toObject().value("context").toString(),
             QString(kActionId).remove('-'));
    // What follows is the marker slot's own arrival, then its click.
    QCOMPARE(all.events().mid(1), (QStringList{"willAppear", "titleParametersDidChange",
                                               "keyDown", "keyUp"}));
}

void TestKeySlotExecution::removedPluginDoesNothing()
{
    auto slot = slotWith(kAction);
    // Restores the manifest even if a check below fails first.
    auto restore = qScopeGuard([&] { m_plugin.restoreManifest(); });
    QVERIFY(m_plugin.removeManifest());
    // Drains anything the removal itself triggered.
    m_plugin.received(kAction, kWait);

    slot->performActionKeyDown();
    slot->performActionKeyUp();
    slot->performAction(true, true, 50);
    slot->performAction(false, true, 50);

    QVERIFY(m_plugin.restoreManifest()); // a pending key-up would go out now
    const TestPluginHost::Received all = untilMarkerClick();
    // Every message collected belongs to the marker, so the slot without a plugin sent nothing,
    // not even after the manifest came back.
    for (const QJsonValue &message : all.messages)
        QCOMPARE(message.toObject().value("context").toString(), QString(kMarkerId).remove('-'));
}

void TestKeySlotExecution::deviceHotkeyPressReleaseAndClick()
{
    QVERIFY(m_keypad.open(*m_setup.device, kModel, kSerial, kWait));
    auto slot = slotWith(kDeviceHotkey, kCtrlShiftK);
    // Only keyboard lines count; the log may hold other keypad commands.
    const auto keyboard = [&] {
        return m_keypad.log(kWait).filter(QRegularExpression("^KEYBOARD_"));
    };
    // Three keys: three pairs of two bytes each way.
    const QString down = QStringLiteral("KEYBOARD_DOWN 0 0 6");
    const QString up = QStringLiteral("KEYBOARD_UP 0 0 6");

    slot->performActionKeyDown();
    // QTRY retries until the log matches or kWait passes, because the keypad receives commands
    // asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(keyboard(), QStringList{down}, kWait);
    slot->performActionKeyUp();
    QTRY_COMPARE_WITH_TIMEOUT(keyboard(), (QStringList{down, up}), kWait);
    slot->performAction(true, true, 50);
    // The click adds its own down and up after the pair from the press and the release.
    QTRY_COMPARE_WITH_TIMEOUT(keyboard(), (QStringList{down, up, down, up}), kWait);
}

void TestKeySlotExecution::deviceHotkeyKeyUpDiesWithTheSlot()
{
    QVERIFY(m_keypad.open(*m_setup.device, kModel, kSerial, kWait));
    auto slot = slotWith(kDeviceHotkey, kCtrlShiftK);
    slot->performAction(true, true, 50);
    // The slot is destroyed while its click's key-up is still pending.
    slot.reset();

    bool due = false;
    // The timer and QTRY keep the event loop running, so any key-up that survived the slot would
    // have been sent.
    QTimer::singleShot(200, [&due] { due = true; }); // well past the 65 ms key-up
    QTRY_VERIFY_WITH_TIMEOUT(due, kWait);
    const QStringList log = keypadLogAfterMarker();
    // Only the down reached the keypad: the pending key-up went with the slot.
    QCOMPARE(log.filter(QRegularExpression("^KEYBOARD_")), QStringList{"KEYBOARD_DOWN 0 0 6"});
}

// The computer types it, once per use: a release types nothing again.
void TestKeySlotExecution::deviceHotkeyWithFunctionKeyNeverReachesTheKeypad()
{
    QVERIFY(m_keypad.open(*m_setup.device, kModel, kSerial, kWait));
    auto slot = slotWith(kDeviceHotkey, kCtrlF5);
    // Captures log messages while it lives; lines is static, so it is cleared before counting.
    TestSupport::LogCapture capture;
    TestSupport::LogCapture::lines.clear();

    slot->performActionKeyDown();
    // The press made the computer type once.
    QCOMPARE(countOf(TestSupport::LogCapture::lines, kNoSimulation), 1);
    slot->performActionKeyUp();
    // The release typed nothing more.
    QCOMPARE(countOf(TestSupport::LogCapture::lines, kNoSimulation), 1);
    slot->performAction(true, true, 50);
    // The click typed once more, and its key-up typed nothing.
    QCOMPARE(countOf(TestSupport::LogCapture::lines, kNoSimulation), 2);

    // Control and F5 never reach the keypad in any form.
    QVERIFY(keypadLogAfterMarker().filter(QRegularExpression("^KEYBOARD_")).isEmpty());
}

void TestKeySlotExecution::deviceHotkeyOnAClosedDeviceDoesNothing()
{
    // The keypad is not open, so the device is closed for every call below.
    auto slot = slotWith(kDeviceHotkey, kCtrlShiftK);
    {
        TestSupport::LogCapture capture;
        TestSupport::LogCapture::lines.clear();
        slot->performActionKeyDown();
        slot->performActionKeyUp();
        slot->performAction(true, true, 50);
        // Nothing fell back to the computer either.
        QCOMPARE(countOf(TestSupport::LogCapture::lines, kNoSimulation), 0);
    }
    bool due = false;
    QTimer::singleShot(200, [&due] { due = true; }); // past a click's key-up
    QTRY_VERIFY_WITH_TIMEOUT(due, kWait);

    // Opened only after the wait, so any queued command would appear in the log now.
    QVERIFY(m_keypad.open(*m_setup.device, kModel, kSerial, kWait));
    QVERIFY(keypadLogAfterMarker().filter(QRegularExpression("^KEYBOARD_")).isEmpty());
}

void TestKeySlotExecution::brightnessSteps()
{
    QVERIFY(m_keypad.open(*m_setup.device, kModel, kSerial, kWait));
    // The three uses with actionIdx 1, 0 and 2 leave exactly two BRIGHTNESS lines, 95 then 100, so
    // one of the uses sends no brightness command.
    auto slot = slotWith("com.nevric.orvane.device.brightness", {{"actionIdx", 1}});
    slot->performActionKeyDown();
    slot->setSettings({{"actionIdx", 0}});
    slot->performAction(true, true, 50);
    slot->setSettings({{"actionIdx", 2}});
    slot->performActionKeyDown();

    QCOMPARE(keypadLogAfterMarker().filter(QRegularExpression("^BRIGHTNESS ")),
             (QStringList{"BRIGHTNESS 95 0 0", "BRIGHTNESS 100 0 0"}));
}

void TestKeySlotExecution::websiteRequestsOnlyWebAddresses()
{
    LoopbackHttpServer server;
    // Any free port on the loopback address; address() reads it back.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    UrlRecorder browser;
    // https URLs go to the recorder, so no real browser opens.
    QDesktopServices::setUrlHandler("https", &browser, "open");
    auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("https"); });
    const QString website = QStringLiteral("com.nevric.orvane.system.website");

    // With openInBrowser false, the action itself sends the request to the loopback server.
    auto slot = slotWith(website, {{"path", server.address("/hook?a=1")}, {"openInBrowser", false}});
    slot->performActionKeyDown();
    // The request line keeps both the path and the query.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestLines, QStringList{"GET /hook?a=1 HTTP/1.1"}, kWait);

    // The ftp address uses the server's own port, so a request sent there would reach it and break
    // the count checked at the end.
    const QString ftp = QStringLiteral("ftp://127.0.0.1:%1/x").arg(server.serverPort());
    for (const QString &address : {QStringLiteral("file:///etc/hostname"), ftp}) {
        slot->setSettings({{"path", address}, {"openInBrowser", false}});
        // The warning must appear word for word for each skipped address.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("sendHttpReqult: skipped a request to a non-web address "
                                        + address));
        slot->performAction(true, true, 50);
    }

    // openInBrowser is absent here, and the address goes to the https handler rather than being
    // requested.
    slot->setSettings({{"path", "https://example.org/page"}});
    slot->performActionKeyDown();
    QTRY_COMPARE_WITH_TIMEOUT(browser.urls(), QList<QUrl>{QUrl("https://example.org/page")}, kWait);

    // Nothing else reached the server before a last request.
    slot->setSettings({{"path", server.address("/marker")}, {"openInBrowser", false}});
    slot->performActionKeyDown();
    // Exactly two requests: the first one and the marker, so the skipped addresses and the browser
    // case sent nothing in between.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestLines.size(), 2, kWait);
    QCOMPARE(server.requestLines.last(), QString("GET /marker HTTP/1.1"));
}

void TestKeySlotExecution::passwordPastesTheKeychainSecret()
{
    const QString secret = QStringLiteral("s3cret-typed");
    // The keychain entry is keyed by the action id and is removed even if the test fails.
    auto cleanupEntry = qScopeGuard([] { KeychainEntry::remove(kActionId); });
    auto slot = slotWith("com.nevric.orvane.system.password", {{"useCopyAndPaste", true}});
    bool stored = false;
    // Storing is asynchronous; index -1 and the callback reporting success are all the test relies
    // on.
    slot->setPasswordText(-1, secret, [&stored](bool ok, const QString &) { stored = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(stored, kWait);
    QStringList copied;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Collects every text the clipboard holds; the lambda captures locals, so it is disconnected
    // at the end.
    connect(clipboard, &QClipboard::dataChanged, this, [&] { copied << clipboard->text(); });
    TestSupport::LogCapture capture;
    TestSupport::LogCapture::lines.clear();

    slot->performActionKeyDown();

    QTRY_VERIFY_WITH_TIMEOUT(copied.contains(secret), kWait);
    // The paste keystrokes go through the computer's key simulation, which logs its message at
    // least once.
    QVERIFY(countOf(TestSupport::LogCapture::lines, kNoSimulation) >= 1); // the paste keys
    // The secret never appears in any captured log line.
    QCOMPARE(countOf(TestSupport::LogCapture::lines, secret), 0);
    disconnect(clipboard, nullptr, this, nullptr);
}

void TestKeySlotExecution::inputReachesAWindowOnX11()
{
    // Reruns the test process on Xvfb, or skips when that is not possible.
    OV_RERUN_ON_XVFB_OR_SKIP();
}

namespace {

// Keeps the keys, clicks and wheel turns that reach it.
class Recorder : public QWidget
{
public:
    // Key combinations that include their modifiers; presses of a modifier alone are not kept.
    QList<QKeyCombination> keys;
    QList<QPair<Qt::MouseButton, QPoint>> presses;
    QPoint wheel;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Qt's Key_Shift to Key_ScrollLock range holds Shift, Control, Meta, Alt and the lock
        // keys, so only real keys are recorded.
        if (event->key() < Qt::Key_Shift || event->key() > Qt::Key_ScrollLock)
            keys << event->keyCombination();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Global coordinates, which the mouse rows compare as points.
        presses << qMakePair(event->button(), event->globalPosition().toPoint());
    }
    // Wheel turns add up; two notches of 120 make the 240 that the wheel rows expect.
    void wheelEvent(QWheelEvent *event) override { wheel += event->angleDelta(); }
};

} // namespace

// Runs on Xvfb with platform "xcb": a window fills the area the actions aim
// at, and a marker sent after each action shows everything before it arrived.
class TestKeySlotExecutionOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mouseEvents_data();
    void mouseEvents();
    void hotkeys_data();
    void hotkeys();

private:
    void waitForMarker();

    // One window serves every test; init() clears its records.
    Recorder m_window;
    Setup m_setup;
};

void TestKeySlotExecutionOnX11::initTestCase()
{
    // Without xcb the window and the simulated input would not meet.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // Strong focus lets the window take keyboard input.
    m_window.setFocusPolicy(Qt::StrongFocus);
    // Covers the points the mouse rows aim at, such as (150, 120) and (200, 150), as well as the
    // home point (100, 100).
    m_window.setGeometry(0, 0, 400, 300);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    // With no window manager the keyboard follows the pointer.
    SimulatedMouseEvent().simulateMouseMove(100, 100, true);
    m_window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_window));
}

void TestKeySlotExecutionOnX11::init()
{
    QVERIFY(m_setup.begin());
    // The pointer returns home before each test, and QTRY waits until X reports it there.
    SimulatedMouseEvent().simulateMouseMove(100, 100, true);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(100, 100), kWait);
    // Cleared so that each row sees only its own input.
    m_window.keys.clear();
    m_window.presses.clear();
    m_window.wheel = {};
}

void TestKeySlotExecutionOnX11::cleanup()
{
    m_setup.end();
}

// Types Z and takes it out of the record again: X delivers in order, so
// what the action sent has arrived once the Z has.
void TestKeySlotExecutionOnX11::waitForMarker()
{
    const QKeyCombination marker(Qt::Key_Z);
    // The marker Z is typed by the computer directly, not through a slot.
    SimulatedKeyboardEvent().implementSimulateKeyboardInput(QList<unsigned short>{kZ}, false);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.keys.contains(marker), kWait);
    // takeLast both checks that Z was the last key and removes it, so the test can compare the
    // keys exactly.
    QCOMPARE(m_window.keys.takeLast(), marker);
}

void TestKeySlotExecutionOnX11::mouseEvents_data()
{
    // Mouse event and button indices as the action reads them, its coordinates, and the expected
    // press count, wheel total and final pointer.
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QPoint>("wheel");
    QTest::addColumn<QPoint>("pointer");
    // A pointer still at home means the action did not move it.
    const QPoint home(100, 100);
    QTest::newRow("right click") << 0 << 1 << 150 << 120 << 1 << QPoint() << QPoint(150, 120);
    // The double-click row expects two presses at its point.
    QTest::newRow("double click") << 1 << 0 << 150 << 120 << 2 << QPoint() << QPoint(150, 120);
    // Event -1, button 6, and an x or y of zero leave the pointer at home and press nothing.
    QTest::newRow("event -1") << -1 << 0 << 150 << 120 << 0 << QPoint() << home;
    QTest::newRow("button 6") << 0 << 6 << 150 << 120 << 0 << QPoint() << home;
    QTest::newRow("move") << 2 << 0 << 200 << 150 << 0 << QPoint() << QPoint(200, 150);
    QTest::newRow("move to x 0") << 2 << 0 << 0 << 150 << 0 << QPoint() << home;
    QTest::newRow("move to y 0") << 2 << 0 << 200 << 0 << 0 << QPoint() << home;
    // Wheel rows expect vertical movement for button 0, horizontal for button 1, and none for
    // button 2.
    QTest::newRow("wheel button 0") << 3 << 0 << 0 << 0 << 0 << QPoint(0, 240) << home;
    QTest::newRow("wheel button 1") << 3 << 1 << 0 << 0 << 0 << QPoint(-240, 0) << home;
    QTest::newRow("wheel button 2") << 3 << 2 << 0 << 0 << 0 << QPoint() << home;
}

void TestKeySlotExecutionOnX11::mouseEvents()
{
    QFETCH(int, event);
    QFETCH(int, button);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, clicks);
    QFETCH(QPoint, wheel);
    QFETCH(QPoint, pointer);
    auto slot = m_setup.placedSlot();
    slot->setActionData(pluginAction("com.nevric.orvane.mouse.event", kActionId,
                                 {{"mouseEventIndex", event}, {"mouseButtonIndex", button},
                                  {"xCoordinate", x}, {"yCoordinate", y},
                                  {"amountOfWheelMovement", 2}}));

    // A press alone; the marker then shows that everything it sent has arrived.
    slot->performActionKeyDown();
    waitForMarker();

    QCOMPARE(m_window.presses.size(), clicks);
    QCOMPARE(m_window.wheel, wheel);
    QCOMPARE(QCursor::pos(), pointer);
}

void TestKeySlotExecutionOnX11::hotkeys_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("form");
    // The exact list of combinations expected, in order, without modifier-only presses.
    QTest::addColumn<QList<QKeyCombination>>("keys");
    const QKeyCombination ctrlShiftK(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K);
    const QKeyCombination ctrlF5(Qt::ControlModifier, Qt::Key_F5);
    const QString simulated = QStringLiteral("com.nevric.orvane.system.hotkey");
    QTest::newRow("hotkey press") << simulated << kCtrlShiftK << "press"
                                  << QList<QKeyCombination>{ctrlShiftK};
    // A release of the computer-typed hotkey types nothing.
    QTest::newRow("hotkey release") << simulated << kCtrlShiftK << "release"
                                    << QList<QKeyCombination>{};
    // Only _Mac fields are set, yet Control, Shift and K arrive, so this preset reads those fields
    // here.
    QTest::newRow("preset hotkey click") << "com.nevric.orvane.hotkey.quickcontrol.mute"
                                         << QJsonObject{{"KeyCtrl_Mac", true}, {"KeyShift_Mac", true},
                                                        {"VKeyCode_Mac", 40}}
                                         << "click" << QList<QKeyCombination>{ctrlShiftK};
    // Control and F5 are typed by the computer on press and on click, but not on release.
    QTest::newRow("device hotkey with F5, press") << kDeviceHotkey << kCtrlF5 << "press"
                                                  << QList<QKeyCombination>{ctrlF5};
    QTest::newRow("device hotkey with F5, release") << kDeviceHotkey << kCtrlF5 << "release"
                                                    << QList<QKeyCombination>{};
    QTest::newRow("device hotkey with F5, click") << kDeviceHotkey << kCtrlF5 << "click"
                                                  << QList<QKeyCombination>{ctrlF5};
    // The text "ab" arrives as the keys A then B.
    QTest::newRow("text") << "com.nevric.orvane.system.text" << QJsonObject{{"pastedText", "ab"}}
                          << "press"
                          << QList<QKeyCombination>{QKeyCombination(Qt::Key_A),
                                                    QKeyCombination(Qt::Key_B)};
}

void TestKeySlotExecutionOnX11::hotkeys()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, settings);
    QFETCH(QString, form);
    QFETCH(QList<QKeyCombination>, keys);
    auto slot = m_setup.placedSlot();
    slot->setActionData(pluginAction(uuid, kActionId, settings));

    // The form column selects a press, a release or a 50 ms click.
    if (form == "press")
        slot->performActionKeyDown();
    else if (form == "release")
        slot->performActionKeyUp();
    else
        slot->performAction(true, true, 50);
    waitForMarker();

    QCOMPARE(m_window.keys, keys);
}

// Runs the main class and reruns the process on Xvfb for the X11 class.
OV_TEST_MAIN_WITH_X11_RERUN(TestKeySlotExecution, TestKeySlotExecutionOnX11)

#include "tst_keyslotexecution.moc"
