// The plugin host with real plugin processes: ovtestplugin (see
// testplugin/main.cpp for what it answers) started from plugin folders made
// in a temporary directory, and raw WebSocket clients for what a plugin
// author could get wrong.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWebSocket>

#include <memory>
#include <signal.h>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "pluginclient.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// Plugin A's action is installed, plugin B's is built in; each key's context is shown by appear()
// in init, so both are known to the server before any test.
const QString kActionA = QStringLiteral("com.example.alpha.action");
const QString kActionB = QStringLiteral("com.example.beta.action");
const QString kContextA = QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9");
const QString kContextB = QStringLiteral("ffeeddccbbaa99887766554433221100");
// The device name sent with every event; keyDownRoundTrip expects it echoed back.
const QString kModel = QStringLiteral("TamblinDidaVur");
// Milliseconds; the upper bound for every wait on a plugin or client.
constexpr int kWait = 10000;

// The peak resident memory of this process, in bytes.
qint64 peakMemory()
{
    // Linux only: without /proc, or without a VmHWM line, the result is -1, which the callers'
    // checks reject.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool logged(const QString &part)
{
    // True when loggedCount finds the text at least once in the collected log.
    return loggedCount(part) > 0;
}

QByteArray compact(const QJsonObject &object)
{
    // One-line JSON, the form in which manifests and commands to the test plugin are written here.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Each plugin's action has three states; a second one may not run inside
// a multi-action.
QJsonObject manifest(const QString &name, const QString &codePath, const QString &action)
{
    // The version 1.2.0 is what scriptPluginRunsWithNode reads back from -info, and the monitored
    // application is what queriesAnswerFromManifests expects.
    const QJsonArray states{QJsonObject(), QJsonObject(), QJsonObject()};
    return QJsonObject{
        {"Name", name},
        {"Version", "1.2.0"},
        {"CodePath", codePath},
        {"Actions", QJsonArray{QJsonObject{{"UUID", action}, {"Name", name + " action"}, {"States", states}},
                               QJsonObject{{"UUID", action + ".single"},
                                           {"SupportedInMultiActions", false}}}},
        {"ApplicationsToMonitor", QJsonObject{{"mac", QJsonArray{"/usr/bin/gedit"}}}},
    };
}

using RawClient = PluginClient;

} // namespace

// Every test starts from init's state: a new temporary folder, alpha installed and beta built in,
// both registered with one key shown each; cleanup tears it all down again.
class TestPluginHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyDownRoundTrip();
    void serverListensOnLoopbackOnly();
    void registrationNeedsAnIssuedUuid_data();
    void registrationNeedsAnIssuedUuid();
    void pluginCannotAddressAnotherPluginsContext();
    void globalSettingsStayWithTheirPlugin();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void killedPluginIsRestarted();
    void pluginThatKeepsExitingIsGivenUp();
    void restartOnRequest_data();
    void restartOnRequest();
    void reloadJSPlugins_data();
    void reloadJSPlugins();
    void restartKillsAPluginThatDoesNotEnd();
    void unusableCodeIsReportedOnce_data();
    void unusableCodeIsReportedOnce();
    void scriptPluginRunsWithNode();
    void queriesAnswerFromManifests();
    void onePluginFolderLoadsAndUninstalls();
    void pluginFolderNames_data();
    void pluginFolderNames();
    void releaseLeavesNoPluginProcess();
    void requestsAreCheckedAsDocumented_data();
    void requestsAreCheckedAsDocumented();
    void multiActionItemEvents_data();
    void multiActionItemEvents();
    void applicationDidTerminateReachesOnlyPlugins();
    void exitWhileCrowdedOutIsNotCounted();
    void silentConnectionsDoNotKeepPluginsOut_data();
    void silentConnectionsDoNotKeepPluginsOut();
    void unfinishedUpgradeIsClosedAtItsDeadline_data();
    void unfinishedUpgradeIsClosedAtItsDeadline();

private:
    QString makePlugin(const QString &root, const QString &name, const QString &action);
    bool waitForRegistration(const QString &folder);
    void appear(const QString &action, const QString &context);
    void verifyGoodPluginServes();
    std::unique_ptr<RawClient> inspector(const QString &boundAction, const QString &boundContext);
    QJsonObject lastReceivedByA(const QString &event);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_builtIn;
    QString m_installed;
    QString m_folderA; // installed
    QString m_folderB; // built in
    OVPluginServer *m_server = nullptr;
    OVPluginManager *m_manager = nullptr;
    // Spy on sigRegisterPlugin, created before loadPlugins so no early registration is missed.
    std::unique_ptr<QSignalSpy> m_registered;
};

void TestPluginHost::initTestCase()
{
    startMessageLog();
    // Every test needs this binary; a failure here stops the whole run with its path in the
    // message.
    QVERIFY2(QFileInfo(QStringLiteral(OV_TEST_PLUGIN)).isExecutable(), OV_TEST_PLUGIN);
}

QString TestPluginHost::makePlugin(const QString &root, const QString &name, const QString &action)
{
    // The .ovPlugin suffix is what pluginFolderNames shows a folder name needs.
    const QString folder = root + "/" + name + ".ovPlugin";
    QDir().mkpath(folder);
    // The code must lie inside the plugin folder, so the plugin gets a copy.
    QFile::copy(QStringLiteral(OV_TEST_PLUGIN), folder + "/testplugin");
    // CodePath is relative to the plugin folder and points at the copy made above.
    writeBytes(folder + "/manifest.json", compact(manifest(name, "testplugin", action)));
    return folder;
}

bool TestPluginHost::waitForRegistration(const QString &folder)
{
    return waitForPluginRegistration(m_manager, *m_registered, folder, kWait);
}

void TestPluginHost::init()
{
    clearMessageLog();
    // Replacing the pointer deletes the previous test's folder with everything in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Two folders within the temporary one; which of them a plugin sits in decides whether it is
    // listed as third-party or private, as queriesAnswerFromManifests checks.
    m_builtIn = m_dir->filePath("Resources/plugins");
    m_installed = m_dir->filePath("data/plugins");
    m_folderA = makePlugin(m_installed, "alpha", kActionA);
    m_folderB = makePlugin(m_builtIn, "beta", kActionB);

    m_server = OVPluginServer::instance();
    // Made before the plugins are loaded, so a plugin that registers at once is still counted.
    m_registered = std::make_unique<QSignalSpy>(m_server, &OVPluginServer::sigRegisterPlugin);
    m_manager = OVPluginManager::instance();
    m_manager->setPluginFolders(m_builtIn, m_installed);
    // Two plugins: alpha from the installed folder and beta from the built-in one.
    QCOMPARE(m_manager->loadPlugins(), 2);
    QVERIFY(waitForRegistration(m_folderA));
    QVERIFY(waitForRegistration(m_folderB));
    // Without a key shown for it, a context is unknown to the server and requests about it are
    // refused, as pluginCannotAddressAnotherPluginsContext shows.
    appear(kActionA, kContextA);
    appear(kActionB, kContextB);
}

void TestPluginHost::cleanup()
{
    // The manager goes first and the spy before the server it watches; both singletons are made
    // anew in the next init.
    OVPluginManager::release();
    m_registered.reset();
    OVPluginServer::release();
    m_manager = nullptr;
    m_server = nullptr;
}

void TestPluginHost::appear(const QString &action, const QString &context)
{
    // Worked from keyDownRoundTrip: settings {volume 3}, then 2, 1 and 0 reach the plugin as
    // column 2, row 1 and state 0.
    m_server->willAppear(action, context, kModel, QJsonObject{{"volume", 3}}, 2, 1, 0, false);
}

