// The obs-websocket 5 client against a loopback stand-in for OBS Studio:
// the handshake, the message framing, lost connections and bad frames.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "OBSWebSocketPlugin/obsmessage.h"
#include "OBSWebSocketPlugin/obsversion.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "OVCommon/src/language/languageutilities.h"
#include "childtestrun.h"
#include "core/ovcoreconfiguration.h"
#include "fakeobsserver.h"
#include "testsupport.h"

namespace {

// Upper bound in milliseconds for each signal wait and QTRY condition; a passing wait returns as
// soon as its signal arrives, so this only lengthens a failing run.
constexpr int kWait = 10000;
// Password the server is started with wherever a test needs authentication.
const QString kPassword = QStringLiteral("supersecretpassword");
// The exact sigError text expected when an attempt ends before identification; it is compared
// verbatim, so it depends on initTestCase selecting English.
const QString kNoConnection =
    QStringLiteral("Unable To Connect to OBS Studio, Please Enter Correct Server Information");

// A frame that is not a JSON object parses to an empty object, so a comparison against it fails
// instead of crashing.
QJsonObject parsed(const QString &frame)
{
    return QJsonDocument::fromJson(frame.toUtf8()).object();
}

// The TCP connection attempts the kernel counted in this process's network:
// "ActiveOpens" of the two "Tcp:" lines of /proc/net/snmp; -1 when unread.
qint64 tcpActiveOpens()
{
    // The file only exists on Linux; elsewhere the open fails and -1 makes the callers' checks
    // fail.
    QFile snmp("/proc/net/snmp");
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    // The file has a header line of field names and a line of values, and both begin with "Tcp:".
    QList<QByteArray> tcp;
    for (const QByteArray &line : snmp.readAll().split('\n')) {
        if (line.startsWith("Tcp:"))
            tcp.append(line);
    }
    // Any count other than exactly two means the layout is not the expected pair of lines.
    if (tcp.size() != 2)
        return -1;
    // simplified() collapses runs of spaces, so a field name and its value share an index after
    // the split, e.g. "ActiveOpens" at index 5 reads values[5].
    const QList<QByteArray> names = tcp[0].simplified().split(' ');
    const QList<QByteArray> values = tcp[1].simplified().split(' ');
    const qsizetype column = names.indexOf("ActiveOpens");
    // Index 0 is the "Tcp:" label itself, so only a column above 0 names a counter; a value that
    // is not a number reads as 0.
    return column > 0 && column < values.size() ? values[column].toLongLong() : -1;
}

} // namespace

// Every slot gets a new server and client from init() and loses both in cleanup(), so no
// connection or timer carries over between tests.
class TestOBSWebSocketClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void identifiesWithTheAuthenticationString_data();
    void identifiesWithTheAuthenticationString();
    void failedHandshakeReportsTheError();
    void lossAfterASessionIsNoError();
    void reconnectsOnlyWhenSwitchedOn_data();
    void reconnectsOnlyWhenSwitchedOn();
    void lossesWithinTheDelayDoNotStackAttempts();
    void oneAttemptPerRetry();
    void oneAttemptPerRetryChild();
    void eachRetryIsReported();
    void silentHostTimesOut();
    void refusesWhatCannotConnect();
    void framesRequests();
    void requestIds();
    void messageParts_data();
    void messageParts();
    void badFramesAreIgnored();
    void realObsStudio();

private:
    // Starts the server, points the client at it and returns whether the handshake finished within
    // kWait; an empty password means no authentication.
    bool identify(const QString &password = QString());

    // The loopback server the client talks to; it records the frames it receives.
    std::unique_ptr<FakeObsServer> m_server;
    std::unique_ptr<OBSWebSocketClient> m_client;
};

