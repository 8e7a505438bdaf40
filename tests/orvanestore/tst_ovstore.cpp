// The store window's bridge: only a connection that shows the run's token
// is served, it is greeted, its requests are asked about and answered over
// the newest page connection, and confirmed installs, removals and
// deletions change the plugins, icons and audio folders and the store
// cache; the page hears how each install ended. Refused connections are
// told why, and a connection that never upgrades does not linger. A taken
// port moves the bridge to another one.
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include "core/ovcoreconfiguration.h"
#include "orvanestore/ovstore.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "testsupport.h"
#include "urlrecorder.h"
#include "OVCommon/src/utilities.h"

#include <memory>
#include <vector>

using namespace TestSupport;

namespace {

constexpr int kWait = 5000;

QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString eventOf(const QString &text)
{
    return parse(text).value("orvaneStoreEvent").toString();
}

QJsonObject envelope(const QString &module, const QString &event, const QJsonObject &payload = {})
{
    return {{"orvaneStoreModule", module}, {"orvaneStoreEvent", event}, {"payload", payload}};
}

// A page connection that keeps every message it receives.
struct Page
{
    explicit Page(const QString &origin = QString()) : socket(origin) {}
    QWebSocket socket;
    QStringList received;

    // Retries while the bridge may still be moving to another port.
    bool connectTo(const OVStore &store)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received << text; });
        for (int attempt = 0; attempt < 20; ++attempt) {
            socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(store.getServerPort())));
            QSignalSpy connected(&socket, &QWebSocket::connected);
            if (connected.wait(1000) || socket.state() == QAbstractSocket::ConnectedState)
                return true;
            socket.abort();
            QTest::qWait(100);
        }
        return false;
    }
    // One attempt, for a connection the bridge may refuse: true when it
    // stays open until the bridge has had its turn.
    bool tryConnect(const OVStore &store)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received << text; });
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(store.getServerPort())));
        if (!QTest::qWaitFor([&] { return !connected.isEmpty() || !closed.isEmpty(); }, kWait))
            return false;
        return !connected.isEmpty() && closed.isEmpty() && !closed.wait(300);
    }
    void send(const QJsonObject &message)
    {
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void send(const QString &module, const QString &event, const QJsonObject &payload = {})
    {
        send(envelope(module, event, payload));
    }
    void registerWith(const OVStore &store, const QString &module = "plugins")
    {
        send(module, "registerIndex", {{"token", store.getBridgeToken()}});
    }
    // Connected and greeted.
    bool open(const OVStore &store)
    {
        return connectTo(store) && settle(store);
    }
    // Asks for a greeting: everything sent before has been handled once it
    // comes.
    bool settle(const OVStore &store)
    {
        const qsizetype before = received.size();
        registerWith(store);
        return QTest::qWaitFor(
            [&] { return received.size() > before && eventOf(received.last()) == "hello"; }, kWait);
    }
    QStringList events() const
    {
        QStringList names;
        for (const QString &text : received)
            names << eventOf(text);
        return names;
    }
    QJsonObject last() const { return parse(received.last()); }
    // The first message of that event.
    QJsonObject message(const QString &event) const
    {
        for (const QString &text : received) {
            if (eventOf(text) == event)
                return parse(text);
        }
        return {};
    }
};

// Answers the store's questions and keeps their texts.
struct Answers
{
    explicit Answers(QMessageBox::StandardButton answer)
    {
        CustomMessageBox::setResponder(
            [this, answer](QMessageBox::Icon icon, const QString &, const QString &text) {
                questions << text;
                icons << icon;
                return answer;
            });
    }
    ~Answers() { CustomMessageBox::setResponder({}); }
    QStringList questions;
    QList<QMessageBox::Icon> icons;
};

void setCatalogue(const QString &url)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue("Store/CatalogueUrl", url);
    settings.sync();
}

QJsonObject cacheRecord(const QString &module, const QString &fileName)
{
    const QJsonObject cache = readObject(OVStoreCacheHandler::cacheFilePath());
    for (const QJsonValue &value : cache.value(module).toArray()) {
        if (value.toObject().value("fileName").toString() == fileName)
            return value.toObject();
    }
    return {};
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

const QString kServer = "https://store.example/files/";

// The status line the bridge answers an upgrade request with; empty when
// it answers nothing.
QByteArray upgradeStatus(quint16 port, const QString &origin)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    if (!origin.isEmpty())
        request += "Origin: " + origin.toUtf8() + "\r\n";
    socket.write(request + "\r\n");
    QByteArray answer;
    const bool answered = QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    }, kWait);
    return answered ? answer.left(answer.indexOf("\r\n")) : QByteArray();
}

} // namespace

class TestOVStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The bridge and its token.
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

    // Requests and their questions.
    void questionAndReply_data();
    void questionAndReply();
    void refusedRequests_data();
    void refusedRequests();
    void oneQuestionAtATime();
    void installOfAPluginAlreadyThere_data();
    void installOfAPluginAlreadyThere();
    void uninstallOfAnInstalledPlugin();
    void iconPackRemovalDeletesTheFolder();
    void soundDeletion_data();
    void soundDeletion();

    // Completed downloads.
    void downloadFinished_data();
    void downloadFinished();
    void archivesAreUnpackedOneAfterAnother();

private:
    std::unique_ptr<UrlRecorder> m_browser;
};

void TestOVStore::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOVStore::init()
{
    clearDataFolder();
    QVERIFY(makeDataFolders());
    m_browser = std::make_unique<UrlRecorder>();
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(scheme, m_browser.get(), "open");
    for (const QString &folder : {Utilities::getOrvanePluginsPath(), Utilities::getOrvaneIconsPath(),
                                  Utilities::getOrvaneAudioPath()})
        QVERIFY(QDir().mkpath(folder));
}

void TestOVStore::cleanup()
{
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(scheme);
    CustomMessageBox::setResponder({});
}

void TestOVStore::greetsARegisteringPage()
{
    Utilities::saveCurrentDevice("TamblinDidaVur");
    QVERIFY(TestSupport::writeBytes(OVStoreCacheHandler::cacheFilePath(), "{ \"plugins\": [] }"));
    OVStore store(nullptr, 0);
    QVERIFY(!store.isVisible()); // the bridge listens; the window stays hidden
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(store.getBridgeToken()).hasMatch());
    QVERIFY(store.getBridgeToken() != OVStore(nullptr, 0).getBridgeToken());
    Page page;
    QVERIFY(page.connectTo(store));

    page.registerWith(store, "icons");
    QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, kWait);
    const QJsonObject hello = page.last();
    QCOMPARE(hello.value("orvaneStoreModule").toString(), QString("icons"));
    QCOMPARE(hello.value("orvaneStoreEvent").toString(), QString("hello"));
    const QJsonObject payload = hello.value("payload").toObject();
    QCOMPARE(payload.value("device").toString(), QString("TamblinDidaVur"));
    QCOMPARE(payload.value("softwareUUID").toString(), QString("Cadmira"));
    QCOMPARE(payload.value("version").toString(), QString("2.10.179.426"));
    QCOMPARE(payload.value("defaultDisplay").toString(), QString());
    QCOMPARE(payload.value("orvaneStoreCachePath").toString(), OVStoreCacheHandler::cacheFilePath());
    QCOMPARE(payload.value("orvaneStoreCacheData").toString(), QString("{\"plugins\":[]}"));
}

// Before its token a connection is told nothing, greeting and cache
// included, and nothing it asks for happens; a wrong token closes it.
void TestOVStore::nothingIsHeardBeforeTheToken_data()
{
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
    QTest::newRow("wrong token")
        << json(envelope("plugins", "registerIndex", {{"token", QString(32, 'a')}})) << true;
    QTest::newRow("token not a string")
        << json(envelope("plugins", "registerIndex", {{"token", 5}})) << true;
}

void TestOVStore::nothingIsHeardBeforeTheToken()
{
    QFETCH(QString, text);
    QFETCH(bool, closes);
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), "{\"plugins\": []}"));
    OVStore store(nullptr, 0);
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    Page page;
    QSignalSpy closed(&page.socket, &QWebSocket::disconnected);
    QVERIFY(page.connectTo(store));
    page.socket.sendTextMessage(text);
    page.send("plugins", "showOrvane");
    store.sendMessage({{"n", 1}});
    if (closes) {
        QVERIFY(closed.wait(kWait));
        QVERIFY(page.received.isEmpty());
        QCOMPARE(page.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(page.socket.closeReason(), QString("wrong token"));
    } else {
        // The token still works on that connection; the greeting is the
        // first it hears.
        QVERIFY(page.settle(store));
        QCOMPARE(page.events(), QStringList{"hello"});
    }
    QVERIFY(show.isEmpty());
}

void TestOVStore::strangersAreClosedAfterTwoSeconds()
{
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    Page stranger;
    QSignalSpy strangerClosed(&stranger.socket, &QWebSocket::disconnected);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(stranger.connectTo(store));
    QVERIFY(strangerClosed.wait(kWait));
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(stranger.received.isEmpty());
    QCOMPARE(stranger.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(stranger.socket.closeReason(), QString("not registered in time"));

    // The page, past its own two seconds, is still served.
    QCOMPARE(page.socket.state(), QAbstractSocket::ConnectedState);
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    page.send("plugins", "showOrvane");
    QVERIFY(show.wait(kWait));
}

// A connection that never finishes its upgrade is held to the two seconds
// of one that never registers.
void TestOVStore::unfinishedUpgradesAreClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("silent") << QByteArray();
    QTest::newRow("half an upgrade") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                   "Upgrade: websocket\r\n");
}

