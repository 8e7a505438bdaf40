// The OBS panel's server settings against a loopback stand-in for OBS
// Studio: the connection window, the rows of OBSServerInfo in a real
// DataCache.db, the password in the keychain (a recording one, and the real
// one of the headless session), the start-up connection, Reset and a server
// that is down or never answers.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "fakeobsserver.h"
#include "keychainentry.h"
#include "ovlibrary/storage/qtsqlite.h"
#include "recordingkeychain.h"
#include "testsupport.h"

namespace {

// Timeout in milliseconds for every signal wait and QTRY check below; the unreachable-server test
// allows three times this for the slow steps.
constexpr int kWait = 10000;
// Key under which the panel stores the server password; both the recording keychain's entries map
// and the session keychain are read with it.
const QString kKey = QString::fromLatin1(OBSPropertyInspector::kPasswordKeychainKey);
// Loopback address FakeObsServer listens on; the tests also expect it as the host the panel falls
// back to after Reset or for a stored row with an empty host.
const QString kHost = QStringLiteral("127.0.0.1");

// The fifteen request types expected right after identification, in the order the server must
// receive them; requests() checks that order exactly.
const QStringList kStartRequests{
    "GetVersion",          "GetRecordDirectory",    "GetStreamStatus",
    "GetRecordStatus",     "GetReplayBufferStatus", "GetVirtualCamStatus",
    "GetStudioModeEnabled", "GetSceneCollectionList", "GetSceneList",
    "GetInputList",        "GetGroupList",          "GetInputKindList",
    "GetTransitionKindList", "GetSceneTransitionList", "GetCurrentSceneTransition"};

using Panel = std::unique_ptr<OBSPropertyInspector>;

// Each call opens the test database afresh, so it sees rows the panel has just written; columns
// come back in the order insertRow declares: host, port, password, flag.
QList<QVariantList> storedRows()
{
    return QtSQLite().selectRows(TestSupport::databasePath(), "SELECT * FROM OBSServerInfo");
}

// With no rows this returns an empty list, and value(2) on it gives an invalid QVariant whose
// toString() is empty.
QVariantList lastRow()
{
    const QList<QVariantList> rows = storedRows();
    return rows.isEmpty() ? QVariantList() : rows.constLast();
}

// init() deletes the database before each test, so the table is created here when missing; &&
// skips the insert if creation fails. SQLite keeps values of the wrong type as given, which lets
// badRowsGiveTheDefaults store text in the port and flag columns.
bool insertRow(const QVariantList &row)
{
    QtSQLite sql;
    return sql.executeSqlCmdBySetup(
               TestSupport::databasePath(),
               "CREATE TABLE IF NOT EXISTS OBSServerInfo(ServerHost TEXT, ServerPort INTEGER, "
               "ServerPassword TEXT, ConnectionAvailable INTEGER);")
           && sql.executeSqlCmdBySetup(TestSupport::databasePath(),
                                       "INSERT INTO OBSServerInfo VALUES (?,?,?,?)", row);
}

// The requests (op 6) the server received: "type id" each.
QStringList requests(const FakeObsServer &server)
{
    // Each entry is "requestType requestId"; a missing or empty requestId leaves only the trailing
    // space.
    QStringList sent;
    for (const QString &frame : server.frames()) {
        const QJsonObject message = QJsonDocument::fromJson(frame.toUtf8()).object();
        // Frames with any other op, and frames that do not parse as JSON (they give an empty
        // object, so op 0), are skipped.
        if (message.value("op").toInt() != 6)
            continue;
        const QJsonObject d = message.value("d").toObject();
        sent << d.value("requestType").toString() + ' ' + d.value("requestId").toString();
    }
    return sent;
}

// Builds "Type " with an empty id for each expected type, so the comparison with requests() passes
// only when every request went out with no requestId or an empty one.
QStringList startRequestsSent()
{
    QStringList expected;
    for (const QString &type : kStartRequests)
        expected << type + ' ';
    return expected;
}

// Looks a field up by objectName in the connection window; findChild gives nullptr for an unknown
// name, and callers dereference the result directly.
QLineEdit *field(OBSPropertyInspector &panel, const char *name)
{
    return panel.getConnectionWindow()->findChild<QLineEdit *>(QLatin1String(name));
}

QPushButton *button(OBSPropertyInspector &panel, const char *name)
{
    return panel.getConnectionWindow()->findChild<QPushButton *>(QLatin1String(name));
}

QLabel *hint(OBSPropertyInspector &panel)
{
    return panel.getConnectionWindow()->findChild<QLabel *>("connectionHintLabel");
}

// Replaces the field's text the way a user does: select all, type.
void type(QLineEdit *edit, const QString &text)
{
    // Selecting first makes the typed text replace the old text. keyClicks with an empty string
    // types nothing, so Backspace is used to clear the selection instead.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

} // namespace

// Each private slot is one test. init() and cleanup() wrap every test with a new database file, a
// reset recording keychain and a new server.
class TestOBSServerSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectStoresTheRowAndConnectsAtTheNextStart();
    void passwordComesBackFromTheRealKeychain();
    void storedClearPasswordMovesToTheKeychain();
    void withoutKeychainThePasswordLastsForTheRun();
    void startUpConnectionWaitsForTheKeychain();
    void resetStopsTalkingToObs();
    void emptyFieldsGiveHints_data();
    void emptyFieldsGiveHints();
    void portFieldRefusesWhatIsNoPort();
    void badRowsGiveTheDefaults_data();
    void badRowsGiveTheDefaults();
    void connectionLossShowsNotConnected();
    void unreachableObsNeverBlocks();

private:
    Panel makePanel();
    // Fills the three fields like a user and clicks Connect; returns whether sigHelloFinished
    // arrived within kWait.
    bool connectThroughWindow(OBSPropertyInspector &panel, const QString &password);

