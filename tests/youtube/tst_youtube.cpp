// The YouTube client against a loopback stand-in for Google and a browser
// stand-in that follows the sign-in address to the redirect listener: the
// account link and its entry in the real keychain of the headless session,
// the viewer count, chat messages, and how every step fails.
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "fakegooglebrowser.h"
#include "fakegoogleserver.h"
#include "keychainentry.h"
#include "recordingkeychain.h"
#include "testsupport.h"
#include "youtube/googleauthenticator.h"
#include "youtube/youtube.h"

namespace {

// Time limit in milliseconds for every wait and QTRY in this file. Client timeouts such as the
// silent-endpoint cases must fire within it, or those tests fail on the wait rather than on the
// expected text.
constexpr int kWait = 10000;
// The keychain entry name the authenticator uses. The tests read and remove it directly through
// KeychainEntry to see what the client stored, independent of any client object.
const QString kKey = QString::fromLatin1(GoogleAuthenticator::kKeychainKey);
// The address the fake server's user information reply carries. getEmail returning it is how these
// tests recognise a finished sign-in.
const QString kEmail = QString::fromLatin1(FakeGoogleServer::kEmail);
// Compared with the fully decoded scope parameter as one string, so the order of scopes and the
// single spaces between them both matter.
const QString kScope = QStringLiteral("openid https://www.googleapis.com/auth/userinfo.email "
                                      "https://www.googleapis.com/auth/youtube");
// Exact client texts. Every comparison below is by equality, so a change of wording in the client
// breaks these tests rather than passing silently.
const QString kNotLinked = QStringLiteral("ERROR: Application is not linked!");
const QString kNoBroadcast = QStringLiteral(
    "Could not find an appropriate broadcast. Please make sure that you are live streaming.");
const QString kViewersSucceeded = QStringLiteral("Succeeded in get viewers counts.");
const QString kChatSent = QStringLiteral("Send chat message successfully!");

using Client = std::unique_ptr<YouTube>;
using Endpoint = FakeGoogleServer::Endpoint;
using Behaviour = FakeGoogleServer::Behaviour;

// The steps of the client, each failing at its own endpoint.
enum class Step { UserInformation, ViewerBroadcasts, Videos, ChatBroadcasts, ChatPost };

// Chooses the endpoint whose answer is replaced to make a step fail. ViewerBroadcasts and
// ChatBroadcasts both map to Broadcasts; which one fails is decided by the operation startStep
// starts, not by this mapping. The default branch covers ChatPost.
Endpoint endpointOf(Step step)
{
    switch (step) {
    case Step::UserInformation:
        return Endpoint::UserInfo;
    case Step::ViewerBroadcasts:
    case Step::ChatBroadcasts:
        return Endpoint::Broadcasts;
    case Step::Videos:
        return Endpoint::Videos;
    default:
        return Endpoint::ChatMessages;
    }
}

// Looks up the text for a key in the language singleton, with empty context and default. Expected
// texts therefore follow the "en" language loaded in initTestCase instead of being written out
// here.
QString translation(const char *key)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(QString::fromLatin1(key), QString(),
                                                                QString());
}

// Parses the keychain entry as JSON. A missing or unparsable entry gives an empty object, which
// tests treat as nothing stored.
QJsonObject storedTokens()
{
    return QJsonDocument::fromJson(KeychainEntry::read(kKey).toUtf8()).object();
}

// Parses a body as a JSON object. Invalid JSON or a top-level array gives an empty object, which
// then fails the comparison with the expected object.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Whether nothing listens on the port any more.
bool refused(quint16 port)
{
    // The spy is attached before connectToHost, so an error emitted during the call itself is
    // still caught.
    QTcpSocket probe;
    QSignalSpy failed(&probe, &QAbstractSocket::errorOccurred);
    probe.connectToHost(QHostAddress::LocalHost, port);
    // True only for ConnectionRefusedError. A successful connect or a timeout after kWait both
    // give false, so a listener that is still open makes the check fail.
    return (!failed.isEmpty() || failed.wait(kWait))
           && probe.error() == QAbstractSocket::ConnectionRefusedError;
}

} // namespace

// Registers Step with the meta-type system so it can be a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(Step)

class TestYouTube : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void signInLinksTheAccount();
    void defaultRedirectIsPort20919();
    void redirectListenerTakesOnlyLoopback();
    void signInCannotStart_data();
    void signInCannotStart();
    void failedSignInLinksNothing_data();
    void failedSignInLinksNothing();
    void storedLinkIsRefreshedByTheNextClient_data();
    void storedLinkIsRefreshedByTheNextClient();
    void logoutForgetsTheAccount();
    void withoutKeychainTheLinkLastsForTheRun();
    void viewerCount_data();
    void viewerCount();
    void chatMessage_data();
    void chatMessage();
    void configuredAddressesKeepTheirPath_data();
    void configuredAddressesKeepTheirPath();
    void stepFailures_data();
    void stepFailures();
    void silentStepTimesOut();
    void unauthorizedStepLinksAgain();
    void expiredAccessTokenIsRenewed();
    void flowsAnswerSideBySide();
    void tokenGoesOnlyToSafeAddresses();
    void secretsStayOutOfLogsAndAddresses();

private:
    Client makeClient();
    bool waitForTokens(YouTube &client);
    bool signIn(YouTube &client);
    // Starts the operation that `step` belongs to.
    void startStep(YouTube &client, Step step);

    // Recreated in init and reset in cleanup, so recorded requests, configured answers and issued
    // tokens never carry over from one test to the next.
    std::unique_ptr<FakeGoogleServer> m_google;
    // Installed as the URL handler for http and https, so every address the client opens through
    // QDesktopServices reaches this object instead of a real browser. `opened` records each one in
    // order.
    FakeGoogleBrowser m_browser;
    // Made failing once for the whole run. The client only uses it in tests that install it
    // through overrideKeychainForTesting; init resets that override to nullptr.
    RecordingKeychain m_failingKeychain;
};

void TestYouTube::initTestCase()
{
    // Everything below writes settings, data folders and keychain entries. The message tells the
    // runner that the private home set up under ctest is required for that.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(TestSupport::makeDataFolders());
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    // The language must be initialised before a language string is chosen. The check on the
    // logging-in text confirms English texts are loaded; otherwise every comparison through
    // translation would use the wrong strings.
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString(QStringLiteral("en"));
    QVERIFY(translation("LoggingInPleaseWait").startsWith("Logging in"));
    // Both schemes go to m_browser's open slot, so the sign-in address is captured and answered,
    // and no real browser starts during the run.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    // Every job of this keychain fails from now on. Only withoutKeychainTheLinkLastsForTheRun
    // installs it.
    m_failingKeychain.setFailing(true);
}