void TestOVStore::unfinishedUpgradesAreClosed()
{
    QFETCH(QByteArray, sent);
    OVStore store(nullptr, 0);
    QTcpSocket socket;
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    QElapsedTimer clock;
    clock.start();
    socket.connectToHost(QHostAddress::LocalHost, store.getServerPort());
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::ConnectedState, kWait);
    socket.write(sent);
    // Well before Qt's own ten seconds.
    QVERIFY(closed.wait(6000));
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(socket.readAll().isEmpty());
}

// Connections without the token have places of their own; the page's
// connections, at most eight, make room for the newest.
void TestOVStore::strangersNeverTakeThePagesPlace()
{
    OVStore store(nullptr, 0);
    std::vector<std::unique_ptr<Page>> strangers;
    for (int i = 0; i < 20; ++i) {
        strangers.push_back(std::make_unique<Page>());
        QVERIFY(strangers.back()->connectTo(store));
    }
    std::vector<std::unique_ptr<Page>> pages;
    for (int i = 0; i < 9; ++i) {
        pages.push_back(std::make_unique<Page>());
        QVERIFY2(pages.back()->open(store), qPrintable(QString::number(i)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(pages.front()->socket.state(), QAbstractSocket::UnconnectedState,
                              kWait);
    QCOMPARE(pages.front()->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(pages.front()->socket.closeReason(), QString("replaced by a newer connection"));
    QCOMPARE(strangers.front()->socket.closeReason(),
             QString("too many connections waiting to register"));
    for (size_t i = 1; i < pages.size(); ++i)
        QCOMPARE(pages.at(i)->socket.state(), QAbstractSocket::ConnectedState);
    store.sendMessage({{"n", 1}});
    QTRY_COMPARE_WITH_TIMEOUT(pages.back()->last().value("n").toInt(), 1, kWait);
    for (const auto &stranger : strangers)
        QVERIFY(stranger->received.isEmpty());
}

void TestOVStore::pageAsksToShowTheMainWindow()
{
    OVStore store(nullptr, 0);
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    Page page;
    QVERIFY(page.open(store));
    page.send("plugins", "showOrvane");
    QVERIFY(show.wait(kWait));
    QCOMPARE(page.events(), QStringList{"hello"});
}

void TestOVStore::messagesGoToTheNewestPage()
{
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    Page first;
    QVERIFY(first.open(store));
    Page second;
    QVERIFY(second.open(store));
    first.received.clear();

    // A request over the first connection is answered over the newest.
    first.send("sounds", "requestDownloadAudio", {{"url", kServer + "b.mp3"}, {"title", "B"}});
    QVERIFY(second.settle(store));
    QCOMPARE(second.events(), (QStringList{"hello", "confirmDownloadAudio", "hello"}));
    QVERIFY(first.received.isEmpty());

    // The first stays open and heard, but is no longer told anything.
    second.socket.close();
    QTRY_COMPARE_WITH_TIMEOUT(second.socket.state(), QAbstractSocket::UnconnectedState, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!store.isPageConnected(), kWait);
    store.sendMessage({{"n", 2}});
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    first.send("plugins", "showOrvane");
    QVERIFY(show.wait(kWait));
    QVERIFY(first.received.isEmpty());

    // Until it registers again; without the token that changes nothing.
    first.send("plugins", "registerIndex");
    first.registerWith(store);
    QTRY_COMPARE_WITH_TIMEOUT(first.events(), QStringList{"hello"}, kWait);
    QVERIFY(store.isPageConnected());
}

void TestOVStore::onlyTheStorePageMayConnect_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("greeted");
    QTest::newRow("no origin") << QString() << true;
    QTest::newRow("local file page") << "file://" << true;
    QTest::newRow("opaque origin") << "null" << true;
    QTest::newRow("a web site") << "https://example.invalid" << false;
    QTest::newRow("a local web server") << "http://127.0.0.1:8080" << false;
}

// A web site is refused before the upgrade, with "403".
void TestOVStore::onlyTheStorePageMayConnect()
{
    QFETCH(QString, origin);
    QFETCH(bool, greeted);
    OVStore store(nullptr, 0);
    QCOMPARE(upgradeStatus(store.getServerPort(), origin).left(12),
             QByteArray(greeted ? "HTTP/1.1 101" : "HTTP/1.1 403"));
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    Page page(origin);
    QSignalSpy closed(&page.socket, &QWebSocket::disconnected);
    QCOMPARE(page.tryConnect(store), greeted);
    page.registerWith(store);
    page.send("plugins", "showOrvane");
    if (greeted) {
        QVERIFY(show.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, kWait);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), kWait);
    QVERIFY(page.received.isEmpty());
    QVERIFY(show.isEmpty());
    QVERIFY(!store.isPageConnected());
}

// A page loaded after the move is told the new port, with the token.
void TestOVStore::takenPortMovesTheBridge()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    OVStore store(nullptr, holder.serverPort());
    QVERIFY(store.getServerPort() != holder.serverPort());
    QVERIFY(store.getServerPort() >= 1024);
    Page page;
    QVERIFY(page.open(store));
    QCOMPARE(store.connectScript(), QString("connectSocket(\"%1\",\"%2\",\"\")")
                                        .arg(store.getServerPort())
                                        .arg(store.getBridgeToken()));
}

void TestOVStore::connectScriptQuotesItsArguments()
{
    const QString catalogue = QString("https://c.example/a'b\"c\\d</script>") + QChar(0x2028)
        + "');alert(1)//";
    setCatalogue(catalogue);
    OVStore store(nullptr, 0);
    QCOMPARE(OVStore::catalogueUrl(), catalogue);
    const QString script = store.connectScript();
    QVERIFY(script.startsWith("connectSocket(") && script.endsWith(")"));
    const QString arguments = script.mid(14, script.size() - 15);
    const QJsonDocument parsed = QJsonDocument::fromJson(("[" + arguments + "]").toUtf8());
    QCOMPARE(parsed.array(), (QJsonArray{QString::number(store.getServerPort()),
                                         store.getBridgeToken(), catalogue}));
}

void TestOVStore::openUrl_data()
{
    QTest::addColumn<QJsonValue>("url");
    QTest::addColumn<QString>("opened"); // empty: nothing

    QTest::newRow("blanks around") << QJsonValue(" https://x/ ") << "https://x/";
    QTest::newRow("http with a query")
        << QJsonValue("http://a.example/p?q=1") << "http://a.example/p?q=1";
    QTest::newRow("a local file") << QJsonValue("file:///etc") << "";
    QTest::newRow("script") << QJsonValue("javascript:alert(1)") << "";
    QTest::newRow("no host") << QJsonValue("https://") << "";
    QTest::newRow("empty") << QJsonValue("") << "";
    QTest::newRow("not a string") << QJsonValue(5) << "";
}

void TestOVStore::openUrl()
{
    QFETCH(QJsonValue, url);
    QFETCH(QString, opened);
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    page.send("plugins", "openUrl", {{"url", url}});
    page.send("plugins", "openUrl", {{"url", "https://marker.example/"}});
    QList<QUrl> expected{QUrl("https://marker.example/")};
    if (!opened.isEmpty())
        expected << QUrl(opened);
    QTRY_COMPARE_WITH_TIMEOUT(m_browser->urls().size(), expected.size(), kWait);
    QVERIFY(page.settle(store));
    QCOMPARE(QSet<QUrl>(m_browser->urls().cbegin(), m_browser->urls().cend()),
             QSet<QUrl>(expected.cbegin(), expected.cend()));
    QCOMPARE(page.events(), (QStringList{"hello", "hello"})); // no reply
}

// Each request is asked about once; Ok confirms it, Cancel changes nothing
// but the reply.
void TestOVStore::questionAndReply_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QString>("pendingIn"); // the folder a pending record names

    const QString plugins = Utilities::getOrvanePluginsPath();
    const QString icons = Utilities::getOrvaneIconsPath();
    const QString plugin = kServer + "x.ovPlugin.zip";
    const QString pack = kServer + "p.ovIconPack.zip";
    const QString sound = kServer + "beep.mp3";
    QTest::newRow("install plugin") << "requestInstallPlugin" << "plugins" << plugin << true
                                    << QStringList{"confirmInstallPlugin"} << plugins;
    QTest::newRow("install plugin, cancelled") << "requestInstallPlugin" << "plugins" << plugin
                                               << false << QStringList{"cancelInstallPlugin"} << "";
    // Not installed from the store: the page is told it is gone.
    QTest::newRow("uninstall plugin")
        << "requestUninstallPlugin" << "plugins" << plugin << true
        << QStringList{"confirmUninstallPlugin", "uninstall"} << "";
    QTest::newRow("uninstall plugin, cancelled") << "requestUninstallPlugin" << "plugins"
                                                 << plugin << false
                                                 << QStringList{"cancelUninstallPlugin"} << "";
    QTest::newRow("install icon pack") << "requestInstallIconPack" << "icons" << pack << true
                                       << QStringList{"confirmInstallIconPack"} << icons;
    QTest::newRow("install icon pack, cancelled")
        << "requestInstallIconPack" << "icons" << pack << false
        << QStringList{"cancelInstallIconPack"} << "";
    QTest::newRow("uninstall icon pack") << "requestUninstallIconPack" << "icons" << pack << true
                                         << QStringList{"confirmUninstallIconPack"} << "";
    QTest::newRow("uninstall icon pack, cancelled")
        << "requestUninstallIconPack" << "icons" << pack << false
        << QStringList{"cancelUninstallIconPack"} << "";
    QTest::newRow("download sound") << "requestDownloadAudio" << "sounds" << sound << true
                                    << QStringList{"confirmDownloadAudio"} << "";
    QTest::newRow("download sound, cancelled") << "requestDownloadAudio" << "sounds" << sound
                                               << false << QStringList{"cancelDownloadAudio"} << "";
    QTest::newRow("delete sound") << "requestDeleteAudio" << "sounds" << sound << true
                                  << QStringList{"confirmDeleteAudio"} << "";
    QTest::newRow("delete sound, cancelled") << "requestDeleteAudio" << "sounds" << sound << false
                                             << QStringList{"cancelDeleteAudio"} << "";
}

