// OBS keys against a loopback stand-in for OBS Studio: what a press sends,
// and the states the record, stream, virtual camera and studio mode keys
// are told as OBS reports its outputs and as the connection goes.
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "fakeobsserver.h"
#include "recordingkeychain.h"
#include "testsupport.h"

namespace {

// Exercises OBSPropertyInspector's key actions through its own OBSWebSocketClient connected to a
// FakeObsServer. connectPanel points the panel's client at the server, scripts a
// GetCurrentSceneTransition answer and treats its signal as the end of the start-up exchange;
// connectPanelWithScenes also scripts scriptScenes and waits for the group member list.
// nextRequest presses a key and returns the "d" of the first frame the server receives, while
// states() reads sigSetState calls as "context state" strings. initTestCase prepares the home,
// data folders, English language and a recording keychain once, and init gives every test an empty
// database, a new server and a new panel.
constexpr int kWait = 10000;
// Action UUIDs are this prefix plus the action name; action("record") is the prefix followed by
// "record".
const QString kPrefix = QStringLiteral("com.nevric.orvane.obsstudio.");

QString action(const char *name)
{
    return kPrefix + QLatin1String(name);
}

QJsonObject parsed(const QString &frame)
{
    // A frame that is not a JSON object parses to an empty object, so lookups on it find nothing.
    return QJsonDocument::fromJson(frame.toUtf8()).object();
}

// "context state" of every sigSetState recorded.
QStringList states(const QSignalSpy &spy)
{
    QStringList told;
    for (const QList<QVariant> &call : spy)
        told << call.at(0).toString() + ' ' + QString::number(call.at(1).toInt());
    return told;
}

// OBS with one scene "Main" holding group G, whose member M is shown, and
// the source S, which is hidden.
void scriptScenes(FakeObsServer &server)
{
    // Item ids matter to the press rows: G is item 1 and shown, S is item 2 and hidden, and the
    // member M is item 7 inside G.
    server.answer("GetSceneList",
                  {{"currentProgramSceneName", "Main"},
                   {"currentPreviewSceneName", "Main"},
                   {"scenes", QJsonArray{QJsonObject{{"sceneIndex", 0}, {"sceneName", "Main"}}}}});
    server.answer("GetSceneItemList",
                  {{"sceneItems",
                    QJsonArray{QJsonObject{{"sourceName", "G"}, {"isGroup", true},
                                           {"sceneItemId", 1}, {"sceneItemEnabled", true}},
                               QJsonObject{{"sourceName", "S"}, {"isGroup", false},
                                           {"sceneItemId", 2}, {"sceneItemEnabled", false}}}}});
    server.answer("GetGroupSceneItemList",
                  {{"sceneItems", QJsonArray{QJsonObject{{"sourceName", "M"}, {"isGroup", false},
                                                         {"sceneItemId", 7},
                                                         {"sceneItemEnabled", true}}}}});
}

} // namespace

class TestOBSKeyActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stateKeysFollowObs();
    void connectionLossTurnsStateKeysOff();
    void pressSendsOneRequest_data();
    void pressSendsOneRequest();
    void screenshotBeforeObsNamedItsFolder();
    void pressWithoutConnectionSendsNothing();

private:
    // A new panel connected to the stand-in, its start-up answers handled.
    bool connectPanel();
    // The same with the scenes of scriptScenes, their items and members known.
    bool connectPanelWithScenes();
    // The frame the next request sends.
    QJsonObject nextRequest(const std::function<void()> &press);

    std::unique_ptr<FakeObsServer> m_server;
    std::unique_ptr<OBSPropertyInspector> m_panel;
    // Passed to overrideKeychainForTesting in initTestCase; as a member of the test object it
    // outlives every panel built in init.
    RecordingKeychain m_keychain;
};

void TestOBSKeyActions::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(TestSupport::makeDataFolders());
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    // The override is set once and holds for every panel the tests create.
    OBSPropertyInspector::overrideKeychainForTesting(&m_keychain);
}

void TestOBSKeyActions::init()
{
    // Each panel starts without data left in the database by the previous test.
    QFile::remove(QString::fromUtf8(TestSupport::databasePath()));
    m_server = std::make_unique<FakeObsServer>();
    m_panel = std::make_unique<OBSPropertyInspector>(nullptr);
}

void TestOBSKeyActions::cleanup()
{
    // The panel and its client go before the server they are connected to.
    m_panel.reset();
    m_server.reset();
}

bool TestOBSKeyActions::connectPanel()
{
    if (!m_server->start())
        return false;
    OBSWebSocketClient *client = m_panel->getClient();
    client->setWebSocketServerHost("127.0.0.1");
    client->setWebSocketServerPort(m_server->port());
    // The spy and the scripted answer are in place before connecting, so neither a quick request
    // nor a quick answer is missed.
    QSignalSpy transition(client, &OBSWebSocketClient::sigGetCurrentSceneTransition);
    m_server->answer("GetCurrentSceneTransition", {{"transitionName", "Fade"}});
    client->connectToOBSStudioWebSocketServer();
    // The last of the start-up answers: every one before it has been handled.
    return transition.wait(kWait);
}