void TestYouTube::cleanupTestCase()
{
    // Removes the handlers so QDesktopServices does not keep calling into m_browser after the test
    // object is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestYouTube::init()
{
    m_google = std::make_unique<FakeGoogleServer>();
    // The server must be listening before writeClientSettings can point the client at its address.
    QVERIFY(m_google->start());
    m_browser.google = m_google.get();
    // Each test starts with a browser that agrees to the sign-in and a cleared record of opened
    // addresses. Tests that need another outcome change choice afterwards.
    m_browser.choice = FakeGoogleBrowser::Choice::Agree;
    m_browser.opened.clear();
    m_google->writeClientSettings();
    // Port 0 in place of kRedirectPort. signInLinksTheAccount shows that the redirect then names a
    // nonzero port. defaultRedirectIsPort20919 is the only test that sets the real port again.
    YouTube::overrideRedirectPortForTesting(0);
    YouTube::overrideKeychainForTesting(nullptr);
    // Removes any entry left by an earlier run or test, so a new client starts unlinked.
    KeychainEntry::remove(kKey);
}

void TestYouTube::cleanup()
{
    // Puts the process-wide overrides back to their defaults so that no test's port or keychain
    // leaks into the next one. The server is dropped last, after the keychain entry is gone.
    YouTube::overrideRedirectPortForTesting(YouTube::kRedirectPort);
    YouTube::overrideKeychainForTesting(nullptr);
    KeychainEntry::remove(kKey);
    m_google.reset();
}

Client TestYouTube::makeClient()
{
    // No Qt parent; the unique_ptr alone owns the client. Destroying it also closes a pending
    // redirect listener, as defaultRedirectIsPort20919 checks.
    return Client(new YouTube(nullptr));
}

// The client loads its tokens from the keychain asynchronously. The callback flips a flag, and the
// wait returns false if that does not happen within kWait. Callers wait here before reading
// getLinkedStatus or calling doOAuth.
bool TestYouTube::waitForTokens(YouTube &client)
{
    bool loaded = false;
    client.whenTokensLoaded([&loaded] { loaded = true; });
    return QTest::qWaitFor([&loaded] { return loaded; }, kWait);
}

// A full sign-in with the browser's current choice, which is Agree unless a test changed it. It
// succeeds only once the email from the user information reply has arrived.
bool TestYouTube::signIn(YouTube &client)
{
    if (!waitForTokens(client))
        return false;
    client.doOAuth();
    return QTest::qWaitFor([&client] { return client.getEmail() == kEmail; }, kWait);
}

void TestYouTube::startStep(YouTube &client, Step step)
{
    // ViewerBroadcasts and Videos both start a viewer count. ChatBroadcasts and ChatPost fall to
    // the default and send "hello". The replaced answer from endpointOf decides where the
    // operation then fails.
    switch (step) {
    case Step::UserInformation:
        return client.getGoogleUserInformation();
    case Step::ViewerBroadcasts:
    case Step::Videos:
        return client.getViewersCounts();
    default:
        return client.sendChatMessage("hello");
    }
}

// The browser gets an address with our redirect, a state and the S256
// challenge; the code comes back to the listener, is exchanged with its
// verifier, and the account's address follows the logging-in text. The
// listener is gone afterwards and the keychain holds the tokens.
void TestYouTube::signInLinksTheAccount()
{
    // The client comes from the empty keychain that init left, so it starts unlinked.
    Client client = makeClient();
    QVERIFY(waitForTokens(*client));
    QVERIFY(!client->getLinkedStatus());
    QStringList seen;
    connect(client.get(), &YouTube::linkingSucceeded, this, [&seen] { seen << "linked"; });
    connect(client.get(), &YouTube::updateLoginStatus, this,
            [&seen](const QString &status) { seen << status; });
    QSignalSpy extraTokens(client.get(), &YouTube::extraTokensReady);
    client->doOAuth();
    // Three events in this exact order: linkingSucceeded, then the logging-in text, then the email
    // once the user information reply arrives.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, kWait);
    QCOMPARE(seen, QStringList({"linked", translation("LoggingInPleaseWait"), kEmail}));
    QVERIFY(client->getLinkedStatus());
    QCOMPARE(extraTokens.size(), 1);
    // extraTokensReady fires once, and the map in its first argument holds an id_token alongside
    // the usual tokens.
    QVERIFY(extraTokens.first().first().toMap().contains("id_token"));

    QCOMPARE(m_browser.opened.size(), 1);
    const QUrlQuery asked(m_browser.opened.first());
    const QString redirect = asked.queryItemValue("redirect_uri", QUrl::FullyDecoded);
    // Only the literal loopback IP with a nonzero port and a root path matches. "localhost", port
    // 0 or an extra path are all rejected.
    QVERIFY2(QRegularExpression("^http://127\\.0\\.0\\.1:[1-9][0-9]*/$").match(redirect).hasMatch(),
             qPrintable(redirect));
    QCOMPARE(asked.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
    // A base64url SHA-256 digest of 32 bytes without padding has ceil(32*4/3) = 43 characters, so
    // this length is exactly what an S256 challenge must have.
    QCOMPARE(asked.queryItemValue("code_challenge").size(), 43);
    QVERIFY(asked.queryItemValue("state").size() >= 8);
    QCOMPARE(asked.queryItemValue("scope", QUrl::FullyDecoded), kScope);
    QCOMPARE(asked.queryItemValue("response_type"), QStringLiteral("code"));
    QCOMPARE(asked.queryItemValue("client_id"), QString::fromLatin1(FakeGoogleServer::kClientId));

    // Exactly one token request, and it is a code exchange. The later userinfo call must carry the
    // access token that this exchange issued.
    const QList<FakeGoogleServer::Request> exchanges = m_google->requestsTo(Endpoint::Token);
    QCOMPARE(exchanges.size(), 1);
    QCOMPARE(exchanges.first().formValue("grant_type"), QStringLiteral("authorization_code"));
    QCOMPARE(m_google->requestsTo(Endpoint::UserInfo).first().headers.value("authorization"),
             "Bearer " + m_google->lastAccessToken().toUtf8());
    // After the sign-in the redirect port refuses connections, so the listener does not outlive
    // the flow.
    QVERIFY(refused(QUrl(redirect).port()));
    // The keychain write happens after linking, hence the retrying compare. Both tokens stored
    // must be the latest ones the server handed out.
    QTRY_COMPARE_WITH_TIMEOUT(storedTokens().value("refresh_token").toString(),
                              m_google->lastRefreshToken(), kWait);
    QCOMPARE(storedTokens().value("access_token").toString(), m_google->lastAccessToken());
}

// Without an override the redirect names 127.0.0.1:20919, registered with
// Google; the browser stand-in only looks at the address here.
void TestYouTube::defaultRedirectIsPort20919()
{
    {
        // The probe lives in its own scope so that it releases the port before the client tries to
        // listen. If the port is already taken, the test skips instead of failing.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, YouTube::kRedirectPort))
            QSKIP("port 20919 is taken on this machine");
    }
    YouTube::overrideRedirectPortForTesting(YouTube::kRedirectPort);
    // The browser only records the address and does not follow it, so the sign-in stays pending
    // with its listener open.
    m_browser.choice = FakeGoogleBrowser::Choice::Nothing;
    Client client = makeClient();
    QVERIFY(waitForTokens(*client));
    client->doOAuth();
    QCOMPARE(m_browser.opened.size(), 1);
    QCOMPARE(QUrlQuery(m_browser.opened.first()).queryItemValue("redirect_uri", QUrl::FullyDecoded),
             QStringLiteral("http://127.0.0.1:20919/"));
    // Destroying the client while the sign-in is pending must close the listener on 20919.
    client.reset();
    QVERIFY(refused(YouTube::kRedirectPort));
}

// The listener binds 127.0.0.1, not every interface: another address of
// this machine is refused while a sign-in waits.
void TestYouTube::redirectListenerTakesOnlyLoopback()
{
    QHostAddress other;
    // Picks the last non-loopback IPv4 address. Without one the test skips, because there would be
    // nothing to contrast loopback with.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            other = address;
    }
    if (other.isNull())
        QSKIP("this machine has no address besides loopback");
    m_browser.choice = FakeGoogleBrowser::Choice::Nothing;
    Client client = makeClient();
    QVERIFY(waitForTokens(*client));
    client->doOAuth();
    QCOMPARE(m_browser.opened.size(), 1);
    const quint16 port =
        QUrl(QUrlQuery(m_browser.opened.first()).queryItemValue("redirect_uri", QUrl::FullyDecoded))
            .port();
    // A connection on loopback succeeds. The refusal on the other address therefore comes from the
    // bind address, not from a listener that is absent.
    QTcpSocket loopback;
    loopback.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(loopback.waitForConnected(kWait));
    QTcpSocket elsewhere;
    QSignalSpy failed(&elsewhere, &QAbstractSocket::errorOccurred);
    elsewhere.connectToHost(other, port);
    QVERIFY(!failed.isEmpty() || failed.wait(kWait));
    QCOMPARE(elsewhere.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestYouTube::signInCannotStart_data()
{
    // Each row is one reason doOAuth refuses before opening anything: a port already in use, an
    // empty client id, or a token address in plain http on a non-loopback host.
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("tokenUrl");
    QTest::addColumn<bool>("portTaken");
    const QString id = QString::fromLatin1(FakeGoogleServer::kClientId);
    QTest::newRow("redirect port taken") << id << QString() << true;
    QTest::newRow("no client id configured") << QString() << QString() << false;
    QTest::newRow("token address in plain http elsewhere")
        << id << QStringLiteral("http://example.com/token") << false;
}

// Nothing is opened in the browser, the link fails at once.
void TestYouTube::signInCannotStart()
{
    QFETCH(QString, clientId);
    QFETCH(QString, tokenUrl);
    QFETCH(bool, portTaken);
    // Rewrites the client settings with that token address. Rows with an empty value keep the one
    // init wrote.
    if (!tokenUrl.isEmpty())
        m_google->writeClientSettings(tokenUrl);
    // The temporary QSettings is destroyed at the end of the statement, which writes the file
    // before the client is created. An empty clientId overwrites the configured one.
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue("YouTube/ClientId", clientId);
    // Declared outside the if so that it keeps holding the port until the test ends, while the
    // client tries to listen on it.
    QTcpServer taken;
    if (portTaken) {
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        YouTube::overrideRedirectPortForTesting(taken.serverPort());
    }
    Client client = makeClient();
    QVERIFY(waitForTokens(*client));
    QSignalSpy failed(client.get(), &YouTube::linkingFailed);
    client->doOAuth();
    // Checked immediately, without waiting, so linkingFailed must be emitted within the doOAuth
    // call itself, and exactly once.
    QCOMPARE(failed.size(), 1);
    QVERIFY(m_browser.opened.isEmpty());
    QVERIFY(!client->getLinkedStatus());
}

void TestYouTube::failedSignInLinksNothing_data()
{
    QTest::addColumn<FakeGoogleBrowser::Choice>("choice");
    QTest::addColumn<Behaviour>("tokenBehaviour");
    QTest::addColumn<QByteArray>("tokenAnswer");
    // The expected number of token requests. Rows that end in the browser make 0; rows that end at
    // the token endpoint make exactly 1, which shows a failed exchange is not retried.
    QTest::addColumn<int>("exchanges");
    using Choice = FakeGoogleBrowser::Choice;
    QTest::newRow("state does not match") << Choice::WrongState << Behaviour::Answer << QByteArray() << 0;
    QTest::newRow("refused in the browser") << Choice::Refuse << Behaviour::Answer << QByteArray() << 0;
    QTest::newRow("redirect without code") << Choice::NoCode << Behaviour::Answer << QByteArray() << 0;
    QTest::newRow("code turned down") << Choice::Agree << Behaviour::Answer
                                      << QByteArray(R"({"error":"invalid_grant"})") << 1;
    QTest::newRow("token endpoint silent") << Choice::Agree << Behaviour::Silent << QByteArray() << 1;
    QTest::newRow("token reply not JSON") << Choice::Agree << Behaviour::Answer
                                          << QByteArray("<html>busy</html>") << 1;
    QTest::newRow("token reply without token") << Choice::Agree << Behaviour::Answer
                                               << QByteArray(R"({"token_type":"Bearer"})") << 1;
}

// linkingFailed, no account status, nothing in the keychain, and the
// listener closed.
void TestYouTube::failedSignInLinksNothing()
{
    QFETCH(FakeGoogleBrowser::Choice, choice);
    QFETCH(Behaviour, tokenBehaviour);
    QFETCH(QByteArray, tokenAnswer);
    QFETCH(int, exchanges);
    m_browser.choice = choice;
    m_google->setBehaviour(Endpoint::Token, tokenBehaviour);
    // Bodies containing "error" are served as 400 and all others as 200. So "invalid_grant" is a
    // rejected request, while the HTML and token-less bodies arrive as successful replies the
    // client must still refuse.
    if (!tokenAnswer.isEmpty())
        m_google->setAnswer(Endpoint::Token, tokenAnswer,
                            tokenAnswer.contains("error") ? "400 Bad Request" : "200 OK");
    Client client = makeClient();
    QVERIFY(waitForTokens(*client));
    QSignalSpy failed(client.get(), &YouTube::linkingFailed);
    QSignalSpy status(client.get(), &YouTube::updateLoginStatus);
    client->doOAuth();
    // In the silent row nothing ever answers, so the client's own timeout must fire within kWait.
    QVERIFY(failed.wait(kWait));
    QCOMPARE(m_google->requestsTo(Endpoint::Token).size(), exchanges);
    QVERIFY(!client->getLinkedStatus());
    // A failed link emits no logging-in text and no email.
    QVERIFY(status.isEmpty());
    QCOMPARE(KeychainEntry::read(kKey), QString());
    // Every row opens the browser exactly once, so the first recorded address holds the redirect
    // whose port is probed.
    const QUrl redirect(QUrlQuery(m_browser.opened.first()).queryItemValue("redirect_uri",
                                                                          QUrl::FullyDecoded));
    QVERIFY(refused(redirect.port()));
}

void TestYouTube::storedLinkIsRefreshedByTheNextClient_data()
{
    QTest::addColumn<bool>("omitsRefreshToken");
    QTest::newRow("refresh hands out a new refresh token") << false;
    QTest::newRow("refresh answers without refresh token") << true;
}

// The next client reads linked from the keychain, without an address;
// doOAuth refreshes (no browser) and shows the logging-in text, then the
// address. The refresh token that works afterwards is kept, and a third
// client links with it.
void TestYouTube::storedLinkIsRefreshedByTheNextClient()
{
    QFETCH(bool, omitsRefreshToken);
    // Controls whether the server's refresh replies include a new refresh token. The first row
    // checks that a new one is adopted; the second that the old one survives.
    m_google->setRefreshOmitsRefreshToken(omitsRefreshToken);
    {
        // The first client signs in through the browser and is destroyed once its tokens are
        // stored, leaving only the keychain entry for the next clients.
        Client first = makeClient();
        QVERIFY(signIn(*first));
        QTRY_VERIFY_WITH_TIMEOUT(!storedTokens().isEmpty(), kWait);
    }
    const QString firstRefreshToken = m_google->lastRefreshToken();

    // Two rounds, so the second round refreshes with whatever the first round stored. A lost or
    // wrongly replaced refresh token would make that round fail.
    for (int round = 0; round < 2; ++round) {
        Client client = makeClient();
        QVERIFY(waitForTokens(*client));
        QVERIFY(client->getLinkedStatus());
        // Linked status comes from the keychain alone; the email is not stored there and stays
        // empty until doOAuth runs.
        QCOMPARE(client->getEmail(), QString());
        QSignalSpy status(client.get(), &YouTube::updateLoginStatus);
        client->doOAuth();
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, kWait);
        QCOMPARE(TestSupport::firstArguments(status),
                 QStringList({translation("LoggingInPleaseWait"), kEmail}));
        const FakeGoogleServer::Request refresh = m_google->requestsTo(Endpoint::Token).constLast();
        QCOMPARE(refresh.formValue("grant_type"), QStringLiteral("refresh_token"));
        // A refresh request must not carry redirect_uri, which only belongs in a code exchange.
        QVERIFY(!refresh.body.contains("redirect_uri"));
        // With an omitted refresh token the stored one must still be the token from the first
        // sign-in; otherwise it must be the newest one issued.
        const QString expected = omitsRefreshToken ? firstRefreshToken : m_google->lastRefreshToken();
        QTRY_COMPARE_WITH_TIMEOUT(storedTokens().value("refresh_token").toString(), expected, kWait);
        QCOMPARE(storedTokens().value("access_token").toString(), m_google->lastAccessToken());
    }
    // Refreshes never open the browser; the one address recorded is the first client's sign-in.
    QCOMPARE(m_browser.opened.size(), 1);
}

// Logout: the keychain entry goes, the address is forgotten, and unlink's
// signal leads to nothing; operations then report the missing link.
void TestYouTube::logoutForgetsTheAccount()
{
    Client client = makeClient();
    QVERIFY(signIn(*client));
    QTRY_VERIFY_WITH_TIMEOUT(!storedTokens().isEmpty(), kWait);
    // Operations after logout must add no requests to this count.
    const qsizetype requestsBefore = m_google->requests().size();
    QSignalSpy succeeded(client.get(), &YouTube::linkingSucceeded);
    QSignalSpy status(client.get(), &YouTube::updateLoginStatus);
    client->logoutCurrentAccount();
    // Linked status and email are cleared synchronously. Removing the keychain entry may finish
    // later, hence the retrying compare.
    QVERIFY(!client->getLinkedStatus());
    QCOMPARE(client->getEmail(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(KeychainEntry::read(kKey), QString(), kWait);
    // Logging out emits neither linkingSucceeded nor a login status.
    QVERIFY(succeeded.isEmpty());
    QVERIFY(status.isEmpty());

    QSignalSpy failed(client.get(), &YouTube::linkingFailed);
    QSignalSpy viewers(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    QSignalSpy chat(client.get(), &YouTube::updateSendChatMessageRequestResult);
    client->getViewersCounts();
    client->sendChatMessage("hello");
    // Checked without waiting: each operation emits linkingFailed once and its own not-linked text
    // at once, and sends nothing to the server.
    QCOMPARE(failed.size(), 2);
    QCOMPARE(TestSupport::firstArguments(viewers), QStringList{kNotLinked});
    QCOMPARE(TestSupport::firstArguments(chat), QStringList{kNotLinked});
    QCOMPARE(m_google->requests().size(), requestsBefore);

    // A fresh client finds nothing in the keychain, so logout removed the stored link too.
    Client next = makeClient();
    QVERIFY(waitForTokens(*next));
    QVERIFY(!next->getLinkedStatus());
}

// A keychain whose every job fails: the sign-in still links for this run,
// with one warning, and the next client finds no link.
void TestYouTube::withoutKeychainTheLinkLastsForTheRun()
{
    // Every keychain job fails from here on for clients created in this test.
    YouTube::overrideKeychainForTesting(&m_failingKeychain);
    TestSupport::LogCapture log;
    {
        Client client = makeClient();
        QVERIFY(signIn(*client));
        QVERIFY(client->getLinkedStatus());
        // The client did try to write under kKey, and that failure produced exactly one log line
        // mentioning "keychain".
        QTRY_VERIFY_WITH_TIMEOUT(m_failingKeychain.jobs.contains("write " + kKey), kWait);
        QTRY_COMPARE(TestSupport::LogCapture::lines.filter("keychain").size(), 1);
        QSignalSpy result(client.get(), &YouTube::updateGetViewersCountsRequestResult);
        // The tokens held in memory still serve API calls in this run.
        client->getViewersCounts();
        QVERIFY(result.wait(kWait));
        QCOMPARE(TestSupport::firstArguments(result), QStringList{kViewersSucceeded});
    }
    // Nothing was persisted, so the next client starts unlinked.
    Client next = makeClient();
    QVERIFY(waitForTokens(*next));
    QVERIFY(!next->getLinkedStatus());
}

void TestYouTube::viewerCount_data()
{
    // An empty broadcasts or videos body keeps the server's default answer. An empty videosRequest
    // means no videos request is expected. events lists the signals in the order they must arrive.
    QTest::addColumn<QByteArray>("broadcasts");
    QTest::addColumn<QByteArray>("videos");
    QTest::addColumn<QString>("videosRequest");
    QTest::addColumn<QStringList>("events");
    const QString videosOfV =
        QStringLiteral("GET /youtube/v3/videos?part=snippet,liveStreamingDetails&id=V");
    const QString notFound = "result " + kNoBroadcast;
    const QString succeeded = "result " + kViewersSucceeded;
    // With the default answers the client finds live broadcast V, asks for its details and reports
    // 42 before the result.
    QTest::newRow("live") << QByteArray() << QByteArray() << videosOfV
                          << QStringList{"count 42", succeeded};
    // Only the first broadcast is considered: because it is still testing the count fails, even
    // though a later one is live.
    QTest::newRow("first broadcast still testing, a later one live")
        << QByteArray(R"({"items":[
               {"id":"T","snippet":{"liveChatId":"C"},"status":{"lifeCycleStatus":"testing"}},
               {"id":"V","snippet":{"liveChatId":"C"},"status":{"lifeCycleStatus":"live"}}]})")
        << QByteArray() << QString() << QStringList{notFound};
    QTest::newRow("no broadcast") << QByteArray(R"({"items":[]})") << QByteArray() << QString()
                                  << QStringList{notFound};
    // Wrongly shaped replies, such as items not being a list or status not being an object, count
    // as finding no broadcast, not as a separate error text.
    QTest::newRow("items not a list")
        << QByteArray(R"({"items":{"id":"V"}})") << QByteArray() << QString() << QStringList{notFound};
    QTest::newRow("status not an object")
        << QByteArray(R"({"items":[{"id":"V","snippet":{"a":1},"status":"live"}]})") << QByteArray()
        << QString() << QStringList{notFound};
    // The id is percent-encoded into the query, & to %26, = to %3D, space to %20 and # to %23, so
    // it cannot add a second id parameter or turn into a fragment.
    QTest::newRow("video id to escape")
        << QByteArray(R"({"items":[{"id":"V&id=W #","snippet":{"a":1},
                                    "status":{"lifeCycleStatus":"live"}}]})")
        << QByteArray()
        << QStringLiteral("GET /youtube/v3/videos?part=snippet,liveStreamingDetails&id=V%26id%3DW%20%23")
        << QStringList{"count 42", succeeded};
    // Details that are an empty object count as not live.
    QTest::newRow("no live details")
        << QByteArray() << QByteArray(R"({"items":[{"id":"V","liveStreamingDetails":{}}]})")
        << videosOfV << QStringList{notFound};
    // Live details without a count field still succeed, but with an empty count string.
    QTest::newRow("live details without a count")
        << QByteArray()
        << QByteArray(R"({"items":[{"id":"V","liveStreamingDetails":{"actualStartTime":"x"}}]})")
        << videosOfV << QStringList{"count ", succeeded};
}