    // Created in init() and destroyed in cleanup(); unreachableObsNeverBlocks replaces it partway
    // through on the same port.
    std::unique_ptr<FakeObsServer> m_server;
    // Installed in place of the real keychain for every test; tests inspect its stored entries and
    // the list of jobs it ran.
    RecordingKeychain m_keychain;
};

void TestOBSServerSettings::initTestCase()
{
    // The tests write a database and keychain entries, so they refuse to run without the private
    // home that ctest provides.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(TestSupport::makeDataFolders());
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    // The language is set to English so the hint and status texts can be compared literally.
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

void TestOBSServerSettings::init()
{
    QFile::remove(QString::fromUtf8(TestSupport::databasePath()));
    // Clears stored entries and recorded jobs and turns off failing and holding, so no keychain
    // state carries over between tests.
    m_keychain.entries.clear();
    m_keychain.jobs.clear();
    m_keychain.setFailing(false);
    m_keychain.setHeld(false);
    // Installed before any panel exists, because every panel a test builds picks up the keychain
    // in use.
    OBSPropertyInspector::overrideKeychainForTesting(&m_keychain);
    m_server = std::make_unique<FakeObsServer>();
}

void TestOBSServerSettings::cleanup()
{
    m_server.reset();
    OBSPropertyInspector::overrideKeychainForTesting(nullptr);
}

Panel TestOBSServerSettings::makePanel()
{
    // The panel has no parent; the unique_ptr owns it, and reset() destroys it so the next panel
    // can start up on the same stored data.
    return Panel(new OBSPropertyInspector(nullptr));
}

bool TestOBSServerSettings::connectThroughWindow(OBSPropertyInspector &panel,
                                                 const QString &password)
{
    panel.showConnectInformation();
    type(field(panel, "serverIPEdit"), kHost);
    type(field(panel, "serverPortEdit"), QString::number(m_server->port()));
    type(field(panel, "serverPasswordEdit"), password);
    // The spy is attached before the click so that a fast identification is not missed.
    QSignalSpy identified(panel.getClient(), &OBSWebSocketClient::sigHelloFinished);
    QTest::mouseClick(button(panel, "connectButton"), Qt::LeftButton);
    return identified.wait(kWait);
}

// After Identified: one row with the password left out, the fifteen
// requests in order; the next panel on the same data connects by itself.
void TestOBSServerSettings::connectStoresTheRowAndConnectsAtTheNextStart()
{
    // The space in the password checks that it reaches the server's authentication unchanged.
    const QString password = QStringLiteral("pa ss");
    QVERIFY(m_server->start(password));
    Panel panel = makePanel();
    QVERIFY(!panel->alreadySetServerInfo());
    QVERIFY(connectThroughWindow(*panel, password));
    // Waits until all fifteen requests have arrived, then compares their order and ids.
    QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server).size(), 15, kWait);
    QCOMPARE(requests(*m_server), startRequestsSent());
    // Exactly one row: the host, the real port, an empty password column and flag 1.
    QCOMPARE(storedRows(), (QList<QVariantList>{{kHost, m_server->port(), QString(), 1}}));
    QVERIFY(panel->alreadySetServerInfo());
    QVERIFY(hint(*panel)->isHidden());
    // The keychain write may finish after identification, so this waits for it.
    QTRY_COMPARE(m_keychain.entries.value(kKey), password);

    panel.reset();
    // The spy is created before the next panel because that panel starts connecting by itself on
    // construction, with no Connect click.
    QSignalSpy connected(m_server.get(), &FakeObsServer::clientConnected);
    Panel next = makePanel();
    QVERIFY(connected.wait(kWait));
    QSignalSpy identified(next->getClient(), &OBSWebSocketClient::sigHelloFinished);
    QVERIFY(identified.wait(kWait));
    QVERIFY(next->getConnectionWindow()->isHidden());
    // The start-up connection adds a second row instead of rewriting the first.
    QCOMPARE(storedRows().size(), 2);
}