bool TestOBSKeyActions::connectPanelWithScenes()
{
    scriptScenes(*m_server);
    QSignalSpy members(m_panel->getClient(), &OBSWebSocketClient::sigGetGroupSceneItemList);
    // The group list may already have arrived while connectPanel waited, in which case size() is 1
    // and no further wait is needed.
    return connectPanel() && (members.size() == 1 || members.wait(kWait));
}

QJsonObject TestOBSKeyActions::nextRequest(const std::function<void()> &press)
{
    // The spy exists before the press, so a frame sent synchronously during keyDown is still
    // caught.
    QSignalSpy frames(m_server.get(), &FakeObsServer::frameReceived);
    press();
    // On timeout an empty object is returned, and the caller's comparisons then fail.
    if (!frames.wait(kWait))
        return {};
    // Only the first frame received is used, and only its "d" member is returned.
    return parsed(frames.first().first().toString()).value("d").toObject();
}

// Keys are told their state when they appear and whenever OBS reports the
// output of their kind; other kinds and other keys are left alone.
void TestOBSKeyActions::stateKeysFollowObs()
{
    // In these expectations 0 goes with an active output and 1 with an inactive one: recording
    // reported active gives "rec 0", and the stream, with no status scripted, gives 1 to both
    // stream keys.
    m_server->answer("GetRecordStatus", {{"outputActive", true}, {"outputPaused", false}});
    QVERIFY(connectPanel());
    QSignalSpy state(m_panel.get(), &OBSPropertyInspector::sigSetState);

    m_panel->willAppear(action("record"), "rec", {});
    m_panel->willAppear(action("stream"), "str", {});
    m_panel->willAppear(action("stream"), "str2", {});
    m_panel->willAppear(action("scene"), "scn", {});
    // A scene key and a key from outside the OBS actions are told no state.
    m_panel->willAppear("com.nevric.orvane.system.hotkey", "hot", {});
    QCOMPARE(states(state), (QStringList{"rec 0", "str 1", "str2 1"}));

    state.clear();
    m_server->sendEvent("StreamStateChanged",
                        {{"outputActive", true}, {"outputState", "OBS_WEBSOCKET_OUTPUT_STARTED"}});
    // Events reach the panel asynchronously, hence the retrying compare; both stream keys now go
    // to 0.
    QTRY_COMPARE_WITH_TIMEOUT(states(state), (QStringList{"str 0", "str2 0"}), kWait);

    // The same key twice stays one key; a key gone hears nothing more.
    state.clear();
    // Appearing again, "str" is told the current stream state (0) at once and then receives each
    // later update only once, while the departed "str2" receives none.
    m_panel->willAppear(action("stream"), "str", {{"new", true}});
    m_panel->willDisappear(action("stream"), "str2");
    m_server->sendEvent("RecordStateChanged",
                        {{"outputActive", false}, {"outputState", "OBS_WEBSOCKET_OUTPUT_STOPPED"}});
    m_server->sendEvent("StreamStateChanged",
                        {{"outputActive", false}, {"outputState", "OBS_WEBSOCKET_OUTPUT_STOPPED"}});
    QTRY_COMPARE_WITH_TIMEOUT(states(state), (QStringList{"str 0", "rec 1", "str 1"}), kWait);
}

// A loss tells every visible state key 1; a key appearing afterwards shows
// the last state OBS reported.
void TestOBSKeyActions::connectionLossTurnsStateKeysOff()
{
    // Virtual camera active and studio mode enabled, so those keys start at 0 before the loss.
    m_server->answer("GetVirtualCamStatus", {{"outputActive", true}});
    m_server->answer("GetStudioModeEnabled", {{"studioModeEnabled", true}});
    QVERIFY(connectPanel());
    // The scene key is included to show that a loss tells it nothing.
    for (const char *name : {"record", "stream", "virtualcamera", "studiomode", "scene"})
        m_panel->willAppear(action(name), QString::fromLatin1(name), {});
    QSignalSpy state(m_panel.get(), &OBSPropertyInspector::sigSetState);
    m_server->dropConnection();
    QTRY_COMPARE_WITH_TIMEOUT(states(state),
                              (QStringList{"record 1", "stream 1", "virtualcamera 1", "studiomode 1"}),
                              kWait);
    state.clear();
    // The new key gets 0 from the virtual camera state last reported as active, not the 1 sent at
    // the loss.
    m_panel->willAppear(action("virtualcamera"), "later", {});
    QCOMPARE(states(state), QStringList{"later 0"});
}

