// Downloads in the store's real web view, from a web server on 127.0.0.1
// that stands in for the catalogue's: a confirmed plugin archive lands in
// the plugins folder and is unpacked and loaded, a sound lands in the audio
// folder, a cancelled, broken or oversized download loses its record; the
// page hears how each install ended; a closed window keeps its page while
// a download runs. A process of its own: the web engine
// needs shared OpenGL contexts from the start.
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWebSocket>

#include "orvanestore/ovstore.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "testmain.h"
#include "testhttpserver.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace TestSupport;

namespace {

constexpr int kWait = 30000; // the first page starts the web engine

// Files come as attachments, so that the web view saves them.
QByteArray attachment(const QString &path)
{
    return "Content-Disposition: attachment; filename=\"" + QFileInfo(path).fileName().toUtf8()
           + "\"\r\n";
}

void serveFile(TestHttpServer &server, const QString &path, const QByteArray &body)
{
    server.serve(path, body, "application/octet-stream", attachment(path));
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QJsonObject envelope(const QString &module, const QString &event, const QJsonObject &payload)
{
    return {{"orvaneStoreModule", module}, {"orvaneStoreEvent", event}, {"payload", payload}};
}

void send(QWebSocket &socket, const QJsonObject &message)
{
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// Makes `socket` the connection the store answers. The bridge answers the
// page that registered last, and the store page in the view registers too:
// `socket` connects and registers once the page has (the bridge gives a
// connection two seconds to register), and holds the place once greeted.
bool connectAfterThePage(OVStore &store, QWebSocket &socket)
{
    if (!QTest::qWaitFor([&store] { return store.isPageConnected(); }, kWait))
        return false;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(store.getServerPort())));
    if (!connected.wait(kWait))
        return false;
    bool greeted = false;
    const QMetaObject::Connection greeting =
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&greeted](const QString &text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            greeted = greeted || message.value("orvaneStoreEvent").toString() == "hello";
        });
    send(socket, envelope("plugins", "registerIndex", {{"token", store.getBridgeToken()}}));
    const bool answered = QTest::qWaitFor([&greeted] { return greeted; }, kWait);
    QObject::disconnect(greeting);
    return answered;
}

} // namespace

class TestOVStoreDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadsOfTheStorePage();
    void closedWindowKeepsItsPageUntilTheDownloadEnds();
};

void TestOVStoreDownloads::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    clearDataFolder();
    QVERIFY(makeDataFolders());
}