// A quote and "%1" go through the keychain and back exactly; the field
// shows dots and no log line holds the password.
void TestOBSServerSettings::passwordComesBackFromTheRealKeychain()
{
    // Uses the session's real keychain and removes any entry a previous run left behind.
    OBSPropertyInspector::overrideKeychainForTesting(nullptr);
    KeychainEntry::remove(kKey);
    const QString password = QStringLiteral("a\"b%1c");
    QVERIFY(m_server->start(password));
    // Collects log lines while in scope; they are checked for the password at the end.
    TestSupport::LogCapture log;
    {
        Panel panel = makePanel();
        QVERIFY(connectThroughWindow(*panel, password));
        // The inner scope destroys the first panel only after the real keychain returns the exact
        // password.
        QTRY_COMPARE_WITH_TIMEOUT(KeychainEntry::read(kKey), password, kWait);
    }
    QCOMPARE(lastRow().value(2).toString(), QString());

    QSignalSpy connected(m_server.get(), &FakeObsServer::clientConnected);
    Panel panel = makePanel();
    QSignalSpy identified(panel->getClient(), &OBSWebSocketClient::sigHelloFinished);
    // The second panel gets the password from the keychain alone, since the row's password column
    // is empty.
    QVERIFY(identified.wait(kWait));
    QLineEdit *passwordField = field(*panel, "serverPasswordEdit");
    QCOMPARE(passwordField->text(), password);
    QCOMPARE(passwordField->echoMode(), QLineEdit::Password);
    for (const QString &line : qAsConst(TestSupport::LogCapture::lines))
        QVERIFY2(!line.contains(password), qPrintable(line));
    // Removes the entry so the session keychain does not keep the test password.
    KeychainEntry::remove(kKey);
}

// A row written before the keychain held the password: the keychain takes
// it, then every row's password is blanked; the connection uses it.
void TestOBSServerSettings::storedClearPasswordMovesToTheKeychain()
{
    const QString password = QStringLiteral("old'one");
    QVERIFY(m_server->start(password));
    // Two rows with the password in clear, the later one with flag 1; the panel reads them at
    // start-up and connects with that password.
    QVERIFY(insertRow({kHost, m_server->port(), password, 0}));
    QVERIFY(insertRow({kHost, m_server->port(), password, 1}));
    Panel panel = makePanel();
    QSignalSpy identified(panel->getClient(), &OBSWebSocketClient::sigHelloFinished);
    QVERIFY(identified.wait(kWait));
    QCOMPARE(m_keychain.entries.value(kKey), password);
    // The connection appends a third row; all three, including the two older ones, must end with
    // an empty password.
    QTRY_VERIFY(storedRows().size() == 3);
    for (const QVariantList &row : storedRows())
        QCOMPARE(row.at(2).toString(), QString());
}