void TestOBSWebSocketClient::initTestCase()
{
    // The failure text tells how to get the private home the tests need.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    // English is selected so that kNoConnection matches the client's translated text.
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

void TestOBSWebSocketClient::init()
{
    m_server = std::make_unique<FakeObsServer>();
    m_client = std::make_unique<OBSWebSocketClient>();
    // Each test then sets only the port, and sometimes the password.
    m_client->setWebSocketServerHost("127.0.0.1");
}

void TestOBSWebSocketClient::cleanup()
{
    // The client is destroyed while the server still exists.
    m_client.reset();
    m_server.reset();
}

bool TestOBSWebSocketClient::identify(const QString &password)
{
    // A server that fails to listen makes the helper fail before anything is connected.
    if (!m_server->start(password))
        return false;
    m_client->setWebSocketServerPort(m_server->port());
    m_client->setWebSocketServerPassword(password);
    // The spy is made before the connect call, so an early sigHelloFinished is not missed.
    QSignalSpy hello(m_client.get(), &OBSWebSocketClient::sigHelloFinished);
    m_client->connectToOBSStudioWebSocketServer();
    return hello.wait(kWait);
}

void TestOBSWebSocketClient::identifiesWithTheAuthenticationString_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("authentication");
    // The expected value is a fixed precomputed string for kPassword and whatever salt and
    // challenge the server uses.
    QTest::newRow("server asks for a password")
        << kPassword << "1Cg894QEH+6ULERZ82Ej/tvhbmqhc8+rD8vB+5bpMn7=";
    // With no password the client must send whatever authenticationString returns for three empty
    // inputs.
    QTest::newRow("server asks for none")
        << QString() << OBSWebSocketClient::authenticationString("", "", "");
}

void TestOBSWebSocketClient::identifiesWithTheAuthenticationString()
{
    QFETCH(QString, password);
    QFETCH(QString, authentication);
    QVERIFY(identify(password));
    // Only the Identify message may reach the server during the handshake, so exactly one frame is
    // recorded.
    QCOMPARE(m_server->frames().size(), 1);
    // The whole object is compared, so an extra or missing key in Identify fails.
    QCOMPARE(parsed(m_server->frames().first()),
             QJsonObject({{"op", 1}, {"d", QJsonObject{{"rpcVersion", 1}, {"authentication", authentication}}}}));
}

// Closed before it was ever identified: the user is told once per loss.
void TestOBSWebSocketClient::failedHandshakeReportsTheError()
{
    QVERIFY(m_server->start(kPassword));
    m_client->setWebSocketServerPort(m_server->port());
    // A wrong password makes the server close the connection before the session is identified.
    m_client->setWebSocketServerPassword("wrong");
    QStringList events;
    connect(m_client.get(), &OBSWebSocketClient::sigConnectStateChanged, this,
            [&](bool connected) { events << (connected ? "connected" : "disconnected"); });
    connect(m_client.get(), &OBSWebSocketClient::sigError, this, [&](const QString &text) { events << text; });
    m_client->connectToOBSStudioWebSocketServer();
    // Waits for all three events before checking their order: connected once the socket opens,
    // disconnected on the close, and the error only after that.
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, kWait);
    QCOMPARE(events, (QStringList{"connected", "disconnected", kNoConnection}));
}

// The loss of a session is no error; a later connection that fails is,
// however good the earlier session was.
void TestOBSWebSocketClient::lossAfterASessionIsNoError()
{
    // A full session exists before the loss.
    QVERIFY(identify(kPassword));
    QSignalSpy state(m_client.get(), &OBSWebSocketClient::sigConnectStateChanged);
    QSignalSpy error(m_client.get(), &OBSWebSocketClient::sigError);
    // Stopping the server ends the identified session from the server side.
    m_server->stop();
    QVERIFY(state.wait(kWait));
    QCOMPARE(state.first().first().toBool(), false);
    // An identified session that ends must not raise sigError.
    QCOMPARE(error.size(), 0);

    // The server is gone, so this attempt fails, and a failure is reported even after a good
    // session.
    m_client->connectToOBSStudioWebSocketServer();
    QVERIFY(error.wait(kWait));
    QCOMPARE(TestSupport::firstArguments(error), QStringList{kNoConnection});
}