void TestOVStore::questionAndReply()
{
    QFETCH(QString, event);
    QFETCH(QString, module);
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QStringList, replies);
    QFETCH(QString, pendingIn);
    Answers answers(ok ? QMessageBox::Ok : QMessageBox::Cancel);
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    page.send(module, event, {{"url", " " + url + " "}, {"title", "Example «1»"}});
    QVERIFY(page.settle(store));

    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(answers.icons.first(), QMessageBox::Question);
    QVERIFY(answers.questions.first().contains("Example «1»"));
    QCOMPARE(page.events(), QStringList{"hello"} + replies + QStringList{"hello"});
    const QJsonObject reply = page.message(replies.first());
    QCOMPARE(reply.value("orvaneStoreModule").toString(), module);
    QCOMPARE(reply.value("payload").toObject().value("title").toString(), QString("Example «1»"));
    if (replies.contains("uninstall"))
        QCOMPARE(page.message("uninstall").value("orvaneStoreModule").toString(), QString("plugins"));
    if (event == "requestInstallPlugin" && ok)
        QCOMPARE(reply.value("payload").toObject().value("needToDownload"), QJsonValue(true));

    QCOMPARE(store.pendingDownloads().size(), pendingIn.isEmpty() ? 0 : 1);
    if (!pendingIn.isEmpty()) {
        const StoreDownloadData record = store.pendingDownloads().first();
        QCOMPARE(record.module, module);
        QCOMPARE(record.serverFile, url);
        QCOMPARE(record.fileName, QFileInfo(url).fileName());
        QCOMPARE(record.savePath, pendingIn);
        QCOMPARE(record.title, QString("Example «1»"));
    }
    if (!ok) // a refusal writes nothing
        QVERIFY(!QFileInfo::exists(OVStoreCacheHandler::cacheFilePath()));
}