// One keyDown to plugin A answered with setTitle: the plugin still serves.
void TestPluginHost::verifyGoodPluginServes()
{
    QSignalSpy titles(m_server, &OVPluginServer::sigSetTitle);
    m_server->keyDown(kActionA, kContextA, kModel, "Keypad", QJsonObject(), 0, 0, 0, false);
    QVERIFY(titles.wait(kWait));
    // The title must be for A's key and no other.
    QCOMPARE(titles.first().at(0).toString(), kContextA);
}

// A raw client registered as the property inspector of one key.
std::unique_ptr<RawClient> TestPluginHost::inspector(const QString &boundAction,
                                                     const QString &boundContext)
{
    auto client = std::make_unique<RawClient>();
    // Each failed step returns nullptr, so callers only need to check the pointer.
    if (!client->open(m_server->getServerPort()))
        return nullptr;
    QSignalSpy registered(m_server, &OVPluginServer::sigRegisterPropertyInspector);
    // A new UUID is issued on each call, as queriesAnswerFromManifests checks; registering needs
    // one that was issued.
    const QString uuid = m_manager->getPluginUUID();
    client->send({{"event", "registerPropertyInspector"}, {"uuid", uuid}});
    if (!registered.wait(kWait))
        return nullptr;
    // The application tells a new inspector the settings of its key.
    m_server->didReceiveSettings(uuid, boundAction, boundContext, kModel, QJsonObject(), 0, 0, 0,
                                 false);
    // Waits until that first message has reached the client.
    if (!client->messages->wait(kWait))
        return nullptr;
    client->socket.setObjectName(uuid);
    return client;
}

void TestPluginHost::keyDownRoundTrip()
{
    QSignalSpy titles(m_server, &OVPluginServer::sigSetTitle);
    QSignalSpy settings(m_server, &OVPluginServer::sigSetSettings);
    QSignalSpy states(m_server, &OVPluginServer::sigSetState);

    m_server->keyDown(kActionA, kContextA, kModel, "Keypad", QJsonObject{{"volume", 4}}, 2, 1, 1,
                      true);
    // Waits for the state, which the test expects after the title and the settings, so those two
    // are counted without waiting again.
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, kWait);

    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles.first().at(0).toString(), kContextA);
    // The test plugin puts the event's fields into its title: action, device name, the fourth
    // argument, column and row, then the last two arguments.
    QCOMPARE(titles.first().at(1).toString(), kActionA + "|" + kModel + "|Keypad|2,1|1|true");
    QCOMPARE(titles.first().at(2).toInt(), 0);
    QCOMPARE(titles.first().at(3).toInt(), 1);

    QCOMPARE(settings.size(), 1);
    QCOMPARE(settings.first().at(0).toString(), kContextA);
    // What the plugin reports: the willAppear it got from init (volume 3, state 0) beside the
    // keyDown's own settings (volume 4) and a presses count of 1.
    const QJsonObject expectedWillAppear{
        {"action", kActionA},
        {"device", kModel},
        {"payload", QJsonObject{{"coordinates", QJsonObject{{"column", 2}, {"row", 1}}},
                                {"isInMultiAction", false},
                                {"settings", QJsonObject{{"volume", 3}}},
                                {"state", 0}}},
    };
    QCOMPARE(settings.first().at(1).toJsonObject(),
             (QJsonObject{{"keyDownSettings", QJsonObject{{"volume", 4}}},
                          {"willAppear", expectedWillAppear},
                          {"presses", 1}}));

    QCOMPARE(states.first().at(0).toString(), kContextA);
    QCOMPARE(states.first().at(1).toInt(), 2);
}

void TestPluginHost::serverListensOnLoopbackOnly()
{
    // The server is bound to the loopback address and to a port the system chose.
    QCOMPARE(m_server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    QVERIFY(m_server->getServerPort() != 0);
    // Where the machine has another address, nothing answers there.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        // Only the first non-loopback IPv4 address is tried; a machine with none skips the check.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket socket;
        QSignalSpy failed(&socket, &QTcpSocket::errorOccurred);
        socket.connectToHost(address, m_server->getServerPort());
        // errorOccurred fires whether the connection is refused or times out; either way no socket
        // may stay connected.
        QVERIFY(failed.wait(kWait));
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        break;
    }
}

void TestPluginHost::registrationNeedsAnIssuedUuid_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("uuid"); // "A": plugin A's live UUID; "inspector": a fresh inspector UUID
    // Each row sends a UUID that must not register: made up, issued for an inspector, already
    // taken by a running plugin, or empty.
    QTest::newRow("made-up plugin UUID") << "registerPlugin" << QUuid::createUuid().toString();
    QTest::newRow("made-up inspector UUID") << "registerPropertyInspector" << QUuid::createUuid().toString();
    QTest::newRow("inspector UUID as plugin") << "registerPlugin" << "inspector";
    QTest::newRow("UUID of a connected plugin") << "registerPlugin" << "A";
    QTest::newRow("empty UUID") << "registerPlugin" << "";
}

void TestPluginHost::registrationNeedsAnIssuedUuid()
{
    QFETCH(QString, event);
    QFETCH(QString, uuid);
    // The placeholders are replaced here, since these UUIDs only exist once init has run.
    if (uuid == QLatin1String("A"))
        uuid = m_manager->getPluginCode(QString(), m_folderA).uuid;
    else if (uuid == QLatin1String("inspector"))
        uuid = m_manager->getPluginUUID();
    const int registrations = m_registered->size();
    QSignalSpy inspectors(m_server, &OVPluginServer::sigRegisterPropertyInspector);

    RawClient client;
    QVERIFY(client.open(m_server->getServerPort()));
    client.send({{"event", event}, {"uuid", uuid}});
    QVERIFY(client.disconnected->wait(kWait));
    // The server closes with the policy-violation code and logs the drop, while no registration of
    // either kind counts and plugin A still answers.
    QCOMPARE(client.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QVERIFY(logged("Plugin server dropped"));
    QCOMPARE(m_registered->size(), registrations);
    QCOMPARE(inspectors.size(), 0);
    verifyGoodPluginServes();
}

void TestPluginHost::pluginCannotAddressAnotherPluginsContext()
{
    QSignalSpy titles(m_server, &OVPluginServer::sigSetTitle);
    // Plugin A is made to send setTitle for plugin B's key, then for a
    // context nobody was told about, then for its own key.
    m_server->sendToPlugin(kActionA, kContextA,
                           compact({{"command", "setTitle"}, {"context", kContextB}, {"title", "taken"}}));
    m_server->sendToPlugin(kActionA, kContextA,
                           compact({{"command", "setTitle"}, {"context", "unknown"}, {"title", "guess"}}));
    m_server->sendToPlugin(kActionA, kContextA,
                           compact({{"command", "setTitle"}, {"context", kContextA}, {"title", "own"}}));
    QVERIFY(titles.wait(kWait));
    // Only the title for A's own key gets through, although it was sent last.
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles.first().at(0).toString(), kContextA);
    QCOMPARE(titles.first().at(1).toString(), QStringLiteral("own"));
    // One refusal for each of the two foreign contexts.
    QCOMPARE(loggedCount("setTitle: context"), 2);
}

