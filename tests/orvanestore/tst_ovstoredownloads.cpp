// Downloads in the store's real web view, from a web server on 127.0.0.1
// that stands in for the catalogue's: a confirmed plugin archive lands in
// the plugins folder and is unpacked and loaded, a sound lands in the audio
// folder, a cancelled download loses its record. A process of its own: the
// web engine needs shared OpenGL contexts from the start.
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWebSocket>

#include "orvanestore/ovstore.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "testmain.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace TestSupport;

namespace {

constexpr int kWait = 30000; // the first page starts the web engine

// Serves files as attachments; a file served "held" promises more bytes
// than it sends and keeps the connection open.
class AttachmentServer : public QObject
{
public:
    bool start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void serve(const QString &path, const QByteArray &body, bool held = false)
    {
        m_files.insert(path, {body, held});
    }

private:
    struct File
    {
        QByteArray body;
        bool held = false;
    };

    void answer(QTcpSocket *socket)
    {
        m_requests[socket] += socket->readAll();
        const QByteArray request = m_requests.value(socket);
        if (!request.contains("\r\n\r\n"))
            return;
        m_requests.remove(socket);
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        if (!m_files.contains(path)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const File file = m_files.value(path);
        const QByteArray name = QFileInfo(path).fileName().toUtf8();
        const qsizetype promised = file.held ? file.body.size() * 100 : file.body.size();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                      "Content-Disposition: attachment; filename=\"" + name + "\"\r\n"
                      "Content-Length: " + QByteArray::number(promised) + "\r\n"
                      "Connection: close\r\n\r\n" + file.body);
        if (!file.held)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, File> m_files;
    QMap<QTcpSocket *, QByteArray> m_requests;
};

QJsonObject envelope(const QString &module, const QString &event, const QJsonObject &payload)
{
    return {{"orvaneStoreModule", module}, {"orvaneStoreEvent", event}, {"payload", payload}};
}

} // namespace

class TestOVStoreDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadsOfTheStorePage();
};

void TestOVStoreDownloads::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    clearDataFolder();
    QVERIFY(makeDataFolders());
}

void TestOVStoreDownloads::downloadsOfTheStorePage()
{
    AttachmentServer server;
    QVERIFY(server.start());
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue("Store/CatalogueUrl", server.base() + "/catalogue.json");
    const QString archive = QDir::temp().filePath("orvane-store-x.ovPlugin.zip");
    QVERIFY(writeArchive(archive, {{"x.ovPlugin/manifest.json", "{}"}}));
    server.serve("/files/x.ovPlugin.zip", readBytes(archive));
    QFile::remove(archive);
    server.serve("/files/held.ovPlugin.zip", QByteArray(1000, 'z'), true);
    server.serve("/files/beep.mp3", "a sound");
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
    connect(&page, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
        replies << QJsonDocument::fromJson(text.toUtf8()).object().value("orvaneStoreEvent").toString();
    });
    page.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(store.getServerPort())));
    QVERIFY(QSignalSpy(&page, &QWebSocket::connected).wait(kWait));
    const auto send = [&page](const QJsonObject &message) {
        page.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    };
    send(envelope("plugins", "registerIndex", {{"token", store.getBridgeToken()}}));
    for (const QString name : {"x.ovPlugin.zip", "held.ovPlugin.zip"})
        send(envelope("plugins", "requestInstallPlugin",
                      {{"url", server.base() + "/files/" + name}, {"title", name}}));
    QTRY_COMPARE_WITH_TIMEOUT(replies.count("confirmInstallPlugin"), 2, kWait);
    QCOMPARE(store.pendingDownloads().size(), 2);

    const QString plugins = Utilities::getOrvanePluginsPath();
    view->load(QUrl(server.base() + "/files/x.ovPlugin.zip"));
    QVERIFY(loaded.wait(kWait));
    QCOMPARE(loaded.first(), (QVariantList{"x.ovPlugin", plugins}));
    QVERIFY(QFileInfo::exists(plugins + "/x.ovPlugin/manifest.json"));

    // Cancelled: its record goes with it and nothing stays behind; the
    // same archive downloaded again is no install.
    view->load(QUrl(server.base() + "/files/held.ovPlugin.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(downloads.size() == 2 && downloads.last()->receivedBytes() > 0, kWait);
    QCOMPARE(downloads.last()->downloadDirectory(), plugins);
    downloads.last()->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(finished(2), kWait);
    QVERIFY(store.pendingDownloads().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(QDir(plugins).entryList(QDir::AllEntries | QDir::Hidden
                                                      | QDir::NoDotAndDotDot),
                              QStringList{"x.ovPlugin"}, kWait);
    server.serve("/files/held.ovPlugin.zip", "again");
    view->load(QUrl(server.base() + "/files/held.ovPlugin.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(finished(3), kWait);
    QCOMPARE(downloads.last()->downloadDirectory(), Utilities::getOrvaneAudioPath());

    // Without a record: into the audio folder.
    view->load(QUrl(server.base() + "/files/beep.mp3"));
    QTRY_VERIFY_WITH_TIMEOUT(finished(4), kWait);
    QCOMPARE(readBytes(Utilities::getOrvaneAudioPath() + "/beep.mp3"), QByteArray("a sound"));
    QCOMPARE(loaded.size(), 1);
    CustomMessageBox::setResponder({});
}

OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestOVStoreDownloads)

#include "tst_ovstoredownloads.moc"