// Names that would reach outside their folder, archives from where they may
// not come and malformed requests: no question, no change, the cancel reply
// or none.
void TestOVStore::refusedRequests_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("reply"); // empty: none

    const auto request = [](const QString &event, const QString &module, const QString &url) {
        return envelope(module, event, {{"url", url}, {"title", "T"}});
    };
    const QString install = "requestInstallPlugin";
    QTest::newRow("plugin over plain http")
        << request(install, "plugins", "http://store.example/x.ovPlugin.zip") << ""
        << "cancelInstallPlugin";
    QTest::newRow("plugin from beside the catalogue")
        << request(install, "plugins", "http://127.0.0.1:8001/x.ovPlugin.zip")
        << "http://127.0.0.1:8000/catalogue.json" << "cancelInstallPlugin";
    QTest::newRow("plugin from a local file")
        << request(install, "plugins", "file:///tmp/x.ovPlugin.zip") << "" << "cancelInstallPlugin";
    QTest::newRow("plugin not an archive")
        << request(install, "plugins", kServer + "x.ovPlugin") << "" << "cancelInstallPlugin";
    QTest::newRow("archive of no plugin")
        << request(install, "plugins", kServer + "evil.zip") << "" << "cancelInstallPlugin";
    QTest::newRow("plugin named ..")
        << request(install, "plugins", kServer + "x.ovPlugin.zip/..") << ""
        << "cancelInstallPlugin";
    QTest::newRow("icon pack named as a plugin")
        << request("requestInstallIconPack", "icons", kServer + "x.ovPlugin.zip") << ""
        << "cancelInstallIconPack";
    QTest::newRow("icon pack over plain http")
        << request("requestInstallIconPack", "icons", "http://s.example/p.ovIconPack.zip") << ""
        << "cancelInstallIconPack";
    QTest::newRow("uninstall plugin ..")
        << request("requestUninstallPlugin", "plugins", kServer + "..") << ""
        << "cancelUninstallPlugin";
    QTest::newRow("uninstall icon pack without a name")
        << request("requestUninstallIconPack", "icons", kServer) << "" << "cancelUninstallIconPack";
    QTest::newRow("delete sound without a name")
        << request("requestDeleteAudio", "sounds", kServer) << "" << "cancelDeleteAudio";
    QTest::newRow("delete sound .") << request("requestDeleteAudio", "sounds", kServer + ".")
                                    << "" << "cancelDeleteAudio";
    QTest::newRow("delete sound .., encoded")
        << request("requestDeleteAudio", "sounds", kServer + "%2E%2E") << "" << "cancelDeleteAudio";
    QTest::newRow("url not a string")
        << envelope("sounds", "requestDeleteAudio", {{"url", 5}, {"title", "T"}}) << "" << "";
    QTest::newRow("no title")
        << envelope("plugins", install, {{"url", kServer + "x.ovPlugin.zip"}}) << "" << "";
    QJsonObject notAnObject = envelope("plugins", install);
    notAnObject.insert("payload", "url");
    QTest::newRow("payload not an object") << notAnObject << "" << "";
}