void TestPluginHost::globalSettingsStayWithTheirPlugin()
{
    auto senderOfA = inspector(kActionA, kContextA);
    auto otherOfA = inspector(kActionA, kContextA);
    auto inspectorOfB = inspector(kActionB, kContextB);
    // Two inspectors of the same key of A and one of B's key; any failed setup gives a null
    // pointer.
    QVERIFY(senderOfA && otherOfA && inspectorOfB);
    // The registration UUID of plugin B's running process.
    const QString pluginB = m_manager->getPluginCode(QString(), m_folderB).uuid;

    // As the application does when one inspector stores global settings,
    // it hands them on to whatever inspector or plugin it picks.
    connect(m_server, &OVPluginServer::sigSetGlobalSettings, this,
            [&](const QString &, const QJsonObject &settings) {
                // Four targets: B's inspector, B's plugin, B's key and A's other inspector; only
                // the last belongs to plugin A.
                m_server->didReceiveGlobalSettings(inspectorOfB->socket.objectName(), settings);
                m_server->didReceiveGlobalSettings(pluginB, settings);
                m_server->didReceiveGlobalSettings(kContextB, settings);
                m_server->didReceiveGlobalSettings(otherOfA->socket.objectName(), settings);
            });
    const int before = inspectorOfB->messages->size();
    senderOfA->send({{"event", "setGlobalSettings"},
                     {"context", senderOfA->socket.objectName()},
                     {"payload", QJsonObject{{"token", "secret of A"}}}});
    // The one handoff allowed arrives at A's other inspector.
    QVERIFY(otherOfA->messages->wait(kWait));
    const QJsonObject received = otherOfA->message(otherOfA->messages->size() - 1);
    QCOMPARE(received.value("event").toString(), QStringLiteral("didReceiveGlobalSettings"));
    QCOMPARE(received.value("payload").toObject().value("settings").toObject().value("token").toString(),
             QStringLiteral("secret of A"));
    // The three targets that belong to B are refused, one log line each.
    QCOMPARE(loggedCount("refused to pass global settings"), 3);
    QCOMPARE(inspectorOfB->messages->size(), before);
    // The lambda captures locals by reference, so it must not outlive this function.
    m_server->disconnect(this);
}

void TestPluginHost::badInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("message"); // "%I" stands for the client's inspector UUID
    QTest::addColumn<bool>("registered");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("logLine");

    // Worked from the columns: after registering, bad input is logged and the connection stays;
    // before registering, or when too large or silent, the connection is dropped.
    QTest::newRow("malformed JSON") << QByteArray(R"({"event":"getSettings",)") << true << 1 << false << "malformed JSON";
    QTest::newRow("malformed JSON before registering") << QByteArray("hello") << false << 1 << true << "malformed JSON";
    QTest::newRow("JSON array") << QByteArray("[1,2]") << true << 1 << false << "not a JSON object";
    QTest::newRow("unknown event") << QByteArray(R"({"event":"formatDisk","context":"%I"})") << true << 1 << false << "unknown event";
    QTest::newRow("event is a number") << QByteArray(R"({"event":7,"context":"%I"})") << true << 1 << false << "no \"event\" text";
    QTest::newRow("context is a number") << QByteArray(R"({"event":"getSettings","context":5})") << true << 1 << false << "wrong type";
    QTest::newRow("payload is a text") << QByteArray(R"({"event":"setSettings","context":"%I","payload":"x"})") << true << 1 << false << "not an object";
    QTest::newRow("settings missing") << QByteArray(R"({"event":"setSettings","context":"%I"})") << true << 1 << false << "no settings object";
    QTest::newRow("plugin request from an inspector") << QByteArray(R"({"event":"setTitle","context":"%I","payload":{"title":"x"}})") << true << 1 << false << "is not a request of";
    QTest::newRow("another inspector's context") << QByteArray(R"({"event":"getSettings","context":"AAAA"})") << true << 1 << false << "is not its own";
    QTest::newRow("log message without text") << QByteArray(R"({"event":"logMessage","payload":{"message":3}})") << true << 1 << false << "needs a \"message\" text";
    QTest::newRow("request before registering") << QByteArray(R"({"event":"getSettings","context":"x"})") << false << 1 << true << "before registering";
    // Nothing is sent from the column here: the body builds the oversized message itself.
    QTest::newRow("oversized message") << QByteArray() << true << 0 << true << "larger than";
    // Nothing is sent at all; the 300 ms registration timeout set below closes the connection.
    QTest::newRow("never registers") << QByteArray() << false << 0 << true << "did not register within";
    // 500 requests against the limit of 50 a second set below.
    QTest::newRow("flood") << QByteArray(R"({"event":"getSettings","context":"%I"})") << true << 500 << false << "a second; dropping the rest";
}

void TestPluginHost::badInputIsRefused()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, registered);
    QFETCH(int, repeat);
    QFETCH(bool, dropped);
    QFETCH(QString, logLine);
    // Short limits keep the never-registers and flood rows quick; both are set before the client
    // connects.
    m_server->setRegistrationTimeout(300);
    m_server->setMessageRateLimit(50);

    std::unique_ptr<RawClient> client;
    if (registered) {
        client = inspector(kActionA, kContextA);
    } else {
        client = std::make_unique<RawClient>();
        QVERIFY(client->open(m_server->getServerPort()));
    }
    QVERIFY(client);
    QSignalSpy gets(m_server, &OVPluginServer::sigGetSettings);
    QSignalSpy sets(m_server, &OVPluginServer::sigSetSettings);
    QSignalSpy titles(m_server, &OVPluginServer::sigSetTitle);

    // Sent before the row's own message, which for this row is empty and repeated zero times.
    if (QByteArray(QTest::currentDataTag()) == "oversized message") {
        // 1024 characters over the limit before the JSON wrapping is even counted.
        const QString huge(int(OVPluginServer::kMaxMessageSize) + 1024, QLatin1Char('x'));
        client->send({{"event", "logMessage"}, {"payload", QJsonObject{{"message", huge}}}});
    }
    message.replace("%I", client->socket.objectName().toUtf8());
    for (int i = 0; i < repeat; ++i)
        client->socket.sendTextMessage(QString::fromUtf8(message));

    if (dropped) {
        QVERIFY(client->disconnected->wait(kWait));
    } else {
        // The connection stays; a valid request afterwards still counts.
        QTRY_VERIFY_WITH_TIMEOUT(logged(logLine), kWait);
        QCOMPARE(client->socket.state(), QAbstractSocket::ConnectedState);
    }
    // Checked once more for the dropped rows, whose branch above only waited for the disconnect.
    QTRY_VERIFY_WITH_TIMEOUT(logged(logLine), kWait);
    QCOMPARE(sets.size(), 0);
    QCOMPARE(titles.size(), 0);
    // The flood row lets at most 100 of its 500 requests through; every other row none.
    if (repeat > 1)
        QVERIFY2(gets.size() <= 100, qPrintable(QString::number(gets.size())));
    else
        QCOMPARE(gets.size(), 0);
    // Whatever one client sent, plugin A is still served.
    verifyGoodPluginServes();
}

void TestPluginHost::killedPluginIsRestarted()
{
    // The first limit is the restart delay, 200 ms here; the last is the stop timeout, as
    // restartKillsAPluginThatDoesNotEnd uses it.
    m_manager->setLimits({200, 1000, 5, 60000, 3000});
    const qint64 pid = m_manager->pluginProcessId(m_folderA);
    const QString oldUuid = m_manager->getPluginCode(QString(), m_folderA).uuid;
    QVERIFY(pid > 0);
    // SIGKILL gives the plugin no chance to end on its own, so this counts as an unexpected exit.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);

    QTRY_VERIFY_WITH_TIMEOUT(m_manager->pluginProcessId(m_folderA) > 0
                                 && m_manager->pluginProcessId(m_folderA) != pid, kWait);
    QVERIFY(waitForRegistration(m_folderA));
    const QString newUuid = m_manager->getPluginCode(QString(), m_folderA).uuid;
    // A new run is issued a new UUID, and the old one no longer leads to the folder.
    QVERIFY(newUuid != oldUuid);
    QVERIFY(m_manager->pluginFolderForRegistration(oldUuid).isEmpty());
    QVERIFY(logged("exited unexpectedly"));
    verifyGoodPluginServes();
}