void TestOBSWebSocketClient::reconnectsOnlyWhenSwitchedOn_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestOBSWebSocketClient::reconnectsOnlyWhenSwitchedOn()
{
    QFETCH(bool, reconnect);
    // The session is identified before the reconnect switch is set.
    QVERIFY(identify());
    m_client->enableReconnect(reconnect);
    QSignalSpy connected(m_server.get(), &FakeObsServer::clientConnected);
    QSignalSpy hello(m_client.get(), &OBSWebSocketClient::sigHelloFinished);
    QElapsedTimer clock;
    // The timer starts after the drop, so the elapsed time measures only the client's delay.
    m_server->dropConnection();
    clock.start();
    // The wait must succeed exactly when reconnecting is on; when off, no connection may arrive
    // within the delay plus 2000 ms.
    QCOMPARE(connected.wait(OBSWebSocketClient::kReconnectDelayMs + 2000), reconnect);
    if (reconnect) {
        // Multiplying before dividing keeps the bound exact in integer arithmetic: were the delay
        // 5000 ms, the earliest accepted reconnect would be at 4700 ms.
        QVERIFY2(clock.elapsed() >= OBSWebSocketClient::kReconnectDelayMs * 94 / 100, // a coarse timer
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(hello.wait(kWait)); // a whole new session
    }
}

// A Connect press during the wait restarts the one timer: the attempts do
// not add up.
void TestOBSWebSocketClient::lossesWithinTheDelayDoNotStackAttempts()
{
    // Starting and stopping the server yields a port on which nothing listens, so every attempt is
    // refused.
    QVERIFY(m_server->startSilent());
    const quint16 closedPort = m_server->port();
    m_server->stop();
    m_client->setWebSocketServerPort(closedPort);
    m_client->enableReconnect(true);
    QSignalSpy lost(m_client.get(), &OBSWebSocketClient::sigConnectStateChanged);
    // One line for the attempts that fail alike, naming what was tried.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Cannot connect to OBS Studio at ws://127.0.0.1:%1"
                                                   " - Connection refused")
                                        .arg(closedPort)));
    // Follows ignoreMessage, which absorbs one matching line; a second identical warning or any
    // other warning mentioning OBS Studio then fails the test.
    QTest::failOnWarning(QRegularExpression("OBS Studio"));
    m_client->connectToOBSStudioWebSocketServer();
    // The first refusal is reported as a state change.
    QVERIFY(lost.wait(kWait));
    // This second call comes during the reconnect delay after the first loss.
    m_client->connectToOBSStudioWebSocketServer();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, kWait);
    // One timed attempt follows, not one per loss.
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 3, OBSWebSocketClient::kReconnectDelayMs + 2000);
    // After the timed attempt no further attempt may follow within 1500 ms.
    QVERIFY(!lost.wait(1500));
}

// OBS Studio saved but not running: each retry is one TCP attempt, where
// Qt's socket alone makes two of a refusal. The kernel counts them in a
// network of the child's own, which nothing else on the machine uses.
void TestOBSWebSocketClient::oneAttemptPerRetry()
{
    QString output;
    // Runs the oneAttemptPerRetryChild slot in a child process with its own network and collects
    // its output; a result of -2 means no such network could be made.
    const int code = ChildTestRun::runInOwnNetwork("oneAttemptPerRetryChild", &output);
    if (code == -2)
        QSKIP(qPrintable("no network namespace here: " + output));
    // Both a zero exit code and a passed line for the child slot are required, and the child's
    // output is shown on failure.
    QVERIFY2(code == 0 && ChildTestRun::passed(output, "oneAttemptPerRetryChild"), qPrintable(output));
}