void TestOBSKeyActions::pressSendsOneRequest_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("requestType");
    QTest::addColumn<QJsonObject>("requestData");
    QTest::newRow("record") << action("record") << QJsonObject() << "ToggleRecord" << QJsonObject();
    QTest::newRow("stream") << action("stream") << QJsonObject() << "ToggleStream" << QJsonObject();
    QTest::newRow("virtual camera") << action("virtualcamera") << QJsonObject() << "ToggleVirtualCam"
                                    << QJsonObject();
    // No GetStudioModeEnabled answer is scripted here, so studio mode counts as off and the press
    // asks to enable it.
    QTest::newRow("studio mode, off in OBS") << action("studiomode") << QJsonObject()
                                             << "SetStudioModeEnabled"
                                             << QJsonObject{{"studioModeEnabled", true}};
    QTest::newRow("transition") << action("transition") << QJsonObject()
                                << "TriggerStudioModeTransition" << QJsonObject();
    QTest::newRow("scene") << action("scene") << QJsonObject{{"scene", "Intro"}}
                           << "SetCurrentProgramScene" << QJsonObject{{"sceneName", "Intro"}};
    // With no scene setting the request is still sent, with an empty sceneName.
    QTest::newRow("scene without setting") << action("scene") << QJsonObject()
                                           << "SetCurrentProgramScene" << QJsonObject{{"sceneName", ""}};
    QTest::newRow("mixer audio") << action("mixeraudio") << QJsonObject{{"mixerSourceId", "Mic"}}
                                 << "ToggleInputMute" << QJsonObject{{"inputName", "Mic"}};
    // M sits inside group G, so the request names the group as its scene and uses the member's id
    // 7; M is shown, so the press hides it.
    QTest::newRow("source in a group") << action("source")
                                       << QJsonObject{{"scene", "Main"}, {"sourceId", "M"}}
                                       << "SetSceneItemEnabled"
                                       << QJsonObject{{"sceneName", "G"}, {"sceneItemId", 7},
                                                      {"sceneItemEnabled", false}};
    // S is hidden, so the press asks to show it.
    QTest::newRow("hidden source") << action("source")
                                   << QJsonObject{{"scene", "Main"}, {"sourceId", "S"}}
                                   << "SetSceneItemEnabled"
                                   << QJsonObject{{"sceneName", "Main"}, {"sceneItemId", 2},
                                                  {"sceneItemEnabled", true}};
    // An unknown source still sends a request, with item id 0 and enabled true.
    QTest::newRow("unknown source") << action("source")
                                    << QJsonObject{{"scene", "Main"}, {"sourceId", "Nope"}}
                                    << "SetSceneItemEnabled"
                                    << QJsonObject{{"sceneName", "Main"}, {"sceneItemId", 0},
                                                   {"sceneItemEnabled", true}};
}

void TestOBSKeyActions::pressSendsOneRequest()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, settings);
    QFETCH(QString, requestType);
    QFETCH(QJsonObject, requestData);
    QVERIFY(connectPanelWithScenes());

    const QJsonObject sent = nextRequest([&] { m_panel->keyDown(uuid, settings, false); });
    QCOMPARE(sent.value("requestType").toString(), requestType);
    // Key presses send an empty requestId.
    QCOMPARE(sent.value("requestId").toString(), QString());
    QCOMPARE(sent.value("requestData").toObject(), requestData);
}

// Before OBS named its recording folder the file goes to the user's
// pictures; width, height and quality are left to OBS.
void TestOBSKeyActions::screenshotBeforeObsNamedItsFolder()
{
    QVERIFY(connectPanelWithScenes());
    const QJsonObject sent =
        nextRequest([&] { m_panel->keyDown(action("screenshot"), {}, false); });
    QCOMPARE(sent.value("requestType").toString(), QStringLiteral("SaveSourceScreenshot"));
    const QJsonObject data = sent.value("requestData").toObject();
    // QJsonObject::keys returns the keys sorted, so this checks the exact set of three: no width,
    // height or quality is sent.
    QCOMPARE(data.keys(), (QStringList{"imageFilePath", "imageFormat", "sourceName"}));
    // The screenshot is taken of "Main", the current program scene in scriptScenes.
    QCOMPARE(data.value("sourceName").toString(), QStringLiteral("Main"));
    QCOMPARE(data.value("imageFormat").toString(), QStringLiteral("png"));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The expected path is the pictures folder followed by "Screenshot YYYY-MM-DD
    // HH-MM-SS-mmm.png", with a three-digit millisecond part.
    const QRegularExpression name(
        "^" + QRegularExpression::escape(pictures)
        + "/Screenshot \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d-\\d{3}\\.png$");
    QVERIFY2(name.match(data.value("imageFilePath").toString()).hasMatch(),
             qPrintable(data.value("imageFilePath").toString()));
}

void TestOBSKeyActions::pressWithoutConnectionSendsNothing()
{
    // The server runs, but the panel is never pointed at it or connected.
    QVERIFY(m_server->start());
    QSignalSpy state(m_panel.get(), &OBSPropertyInspector::sigSetState);
    for (const char *name : {"record", "studiomode", "screenshot", "source", "shortcutup"})
        m_panel->keyDown(action(name), {{"scene", "Main"}}, false);
    m_panel->keyUp(action("record"), {}, false);
    // Neither the presses nor the key-up send any frame or tell any key a state.
    QCOMPARE(m_server->frames(), QStringList());
    QCOMPARE(state.size(), 0);
}

QTEST_MAIN(TestOBSKeyActions)
#include "tst_obskeyactions.moc"
