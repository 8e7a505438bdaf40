// The store page's bridge: only a connection that shows the run's token is
// served, it is greeted, and answers go over the newest page connection.
// Refused connections are told why, and a connection that never upgrades
// does not linger. A taken port moves the bridge to another one. Web
// addresses are opened here; requests that need the user are handed on.
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include "OVCommon/src/utilities.h"
#include "orvanestore/ovstorebridge.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "storepageclient.h"
#include "testsupport.h"
#include "urlrecorder.h"

#include <memory>
#include <vector>

using namespace TestSupport;
using StorePage::envelope;
using StorePage::kWait;

namespace {

// Writes the catalogue address into the INI config that OVStoreBridge::catalogueUrl reads back, as
// checked in connectScriptQuotesItsArguments; sync flushes it to the file before any bridge is
// built.
void setCatalogue(const QString &url)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue("Store/CatalogueUrl", url);
    settings.sync();
}

// Base for the request urls; a handed-on request must come out as kServer plus "x", with the
// blanks padded around it trimmed away.
const QString kServer = "https://store.example/files/";

// The status line the bridge answers an upgrade request with; empty when
// it answers nothing.
QByteArray upgradeStatus(quint16 port, const QString &origin)
{
    // A raw TCP socket rather than a QWebSocket, so the test can see the HTTP status line the
    // bridge sends, including a refusal before any upgrade.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    // The "no origin" row sends no Origin header at all, rather than an empty one.
    if (!origin.isEmpty())
        request += "Origin: " + origin.toUtf8() + "\r\n";
    // The extra CRLF ends the header block; without it the request would look unfinished and be
    // timed out like the ones in unfinishedUpgradesAreClosed.
    socket.write(request + "\r\n");
    QByteArray answer;
    // Reads pile up until a whole status line is in, or the bridge hangs up without one.
    const bool answered = QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    }, kWait);
    // On timeout the empty result matches neither the 101 nor the 403 prefix the caller compares
    // against.
    return answered ? answer.left(answer.indexOf("\r\n")) : QByteArray();
}

} // namespace

// Every test builds its own bridge. Only the data folder and the URL handlers carry over between
// tests, and init and cleanup reset both.
class TestOVStoreBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void greetsARegisteringPage();
    void nothingIsHeardBeforeTheToken_data();
    void nothingIsHeardBeforeTheToken();
    void strangersAreClosedAfterTwoSeconds();
    void unfinishedUpgradesAreClosed_data();
    void unfinishedUpgradesAreClosed();
    void strangersNeverTakeThePagesPlace();
    void pageAsksToShowTheMainWindow();
    void messagesGoToTheNewestPage();
    void onlyTheStorePageMayConnect_data();
    void onlyTheStorePageMayConnect();
    void takenPortMovesTheBridge();
    void connectScriptQuotesItsArguments();
    void openUrl_data();
    void openUrl();
    void requestsAreHandedOn_data();
    void requestsAreHandedOn();

private:
    // Receives every URL handed to QDesktopServices for the four schemes set in init, so nothing
    // really opens. It is rebuilt for each test, so its list starts empty.
    std::unique_ptr<UrlRecorder> m_browser;
};