void TestOBSWebSocketClient::oneAttemptPerRetryChild()
{
    // Run directly, the child slot skips, so it only counts when started by oneAttemptPerRetry.
    if (!ChildTestRun::isChild())
        QSKIP("runs only in the child process of oneAttemptPerRetry");
    // The child's new network starts with its loopback down.
    QVERIFY(ChildTestRun::bringUpLoopback());
    QVERIFY(m_server->startSilent());
    // The port is kept so that the server can later start on the same port.
    const quint16 port = m_server->port();
    m_server->stop();
    m_client->setWebSocketServerPort(port);
    m_client->enableReconnect(true);
    QSignalSpy state(m_client.get(), &OBSWebSocketClient::sigConnectStateChanged);
    QSignalSpy error(m_client.get(), &OBSWebSocketClient::sigError);
    m_client->connectToOBSStudioWebSocketServer();
    // The first refused attempt gives the first state change.
    QVERIFY(state.wait(kWait));

    // For each retry the counter is read during the delay, before the retry fires, then the
    // retry's state change is awaited and exactly one new TCP open is required; the error count
    // equal to the retry number means every refusal was reported.
    for (int retry = 2; retry <= 3; ++retry) {
        const qint64 before = tcpActiveOpens();
        QVERIFY(before >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(state.size(), retry, OBSWebSocketClient::kReconnectDelayMs + kWait);
        QCOMPARE(tcpActiveOpens() - before, 1);
        QCOMPARE(error.size(), retry);
    }

    // OBS Studio starts: the next retry opens a whole session.
    QVERIFY(m_server->start(QString(), port));
    QSignalSpy hello(m_client.get(), &OBSWebSocketClient::sigHelloFinished);
    QVERIFY(hello.wait(OBSWebSocketClient::kReconnectDelayMs + kWait));
    // Three losses from the refused attempts plus the one connection.
    QCOMPARE(state.size(), 4); // connected at the first retry
    QCOMPARE(state.last().first().toBool(), true);
    // sendRequest hands back the request id it was given once a session is up.
    QCOMPARE(m_client->sendRequest(OBSWebSocketOpCode::Request, "GetVersion", {}, "v"), QString("v"));
    // The request must also reach the server, seen in its last recorded frame.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->frames().last().contains("\"GetVersion\""), kWait);
}

// A port that takes connections and closes them at once: every retry is
// one connection, without a check of the port before it, each reported as
// one loss, and the user is told each time.
void TestOBSWebSocketClient::eachRetryIsReported()
{
    QTcpServer closing;
    // A plain TCP listener: it accepts connections but never speaks WebSocket.
    QVERIFY(closing.listen(QHostAddress::LocalHost));
    int accepted = 0;
    connect(&closing, &QTcpServer::newConnection, this, [&] {
        // Drains all pending connections, aborting each at once so the client sees a loss right
        // after connecting.
        while (QTcpSocket *peer = closing.nextPendingConnection()) {
            ++accepted;
            peer->abort();
            peer->deleteLater();
        }
    });
    m_client->setWebSocketServerPort(closing.serverPort());
    m_client->enableReconnect(true);
    QSignalSpy lost(m_client.get(), &OBSWebSocketClient::sigConnectStateChanged);
    QSignalSpy error(m_client.get(), &OBSWebSocketClient::sigError);

    m_client->connectToOBSStudioWebSocketServer();
    // The first attempt and one retry must each give a loss within one delay plus kWait.
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, OBSWebSocketClient::kReconnectDelayMs + kWait);
    // The next retry is a full delay away, so nothing may follow within half of it.
    QVERIFY(!lost.wait(OBSWebSocketClient::kReconnectDelayMs / 2));

    // Exactly two accepted connections, so no extra probe connection precedes an attempt.
    QCOMPARE(accepted, 2);
    QCOMPARE(error.size(), 2);
    // None of the changes reports a connection, since no handshake ever succeeds.
    for (const QList<QVariant> &change : lost)
        QCOMPARE(change.first().toBool(), false);
}

// A host that takes the connection but never answers the handshake is
// given up after a while, and the client can connect again.
void TestOBSWebSocketClient::silentHostTimesOut()
{
    // The server accepts the TCP connection but never sends Hello.
    QVERIFY(m_server->startSilent());
    m_client->setWebSocketServerPort(m_server->port());
    QSignalSpy state(m_client.get(), &OBSWebSocketClient::sigConnectStateChanged);
    QSignalSpy error(m_client.get(), &OBSWebSocketClient::sigError);
    m_client->connectToOBSStudioWebSocketServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 1, kWait);
    m_client->connectToOBSStudioWebSocketServer(); // still connecting: refused
    // The handshake is given up after the client's connect timeout; 3000 ms more are allowed for
    // the timer.
    QVERIFY(state.wait(OBSWebSocketClient::kConnectTimeoutMs + 3000));
    QCOMPARE(state.first().first().toBool(), false);
    QCOMPARE(error.size(), 1);
    // The refused second call opened no connection of its own.
    QCOMPARE(m_server->connectionCount(), 1);
    m_client->connectToOBSStudioWebSocketServer();
    // After the timeout the client accepts a new attempt, which reaches the server.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 2, kWait);
}