// Restarts after 300 ms, then 600 ms, and never earlier; then gives up.
void TestPluginHost::pluginThatKeepsExitingIsGivenUp()
{
    m_manager->setLimits({300, 1000, 2, 60000, 3000});
    const QString folder = m_installed + "/crashing.ovPlugin";
    QDir().mkpath(folder);
    // Each run appends its start time in nanoseconds and exits with 3 before registering; the last
    // argument makes the script executable.
    QVERIFY(writeBytes(folder + "/run.sh", "#!/bin/sh\ndate +%s%N >> runs.log\nexit 3\n", true));
    QVERIFY(writeBytes(folder + "/manifest.json", compact(manifest("crashing", "run.sh", "com.example.crash"))));
    // Three plugins now: alpha, beta and crashing.
    QCOMPARE(m_manager->loadPlugins(), 3);

    QTRY_VERIFY_WITH_TIMEOUT(logged("crashing.ovPlugin exited 3 times in a row"), kWait);
    QFile runs(folder + "/runs.log");
    QVERIFY(runs.open(QIODevice::ReadOnly));
    const QList<QByteArray> starts = runs.readAll().trimmed().split('\n');
    QCOMPARE(starts.size(), 3); // the start and two restarts
    const qint64 nanosecondsPerMs = 1000000;
    // Worked: the first gap must be at least 300 ms, the delay set above, and the second at least
    // 600 ms, twice that.
    QVERIFY2(starts.at(1).toLongLong() - starts.at(0).toLongLong() >= 300 * nanosecondsPerMs, starts.join(' '));
    QVERIFY2(starts.at(2).toLongLong() - starts.at(1).toLongLong() >= 600 * nanosecondsPerMs, starts.join(' '));
    // 0 once the manager has given up and no process runs for the folder.
    QCOMPARE(m_manager->pluginProcessId(folder), 0);
    // One restart line for each restart, and none after giving up.
    QCOMPARE(loggedCount("crashing.ovPlugin restarts in"), 2);
}

void TestPluginHost::restartOnRequest_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<QString>("logLine");
    // Rows: a restart of the current run, the same request while the plugins are still starting,
    // and a UUID nobody was issued.
    QTest::newRow("latest run") << "latest" << true << true << "alpha.ovPlugin restarts on request";
    QTest::newRow("plugins still starting") << "latest" << false << false
                                            << "alpha.ovPlugin not restarted: the plugins are still starting";
    QTest::newRow("unknown") << "unknown" << true << false << "- not restarted";
}

// A restart on request is a new run that registers again; it is no exit
// of the plugin's, and the old run's UUID cannot restart the new one.
void TestPluginHost::restartOnRequest()
{
    QFETCH(QString, uuid);
    QFETCH(bool, loaded);
    QFETCH(bool, restarted);
    QFETCH(QString, logLine);
    const qint64 pid = m_manager->pluginProcessId(m_folderA);
    const qint64 pidB = m_manager->pluginProcessId(m_folderB);
    const QString oldUuid = m_manager->getPluginCode(QString(), m_folderA).uuid;
    // Marks the plugins as done starting; the still-starting row leaves this out, and its restart
    // is refused.
    if (loaded)
        m_manager->changeReststartPluginProgressLoadedState();
    // Cleared so only a registration after the restart is in the spy.
    m_registered->clear();

    // The unknown row uses a fresh random UUID that no run was issued.
    m_manager->restartPlugin(uuid == "latest" ? oldUuid : QUuid::createUuid().toString());
    QCOMPARE(loggedCount(logLine), 1);
    // Refused requests leave the process and the UUID as they were.
    if (!restarted) {
        QCOMPARE(m_manager->pluginProcessId(m_folderA), pid);
        QCOMPARE(m_manager->getPluginCode(QString(), m_folderA).uuid, oldUuid);
        return;
    }
    QVERIFY(waitForRegistration(m_folderA));
    const qint64 newPid = m_manager->pluginProcessId(m_folderA);
    QVERIFY(newPid > 0 && newPid != pid);
    // The old process ends once the new one is up.
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pid), kWait);
    QVERIFY(m_manager->getPluginCode(QString(), m_folderA).uuid != oldUuid);
    QVERIFY(!logged("exited unexpectedly"));
    QVERIFY(!logged("restarts in"));

    // The old run's UUID is refused now, and neither plugin's process changes.
    m_manager->restartPlugin(oldUuid);
    QCOMPARE(loggedCount("- not restarted"), 1);
    QCOMPARE(m_manager->pluginProcessId(m_folderA), newPid);
    QCOMPARE(m_manager->pluginProcessId(m_folderB), pidB);
    verifyGoodPluginServes();
}

void TestPluginHost::reloadJSPlugins_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("running ones too") << true;
    QTest::newRow("only those not running") << false;
}