void TestOBSServerSettings::withoutKeychainThePasswordLastsForTheRun()
{
    // Every keychain job now fails, so the password cannot be saved.
    m_keychain.setFailing(true);
    const QString password = QStringLiteral("runonly");
    QVERIFY(m_server->start(password));
    TestSupport::LogCapture log;
    Panel panel = makePanel();
    QVERIFY(connectThroughWindow(*panel, password));
    // The client still holds the password for this run even though the keychain cannot keep it.
    QCOMPARE(panel->getClient()->getWebSocketServerPassword(), password);
    // A write job is recorded although it fails; processEvents lets the failure be handled before
    // the row and the log are checked.
    QTRY_VERIFY(m_keychain.jobs.contains("write " + kKey));
    QCoreApplication::processEvents();
    QCOMPARE(lastRow().value(2).toString(), QString());
    // The failure is logged exactly once.
    QCOMPARE(TestSupport::LogCapture::lines.filter("keychain").size(), 1);

    panel.reset();
    Panel next = makePanel();
    // Across the two panels the keychain is asked twice, once per panel start-up, and both reads
    // fail.
    QTRY_VERIFY(m_keychain.jobs.count("read " + kKey) == 2);
    // The password is gone for the next panel, because neither the row nor the keychain kept it.
    QCOMPARE(field(*next, "serverPasswordEdit")->text(), QString());
}

void TestOBSServerSettings::startUpConnectionWaitsForTheKeychain()
{
    const QString password = QStringLiteral("later");
    QVERIFY(m_server->start(password));
    QVERIFY(insertRow({kHost, m_server->port(), QString(), 1}));
    m_keychain.entries.insert(kKey, password);
    // Held jobs do not finish until release(), so the read of the stored password stays pending.
    m_keychain.setHeld(true);
    Panel panel = makePanel();
    // Twenty rounds of the event loop give the panel the chance to connect; zero connections show
    // it waits for the password instead of connecting without one.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents();
    QCOMPARE(m_server->connectionCount(), 0);

    QSignalSpy identified(panel->getClient(), &OBSWebSocketClient::sigHelloFinished);
    m_keychain.setHeld(false);
    // Finishing the held read lets the start-up connection go ahead; exactly one connection
    // follows.
    m_keychain.release();
    QVERIFY(identified.wait(kWait));
    QCOMPARE(m_server->connectionCount(), 1);
}

// Reset while connected: defaults in the fields, a row marked unusable,
// the connection closed for good.
void TestOBSServerSettings::resetStopsTalkingToObs()
{
    QVERIFY(m_server->start());
    Panel panel = makePanel();
    QVERIFY(connectThroughWindow(*panel, QString()));
    QSignalSpy connections(m_server.get(), &FakeObsServer::clientConnected);
    // Spies are attached after connecting, so only what Reset causes is counted.
    QSignalSpy state(panel.get(), &OBSPropertyInspector::sigConnectionStateChanges);

    QTest::mouseClick(button(*panel, "resetButton"), Qt::LeftButton);
    QCOMPARE(field(*panel, "serverIPEdit")->text(), kHost);
    // Reset puts 4455 in the port field.
    QCOMPARE(field(*panel, "serverPortEdit")->text(), QStringLiteral("4455"));
    QCOMPARE(field(*panel, "serverPasswordEdit")->text(), QString());
    // The newest row holds the defaults with flag 0, so the next start-up will not connect.
    QCOMPARE(lastRow(), (QVariantList{kHost, 4455, QString(), 0}));
    QVERIFY(!panel->alreadySetServerInfo());
    QTRY_COMPARE(state.size(), 1);
    // No reconnection within two reconnect delays: after Reset the client stays disconnected,
    // unlike after Disconnect.
    QVERIFY(!connections.wait(OBSWebSocketClient::kReconnectDelayMs * 2));
}

void TestOBSServerSettings::emptyFieldsGiveHints_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("hintText");
    // An empty address is reported before the port is checked, so the row with both fields empty
    // gets the address hint.
    QTest::newRow("no address") << QString() << "4455" << "WebSocket Server Address Cannot Be Empty!";
    QTest::newRow("nothing") << QString() << QString() << "WebSocket Server Address Cannot Be Empty!";
    QTest::newRow("no port") << kHost << QString() << "WebSocket Server Port Cannot Be Empty!";
}