void TestOBSWebSocketClient::refusesWhatCannotConnect()
{
    QVERIFY(m_server->start());
    QSignalSpy state(m_client.get(), &OBSWebSocketClient::sigConnectStateChanged);
    QSignalSpy error(m_client.get(), &OBSWebSocketClient::sigError);
    // Port 0 is refused before any connection is tried.
    m_client->setWebSocketServerPort(0);
    m_client->connectToOBSStudioWebSocketServer();
    m_client->setWebSocketServerPort(m_server->port());
    // An empty host is also refused, even with a valid port.
    m_client->setWebSocketServerHost(QString());
    m_client->connectToOBSStudioWebSocketServer();
    // Neither refused call may change the state, raise an error or reach the server.
    QVERIFY(!state.wait(500));
    QCOMPARE(error.size(), 0);
    QCOMPARE(m_server->connectionCount(), 0);
    // Without a session sendRequest returns an empty string and sends nothing.
    QCOMPARE(m_client->sendRequest(OBSWebSocketOpCode::Request, "ToggleRecord", {}, "id"), QString());
}

void TestOBSWebSocketClient::framesRequests()
{
    QVERIFY(identify());
    QSignalSpy frames(m_server.get(), &FakeObsServer::frameReceived);
    // An empty request id is sent as given and returned unchanged.
    QCOMPARE(m_client->sendRequest(OBSWebSocketOpCode::Request, "ToggleRecord", {}, ""), QString(""));
    QCOMPARE(m_client->sendRequest(OBSWebSocketOpCode::Request, "GetInputList",
                                   {{"inputKind", "ffmpeg_source"}}, "abc"),
             QString("abc"));
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 2, kWait);
    // The first frame is compared as text: QJsonObject keeps keys sorted, and the frame must be
    // compact, with empty requestData written as {}.
    QCOMPARE(frames[0].first().toString(),
             R"({"d":{"requestData":{},"requestId":"","requestType":"ToggleRecord"},"op":6})");
    // The second frame is compared as parsed JSON, so only its contents count.
    QCOMPARE(parsed(frames[1].first().toString()),
             QJsonObject({{"op", 6},
                          {"d", QJsonObject{{"requestType", "GetInputList"}, {"requestId", "abc"},
                                            {"requestData", QJsonObject{{"inputKind", "ffmpeg_source"}}}}}}));
}

void TestOBSWebSocketClient::requestIds()
{
    // 8-4-4-4-12 groups of letters and digits joined by hyphens.
    const QRegularExpression form("^[A-Za-z0-9]{8}(-[A-Za-z0-9]{4}){3}-[A-Za-z0-9]{12}$");
    QSet<QString> seen;
    for (int draw = 0; draw < 200; ++draw) {
        const QString id = OBSWebSocketClient::createMessageUUID();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // All 200 ids must differ.
    QCOMPARE(seen.size(), 200);
}

void TestOBSWebSocketClient::messageParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("op");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QJsonObject>("response");
    const QJsonObject streaming{{"outputActive", true}};
    // A response whose responseData is an object yields the opcode, the whole d object and that
    // inner object.
    QTest::newRow("response") << R"({"op":7,"d":{"requestType":"GetStreamStatus","responseData":{"outputActive":true}}})"
                              << 7 << QJsonObject{{"requestType", "GetStreamStatus"}, {"responseData", streaming}}
                              << streaming;
    // Text that is not JSON, or a top-level array, gives opcode 0 and empty objects.
    QTest::newRow("not JSON") << "GetStreamStatus" << 0 << QJsonObject() << QJsonObject();
    QTest::newRow("array") << "[1,2]" << 0 << QJsonObject() << QJsonObject();
    // An opcode given as text counts as 0, and an array in d gives an empty data object.
    QTest::newRow("op a text") << R"({"op":"7","d":[]})" << 0 << QJsonObject() << QJsonObject();
    // 263 is 256 + 7, so only the low 8 bits of the opcode remain; responseData that is not an
    // object gives an empty response.
    QTest::newRow("op past 8 bits") << R"({"op":263,"d":{"responseData":5}})" << 7
                                    << QJsonObject{{"responseData", 5}} << QJsonObject();
}