// Only plugins written in JavaScript are loaded again, the running ones
// only when asked; native ones keep their process.
void TestPluginHost::reloadJSPlugins()
{
    QFETCH(bool, running);
    if (QStandardPaths::findExecutable("node").isEmpty())
        QSKIP("node is not installed");
    // The first limit, the restart delay, is a minute, so the killed plugin is still waiting when
    // the reload comes.
    m_manager->setLimits({60000, 60000, 5, 60000, 3000});
    QStringList scripts;
    for (const QString name : {"running", "waiting"}) {
        const QString folder = m_installed + "/" + name + ".ovPlugin";
        QDir().mkpath(folder);
        QVERIFY(writeBytes(folder + "/plugin.js", "setInterval(() => {}, 1000);\n"));
        QVERIFY(writeBytes(folder + "/manifest.json",
                           compact(manifest(name, "plugin.js", "com.example." + name))));
        scripts << folder;
    }
    // alpha, beta and the two scripts.
    QCOMPARE(m_manager->loadPlugins(), 4);
    const qint64 runningPid = m_manager->pluginProcessId(scripts.at(0));
    const qint64 waitingPid = m_manager->pluginProcessId(scripts.at(1));
    const qint64 nativePid = m_manager->pluginProcessId(m_folderA);
    QVERIFY(runningPid > 0 && waitingPid > 0);
    // Killed: it waits a minute for its restart.
    QCOMPARE(::kill(pid_t(waitingPid), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(logged("waiting.ovPlugin restarts in 60000 ms"), kWait);

    m_manager->reloadJSPlugins(running);
    // The waiting script is started by the reload itself, without its minute's delay.
    const qint64 startedPid = m_manager->pluginProcessId(scripts.at(1));
    QVERIFY(startedPid > 0 && startedPid != waitingPid);
    if (running) {
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->pluginProcessId(scripts.at(0)) > 0
                                     && m_manager->pluginProcessId(scripts.at(0)) != runningPid, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(runningPid), kWait);
    } else {
        // Without the flag the running script keeps its process.
        QCOMPARE(m_manager->pluginProcessId(scripts.at(0)), runningPid);
    }
    QCOMPARE(loggedCount("running.ovPlugin is loaded again"), running ? 1 : 0);
    QCOMPARE(m_manager->pluginProcessId(m_folderA), nativePid);
    // Processes ended by the reload do not count as unexpected exits.
    QCOMPARE(loggedCount("exited unexpectedly"), 1); // the one killed here
}

// A plugin that ignores the request to end is killed after the stop
// timeout and then started again; meanwhile nothing waits for it.
void TestPluginHost::restartKillsAPluginThatDoesNotEnd()
{
    // Stop timeout 300 ms, the last limit.
    m_manager->setLimits({1000, 30000, 5, 60000, 300});
    const QString folder = m_installed + "/stubborn.ovPlugin";
    QDir().mkpath(folder);
    QVERIFY(writeBytes(folder + "/run.sh",
                       "#!/bin/sh\ntrap '' TERM\necho x >> runs.log\nwhile :; do sleep 1; done\n", true));
    QVERIFY(writeBytes(folder + "/manifest.json", compact(manifest("stubborn", "run.sh", "com.example.stubborn"))));
    QCOMPARE(m_manager->loadPlugins(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder + "/runs.log").size() == 2, kWait);
    const qint64 pid = m_manager->pluginProcessId(folder);
    // Without this the restart is refused, as in restartOnRequest.
    m_manager->changeReststartPluginProgressLoadedState();

    QElapsedTimer timer;
    timer.start();
    m_manager->restartPlugin(m_manager->getPluginCode(QString(), folder).uuid);
    // Back before the stop timeout was waited out, however busy the machine.
    QVERIFY(isAlive(pid));
    QVERIFY(!logged("did not stop in time"));
    QCOMPARE(m_manager->pluginProcessId(folder), pid);
    // The second run starts only after the old one is killed, at least 300 ms after the request.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder + "/runs.log").size() == 4, kWait);
    QVERIFY(timer.elapsed() >= 300);
    QVERIFY(logged("stubborn.ovPlugin did not stop in time; killed"));
    // Being killed for the restart is not an unexpected exit.
    QVERIFY(!logged("exited unexpectedly"));
    QVERIFY(!isAlive(pid));
    QVERIFY(m_manager->pluginProcessId(folder) > 0);
}

void TestPluginHost::unusableCodeIsReportedOnce_data()
{
    QTest::addColumn<QString>("codePath");
    QTest::addColumn<QString>("logLine");
    // Rows: a missing file, a file without the executable bit, a folder, a path up and out, an
    // absolute path, and a link inside that points outside.
    QTest::newRow("missing") << "bin/nothere" << "code is missing";
    QTest::newRow("not executable") << "plain.sh" << "code is not executable";
    QTest::newRow("a folder") << "bin" << "code is not executable";
    QTest::newRow("outside its folder") << "../outside.sh" << "outside its folder";
    QTest::newRow("absolute path") << "/bin/true" << "outside its folder";
    QTest::newRow("link leaving its folder") << "link.sh" << "outside its folder";
    // Without a GUI application there is no web engine to run a page in.
    QTest::newRow("web page without a GUI") << "index.html" << "needs a graphical application";
}

void TestPluginHost::unusableCodeIsReportedOnce()
{
    QFETCH(QString, codePath);
    QFETCH(QString, logLine);
    const QString folder = m_installed + "/broken.ovPlugin";
    QDir().mkpath(folder + "/bin");
    QVERIFY(writeBytes(folder + "/plain.sh", "#!/bin/sh\nexit 0\n"));
    // The page is made executable, so only the missing GUI can refuse it.
    QVERIFY(writeBytes(folder + "/index.html", "<html></html>", true));
    // A real executable just outside the plugin folder, so the outside rows are refused for where
    // the code lies and not for being missing.
    QVERIFY(writeBytes(m_installed + "/outside.sh", "#!/bin/sh\nsleep 30\n", true));
    QVERIFY(QFile::link(m_installed + "/outside.sh", folder + "/link.sh"));
    QVERIFY(writeBytes(folder + "/manifest.json", compact(manifest("broken", codePath, "com.example.broken"))));

    QCOMPARE(m_manager->loadPlugins(), 3);
    // The second load logs nothing more: the counts below stay at one.
    QCOMPARE(m_manager->loadPlugins(), 3); // reading again does not retry it
    QCOMPARE(loggedCount("broken.ovPlugin code"), 1);
    QCOMPARE(loggedCount(logLine), 1);
    // No process runs for it.
    QCOMPARE(m_manager->pluginProcessId(folder), 0);
    // The plugin's actions are still known; only its code does not run.
    QCOMPARE(QDir::fromNativeSeparators(m_manager->findPluginPathByUUID("com.example.broken")), folder);
}

void TestPluginHost::scriptPluginRunsWithNode()
{
    if (QStandardPaths::findExecutable("node").isEmpty())
        QSKIP("node is not installed");
    const QString folder = m_installed + "/script.ovPlugin";
    QDir().mkpath(folder);
    QVERIFY(writeBytes(folder + "/plugin.js",
                      "require('fs').writeFileSync('arguments.json', JSON.stringify(process.argv.slice(2)));\n"
                      "setInterval(() => {}, 1000);\n"));
    QVERIFY(writeBytes(folder + "/manifest.json", compact(manifest("script", "plugin.js", "com.example.script"))));
    QCOMPARE(m_manager->loadPlugins(), 3);

    QFile file(folder + "/arguments.json");
    QTRY_VERIFY_WITH_TIMEOUT(file.exists() && QFileInfo(file).size() > 0, kWait);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray arguments = QJsonDocument::fromJson(file.readAll()).array();
    // Four flags, each followed by its value.
    QCOMPARE(arguments.size(), 8);
    QCOMPARE(arguments.at(0).toString(), QStringLiteral("-port"));
    QCOMPARE(arguments.at(1).toString(), QString::number(m_server->getServerPort()));
    QCOMPARE(arguments.at(2).toString(), QStringLiteral("-pluginUUID"));
    QCOMPARE(arguments.at(3).toString(), m_manager->getPluginCode(QString(), folder).uuid);
    QCOMPARE(arguments.at(4).toString(), QStringLiteral("-registerEvent"));
    QCOMPARE(arguments.at(5).toString(), QStringLiteral("registerPlugin"));
    QCOMPARE(arguments.at(6).toString(), QStringLiteral("-info"));
    const QJsonObject info = QJsonDocument::fromJson(arguments.at(7).toString().toUtf8()).object();
    QCOMPARE(info.value("plugin").toObject().value("version").toString(), QStringLiteral("1.2.0"));
    // The plugin's uuid in -info is its folder path without the .ovPlugin suffix.
    QCOMPARE(info.value("plugin").toObject().value("uuid").toString(), m_installed + "/script");
    QVERIFY(!info.value("application").toObject().value("version").toString().isEmpty());
}

// Loading one folder at run time starts its code once; only the plugin
// folders are read; an uninstall notice stops an installed plugin only.
void TestPluginHost::onePluginFolderLoadsAndUninstalls()
{
    const QString kActionG = QStringLiteral("com.example.gamma.action");
    const QString outside = makePlugin(m_dir->filePath("elsewhere"), "gamma", kActionG);
    // A folder outside both plugin folders gives an empty manifest, and its action stays unknown.
    QVERIFY(m_manager->loadPlugin(outside).second.isEmpty());
    QVERIFY(m_manager->findPluginPathByUUID(kActionG).isEmpty());

    const QString gamma = makePlugin(m_installed, "gamma", kActionG);
    QJsonObject claims = readObject(gamma + "/manifest.json");
    // The installed plugin claims PrivateAPI in its manifest.
    claims.insert("PrivateAPI", true);
    QVERIFY(writeBytes(gamma + "/manifest.json", compact(claims)));
    const auto loaded = m_manager->loadPlugin(gamma);
    // first names the folder, second is the manifest as read.
    QCOMPARE(loaded.first, QStringLiteral("gamma.ovPlugin"));
    QCOMPARE(loaded.second.value("Name").toString(), QStringLiteral("gamma"));
    QVERIFY(!loaded.second.contains("PrivateAPI")); // only the built-in folder grants it
    QVERIFY(waitForRegistration(gamma));
    const qint64 pid = m_manager->pluginProcessId(gamma);
    // The same folder with a trailing slash gives the same manifest and starts no second process.
    QCOMPARE(m_manager->loadPlugin(gamma + "/").second, loaded.second);
    QCOMPARE(m_manager->pluginProcessId(gamma), pid);
    QStringList installedNames;
    for (const auto &plugin : m_manager->getThirdPartyPluginsData())
        installedNames << plugin.first;
    // The installed ones, in this order; beta is listed as private, being built in.
    QCOMPARE(installedNames, (QStringList{"alpha.ovPlugin", "gamma.ovPlugin"}));
    QCOMPARE(m_manager->getPrivatePluginsData().keys(), QStringList{"beta.ovPlugin"});

    // An installed plugin's data goes, its action counts as removed and its process ends.
    m_manager->onUninstallPlugin("gamma.ovPlugin", m_installed);
    QVERIFY(m_manager->getThirdPartyPluginData("gamma.ovPlugin").isEmpty());
    QVERIFY(OVPluginManager::isPluginRemoved(kModel, kActionG));
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pid), kWait);
    // The same notice for a built-in plugin changes nothing.
    m_manager->onUninstallPlugin("beta.ovPlugin", m_builtIn);
    QVERIFY(!m_manager->getPrivatePluginData("beta.ovPlugin").isEmpty());
    verifyGoodPluginServes();
}