void TestOVStore::refusedRequests()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, catalogue);
    QFETCH(QString, reply);
    setCatalogue(catalogue);
    QVERIFY(writeBytes(Utilities::getOrvaneAudioPath() + "/keep.mp3", "sound"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    const QMap<QString, QByteArray> before = treeBytes(Utilities::getAppDataLocation());
    page.send(message);
    QVERIFY(page.settle(store));
    QVERIFY(answers.questions.isEmpty());
    QStringList expected{"hello", "hello"};
    if (!reply.isEmpty())
        expected.insert(1, reply);
    QCOMPARE(page.events(), expected);
    QVERIFY(store.pendingDownloads().isEmpty());
    QCOMPARE(treeBytes(Utilities::getAppDataLocation()), before);
}

// The catalogue's own server may hand out archives over plain http.
// While a question is open, another request is refused without one.
void TestOVStore::oneQuestionAtATime()
{
    setCatalogue("http://127.0.0.1:8000/catalogue.json");
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    int asked = 0;
    CustomMessageBox::setResponder([&](QMessageBox::Icon, const QString &, const QString &) {
        ++asked;
        page.send("sounds", "requestDownloadAudio", {{"url", kServer + "b.mp3"}, {"title", "B"}});
        [[maybe_unused]] const bool refused = QTest::qWaitFor(
            [&] { return page.events().contains("cancelDownloadAudio"); }, kWait);
        return QMessageBox::Ok;
    });
    page.send("plugins", "requestInstallPlugin",
              {{"url", "http://127.0.0.1:8000/files/x.ovPlugin.zip"}, {"title", "A"}});
    // Other messages are handled meanwhile: no marker can follow this one.
    QTRY_VERIFY_WITH_TIMEOUT(page.events().contains("confirmInstallPlugin"), kWait);
    QCOMPARE(asked, 1);
    QCOMPARE(page.events(), (QStringList{"hello", "cancelDownloadAudio", "confirmInstallPlugin"}));
    QCOMPARE(page.message("cancelDownloadAudio").value("payload")["title"].toString(), QString("B"));
    QCOMPARE(store.pendingDownloads().size(), 1);
}

// A plugin whose folder is there needs no download: it is shown again and
// recorded. A cache record without the folder is not enough. An archive
// left from before goes in any case.
void TestOVStore::installOfAPluginAlreadyThere_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("folder there") << true << false;
    QTest::newRow("folder there and recorded") << true << true;
    QTest::newRow("only a cache record") << false << true;
}