// The first broadcast, when live, leads to its video's details; the count
// arrives before the result.
void TestYouTube::viewerCount()
{
    QFETCH(QByteArray, broadcasts);
    QFETCH(QByteArray, videos);
    QFETCH(QString, videosRequest);
    QFETCH(QStringList, events);
    // Answers are set before signing in. Neither endpoint is used during sign-in, so only the
    // viewer count sees them.
    if (!broadcasts.isEmpty())
        m_google->setAnswer(Endpoint::Broadcasts, broadcasts);
    if (!videos.isEmpty())
        m_google->setAnswer(Endpoint::Videos, videos);
    Client client = makeClient();
    QVERIFY(signIn(*client));
    QStringList seen;
    connect(client.get(), &YouTube::updateViewersCounts, this,
            [&seen](const QString &count) { seen << "count " + count; });
    connect(client.get(), &YouTube::updateGetViewersCountsRequestResult, this,
            [&seen](const QString &result) { seen << "result " + result; });
    client->getViewersCounts();
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), events.size(), kWait);
    QCOMPARE(seen, events);
    // Exactly one broadcasts request with these parameters in this order, whatever the row.
    QCOMPARE(m_google->requestLines().filter("/youtube/v3/liveBroadcasts"),
             QStringList{"GET /youtube/v3/liveBroadcasts?part=snippet,status&broadcastStatus=active"
                         "&broadcastType=all"});
    const QStringList videoLines = m_google->requestLines().filter("/youtube/v3/videos");
    QCOMPARE(videoLines, videosRequest.isEmpty() ? QStringList() : QStringList{videosRequest});
}