void TestOVStoreBridge::initTestCase()
{
    // The private home must exist before any data folder is made or cleared.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOVStoreBridge::init()
{
    // A fresh data folder for each test, so a cache file or setting written by one test is not
    // read by the next.
    clearDataFolder();
    QVERIFY(makeDataFolders());
    m_browser = std::make_unique<UrlRecorder>();
    // file and javascript are routed to the recorder too, so a URL the bridge must refuse would
    // show up in the recorder's list if it ever got through.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(scheme, m_browser.get(), "open");
}

void TestOVStoreBridge::cleanup()
{
    // Drops the handlers before the recorder they point to is replaced in the next init.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestOVStoreBridge::greetsARegisteringPage()
{
    // The saved device must come back as payload.device in the greeting.
    Utilities::saveCurrentDevice("TamblinDidaVur");
    QVERIFY(TestSupport::writeBytes(OVStoreCacheHandler::cacheFilePath(), "{ \"plugins\": [] }"));
    OVStoreBridge bridge(nullptr, 0);
    // The token is 32 lowercase hex digits, and a second bridge gets a different one.
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(bridge.getBridgeToken()).hasMatch());
    QVERIFY(bridge.getBridgeToken() != OVStoreBridge(nullptr, 0).getBridgeToken());
    StorePage::Client page;
    // connectTo only opens the socket. The greeting comes after registerWith sends the token, and
    // it carries the module named there ("icons").
    QVERIFY(page.connectTo(bridge));

    page.registerWith(bridge, "icons");
    // Exactly one message, the greeting, and nothing else.
    QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, kWait);
    const QJsonObject hello = page.last();
    QCOMPARE(hello.value("orvaneStoreModule").toString(), QString("icons"));
    QCOMPARE(hello.value("orvaneStoreEvent").toString(), QString("hello"));
    const QJsonObject payload = hello.value("payload").toObject();
    QCOMPARE(payload.value("device").toString(), QString("TamblinDidaVur"));
    QCOMPARE(payload.value("softwareUUID").toString(), QString("Cadmira"));
    QCOMPARE(payload.value("version").toString(), QString("2.10.179.426"));
    // QString() also matches a missing key, so this holds whether defaultDisplay is absent or
    // empty.
    QCOMPARE(payload.value("defaultDisplay").toString(), QString());
    QCOMPARE(payload.value("orvaneStoreCachePath").toString(), OVStoreCacheHandler::cacheFilePath());
    QCOMPARE(payload.value("orvaneStoreCacheData").toString(), QString("{\"plugins\":[]}"));
}

// Before its token a connection is told nothing, greeting and cache
// included, and nothing it asks for happens; a wrong token closes it.
void TestOVStoreBridge::nothingIsHeardBeforeTheToken_data()
{
    // closes is true only for registerIndex rows whose token is missing, wrong or not a string.
    // Every other row is ignored and leaves the connection open.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");

    const auto json = [](const QJsonObject &message) {
        return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    };
    QTest::newRow("no token") << json(envelope("plugins", "registerIndex")) << true;
    QTest::newRow("not JSON") << "registerIndex" << false;
    QTest::newRow("unknown event") << json(envelope("plugins", "no such event")) << false;
    QTest::newRow("a request first") << json(envelope("plugins", "showOrvane")) << false;
    QTest::newRow("a greeting of its own") << json(envelope("plugins", "hello")) << false;
    // Same shape as a real token (32 characters) but not the run's token.
    QTest::newRow("wrong token")
        << json(envelope("plugins", "registerIndex", {{"token", QString(32, 'a')}})) << true;
    QTest::newRow("token not a string")
        << json(envelope("plugins", "registerIndex", {{"token", 5}})) << true;
}

void TestOVStoreBridge::nothingIsHeardBeforeTheToken()
{
    QFETCH(QString, text);
    QFETCH(bool, closes);
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), "{\"plugins\": []}"));
    OVStoreBridge bridge(nullptr, 0);
    QSignalSpy show(&bridge, &OVStoreBridge::sigShowOrvane);
    StorePage::Client page;
    QSignalSpy closed(&page.socket, &QWebSocket::disconnected);
    QVERIFY(page.connectTo(bridge));
    // Raw text, then a request, then a broadcast, all before the token. None may reach the page or
    // fire sigShowOrvane.
    page.socket.sendTextMessage(text);
    page.send("plugins", "showOrvane");
    bridge.sendMessage({{"n", 1}});
    if (closes) {
        QVERIFY(closed.wait(kWait));
        QVERIFY(page.received.isEmpty());
        QCOMPARE(page.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(page.socket.closeReason(), QString("wrong token"));
    } else {
        // The token still works on that connection; the greeting is the
        // first it hears.
        QVERIFY(page.settle(bridge));
        QCOMPARE(page.events(), QStringList{"hello"});
    }
    // In both branches the early showOrvane never fired.
    QVERIFY(show.isEmpty());
}