void TestPluginHost::pluginFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // Worked: "..ovPlugin" is "." followed by ".ovPlugin"; the suffix is matched with its case, so
    // ".ovplugin" does not count.
    QTest::newRow("plain") << "com.example.tool.ovPlugin" << true;
    QTest::newRow("suffix only") << ".ovPlugin" << false;
    QTest::newRow("other suffix") << "tool.ovplugin" << false;
    QTest::newRow("parent") << "../tool.ovPlugin" << false;
    QTest::newRow("dots") << "..ovPlugin" << false;
    QTest::newRow("path") << "a/tool.ovPlugin" << false;
    QTest::newRow("backslash") << "a\\tool.ovPlugin" << false;
    QTest::newRow("NUL") << QString("a") + QChar(0) + "tool.ovPlugin" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPluginHost::pluginFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(OVPluginManager::isPluginFolderName(name), accepted);
}

void TestPluginHost::queriesAnswerFromManifests()
{
    QCOMPARE(QDir::fromNativeSeparators(m_manager->findPluginPathByUUID(kActionA)), m_folderA);
    QCOMPARE(m_manager->findPluginPathByUUID("com.example.none"), QString());
    QCOMPARE(m_manager->findActionDataFromPluginByUUID(kActionB).value("Name").toString(),
             QStringLiteral("beta action"));
    QVERIFY(m_manager->findActionDataFromPluginByUUID("com.example.none").isEmpty());

    QCOMPARE(m_manager->getThirdPartyPluginData("alpha.ovPlugin").value("Name").toString(), QStringLiteral("alpha"));
    QVERIFY(m_manager->getPrivatePluginData("alpha.ovPlugin").isEmpty());
    QCOMPARE(m_manager->getPrivatePluginData("beta.ovPlugin").value("Name").toString(), QStringLiteral("beta"));
    QVERIFY(m_manager->getThirdPartyPluginData("beta.ovPlugin").isEmpty());
    QCOMPARE(m_manager->getApplicationToMonitorByActionUUID(kActionA), QStringList{"/usr/bin/gedit"});

    // An empty UUID looks the plugin up by folder; the UUID found then looks up the same plugin.
    const PluginCodeInfo byFolder = m_manager->getPluginCode(QString(), m_folderA);
    const PluginCodeInfo byCode = m_manager->getPluginCode(byFolder.uuid);
    QVERIFY(!byFolder.uuid.isEmpty());
    QCOMPARE(byCode.uuid, byFolder.uuid);
    QCOMPARE(byCode.code, QStringLiteral("alpha.ovPlugin"));
    QCOMPARE(QDir::fromNativeSeparators(byCode.dirPath), m_folderA);
    QVERIFY(byCode.socket != nullptr);
    // handle holds the socket pointer's value.
    QCOMPARE(byCode.handle, reinterpret_cast<quintptr>(byCode.socket));
    // An unknown UUID gives empty info.
    QVERIFY(m_manager->getPluginCode("not issued").uuid.isEmpty());

    auto page = inspector(kActionB, kContextB);
    QVERIFY(page);
    // An inspector's UUID leads to the plugin whose key it inspects.
    const PluginCodeInfo ofInspector = m_manager->getPluginCode(page->socket.objectName());
    QCOMPARE(ofInspector.code, QStringLiteral("beta.ovPlugin"));
    QVERIFY(ofInspector.socket != nullptr);
    QVERIFY(m_manager->getPluginUUID() != m_manager->getPluginUUID());

    // A plugin whose folder went away counts as removed; an unknown action does not.
    const qint64 pidB = m_manager->pluginProcessId(m_folderB);
    {
        // A page change looks at each folder once: what it saw holds until it ends.
        const OVPluginManager::PresenceSnapshot pageChange;
        QVERIFY(!OVPluginManager::isPluginRemoved(kModel, kActionB));
        QVERIFY(QDir(m_folderB).removeRecursively());
        // Deleted while the snapshot lives, the folder still counts as present.
        QVERIFY(!OVPluginManager::isPluginRemoved(kModel, kActionB));
    }
    // Once the snapshot is gone the removal is seen.
    QVERIFY(OVPluginManager::isPluginRemoved(kModel, kActionB));
    // Reading the folders again finds only alpha, drops beta's actions and ends its process.
    QCOMPARE(m_manager->loadPlugins(), 1);
    QVERIFY(OVPluginManager::isPluginRemoved(kModel, kActionB));
    QVERIFY(m_manager->findPluginPathByUUID(kActionB).isEmpty());
    QVERIFY(!isAlive(pidB));
    QVERIFY(!OVPluginManager::isPluginRemoved(kModel, kActionA));
    QVERIFY(!OVPluginManager::isPluginRemoved(kModel, "com.example.none"));
}

void TestPluginHost::releaseLeavesNoPluginProcess()
{
    // Stop timeout 500 ms.
    m_manager->setLimits({1000, 30000, 5, 60000, 500});
    // A plugin that ignores the polite request and leaves a helper behind.
    const QString folder = m_installed + "/stubborn.ovPlugin";
    QDir().mkpath(folder);
    // The helper runs in the background and its pid is written out; the script itself ignores
    // SIGTERM.
    QVERIFY(writeBytes(folder + "/run.sh",
                      "#!/bin/sh\ntrap '' TERM\nsleep 1000 &\necho $! > helper.pid\n"
                      "while :; do sleep 0.1; done\n", true));
    QVERIFY(writeBytes(folder + "/manifest.json", compact(manifest("stubborn", "run.sh", "com.example.stubborn"))));
    QCOMPARE(m_manager->loadPlugins(), 3);
    QFile helperFile(folder + "/helper.pid");
    QTRY_VERIFY_WITH_TIMEOUT(helperFile.exists() && QFileInfo(helperFile).size() > 0, kWait);
    QVERIFY(helperFile.open(QIODevice::ReadOnly));
    // Three plugin processes and the helper.
    const QList<qint64> pids{m_manager->pluginProcessId(m_folderA), m_manager->pluginProcessId(m_folderB),
                             m_manager->pluginProcessId(folder), helperFile.readAll().trimmed().toLongLong()};
    for (qint64 pid : pids)
        QVERIFY(pid > 0 && isAlive(pid));

    QElapsedTimer timer;
    timer.start();
    OVPluginManager::release();
    m_manager = nullptr;
    // Release returns within 5 s although one plugin ignores the request to end.
    QVERIFY(timer.elapsed() < 5000);
    // The orphaned helper is reaped by whoever adopted it; it is dead already.
    for (qint64 pid : pids)
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pid), 2000);
    // The stubborn plugin was killed after the stop timeout.
    QVERIFY(logged("stubborn.ovPlugin did not stop in time"));
}