void TestYouTube::chatMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("broadcasts");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("result");
    // Quotes, a backslash, a line break and non-ASCII text must all survive JSON escaping; the
    // body is parsed back and compared further down.
    QTest::newRow("quotes, backslash and line break")
        << QStringLiteral("Say \"hi\" \\ to\nall, 你好") << QByteArray() << QByteArray() << kChatSent;
    // The reply mentions "error" only inside a value and has no top-level error key, so it must
    // still count as success.
    QTest::newRow("reply mentioning an error")
        << QStringLiteral("hello") << QByteArray()
        << QByteArray(R"({"id":"M","snippet":{"displayMessage":"no error at all"}})") << kChatSent;
    // An empty message is turned down before any request, with the translated text.
    QTest::newRow("empty message") << QString() << QByteArray() << QByteArray()
                                   << translation("ChatMessageCannotBeEmpty");
    // A live broadcast whose snippet has no liveChatId leads to the chat-disabled text, and
    // nothing is posted.
    QTest::newRow("broadcast without live chat")
        << QStringLiteral("hello")
        << QByteArray(R"({"items":[{"id":"V","snippet":{"title":"t"},
                                    "status":{"lifeCycleStatus":"live"}}]})")
        << QByteArray()
        << QStringLiteral("Unable to send chat message. Please make sure that live chat is enabled.");
}