// The page registers first; the stranger only connects and never sends the token.
void TestOVStoreBridge::strangersAreClosedAfterTwoSeconds()
{
    OVStoreBridge bridge(nullptr, 0);
    StorePage::Client page;
    QVERIFY(page.open(bridge));
    StorePage::Client stranger;
    QSignalSpy strangerClosed(&stranger.socket, &QWebSocket::disconnected);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(stranger.connectTo(bridge));
    QVERIFY(strangerClosed.wait(kWait));
    // 1500 ms gives a two-second limit room for timer slack; the upper bound is kWait.
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(stranger.received.isEmpty());
    QCOMPARE(stranger.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(stranger.socket.closeReason(), QString("not registered in time"));

    // The page, past its own two seconds, is still served.
    QCOMPARE(page.socket.state(), QAbstractSocket::ConnectedState);
    // Spying only from here means just the request sent after the stranger's close is counted.
    QSignalSpy show(&bridge, &OVStoreBridge::sigShowOrvane);
    page.send("plugins", "showOrvane");
    QVERIFY(show.wait(kWait));
}

// A connection that never finishes its upgrade is held to the two seconds
// of one that never registers.
void TestOVStoreBridge::unfinishedUpgradesAreClosed_data()
{
    // One row sends nothing; the other sends headers without the blank line that would end them.
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("silent") << QByteArray();
    QTest::newRow("half an upgrade") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                   "Upgrade: websocket\r\n");
}

void TestOVStoreBridge::unfinishedUpgradesAreClosed()
{
    QFETCH(QByteArray, sent);
    OVStoreBridge bridge(nullptr, 0);
    QTcpSocket socket;
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    QElapsedTimer clock;
    clock.start();
    // Plain TCP, so the WebSocket upgrade can be left unfinished.
    socket.connectToHost(QHostAddress::LocalHost, bridge.getServerPort());
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::ConnectedState, kWait);
    socket.write(sent);
    // Well before Qt's own ten seconds.
    QVERIFY(closed.wait(6000));
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    // The bridge closes without writing anything, not even an HTTP error line.
    QVERIFY(socket.readAll().isEmpty());
}