void TestOVStore::installOfAPluginAlreadyThere()
{
    QFETCH(bool, folder);
    QFETCH(bool, recorded);
    const QString plugins = Utilities::getOrvanePluginsPath();
    if (folder)
        QVERIFY(writeBytes(plugins + "/x.ovPlugin/manifest.json", "{}"));
    if (recorded)
        QVERIFY(OVStoreCacheHandler::updateStoreCacheData("plugins", "X", "x.ovPlugin", "", "",
                                                          "install"));
    QVERIFY(writeBytes(plugins + "/x.ovPlugin.zip", "an earlier archive"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    QSignalSpy shown(&store, &OVStore::sigShowRedownloadedPlugin);
    Page page;
    QVERIFY(page.open(store));
    page.send("plugins", "requestInstallPlugin", {{"url", kServer + "x.ovPlugin.zip"}, {"title", "X"}});
    QVERIFY(page.settle(store));

    QCOMPARE(page.message("confirmInstallPlugin").value("payload")["needToDownload"].toBool(),
             !folder);
    QVERIFY(!QFileInfo::exists(plugins + "/x.ovPlugin.zip"));
    QCOMPARE(store.pendingDownloads().size(), folder ? 0 : 1);
    QCOMPARE(shown.size(), folder ? 1 : 0);
    if (!folder)
        return;
    QCOMPARE(shown.first(), (QVariantList{"x.ovPlugin", plugins}));
    const QJsonObject record = cacheRecord("plugins", "x.ovPlugin");
    QCOMPARE(record.value("operation").toString(), QString("install"));
    QCOMPARE(record.value("localFile").toString(), QString());
    QCOMPARE(record.value("serverFile").toString(), kServer + "x.ovPlugin.zip");
}

void TestOVStore::uninstallOfAnInstalledPlugin()
{
    QVERIFY(OVStoreCacheHandler::updateStoreCacheData("plugins", "X", "x.ovPlugin", "", "",
                                                      "install"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    QSignalSpy uninstall(&store, &OVStore::sigUninstallPlugin);
    Page page;
    QVERIFY(page.open(store));
    page.send("plugins", "requestUninstallPlugin", {{"url", kServer + "x.ovPlugin.zip"}, {"title", "X"}});
    QVERIFY(page.settle(store));
    QCOMPARE(page.events(), (QStringList{"hello", "confirmUninstallPlugin", "hello"}));
    QCOMPARE(uninstall.size(), 1);
    QCOMPARE(uninstall.first(), (QVariantList{"x.ovPlugin", Utilities::getOrvanePluginsPath()}));
}

// Gone also while the icon library is closed; its neighbours stay.
void TestOVStore::iconPackRemovalDeletesTheFolder()
{
    const QString icons = Utilities::getOrvaneIconsPath();
    QVERIFY(writeBytes(icons + "/p.ovIconPack/icons.json", "[]"));
    QVERIFY(writeBytes(icons + "/q.ovIconPack/icons.json", "[]"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    QSignalSpy uninstall(&store, &OVStore::sigUninstallIconPack);
    Page page;
    QVERIFY(page.open(store));
    page.send("icons", "requestUninstallIconPack", {{"url", kServer + "p.ovIconPack.zip"}, {"title", "P"}});
    QVERIFY(page.settle(store));
    QCOMPARE(page.events(), (QStringList{"hello", "confirmUninstallIconPack", "hello"}));
    QCOMPARE(uninstall.size(), 1);
    QCOMPARE(uninstall.first(), (QVariantList{"p.ovIconPack", icons}));
    QCOMPARE(entriesOf(icons), QStringList{"q.ovIconPack"});
    QCOMPARE(cacheRecord("icons", "p.ovIconPack").value("operation").toString(), QString("uninstall"));
}

// The downloaded file itself goes, never a folder; the cache knows the
// sound by its name without extension.
void TestOVStore::soundDeletion_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("the downloaded file") << false;
    QTest::newRow("a folder of that name") << true;
}

void TestOVStore::soundDeletion()
{
    QFETCH(bool, folder);
    const QString audio = Utilities::getOrvaneAudioPath();
    QVERIFY(writeBytes(audio + (folder ? "/beep.mp3/inside" : "/beep.mp3"), "sound"));
    QVERIFY(writeBytes(audio + "/beep", "another sound"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    page.send("sounds", "requestDeleteAudio", {{"url", kServer + "beep.mp3"}, {"title", "Beep"}});
    QVERIFY(page.settle(store));
    QCOMPARE(page.events(), (QStringList{"hello", "confirmDeleteAudio", "hello"}));
    QCOMPARE(QFileInfo::exists(audio + "/beep.mp3"), folder);
    QVERIFY(QFileInfo::exists(audio + "/beep"));
    const QJsonObject record = cacheRecord("sounds", "beep");
    QCOMPARE(record.value("operation").toString(), QString("uninstall"));
    QCOMPARE(record.value("title").toString(), QString("Beep"));
}

// An archive is unpacked beside its target and takes its place only whole
// and of the right shape; then it is recorded and loaded, and the page gets
// the new store cache. Anything else leaves the installed folder as it was,
// records nothing, loads nothing and tells the page why.
void TestOVStore::downloadFinished_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<Entry>>("entries"); // none: not an archive at all
    QTest::addColumn<QString>("failure");      // the start of the reason; empty: installed

    const QList<Entry> plugin{{"x.ovPlugin/", ""}, {"x.ovPlugin/manifest.json", "{\"new\":1}"}};
    const QString unpacking = "the archive could not be unpacked: ";
    QTest::newRow("plugin") << "plugins" << "x.ovPlugin" << plugin << QString();
    QTest::newRow("icon pack") << "icons" << "p.ovIconPack"
                               << QList<Entry>{{"p.ovIconPack/icons.json", "[]"}} << QString();
    QTest::newRow("entry up a folder")
        << "plugins" << "x.ovPlugin" << (plugin + QList<Entry>{{"x.ovPlugin/../../evil", "x"}})
        << unpacking + "Refused entry name: x.ovPlugin/../../evil";
    QTest::newRow("absolute entry") << "plugins" << "x.ovPlugin"
                                    << (plugin + QList<Entry>{{"@ABS@/evil", "x"}})
                                    << unpacking + "Refused entry name: ";
    QTest::newRow("another plugin inside")
        << "plugins" << "x.ovPlugin" << QList<Entry>{{"y.ovPlugin/manifest.json", "{}"}}
        << "the archive holds y.ovPlugin instead of x.ovPlugin";
    QTest::newRow("files at the top")
        << "plugins" << "x.ovPlugin" << QList<Entry>{{"manifest.json", "{}"}}
        << unpacking + "Entry outside the archive's one top folder: manifest.json";
    QTest::newRow("not an archive") << "plugins" << "x.ovPlugin" << QList<Entry>{} << unpacking;
}

void TestOVStore::downloadFinished()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, failure);
    const bool installed = failure.isEmpty();
    QTemporaryDir outside;
    for (Entry &entry : entries)
        entry.name.replace("@ABS@", outside.path());
    const QString folder = kind == "plugins" ? Utilities::getOrvanePluginsPath()
                                             : Utilities::getOrvaneIconsPath();
    const QString archive = folder + "/" + name + ".zip";
    QVERIFY(entries.isEmpty() ? writeBytes(archive, "not an archive") : writeArchive(archive, entries));
    QVERIFY(writeBytes(folder + "/" + name + "/old.json", "{}"));

    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    QSignalSpy plugins(&store, &OVStore::sigLoadPlugin);
    QSignalSpy packs(&store, &OVStore::sigLoadIconPack);
    store.downloadFinished(kind, "Title", kServer + name + ".zip", archive);
    QVERIFY(!QFileInfo::exists(OVStoreCacheHandler::cacheFilePath())); // not before the unpack
    // Done once the archive and the unpacking folder are gone.
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(folder), QStringList{name}, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(page.events(),
                              (QStringList{"hello", installed ? "installed" : "installFailed"}), kWait);
    QCOMPARE(page.last().value("orvaneStoreModule").toString(), kind);
    const QJsonObject outcome = page.last().value("payload").toObject();
    QCOMPARE(outcome.value("title").toString(), QString("Title"));
    if (installed)
        QVERIFY(!outcome.contains("reason"));
    else
        QVERIFY2(outcome.value("reason").toString().startsWith(failure),
                 qPrintable(outcome.value("reason").toString()));

    QVERIFY(!QFileInfo::exists(outside.filePath("evil")));
    QVERIFY(!QFileInfo::exists(Utilities::getAppDataLocation() + "/evil"));
    QVERIFY(!QFileInfo::exists(folder + "/evil"));
    QCOMPARE(QFileInfo::exists(folder + "/" + name + "/old.json"), !installed);
    const QJsonObject record = cacheRecord(kind, name);
    if (!installed) {
        QVERIFY(record.isEmpty());
        QCOMPARE(plugins.size() + packs.size(), 0);
        return;
    }
    QCOMPARE(record.value("operation").toString(), QString("install"));
    QCOMPARE(record.value("localFile").toString(), QDir::toNativeSeparators(folder + "/" + name));
    QCOMPARE(record.value("serverFile").toString(), kServer + name + ".zip");
    QCOMPARE(record.value("title").toString(), QString("Title"));
    QCOMPARE(parse(outcome.value("orvaneStoreCacheData").toString()),
             readObject(OVStoreCacheHandler::cacheFilePath()));
    QSignalSpy &loaded = kind == "plugins" ? plugins : packs;
    QCOMPARE(plugins.size() + packs.size(), 1);
    QCOMPARE(loaded.first(), (QVariantList{name, folder}));
    QCOMPARE(entriesOf(folder + "/" + name), QStringList{kind == "plugins" ? "manifest.json" : "icons.json"});
}

// The one unpacker takes archives in turn: none is lost to a busy one.
void TestOVStore::archivesAreUnpackedOneAfterAnother()
{
    const QString plugins = Utilities::getOrvanePluginsPath();
    OVStore store(nullptr, 0);
    QSignalSpy loaded(&store, &OVStore::sigLoadPlugin);
    for (const QString name : {"a.ovPlugin", "b.ovPlugin"}) {
        QVERIFY(writeArchive(plugins + "/" + name + ".zip", {{name + "/manifest.json", "{}"}}));
        store.downloadFinished("plugins", name, kServer + name + ".zip", plugins + "/" + name + ".zip");
    }
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, kWait);
    QCOMPARE(loaded.at(0).first().toString(), QString("a.ovPlugin"));
    QCOMPARE(loaded.at(1).first().toString(), QString("b.ovPlugin"));
    QCOMPARE(entriesOf(plugins), (QStringList{"a.ovPlugin", "b.ovPlugin"}));
}

QTEST_MAIN(TestOVStore)
#include "tst_ovstore.moc"