// A message goes out as JSON that reads back exactly; anything but a
// top-level "error" in a non-empty reply is success.
void TestYouTube::chatMessage()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, broadcasts);
    QFETCH(QByteArray, reply);
    QFETCH(QString, result);
    if (!broadcasts.isEmpty())
        m_google->setAnswer(Endpoint::Broadcasts, broadcasts);
    if (!reply.isEmpty())
        m_google->setAnswer(Endpoint::ChatMessages, reply);
    Client client = makeClient();
    QVERIFY(signIn(*client));
    QSignalSpy results(client.get(), &YouTube::updateSendChatMessageRequestResult);
    client->sendChatMessage(message);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, kWait);
    QCOMPARE(results.first().first().toString(), result);

    const QList<FakeGoogleServer::Request> posts = m_google->requestsTo(Endpoint::ChatMessages);
    // Only successful rows post, and then exactly once.
    QCOMPARE(posts.size(), result == kChatSent ? 1 : 0);
    if (posts.isEmpty())
        return;
    const FakeGoogleServer::Request &post = posts.first();
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.target, QByteArray("/youtube/v3/liveChat/messages?part=snippet"));
    QCOMPARE(post.headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(post.headers.value("accept"), QByteArray("application/json"));
    // The whole object is compared, so an extra or missing field fails. The message must read back
    // unchanged after escaping.
    const QJsonObject expected{
        {"snippet", QJsonObject{{"liveChatId", "CHAT-1"},
                                {"type", "textMessageEvent"},
                                {"textMessageDetails", QJsonObject{{"messageText", message}}}}}};
    // Compared as parsed objects, so key order and whitespace do not matter, but every value must
    // match exactly.
    QCOMPARE(object(post.body), expected);
}