void TestOBSWebSocketClient::messageParts()
{
    QFETCH(QString, text);
    QFETCH(int, op);
    QFETCH(QJsonObject, data);
    QFETCH(QJsonObject, response);
    // The opcode enum is compared as a plain integer.
    QCOMPARE(int(obsMessageOpCode(text)), op);
    QCOMPARE(obsMessageData(text), data);
    QCOMPARE(obsResponseData(text), response);
}

// Nonsense from the server changes nothing; the session goes on.
void TestOBSWebSocketClient::badFramesAreIgnored()
{
    QVERIFY(identify());
    QSignalSpy hello(m_client.get(), &OBSWebSocketClient::sigHelloFinished);
    QSignalSpy state(m_client.get(), &OBSWebSocketClient::sigConnectStateChanged);
    // Arrays nested 5000 deep.
    const QString deep = QString("[").repeated(5000) + QString("]").repeated(5000);
    // Each frame is wrong in one way: not JSON, unknown opcode, d of the wrong type, fields of the
    // wrong type, deep nesting, and an empty frame.
    for (const QString &text : {QString("not json"), QString(R"({"op":99,"d":{}})"),
                                QString(R"({"op":5,"d":"text"})"), QString(R"({"op":7,"d":{"requestStatus":7}})"),
                                QString(R"({"op":0,"d":{"rpcVersion":"x","authentication":[]}})"), deep,
                                QString(R"({"op":2,"d":{"negotiatedRpcVersion":{}}})"), QString()})
        m_server->sendText(text);
    // Binary frames are sent as well as text ones.
    m_server->sendBinary(QByteArray(1000, '\x01'));
    QVERIFY(hello.wait(kWait)); // the stray Identified
    // The session still carries requests after all the bad frames.
    QVERIFY(!m_client->sendRequest(OBSWebSocketOpCode::Request, "GetVersion", {}, "after").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_server->frames().last().contains("\"after\""), kWait);
    // No bad frame may disconnect the client or change its state.
    QCOMPARE(state.size(), 0);
}

// By hand only (see docs/development.md): a running OBS Studio whose WebSocket
// server listens on ORVANE_OBS_PORT with ORVANE_OBS_PASSWORD.
void TestOBSWebSocketClient::realObsStudio()
{
    // Reads as 0 when the variable is unset or not a number, so the test skips.
    const int port = qEnvironmentVariableIntValue("ORVANE_OBS_PORT");
    if (port == 0)
        QSKIP("no OBS Studio given (ORVANE_OBS_PORT)");
    m_client->setWebSocketServerPort(quint16(port));
    m_client->setWebSocketServerPassword(qEnvironmentVariable("ORVANE_OBS_PASSWORD"));
    QSignalSpy hello(m_client.get(), &OBSWebSocketClient::sigHelloFinished);
    QSignalSpy version(m_client.get(), &OBSWebSocketClient::sigGetVersion);
    m_client->connectToOBSStudioWebSocketServer();
    QVERIFY(hello.wait(kWait));
    QCOMPARE(m_client->sendRequest(OBSWebSocketOpCode::Request, "GetVersion", {}, "v"), QString("v"));
    QVERIFY(version.wait(kWait));
    // The second argument of sigGetVersion carries the parsed version.
    const auto answer = version.first().at(1).value<OBSVersion>();
    qInfo().noquote() << "OBS Studio" << answer.obsVersion() << "obs-websocket" << answer.pluginVersion();
    // Real servers must report a version string.
    QVERIFY(!answer.obsVersion().isEmpty());
}

QTEST_MAIN(TestOBSWebSocketClient)
#include "tst_obswebsocketclient.moc"