// What plugin A last received of `event`, as it reports it on request.
QJsonObject TestPluginHost::lastReceivedByA(const QString &event)
{
    QSignalSpy logs(m_server, &OVPluginServer::sigPrintLog);
    // "last" asks the test plugin to report what it last received of that event; the report
    // arrives as a log line.
    m_server->sendToPlugin(kActionA, kContextA, compact({{"command", "last"}, {"event", event}}));
    if (!logs.wait(kWait))
        return QJsonObject();
    const QString line = logs.first().at(0).toString();
    // Worked: for the line x: {"a":1}, indexOf(": {") + 2 lands on the brace; without that text
    // the parse fails and the object is empty.
    return QJsonDocument::fromJson(line.mid(line.indexOf(": {") + 2).toUtf8()).object();
}

void TestPluginHost::requestsAreCheckedAsDocumented_data()
{
    QTest::addColumn<QJsonObject>("request"); // sent by plugin A about its key
    QTest::addColumn<QString>("logLine");     // empty: accepted

    // A lamp request within bounds: every array member is a whole number from 0 to 255.
    const QJsonObject lamp{{"controlType", "lampControl"}, {"lampType", ""},
                           {"lampControlArray", QJsonArray{1, 255, 0}}};
    // object is taken by value, so each row changes its own copy of lamp.
    auto with = [](QJsonObject object, const QString &key, const QJsonValue &value) {
        object.insert(key, value);
        return object;
    };
    // Every request is about A's own key; the action is left out only where a row tests that.
    auto request = [](const QString &event, const QJsonObject &payload, bool withAction = true) {
        QJsonObject object{{"event", event}, {"context", kContextA}, {"payload", payload}};
        if (withAction)
            object.insert("action", kActionA);
        return object;
    };
    QTest::newRow("sendToDevice") << request("sendToDevice", lamp) << "";
    QTest::newRow("sendToDevice without action") << request("sendToDevice", lamp, false) << "sendToDevice: needs an \"action\"";
    QTest::newRow("lamp array of text") << request("sendToDevice", with(lamp, "lampControlArray", QJsonArray{"x"})) << "wrong lamp control members";
    QTest::newRow("lamp array past a byte") << request("sendToDevice", with(lamp, "lampControlArray", QJsonArray{256})) << "wrong lamp control members";
    QTest::newRow("lamp array negative") << request("sendToDevice", with(lamp, "lampControlArray", QJsonArray{-1})) << "wrong lamp control members";
    QTest::newRow("lamp device a text") << request("sendToDevice", with(lamp, "device", "x")) << "wrong lamp control members";
    QTest::newRow("lamp vid a text") << request("sendToDevice", with(lamp, "device", QJsonObject{{"vid", "x"}})) << "wrong lamp control members";
    QTest::newRow("sendToPropertyInspector") << request("sendToPropertyInspector", QJsonObject{{"count", 5}}) << "";
    QTest::newRow("sendToPropertyInspector without action") << request("sendToPropertyInspector", QJsonObject{{"count", 5}}, false) << "sendToPropertyInspector: needs an \"action\"";
    // The action has three states, 0 to 2, so 2 is the last one allowed.
    QTest::newRow("setState last state") << request("setState", QJsonObject{{"state", 2}}) << "";
    QTest::newRow("setState past the states") << request("setState", QJsonObject{{"state", 3}}) << "the action has no state 3";
    QTest::newRow("setTitle past the states") << request("setTitle", QJsonObject{{"title", "x"}, {"state", 3}}) << "the action has no state 3";
    QTest::newRow("setImage past the states") << request("setImage", QJsonObject{{"image", ""}, {"state", 7}}) << "the action has no state 7";
}

void TestPluginHost::requestsAreCheckedAsDocumented()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, logLine);
    QSignalSpy devices(m_server, &OVPluginServer::sigSendToDevice);
    QSignalSpy inspectors(m_server, &OVPluginServer::sigSendToPropertyInspector);
    QSignalSpy states(m_server, &OVPluginServer::sigSetState);
    QSignalSpy titles(m_server, &OVPluginServer::sigSetTitle);
    QSignalSpy images(m_server, &OVPluginServer::sigSetImage);
    // An accepted request is handed on exactly once, through whichever of these five signals fits.
    auto handed = [&] {
        return devices.size() + inspectors.size() + states.size() + titles.size() + images.size();
    };

    // "send" makes plugin A send the message to the server as its own request.
    m_server->sendToPlugin(kActionA, kContextA, compact({{"command", "send"}, {"message", request}}));
    if (logLine.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(handed(), 1, kWait);
        // No refusal is logged for an accepted request.
        QCOMPARE(loggedCount("refused"), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(loggedCount(logLine), 1, kWait);
        QCOMPARE(handed(), 0);
    }
}

void TestPluginHost::multiActionItemEvents_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("userDesiredState");
    QTest::newRow("supported in multi-actions") << kActionA << 0;
    // The not-supported row expects userDesiredState 1 in the payload, the supported row 0.
    QTest::newRow("not supported in multi-actions") << kActionA + ".single" << 1;
}

void TestPluginHost::multiActionItemEvents()
{
    QFETCH(QString, action);
    QFETCH(int, userDesiredState);
    const QString item = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    const QString device = QStringLiteral("F3A9C1E07B2D4E6F8A1B3C5D7E9F0A2B");
    const QJsonObject settings{{"volume", 7}};
    QSignalSpy titles(m_server, &OVPluginServer::sigSetTitle);
    QSignalSpy settingsSet(m_server, &OVPluginServer::sigSetSettings);

    // An item of a multi-action, not a key: its context is an item UUID the server never showed as
    // a key.
    m_server->multiActionItemKeyDown(action, item, device, settings, 2, 1, 1);
    // The plugin answers a keyDown with three requests about its context:
    // an item names no key, so each is refused.
    QTRY_COMPARE_WITH_TIMEOUT(loggedCount("is not its own"), 3, kWait);
    m_server->multiActionItemKeyUp(action, item, device, settings, 2, 1, 1);

    // Both events must reach the plugin with this payload, isInMultiAction set.
    const QJsonObject payload{{"coordinates", QJsonObject{{"column", 2}, {"row", 1}}},
                              {"isInMultiAction", true},
                              {"settings", settings},
                              {"state", 1},
                              {"userDesiredState", userDesiredState}};
    for (const QString event : {"keyDown", "keyUp"}) {
        QCOMPARE(lastReceivedByA(event), (QJsonObject{{"action", action},
                                                      {"context", item},
                                                      {"device", device},
                                                      {"event", event},
                                                      {"payload", payload}}));
    }
    // None of the plugin's answers reached the application.
    QCOMPARE(titles.size(), 0);
    QCOMPARE(settingsSet.size(), 0);
}