void TestYouTube::configuredAddressesKeepTheirPath_data()
{
    QTest::addColumn<QString>("googlePath");
    QTest::addColumn<QString>("youTubePath");
    QTest::newRow("plain paths") << "/gateway/google" << "/yt";
    // Trailing slashes, single or doubled, must not leave a double slash or an extra segment in
    // the request paths checked below.
    QTest::newRow("trailing slashes") << "/gateway/google/" << "/yt//";
}

// Addresses behind a gateway: every API request goes below the configured
// path, the Google one and the YouTube one each below its own.
void TestYouTube::configuredAddressesKeepTheirPath()
{
    QFETCH(QString, googlePath);
    QFETCH(QString, youTubePath);
    // The three Google-side endpoints are expected below /gateway/google and the chat endpoint
    // below /yt. Both rows' settings must resolve to exactly these paths.
    for (Endpoint endpoint : {Endpoint::UserInfo, Endpoint::Broadcasts, Endpoint::Videos})
        m_google->setPathPrefix(endpoint, "/gateway/google");
    m_google->setPathPrefix(Endpoint::ChatMessages, "/yt");
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue("YouTube/GoogleApiUrl", m_google->baseUrl() + googlePath);
    settings.setValue("YouTube/YouTubeApiUrl", m_google->baseUrl() + youTubePath);
    // Flushed so the client reads the new addresses when it starts.
    settings.sync();
    Client client = makeClient();
    QVERIFY(signIn(*client));
    QSignalSpy viewers(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    QSignalSpy chat(client.get(), &YouTube::updateSendChatMessageRequestResult);

    client->getViewersCounts();
    QVERIFY(viewers.wait(kWait));
    client->sendChatMessage("hello");
    QVERIFY(chat.wait(kWait));

    QCOMPARE(TestSupport::firstArguments(viewers), QStringList{kViewersSucceeded});
    QCOMPARE(TestSupport::firstArguments(chat), QStringList{kChatSent});
    // The only /oauth2/ request is the user information call during sign-in, and it sits below the
    // gateway path, keeping its empty query.
    QCOMPARE(m_google->requestLines().filter("/oauth2/"),
             QStringList{"GET /gateway/google/oauth2/v1/userinfo?"});
    QCOMPARE(m_google->requestsTo(Endpoint::ChatMessages).first().target,
             QByteArray("/yt/youtube/v3/liveChat/messages?part=snippet"));
}

void TestYouTube::stepFailures_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // Expected texts for one step: the transport failure, the prefix placed before a raw error
    // body, and the text shown when the reply is empty or not JSON.
    struct Texts
    {
        const char *name;
        Step step;
        QString transport; // for HTTP 500: InternalServerError, 401
        QString errorPrefix;
        QString empty;
    };
    // The two texts differ only in the final character: the viewer-count steps end with a dot and
    // the chat steps with an exclamation mark.
    const QString undefinedDot = QStringLiteral("Account response is undefined or null.");
    const QString undefinedBang = QStringLiteral("Account response is undefined or null!");
    const QList<Texts> steps{
        {"user information", Step::UserInformation,
         "Unable to get google user information! Error: 401 InternalServerError",
         "Unable to get google user information! ", undefinedDot},
        {"broadcasts for the viewer count", Step::ViewerBroadcasts,
         "Unable to get live broadcasts! Error: 401", "Unable to get live broadcasts! ", undefinedDot},
        {"video details", Step::Videos, "Unable to get viewers counts! Error: 401",
         "Unable to get viewers counts! ", undefinedDot},
        {"broadcasts for a chat message", Step::ChatBroadcasts,
         "Unable to get live broadcasts! Error: 401", "Unable to get live broadcasts! ", undefinedBang},
        {"chat message", Step::ChatPost, "Unable to send chat message. Error: 401",
         "Unable to send chat message. Please make sure that live chat is enabled. ", undefinedBang}};
    // Contains "quota-marker", as the HTML body below does, so the log check can tell whether any
    // reply body was logged.
    const QByteArray errorBody = R"({"error":{"code":403,"message":"quota-marker exceeded"}})";
    for (const Texts &texts : steps) {
        // A 500 status turns into the step's text with an error number; the body is ignored.
        QTest::addRow("%s, transport error", texts.name)
            << texts.step << QByteArray("500 Internal Server Error") << QByteArray("{}")
            << texts.transport;
        // A 200 reply with a top-level error yields the step's prefix followed by the raw body
        // exactly as received.
        QTest::addRow("%s, top-level error", texts.name)
            << texts.step << QByteArray("200 OK") << errorBody
            << texts.errorPrefix + QString::fromLatin1(errorBody);
        // An empty object and a non-JSON body give the same undefined-response text.
        QTest::addRow("%s, empty object", texts.name)
            << texts.step << QByteArray("200 OK") << QByteArray("{}") << texts.empty;
        QTest::addRow("%s, not JSON", texts.name)
            << texts.step << QByteArray("200 OK") << QByteArray("<html>quota-marker</html>")
            << texts.empty;
    }
    // 2 MiB of spaces, above the 1 MiB the row name gives as the limit. The client gives up with
    // error 299 instead of parsing it.
    QTest::newRow("video details, reply past 1 MiB")
        << Step::Videos << QByteArray("200 OK") << QByteArray(2 * 1024 * 1024, ' ')
        << QStringLiteral("Unable to get viewers counts! Error: 299");
}