void TestOVStoreDownloads::downloadsOfTheStorePage()
{
    TestHttpServer server;
    QVERIFY(server.start());
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue("Store/CatalogueUrl", server.baseUrl() + "/catalogue.json");
    const QString archive = QDir::temp().filePath("orvane-store-x.ovPlugin.zip");
    QVERIFY(writeArchive(archive, {{"x.ovPlugin/manifest.json", "{}"}}));
    serveFile(server, "/files/x.ovPlugin.zip", readBytes(archive));
    QFile::remove(archive);
    server.serveHeld("/files/held.ovPlugin.zip", QByteArray(1000, 'z'), "application/octet-stream",
                     attachment("held.ovPlugin.zip"));
    // Announces more than 256 MiB.
    server.serveHeld("/files/big.ovPlugin.zip", QByteArray(3 << 20, 'z'), "application/octet-stream",
                     attachment("big.ovPlugin.zip"));
    server.serveRaw("/files/cut.ovPlugin.zip",
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Length: 100000\r\n" + attachment("cut.ovPlugin.zip")
                        + "Connection: close\r\n\r\nonly the start");
    serveFile(server, "/files/beep.mp3", "a sound");
    CustomMessageBox::setResponder(
        [](QMessageBox::Icon, const QString &, const QString &) { return QMessageBox::Ok; });

    OVStore store(nullptr, 0);
    QSignalSpy loaded(&store, &OVStore::sigLoadPlugin);
    store.loadStore("discover");
    auto *view = store.findChild<QWebEngineView *>();
    QVERIFY(view);
    QVERIFY(!view->page()->profile()->isOffTheRecord());
    QCOMPARE(view->page()->profile()->cachePath(),
             QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/AppStore/Cache");
    QList<QPointer<QWebEngineDownloadRequest>> downloads; // after the store's own handler
    connect(view->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            [&downloads](QWebEngineDownloadRequest *request) { downloads << request; });
    const auto finished = [&downloads](int count) {
        return downloads.size() == count && downloads.last() && downloads.last()->isFinished();
    };

    QWebSocket page;
    QStringList replies;
    QList<QJsonObject> outcomes; // payloads of "installed" and "installFailed"
    connect(&page, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        replies << message.value("orvaneStoreEvent").toString();
        if (replies.last().startsWith("install")) {
            QJsonObject payload = message.value("payload").toObject();
            payload.insert("event", replies.last());
            outcomes << payload;
        }
    });
    QVERIFY(connectAfterThePage(store, page));
    for (const QString name : {"x.ovPlugin.zip", "held.ovPlugin.zip", "big.ovPlugin.zip", "cut.ovPlugin.zip"})
        send(page, envelope("plugins", "requestInstallPlugin",
                            {{"url", server.baseUrl() + "/files/" + name}, {"title", name}}));
    QTRY_COMPARE_WITH_TIMEOUT(replies.count("confirmInstallPlugin"), 4, kWait);
    QCOMPARE(store.pendingDownloads().size(), 4);
    const auto outcome = [&outcomes](const QString &event, const QString &title, const QString &reason) {
        return outcomes.size() > 0 && outcomes.last().value("event").toString() == event
            && outcomes.last().value("title").toString() == title
            && (reason.isEmpty() ? !outcomes.last().contains("reason")
                                 : outcomes.last().value("reason").toString().startsWith(reason));
    };

    const QString plugins = Utilities::getOrvanePluginsPath();
    view->load(QUrl(server.baseUrl() + "/files/x.ovPlugin.zip"));
    QVERIFY(loaded.wait(kWait));
    QCOMPARE(loaded.first(), (QVariantList{"x.ovPlugin", plugins}));
    QVERIFY(QFileInfo::exists(plugins + "/x.ovPlugin/manifest.json"));
    QTRY_VERIFY_WITH_TIMEOUT(outcome("installed", "x.ovPlugin.zip", QString()), kWait);

    // Cancelled: its record goes with it and nothing stays behind; the
    // same archive downloaded again is no install.
    view->load(QUrl(server.baseUrl() + "/files/held.ovPlugin.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(downloads.size() == 2 && downloads.last()->receivedBytes() > 0, kWait);
    QCOMPARE(downloads.last()->downloadDirectory(), plugins);
    downloads.last()->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(finished(2), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(outcome("installFailed", "held.ovPlugin.zip", "the download was cancelled"),
                             kWait);
    QCOMPARE(store.pendingDownloads().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(plugins), QStringList{"x.ovPlugin"}, kWait);
    serveFile(server, "/files/held.ovPlugin.zip", "again");
    view->load(QUrl(server.baseUrl() + "/files/held.ovPlugin.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(finished(3), kWait);
    QCOMPARE(downloads.last()->downloadDirectory(), Utilities::getOrvaneAudioPath());

    // Without a record: into the audio folder.
    view->load(QUrl(server.baseUrl() + "/files/beep.mp3"));
    QTRY_VERIFY_WITH_TIMEOUT(finished(4), kWait);
    QCOMPARE(readBytes(Utilities::getOrvaneAudioPath() + "/beep.mp3"), QByteArray("a sound"));

    // Too large, and cut off halfway: the page is told why.
    view->load(QUrl(server.baseUrl() + "/files/big.ovPlugin.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(outcome("installFailed", "big.ovPlugin.zip",
                                     "the file is larger than 256 MiB"), kWait);
    view->load(QUrl(server.baseUrl() + "/files/cut.ovPlugin.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(outcome("installFailed", "cut.ovPlugin.zip", "the download failed: "),
                             kWait);
    QVERIFY(store.pendingDownloads().isEmpty());
    QCOMPARE(entriesOf(plugins), QStringList{"x.ovPlugin"});
    QCOMPARE(outcomes.size(), 4);
    QCOMPARE(loaded.size(), 1);
    CustomMessageBox::setResponder({});
}

// Freeing the page would cancel its downloads: a confirmed install that is
// still coming in when the window closes completes, and then the page goes.
void TestOVStoreDownloads::closedWindowKeepsItsPageUntilTheDownloadEnds()
{
    TestHttpServer server;
    QVERIFY(server.start());
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue("Store/CatalogueUrl", server.baseUrl() + "/catalogue.json");
    const QString archive = QDir::temp().filePath("orvane-store-s.ovPlugin.zip");
    QVERIFY(writeArchive(archive, {{"s.ovPlugin/manifest.json", QByteArray(4000, ' ') + "{}"}}, 0));
    server.serveSlowly("/files/s.ovPlugin.zip", readBytes(archive), "application/octet-stream", 256, 50);
    QFile::remove(archive);
    CustomMessageBox::setResponder(
        [](QMessageBox::Icon, const QString &, const QString &) { return QMessageBox::Ok; });

    OVStore store(nullptr, 0);
    QSignalSpy loaded(&store, &OVStore::sigLoadPlugin);
    store.loadStore("discover");
    QPointer<QWebEngineView> view = store.findChild<QWebEngineView *>();
    QVERIFY(view);
    QPointer<QWebEngineDownloadRequest> download;
    connect(view->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            [&download](QWebEngineDownloadRequest *request) { download = request; });
    QWebSocket page;
    QVERIFY(connectAfterThePage(store, page));
    send(page, envelope("plugins", "requestInstallPlugin",
                        {{"url", server.baseUrl() + "/files/s.ovPlugin.zip"}, {"title", "S"}}));
    QTRY_COMPARE_WITH_TIMEOUT(store.pendingDownloads().size(), 1, kWait);
    view->load(QUrl(server.baseUrl() + "/files/s.ovPlugin.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(download && download->receivedBytes() > 0, kWait);

    store.close();
    QCoreApplication::processEvents();

    QVERIFY(view);
    QVERIFY(!download->isFinished());
    QVERIFY(loaded.wait(kWait));
    QCOMPARE(loaded.first(), (QVariantList{"s.ovPlugin", Utilities::getOrvanePluginsPath()}));
    QTRY_VERIFY_WITH_TIMEOUT(!view, kWait);
    CustomMessageBox::setResponder({});
}

OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestOVStoreDownloads)

#include "tst_ovstoredownloads.moc"