void TestPluginHost::applicationDidTerminateReachesOnlyPlugins()
{
    auto page = inspector(kActionA, kContextA);
    QVERIFY(page);
    const QString uuid = page->socket.objectName();
    const int before = page->messages->size();
    // The termination is not delivered to an inspector and the launch is: one message arrives, and
    // it is the launch.
    m_server->applicationDidTerminate(uuid, "/usr/bin/gedit");
    m_server->applicationDidLaunch(uuid, "/usr/bin/gedit");
    QTRY_COMPARE_WITH_TIMEOUT(page->messages->size(), before + 1, kWait);
    QCOMPARE(page->message(before).value("event").toString(), QStringLiteral("applicationDidLaunch"));

    const QString pluginA = m_manager->getPluginCode(QString(), m_folderA).uuid;
    m_server->applicationDidTerminate(pluginA, "/usr/bin/gedit");
    // A plugin gets it with empty action and device and its own UUID as the context.
    QCOMPARE(lastReceivedByA("applicationDidTerminate"),
             (QJsonObject{{"action", ""}, {"context", pluginA}, {"device", ""},
                          {"event", "applicationDidTerminate"},
                          {"payload", QJsonObject{{"application", "/usr/bin/gedit"}}}}));
}

// A plugin that ends unregistered while strangers crowded the server is
// started again without counting; the same exit without a crowd counts.
void TestPluginHost::exitWhileCrowdedOutIsNotCounted()
{
    // Restart delay 50 ms.
    m_manager->setLimits({50, 100, 0, 60000, 3000});
    const QString folder = m_installed + "/crowded.ovPlugin";
    QVERIFY(writeBytes(folder + "/run.sh",
                       "#!/bin/sh\necho run >> runs.log\nwhile [ ! -f go ]; do sleep 0.05; done\nexit 3\n", true));
    QVERIFY(writeBytes(folder + "/manifest.json", compact(manifest("crowded", "run.sh", "com.example.crowded"))));
    QCOMPARE(m_manager->loadPlugins(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + "/runs.log"), kWait);

    std::vector<std::unique_ptr<RawClient>> strangers;
    // One more than kMaxUnregisteredConnections, so at least one connection is crowded out.
    for (int i = 0; i <= OVPluginServer::kMaxUnregisteredConnections; ++i) {
        strangers.push_back(std::make_unique<RawClient>());
        QVERIFY(strangers.back()->open(m_server->getServerPort()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_server->crowdedOutCount() > 0, kWait);
    // The first run may exit only once the crowd is there.
    QVERIFY(writeBytes(folder + "/go", ""));

    // Worked: the first run, crowded out, is not counted; the second finds go at once, exits and
    // is the one counted exit, so runs.log holds two lines.
    QTRY_VERIFY_WITH_TIMEOUT(logged("crowded.ovPlugin exited 1 times in a row"), kWait);
    QCOMPARE(loggedCount("crowded.ovPlugin ended before it could register"), 1);
    QCOMPARE(readBytes(folder + "/runs.log"), QByteArray("run\nrun\n"));
    verifyGoodPluginServes();
}

// Another local user holds every connection it can, silent, with part of a
// frame on each; a plugin started meanwhile still registers and is served,
// and what the host buffers for them stays small.
void TestPluginHost::silentConnectionsDoNotKeepPluginsOut_data()
{
    QTest::addColumn<qint64>("bytes"); // left unfinished on each connection
    QTest::addColumn<QString>("part"); // of a frame, or of the upgrade request
    QTest::newRow("4 MiB half-frames") << qint64(4 * 1024 * 1024) << "frame";
    QTest::newRow("1 KiB half-frames") << qint64(1024) << "frame";
    QTest::newRow("790 KiB upgrade requests") << qint64(790 * 1024) << "request";
}

void TestPluginHost::silentConnectionsDoNotKeepPluginsOut()
{
#ifdef ORVANE_SANITIZE
    QSKIP("measures this process's resident memory, which AddressSanitizer's shadow memory "
          "and quarantine make meaningless");
#endif
    QFETCH(qint64, bytes);
    QFETCH(QString, part);
    // 256 connections, held by the helper process.
    constexpr int kConnections = 256;
    QProcess clients;
    clients.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // OV_SILENT_CLIENTS gets the port, the connection count, the bytes and whether they are part
    // of a frame or of an upgrade request.
    clients.start(QStringLiteral(OV_SILENT_CLIENTS),
                  {QString::number(m_server->getServerPort()), QString::number(kConnections),
                   QString::number(bytes), part});
    // Every connection has been taken and has sent its part of a frame.
    QTRY_VERIFY_WITH_TIMEOUT(clients.peek(64).contains("held"), kWait);
    // Held for 3 s, the time the host needs to read it all, before the
    // plugin starts: the host's memory must not grow meanwhile.
    constexpr qint64 kMemoryBound = 200 * 1024 * 1024;
    // qWaitFor returns true as soon as the peak reaches the bound, which fails the check.
    QVERIFY(!QTest::qWaitFor([] { return peakMemory() >= kMemoryBound; }, 3000));

    const QString action = QStringLiteral("com.example.late.action");
    const QString folder = makePlugin(m_installed, "late", action);
    QCOMPARE(m_manager->loadPlugins(), 3);
    QVERIFY(waitForRegistration(folder));
    QSignalSpy titles(m_server, &OVPluginServer::sigSetTitle);
    // A new context for the late plugin's key, shown before it is pressed.
    m_server->willAppear(action, kContextB + "1", kModel, QJsonObject(), 0, 0, 0, false);
    m_server->keyDown(action, kContextB + "1", kModel, "Keypad", QJsonObject(), 0, 0, 0, false);
    QVERIFY(titles.wait(kWait));

    const qint64 peak = peakMemory();
    // Shifting by 20 gives MiB.
    qInfo("peak resident memory %lld MiB, %llu connections crowded out", peak >> 20,
          m_server->crowdedOutCount());
    QVERIFY2(peak > 0 && peak < kMemoryBound, qPrintable(QString::number(peak)));
    // The crowd does not flood the log either.
    QVERIFY(loggedCount("Plugin server dropped") < 100);
    // The helper is killed so its connections close before the next test.
    clients.kill();
    QVERIFY(clients.waitForFinished(kWait));
}

// A connection has 2 s for its WebSocket upgrade, whatever it sends
// meanwhile; the server answers none of these and stays open to others.
void TestPluginHost::unfinishedUpgradeIsClosedAtItsDeadline_data()
{
    // The request head without its key and version headers and without the closing blank line.
    const QByteArray start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\n";
    const QByteArray end = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n";
    QByteArray oversized = start;
    // Five filler headers of 4000 bytes each make the complete request about 20 KiB.
    for (int line = 0; line < 5; ++line)
        oversized += "X-Filler-" + QByteArray::number(line) + ": " + QByteArray(4000, 'x') + "\r\n";
    oversized += end;
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("a request that stops half-way") << start;
    QTest::newRow("a whole request of 20 KiB") << oversized;
}

void TestPluginHost::unfinishedUpgradeIsClosedAtItsDeadline()
{
    QFETCH(QByteArray, sent);
    QTcpSocket peer;
    QSignalSpy closed(&peer, &QTcpSocket::disconnected);
    peer.connectToHost(QHostAddress::LocalHost, m_server->getServerPort());
    QVERIFY(peer.waitForConnected(kWait));
    QElapsedTimer elapsed;
    elapsed.start();
    peer.write(sent);
    // Up to 5 s: the 2 s deadline plus room for a busy machine.
    QVERIFY(closed.wait(2000 + 3000));
    // Closed no earlier than 1.5 s, so even a complete but oversized request is held until the
    // deadline.
    QVERIFY2(elapsed.elapsed() >= 1500, qPrintable(QString::number(elapsed.elapsed())));
    // No bytes of any answer came back.
    QCOMPARE(peer.readAll(), QByteArray());

    PluginClient client;
    // A new client still connects afterwards.
    QVERIFY(client.open(m_server->getServerPort()));
    verifyGoodPluginServes();
}

QTEST_GUILESS_MAIN(TestPluginHost)
#include "tst_pluginhost.moc"