void TestOBSServerSettings::emptyFieldsGiveHints()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, hintText);
    QVERIFY(m_server->start());
    Panel panel = makePanel();
    panel->showConnectInformation();
    type(field(*panel, "serverIPEdit"), host);
    type(field(*panel, "serverPortEdit"), port);
    QTest::mouseClick(button(*panel, "connectButton"), Qt::LeftButton);
    QVERIFY(!hint(*panel)->isHidden());
    // A translated hint may end with a full-width exclamation mark; replacing it lets either form
    // match.
    QCOMPARE(hint(*panel)->text().replace(QStringLiteral("！"), QStringLiteral("!")), hintText);
    QVERIFY(!panel->getClient()->isConnected());
    // An empty field stops Connect before any attempt, so the server sees no connection.
    QCOMPARE(m_server->connectionCount(), 0);
}

// 65536 and a leading zero cannot be typed; a single digit can, and is the port Connect uses.
void TestOBSServerSettings::portFieldRefusesWhatIsNoPort()
{
    // No server is started: only the port field's validation and the port passed to the client are
    // checked.
    Panel panel = makePanel();
    QLineEdit *port = field(*panel, "serverPortEdit");
    type(port, QStringLiteral("65536"));
    // The fifth digit would give 65536, so that keystroke is refused and "6553" remains.
    QCOMPARE(port->text(), QStringLiteral("6553"));
    type(port, QStringLiteral("0"));
    // A lone "0" is refused, and the selected text stays as it was.
    QCOMPARE(port->text(), QStringLiteral("6553"));
    type(port, QStringLiteral("7"));
    QCOMPARE(port->text(), QStringLiteral("7"));
    QTest::mouseClick(button(*panel, "connectButton"), Qt::LeftButton);
    // Connect takes the typed port 7 even though nothing listens on it.
    QCOMPARE(panel->getClient()->getWebSocketServerPort(), quint16(7));
}

void TestOBSServerSettings::badRowsGiveTheDefaults_data()
{
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("usable");
    // Each row gives the host and port the client should use and whether the panel treats the
    // stored info as set: a bad host or port falls back to a default alone, a flag stored as text
    // or null makes the row unusable, and all nulls give the defaults.
    QTest::newRow("empty host") << QVariantList{QString(), 4460, QString(), 1} << kHost << 4460 << true;
    QTest::newRow("port too large") << QVariantList{kHost, 70000, QString(), 1} << kHost << 4455 << true;
    QTest::newRow("negative port") << QVariantList{kHost, -1, QString(), 1} << kHost << 4455 << true;
    QTest::newRow("port as text") << QVariantList{kHost, "abc", QString(), 1} << kHost << 4455 << true;
    QTest::newRow("flag as text") << QVariantList{kHost, 4460, QString(), "yes"} << kHost << 4460 << false;
    QTest::newRow("nulls") << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()} << kHost << 4455 << false;
}

void TestOBSServerSettings::badRowsGiveTheDefaults()
{
    QFETCH(QVariantList, row);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, usable);
    QVERIFY(insertRow(row));
    Panel panel = makePanel();
    QCOMPARE(panel->getClient()->getWebSocketServerHost(), host);
    QCOMPARE(int(panel->getClient()->getWebSocketServerPort()), port);
    QCOMPARE(panel->alreadySetServerInfo(), usable);
    // The port field shows the same value the client uses, the fallback included.
    QCOMPARE(field(*panel, "serverPortEdit")->text(), QString::number(port));
}