// Connections without the token have places of their own; the page's
// connections, at most eight, make room for the newest.
void TestOVStoreBridge::strangersNeverTakeThePagesPlace()
{
    OVStoreBridge bridge(nullptr, 0);
    std::vector<std::unique_ptr<StorePage::Client>> strangers;
    for (int i = 0; i < 20; ++i) {
        strangers.push_back(std::make_unique<StorePage::Client>());
        QVERIFY(strangers.back()->connectTo(bridge));
    }
    std::vector<std::unique_ptr<StorePage::Client>> pages;
    // Nine registered pages against a limit of eight: the first one is replaced and the other
    // eight stay connected.
    for (int i = 0; i < 9; ++i) {
        pages.push_back(std::make_unique<StorePage::Client>());
        QVERIFY2(pages.back()->open(bridge), qPrintable(QString::number(i)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(pages.front()->socket.state(), QAbstractSocket::UnconnectedState,
                              kWait);
    QCOMPARE(pages.front()->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(pages.front()->socket.closeReason(), QString("replaced by a newer connection"));
    QCOMPARE(strangers.front()->socket.closeReason(),
             QString("too many connections waiting to register"));
    for (size_t i = 1; i < pages.size(); ++i)
        QCOMPARE(pages.at(i)->socket.state(), QAbstractSocket::ConnectedState);
    bridge.sendMessage({{"n", 1}});
    QTRY_COMPARE_WITH_TIMEOUT(pages.back()->last().value("n").toInt(), 1, kWait);
    for (const auto &stranger : strangers)
        QVERIFY(stranger->received.isEmpty());
}

void TestOVStoreBridge::pageAsksToShowTheMainWindow()
{
    OVStoreBridge bridge(nullptr, 0);
    QSignalSpy show(&bridge, &OVStoreBridge::sigShowOrvane);
    StorePage::Client page;
    QVERIFY(page.open(bridge));
    // A show request fires the signal and gets no answer, so the greeting is all the page hears.
    page.send("plugins", "showOrvane");
    QVERIFY(show.wait(kWait));
    QCOMPARE(page.events(), QStringList{"hello"});
}

void TestOVStoreBridge::messagesGoToTheNewestPage()
{
    // The reply is given from a slot, so it goes out while the request is being handed on.
    OVStoreBridge bridge(nullptr, 0);
    // Answered as the store window does once the user agrees.
    QObject::connect(&bridge, &OVStoreBridge::sigRequestDownloadAudio, &bridge,
                     [&bridge](const StoreRequest &request) {
                         bridge.reply(request, "confirmDownloadAudio");
                     });
    StorePage::Client first;
    QVERIFY(first.open(bridge));
    StorePage::Client second;
    QVERIFY(second.open(bridge));
    first.received.clear();

    // A request over the first connection is answered over the newest. It
    // and the greeting asked for over the second are read in no set order.
    QSignalSpy asked(&bridge, &OVStoreBridge::sigRequestDownloadAudio);
    first.send("sounds", "requestDownloadAudio", {{"url", kServer + "b.mp3"}, {"title", "B"}});
    QVERIFY(asked.wait(kWait));
    QVERIFY(second.settle(bridge));
    // The confirmation for the first page's request lands on the second page, between its two
    // greetings.
    QCOMPARE(second.events(), (QStringList{"hello", "confirmDownloadAudio", "hello"}));
    QVERIFY(first.received.isEmpty());

    // The first stays open and heard, but is no longer told anything.
    second.socket.close();
    // Once the newest page closes, no page counts as connected; the older registered one does not
    // take its place.
    QTRY_COMPARE_WITH_TIMEOUT(second.socket.state(), QAbstractSocket::UnconnectedState, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!bridge.isPageConnected(), kWait);
    // With no page connected this broadcast reaches nobody.
    bridge.sendMessage({{"n", 2}});
    QSignalSpy show(&bridge, &OVStoreBridge::sigShowOrvane);
    first.send("plugins", "showOrvane");
    QVERIFY(show.wait(kWait));
    QVERIFY(first.received.isEmpty());

    // Until it registers again; without the token that changes nothing.
    first.send("plugins", "registerIndex");
    first.registerWith(bridge);
    QTRY_COMPARE_WITH_TIMEOUT(first.events(), QStringList{"hello"}, kWait);
    QVERIFY(bridge.isPageConnected());
}

void TestOVStoreBridge::onlyTheStorePageMayConnect_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("greeted");
    // An absent origin, a file page and the opaque "null" origin are served. Any http or https
    // origin is refused, even one on 127.0.0.1.
    QTest::newRow("no origin") << QString() << true;
    QTest::newRow("local file page") << "file://" << true;
    QTest::newRow("opaque origin") << "null" << true;
    QTest::newRow("a web site") << "https://example.invalid" << false;
    QTest::newRow("a local web server") << "http://127.0.0.1:8080" << false;
}

// A web site is refused before the upgrade, with "403".
void TestOVStoreBridge::onlyTheStorePageMayConnect()
{
    QFETCH(QString, origin);
    QFETCH(bool, greeted);
    OVStoreBridge bridge(nullptr, 0);
    // The first 12 bytes hold the protocol and status code, so the reason phrase is ignored.
    QCOMPARE(upgradeStatus(bridge.getServerPort(), origin).left(12),
             QByteArray(greeted ? "HTTP/1.1 101" : "HTTP/1.1 403"));
    QSignalSpy show(&bridge, &OVStoreBridge::sigShowOrvane);
    // The client sends this origin, so a refused one never upgrades. The register and the request
    // that follow go nowhere, and nothing fires.
    StorePage::Client page(origin);
    QSignalSpy closed(&page.socket, &QWebSocket::disconnected);
    QCOMPARE(page.tryConnect(bridge), greeted);
    page.registerWith(bridge);
    page.send("plugins", "showOrvane");
    if (greeted) {
        QVERIFY(show.wait(kWait));
        // A served page hears only its greeting; the show request is not answered.
        QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, kWait);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), kWait);
    QVERIFY(page.received.isEmpty());
    QVERIFY(show.isEmpty());
    QVERIFY(!bridge.isPageConnected());
}

// A page loaded after the move is told the new port, with the token.
void TestOVStoreBridge::takenPortMovesTheBridge()
{
    // Port 0 lets the system choose a free port, which the holder then keeps occupied while the
    // bridge is asked for it.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    OVStoreBridge bridge(nullptr, holder.serverPort());
    QVERIFY(bridge.getServerPort() != holder.serverPort());
    // The new port lies outside the privileged range.
    QVERIFY(bridge.getServerPort() >= 1024);
    StorePage::Client page;
    QVERIFY(page.open(bridge));
    // Port and token, both as quoted strings, then a third argument that is empty here.
    QCOMPARE(bridge.connectScript(), QString("connectSocket(\"%1\",\"%2\",\"\")")
                                        .arg(bridge.getServerPort())
                                        .arg(bridge.getBridgeToken()));
}

void TestOVStoreBridge::connectScriptQuotesItsArguments()
{
    // The catalogue address holds a single quote, a double quote, a backslash, a closing script
    // tag, U+2028 and text after a quote. Each of these would end or break a string in the script
    // if it were pasted in unquoted.
    const QString catalogue = QString("https://c.example/a'b\"c\\d</script>") + QChar(0x2028)
        + "');alert(1)//";
    setCatalogue(catalogue);
    OVStoreBridge bridge(nullptr, 0);
    QCOMPARE(OVStoreBridge::catalogueUrl(), catalogue);
    const QString script = bridge.connectScript();
    QVERIFY(script.startsWith("connectSocket(") && script.endsWith(")"));
    // "connectSocket(" is 14 characters, so mid(14, size - 15) keeps only what lies between the
    // parentheses. For a 40-character script, that is characters 14 to 38.
    const QString arguments = script.mid(14, script.size() - 15);
    // Wrapped in brackets, the arguments must parse as a JSON array equal to port, token and
    // catalogue. So each argument is a properly quoted JSON string, with the port as a string.
    const QJsonDocument parsed = QJsonDocument::fromJson(("[" + arguments + "]").toUtf8());
    QCOMPARE(parsed.array(), (QJsonArray{QString::number(bridge.getServerPort()),
                                         bridge.getBridgeToken(), catalogue}));
}

void TestOVStoreBridge::openUrl_data()
{
    // A QJsonValue lets a row send a number where a string is expected.
    QTest::addColumn<QJsonValue>("url");
    QTest::addColumn<QString>("opened"); // empty: nothing

    // Surrounding blanks are trimmed before the URL is opened.
    QTest::newRow("blanks around") << QJsonValue(" https://x/ ") << "https://x/";
    QTest::newRow("http with a query")
        << QJsonValue("http://a.example/p?q=1") << "http://a.example/p?q=1";
    // A file URL, a script URL, one without a host, an empty one and a non-string are all not
    // opened.
    QTest::newRow("a local file") << QJsonValue("file:///etc") << "";
    QTest::newRow("script") << QJsonValue("javascript:alert(1)") << "";
    QTest::newRow("no host") << QJsonValue("https://") << "";
    QTest::newRow("empty") << QJsonValue("") << "";
    QTest::newRow("not a string") << QJsonValue(5) << "";
}

void TestOVStoreBridge::openUrl()
{
    QFETCH(QJsonValue, url);
    QFETCH(QString, opened);
    OVStoreBridge bridge(nullptr, 0);
    StorePage::Client page;
    QVERIFY(page.open(bridge));
    page.send("plugins", "openUrl", {{"url", url}});
    // The marker is always opened. Waiting for the expected count then shows whether the tested
    // URL was opened as well.
    page.send("plugins", "openUrl", {{"url", "https://marker.example/"}});
    QList<QUrl> expected{QUrl("https://marker.example/")};
    if (!opened.isEmpty())
        expected << QUrl(opened);
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->urls().size(), expected.size(), kWait);
    QVERIFY(page.settle(bridge));
    // Compared as sets because the order of opening is not checked.
    QCOMPARE(QSet<QUrl>(m_browser->urls().cbegin(), m_browser->urls().cend()),
             QSet<QUrl>(expected.cbegin(), expected.cend()));
    QCOMPARE(page.events(), (QStringList{"hello", "hello"})); // no reply
}