// Each step's own failure text reaches its own signal; the reply body never
// reaches the log, and the link stays.
void TestYouTube::stepFailures()
{
    QFETCH(Step, step);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    Client client = makeClient();
    QVERIFY(signIn(*client));
    // The answer is replaced only after signIn, so the user information reply during sign-in is
    // still the normal one.
    m_google->setAnswer(endpointOf(step), body, status);
    QSignalSpy login(client.get(), &YouTube::updateLoginStatus);
    QSignalSpy viewers(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    QSignalSpy chat(client.get(), &YouTube::updateSendChatMessageRequestResult);
    QSignalSpy counts(client.get(), &YouTube::updateViewersCounts);
    // Picks the spy for the signal the failing step reports on: the login status, the viewer-count
    // result, or the chat result.
    QSignalSpy &reported = step == Step::UserInformation ? login
                           : step == Step::ViewerBroadcasts || step == Step::Videos ? viewers
                                                                                     : chat;
    // The spy is created after signIn, so a user information failure shows as a second status,
    // after the logging-in text that the new request emits first.
    const int expected = step == Step::UserInformation ? 2 : 1; // after the logging-in text
    TestSupport::LogCapture log;
    startStep(*client, step);
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), expected, kWait);
    QCOMPARE(reported.constLast().first().toString(), text);
    QVERIFY(counts.isEmpty());
    QVERIFY(client->getLinkedStatus());
    // Neither reply body's marker may appear in any log line, while at least one line must have
    // been logged.
    QVERIFY(!TestSupport::LogCapture::lines.filter("quota-marker").size());
    QVERIFY(!TestSupport::LogCapture::lines.isEmpty()); // every failure is logged
}