void TestOBSServerSettings::connectionLossShowsNotConnected()
{
    QVERIFY(m_server->start());
    Panel panel = makePanel();
    // The status label belongs to the panel itself, not to the connection window.
    auto *status = panel->findChild<QLabel *>("connectionStatusLabel");
    QCOMPARE(status->text(), QStringLiteral("No Connection Established With OBS Studio"));
    QVERIFY(connectThroughWindow(*panel, QString()));
    QCOMPARE(status->text(), QStringLiteral("Connected To OBS Studio"));
    QCOMPARE(button(*panel, "connectButton")->text(), QStringLiteral("Disconnect"));

    QSignalSpy state(panel.get(), &OBSPropertyInspector::sigConnectionStateChanges);
    // While connected, this button acts as Disconnect.
    QTest::mouseClick(button(*panel, "connectButton"), Qt::LeftButton);
    QTRY_COMPARE(state.size(), 1);
    // The signal's first argument is false, meaning not connected.
    QCOMPARE(state.first().first().toBool(), false);
    QCOMPARE(status->text(), QStringLiteral("No Connection Established With OBS Studio"));
    QCOMPARE(button(*panel, "connectButton")->text(), QStringLiteral("Connect"));
    // Reconnection stays on after a Disconnect.
    QSignalSpy identified(panel->getClient(), &OBSWebSocketClient::sigHelloFinished);
    // The reconnection starts only after the reconnect delay, so the wait covers that delay plus
    // kWait.
    QVERIFY(identified.wait(OBSWebSocketClient::kReconnectDelayMs + kWait));
}

// OBS goes away, then only a listener that never answers is there: the
// panel keeps one attempt going about every 5000 ms after each failure,
// even when Connect is pressed again and again, and the GUI thread stays
// free; when OBS is back the session and its fifteen requests resume.
void TestOBSServerSettings::unreachableObsNeverBlocks()
{
    QVERIFY(m_server->start());
    const quint16 port = m_server->port();
    Panel panel = makePanel();
    QVERIFY(connectThroughWindow(*panel, QString()));

    // A 100 ms ticker records the longest gap between ticks; a gap of 500 ms or more would mean
    // the GUI thread was blocked, which the last check rules out.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(100);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestGap = qMax(longestGap, sinceTick.restart());
    });
    sinceTick.start();
    ticker.start();

    QSignalSpy lost(panel.get(), &OBSPropertyInspector::sigConnectionStateChanges);
    // Stopping the server causes the first loss; reconnection stays on after it.
    m_server->stop();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWait);
    // Refused while down: the next loss comes a reconnection delay later.
    QElapsedTimer sinceLoss;
    sinceLoss.start();
    // The retry is refused while the port is closed, giving a second loss no sooner than the
    // reconnect delay, less 500 ms of slack.
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, kWait);
    QVERIFY2(sinceLoss.elapsed() >= OBSWebSocketClient::kReconnectDelayMs - 500,
             qPrintable(QString::number(sinceLoss.elapsed())));

    auto silent = std::make_unique<FakeObsServer>();
    // On the same port a listener that accepts connections but never answers.
    QVERIFY(silent->startSilent(port));
    // After refusals a retry checks the port first: that connection, closed
    // at once, then the WebSocket's.
    QTRY_COMPARE_WITH_TIMEOUT(silent->connectionCount(), 2, kWait);
    // Five presses in a row must not start extra attempts alongside the pending one.
    for (int press = 0; press < 5; ++press)
        QTest::mouseClick(button(*panel, "connectButton"), Qt::LeftButton);
    QElapsedTimer sinceAttempt;
    sinceAttempt.start();
    // The third connection comes only after the pending attempt times out and one reconnect delay
    // passes; 1500 ms of slack covers timer jitter.
    QTRY_COMPARE_WITH_TIMEOUT(silent->connectionCount(), 3, 3 * kWait);
    QVERIFY2(sinceAttempt.elapsed() >= OBSWebSocketClient::kConnectTimeoutMs
                                           + OBSWebSocketClient::kReconnectDelayMs - 1500,
             qPrintable(QString::number(sinceAttempt.elapsed())));

    silent.reset();
    m_server = std::make_unique<FakeObsServer>();
    // A real server returns on the original port with no password, so the client's next retry can
    // identify.
    QVERIFY(m_server->start(QString(), port));
    QSignalSpy identified(panel->getClient(), &OBSWebSocketClient::sigHelloFinished);
    QVERIFY(identified.wait(3 * kWait));
    // After the recovery the same fifteen requests arrive again, in the same order and with the
    // same empty ids.
    QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server), startRequestsSent(), kWait);
    QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
}

QTEST_MAIN(TestOBSServerSettings)
#include "tst_obsserversettings.moc"