// Each request reaches its own signal with the url trimmed; one without a
// url and a title, or of an event the bridge does not know, reaches none
// and is not answered.
void TestOVStoreBridge::requestsAreHandedOn_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("handedOn"); // the event that came out; empty: none

    for (const char *event : {"requestInstallPlugin", "requestUninstallPlugin",
                              "requestInstallIconPack", "requestUninstallIconPack",
                              "requestDownloadAudio", "requestDeleteAudio"})
        QTest::newRow(event) << envelope("icons", event, {{"url", " " + kServer + "x "}, {"title", "X"}})
                             << event;
    // A url that is not a string, a missing title, a payload that is not an object and an unknown
    // event each fire no signal.
    QTest::newRow("url not a string")
        << envelope("sounds", "requestDeleteAudio", {{"url", 5}, {"title", "X"}}) << "";
    QTest::newRow("no title")
        << envelope("plugins", "requestInstallPlugin", {{"url", kServer + "x"}}) << "";
    QJsonObject notAnObject = envelope("plugins", "requestInstallPlugin");
    notAnObject.insert("payload", "url");
    QTest::newRow("payload not an object") << notAnObject << "";
    QTest::newRow("unknown request")
        << envelope("plugins", "requestInstallTheme", {{"url", kServer + "x"}, {"title", "X"}})
        << "";
}