void TestYouTube::silentStepTimesOut()
{
    Client client = makeClient();
    QVERIFY(signIn(*client));
    // The broadcasts endpoint never answers. The client's own timeout must end the operation
    // within kWait, with error 4 in the text.
    m_google->setBehaviour(Endpoint::Broadcasts, Behaviour::Silent);
    QSignalSpy result(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    client->getViewersCounts();
    QVERIFY(result.wait(kWait));
    QCOMPARE(TestSupport::firstArguments(result),
             QStringList{"Unable to get live broadcasts! Error: 4"});
    // A timeout does not unlink the account.
    QVERIFY(client->getLinkedStatus());
}

// A 401 that a token refresh does not cure: the step's text with 204, the
// tokens gone from the keychain, and one new sign-in in the browser for both
// flows refused.
void TestYouTube::unauthorizedStepLinksAgain()
{
    Client client = makeClient();
    QVERIFY(signIn(*client));
    QTRY_VERIFY_WITH_TIMEOUT(!storedTokens().isEmpty(), kWait);
    // Broadcasts rejects every request, whatever the token. A refresh cannot cure that.
    m_google->setBehaviour(Endpoint::Broadcasts, Behaviour::Unauthorized);
    // The new sign-in that follows is only recorded and stays pending, so the client remains
    // unlinked afterwards.
    m_browser.choice = FakeGoogleBrowser::Choice::Nothing;
    QSignalSpy viewers(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    QSignalSpy chat(client.get(), &YouTube::updateSendChatMessageRequestResult);
    // Both operations start at once and hit the same rejected endpoint, each ending with the 204
    // text.
    client->getViewersCounts();
    client->sendChatMessage("hello");
    QTRY_VERIFY_WITH_TIMEOUT(viewers.size() == 1 && chat.size() == 1, kWait);
    const QString refused = QStringLiteral("Unable to get live broadcasts! Error: 204");
    QCOMPARE(TestSupport::firstArguments(viewers), QStringList{refused});
    QCOMPARE(TestSupport::firstArguments(chat), QStringList{refused});
    // Each tried again once, after one refresh.
    QCOMPARE(m_google->requestsTo(Endpoint::Broadcasts).size(), 4);
    // Two token requests: the code exchange of the sign-in and a single refresh shared by both
    // operations. Broadcasts sees 2 operations × 2 attempts = 4 requests.
    QCOMPARE(m_google->requestsTo(Endpoint::Token).size(), 2);
    QVERIFY(!client->getLinkedStatus());
    QCOMPARE(client->getEmail(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(KeychainEntry::read(kKey), QString(), kWait);
    // The first address is the original sign-in, the second is the one new sign-in opened for both
    // failed flows together.
    QCOMPARE(m_browser.opened.size(), 2);
}

// An access token the server no longer takes is renewed once and the
// request sent again, without a sign-in.
void TestYouTube::expiredAccessTokenIsRenewed()
{
    Client client = makeClient();
    QVERIFY(signIn(*client));
    // The server now rejects the access token it issued, so the first API call fails and the
    // client must refresh.
    m_google->expireAccessTokens();
    QSignalSpy result(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    QSignalSpy counts(client.get(), &YouTube::updateViewersCounts);
    client->getViewersCounts();
    QTRY_COMPARE_WITH_TIMEOUT(result.size(), 1, kWait);
    QCOMPARE(TestSupport::firstArguments(result), QStringList{kViewersSucceeded});
    QCOMPARE(TestSupport::firstArguments(counts), QStringList{"42"});
    // The retried request carries the token from the refresh, and that token also reaches the
    // keychain.
    QCOMPARE(m_google->requestsTo(Endpoint::Videos).first().headers.value("authorization"),
             "Bearer " + m_google->lastAccessToken().toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(storedTokens().value("access_token").toString(),
                              m_google->lastAccessToken(), kWait);
    // The renewal happened without the browser; the one address recorded is the original sign-in.
    QCOMPARE(m_browser.opened.size(), 1);
}

// A chat message and a viewer count at once both end with their results;
// a second count asked before the first is answered supersedes it.
void TestYouTube::flowsAnswerSideBySide()
{
    Client client = makeClient();
    QVERIFY(signIn(*client));
    QSignalSpy viewers(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    QSignalSpy chat(client.get(), &YouTube::updateSendChatMessageRequestResult);
    // The chat message and the viewer count run concurrently, and neither may end the other's
    // flow.
    client->sendChatMessage("hello");
    client->getViewersCounts();
    QTRY_VERIFY_WITH_TIMEOUT(viewers.size() == 1 && chat.size() == 1, kWait);
    QCOMPARE(TestSupport::firstArguments(viewers), QStringList{kViewersSucceeded});
    QCOMPARE(TestSupport::firstArguments(chat), QStringList{kChatSent});

    viewers.clear();
    const qsizetype videosBefore = m_google->requestsTo(Endpoint::Videos).size();
    client->getViewersCounts();
    // Two counts in a row produce a single result.
    client->getViewersCounts();
    QTRY_COMPARE_WITH_TIMEOUT(viewers.size(), 1, kWait);
    // Broadcasts reaches 4 requests: 2 from the concurrent pair above plus one for each of these
    // two calls. Videos grows by only 1, so the first count's broadcasts reply leads nowhere.
    QTRY_COMPARE(m_google->requestsTo(Endpoint::Broadcasts).size(), 4);
    QCOMPARE(m_google->requestsTo(Endpoint::Videos).size(), videosBefore + 1);
}

// An API address in plain http to another host never gets the token: the
// step fails with ProtocolUnknownError (301) and nothing is sent.
void TestYouTube::tokenGoesOnlyToSafeAddresses()
{
    {
        // The first client stores tokens and is destroyed. The client made after the address
        // changes is linked only from the keychain and never signs in again.
        Client first = makeClient();
        QVERIFY(signIn(*first));
        QTRY_VERIFY_WITH_TIMEOUT(!storedTokens().isEmpty(), kWait);
    }
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue("YouTube/GoogleApiUrl", "http://198.51.100.7:9");
    Client client = makeClient();
    QVERIFY(waitForTokens(*client));
    const qsizetype requestsBefore = m_google->requests().size();
    QSignalSpy result(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    client->getViewersCounts();
    QVERIFY(result.wait(kWait));
    QCOMPARE(TestSupport::firstArguments(result),
             QStringList{"Unable to get live broadcasts! Error: 301"});
    // No request reached the server and the step fails with error 301, while the link stays.
    QCOMPARE(m_google->requests().size(), requestsBefore);
    QVERIFY(client->getLinkedStatus());
}

// Across a sign-in, a refresh and both operations: no token, code or
// address in a log line, no token in a URL, none in the settings file.
void TestYouTube::secretsStayOutOfLogsAndAddresses()
{
    // Logs are captured across both clients, both sign-ins and both operations.
    TestSupport::LogCapture log;
    {
        // The first client signs in through the browser; the second one refreshes through doOAuth,
        // so both grant types appear.
        Client client = makeClient();
        QVERIFY(signIn(*client));
    }
    Client client = makeClient();
    QVERIFY(waitForTokens(*client));
    client->doOAuth();
    QTRY_COMPARE_WITH_TIMEOUT(client->getEmail(), kEmail, kWait);
    QSignalSpy viewers(client.get(), &YouTube::updateGetViewersCountsRequestResult);
    QSignalSpy chat(client.get(), &YouTube::updateSendChatMessageRequestResult);
    client->getViewersCounts();
    client->sendChatMessage("hello");
    QTRY_VERIFY_WITH_TIMEOUT(viewers.size() == 1 && chat.size() == 1, kWait);

    // Every secret the server issued during the test. The size check guards against an empty list,
    // which would let the loops below pass without checking anything.
    QStringList secrets = m_google->secretsHandedOut();
    QVERIFY(secrets.size() >= 5);
    const QByteArray settingsFile = TestSupport::readBytes(Utilities::getOrvaneConfigFilePath());
    // The account email must not appear in any log line either.
    for (const QString &line : qAsConst(TestSupport::LogCapture::lines))
        QVERIFY2(!line.contains(kEmail), qPrintable(line));
    // The client secret is added to the log check only; the condition below leaves it out of the
    // settings-file check.
    secrets << QString::fromLatin1(FakeGoogleServer::kClientSecret);
    for (const QString &secret : qAsConst(secrets)) {
        for (const QString &line : qAsConst(TestSupport::LogCapture::lines))
            QVERIFY2(!line.contains(secret), qPrintable(line));
        if (secret != QLatin1String(FakeGoogleServer::kClientSecret))
            QVERIFY(!settingsFile.contains(secret.toUtf8()));
    }
    // No request line (method and target) may carry an access_token parameter or any text
    // containing "access-".
    for (const QString &line : m_google->requestLines()) {
        QVERIFY2(!line.contains("access_token") && !line.contains("access-"), qPrintable(line));
    }
}

// QTEST_MAIN creates the application object that the event loop, networking and the URL handlers
// need, and then runs every private slot. The moc include below is required because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestYouTube)
#include "tst_youtube.moc"
