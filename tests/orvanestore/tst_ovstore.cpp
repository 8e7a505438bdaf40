// The store window's bridge: it greets a page that registers, passes the
// page's request to show the main window on, and sends the program's
// messages to the newest page connection only. A taken port moves the
// bridge to another one.
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>

#include "core/ovcoreconfiguration.h"
#include "orvanestore/ovstore.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

#include <memory>
#include <vector>

namespace {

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
        QTest::qWaitFor([&] { return !connected.isEmpty() || !closed.isEmpty(); }, 5000);
        return !connected.isEmpty() && closed.isEmpty() && !closed.wait(300);
    }
    void send(const QString &module, const QString &event)
    {
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"orvaneStoreModule", module}, {"orvaneStoreEvent", event}})
                .toJson(QJsonDocument::Compact)));
    }
    QJsonObject last() const { return QJsonDocument::fromJson(received.last().toUtf8()).object(); }
};

} // namespace

class TestOVStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void greetsARegisteringPage();
    void pageAsksToShowTheMainWindow();
    void messagesGoToTheNewestPage();
    void takenPortMovesTheBridge();
    void onlyTheStorePageMayConnect_data();
    void onlyTheStorePageMayConnect();
    void connectionsAreCapped();
};

void TestOVStore::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestOVStore::greetsARegisteringPage()
{
    Utilities::saveCurrentDevice("TamblinDidaVur");
    QVERIFY(TestSupport::writeBytes(OVStoreCacheHandler::cacheFilePath(), "{ \"plugins\": [] }"));
    OVStore store(nullptr, 0);
    QVERIFY(!store.isVisible()); // the bridge listens; the window stays hidden
    Page page;
    QVERIFY(page.connectTo(store));

    page.send("sounds", "no such event");
    page.send("", "");
    page.socket.sendTextMessage("not JSON");
    page.send("icons", "registerIndex");
    QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, 5000);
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

void TestOVStore::pageAsksToShowTheMainWindow()
{
    OVStore store(nullptr, 0);
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    Page page;
    QVERIFY(page.connectTo(store));
    page.send("plugins", "showOrvane");
    QVERIFY(show.wait(5000));
    QVERIFY(page.received.isEmpty());
}

void TestOVStore::messagesGoToTheNewestPage()
{
    OVStore store(nullptr, 0);
    Page first;
    QVERIFY(first.connectTo(store));
    Page second;
    QVERIFY(second.connectTo(store));
    // The bridge takes the second connection on its own turn of the loop.
    QTRY_VERIFY_WITH_TIMEOUT((store.sendMessage({{"n", 1}}), !second.received.isEmpty()), 5000);
    QCOMPARE(second.last().value("n").toInt(), 1);
    first.received.clear(); // what went out before the bridge took the second

    // A request over the first connection is answered over the newest.
    first.send("plugins", "registerIndex");
    QTRY_COMPARE_WITH_TIMEOUT(second.last().value("orvaneStoreEvent").toString(), QString("hello"), 5000);

    second.socket.close();
    QTRY_COMPARE_WITH_TIMEOUT(second.socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!store.isPageConnected(), 5000);
    store.sendMessage({{"n", 2}});
    first.send("plugins", "showOrvane"); // still handled: the connection stays open
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    QVERIFY(show.wait(5000));
    QVERIFY(first.received.isEmpty());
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

void TestOVStore::onlyTheStorePageMayConnect()
{
    QFETCH(QString, origin);
    QFETCH(bool, greeted);
    OVStore store(nullptr, 0);
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    Page page(origin);
    QSignalSpy closed(&page.socket, &QWebSocket::disconnected);
    QCOMPARE(page.tryConnect(store), greeted);
    page.send("plugins", "registerIndex");
    page.send("plugins", "showOrvane");
    if (greeted) {
        QVERIFY(show.wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, 5000);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), 5000);
    QVERIFY(page.received.isEmpty());
    QVERIFY(show.isEmpty());
    QVERIFY(!store.isPageConnected());
}

void TestOVStore::connectionsAreCapped()
{
    OVStore store(nullptr, 0);
    std::vector<std::unique_ptr<Page>> pages;
    for (int i = 0; i < 8; ++i) {
        pages.push_back(std::make_unique<Page>());
        QVERIFY(pages.back()->connectTo(store));
    }
    Page extra;
    QVERIFY(!extra.tryConnect(store));

    // A page that goes makes room for the next one.
    pages.front()->socket.close();
    QTRY_COMPARE_WITH_TIMEOUT(pages.front()->socket.state(), QAbstractSocket::UnconnectedState, 5000);
    Page next;
    QVERIFY(next.connectTo(store));
    QSignalSpy show(&store, &OVStore::sigShowOrvane);
    next.send("plugins", "showOrvane");
    QVERIFY(show.wait(5000));
}

void TestOVStore::takenPortMovesTheBridge()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    OVStore store(nullptr, holder.serverPort());
    QVERIFY(store.getServerPort() != holder.serverPort());
    QVERIFY(store.getServerPort() >= 1024);
    Page page;
    QVERIFY(page.connectTo(store));
    page.send("plugins", "registerIndex");
    QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, 5000);
}

QTEST_MAIN(TestOVStore)
#include "tst_ovstore.moc"