void TestOVStoreBridge::requestsAreHandedOn()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, handedOn);
    OVStoreBridge bridge(nullptr, 0);
    QStringList events;
    QList<StoreRequest> requests;
    // event is captured by value because the connected lambda outlives this call. events and
    // requests are captured by reference and live until the test ends.
    const auto record = [&](auto signal, const QString &event) {
        QObject::connect(&bridge, signal, &bridge, [&, event](const StoreRequest &request) {
            events << event;
            requests << request;
        });
    };
    record(&OVStoreBridge::sigRequestInstallPlugin, "requestInstallPlugin");
    record(&OVStoreBridge::sigRequestUninstallPlugin, "requestUninstallPlugin");
    record(&OVStoreBridge::sigRequestInstallIconPack, "requestInstallIconPack");
    record(&OVStoreBridge::sigRequestUninstallIconPack, "requestUninstallIconPack");
    record(&OVStoreBridge::sigRequestDownloadAudio, "requestDownloadAudio");
    record(&OVStoreBridge::sigRequestDeleteAudio, "requestDeleteAudio");
    StorePage::Client page;
    QVERIFY(page.open(bridge));

    page.send(message);
    QVERIFY(page.settle(bridge));

    // No request of any kind is answered; the two greetings are all the page hears.
    QCOMPARE(page.events(), (QStringList{"hello", "hello"}));
    // At most one signal fires, and only the one named by the event.
    QCOMPARE(events, handedOn.isEmpty() ? QStringList() : QStringList{handedOn});
    if (handedOn.isEmpty())
        return;
    QCOMPARE(requests.first().module, QString("icons"));
    QCOMPARE(requests.first().url, kServer + "x");
    QCOMPARE(requests.first().title, QString("X"));
}

// Creates the application and runs the slots in the order they are declared, with init and cleanup
// around each test.
QTEST_MAIN(TestOVStoreBridge)
#include "tst_ovstorebridge.moc"
