#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

class QTemporaryDir;
class QWebEngineDownloadRequest;
class QWebSocket;
class QWebSocketServer;
class WebEngineView;
class ZipManager;

// One confirmed plugin or icon pack install whose archive the page is
// about to download.
struct StoreDownloadData
{
    QString module;     // the request's "orvaneStoreModule"
    QString serverFile; // the request's url
    QString fileName;   // the url's file name, e.g. x.ovPlugin.zip
    QString savePath;   // the plugins or icons folder
    QString title;
};

// The store window: the local store page in a web view, and the bridge, a
// WebSocket server on the loopback interface through which the page and
// the program talk (one JSON object per text message: "orvaneStoreModule",
// "orvaneStoreEvent", "payload"). The bridge listens from construction on;
// the page view is made when the store is first opened.
//
// Only our page knows the per-run token handed to it after each load: a
// connection is served once its "registerIndex" carries the token, and is
// closed when it has not finished its upgrade, or not shown the token,
// within two seconds. The page hears how each confirmed install ended.
class OVStore : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 56018;

    // The bridge first tries `port`; 0 takes any free one (tests do, so
    // that a running Orvane never stands in their way).
    explicit OVStore(QWidget *parent, quint16 port = kDefaultPort);
    ~OVStore() override;

    // False (and a new random port tried 500 ms later) when the port is taken.
    bool startListen(quint16 port);
    quint16 getServerPort() const { return m_serverPort; }
    // 32 lower-case hex digits, drawn once per window.
    QString getBridgeToken() const { return m_token; }
    // What runs in the page after each load: connectSocket(port, token,
    // catalogue address), each a JavaScript string.
    QString connectScript() const;
    // The store's catalogue address, setting Store/CatalogueUrl; empty by
    // default.
    static QString catalogueUrl();

    // Loads the store page on the named section ("discover", "tutorials")
    // and brings the window forward.
    void loadStore(const QString &page);
    // Loads the page again, leaving the window as it is.
    void reloadStore();
    // To the page's current connection; dropped when there is none.
    void sendMessage(const QJsonObject &message);

    QString displayPage() const { return m_displayPage; }
    // Whether a page connection takes the messages sent.
    bool isPageConnected() const { return m_client != nullptr; }
    // The greeting the page gets for its "registerIndex".
    QJsonObject helloPayload() const;
    // Confirmed installs whose download has not started yet.
    const QList<StoreDownloadData> &pendingDownloads() const { return m_pendingDownloads; }

    // A confirmed download has completed at `filePath`: an archive
    // (".zip") in the plugins or icons folder is unpacked there and then
    // recorded and loaded; any other file is recorded as it is.
    void downloadFinished(const QString &module, const QString &title,
                          const QString &serverFile, const QString &filePath);

signals:
    void sigPrintLog(const QString &message);
    void sigShowOrvane();
    void sigLoadPlugin(const QString &pluginName, const QString &pluginPath);
    void sigUninstallPlugin(const QString &pluginName, const QString &pluginPath);
    void sigLoadIconPack(const QString &iconName, const QString &iconPath);
    void sigUninstallIconPack(const QString &iconName, const QString &iconPath);
    void sigShowRedownloadedPlugin(const QString &pluginName, const QString &pluginPath);
    void sigHideRedownloadedPlugin(const QString &pluginName, const QString &pluginPath);

private slots:
    void unPackageFinished(const QString &filePath, const QString &dirName);
    void handleNewConnection();
    void onSocketDisconnected();
    void onMessageReceived(const QString &message);

private:
    // A request of the page as read from its message.
    struct Request
    {
        QString module;
        QString url;
        QString title;
    };
    enum class Answer { Ok, Refused, Gone };
    // An archive waiting for, or in, the unpacker.
    struct Unpack
    {
        StoreDownloadData record; // savePath: the plugins or icons folder
        QString archivePath;
        QString folderName; // what the archive must hold, e.g. x.ovPlugin
        std::shared_ptr<QTemporaryDir> staging;
    };

    // ovstore.cpp: window, page, bridge and its token rule.
    void makeWebView();
    void onLoadStarted();
    void onLoadFinished();
    void admitStranger(QWebSocket *socket);
    bool registerPage(QWebSocket *socket, const QJsonObject &payload);
    // Closes with a policy violation and `reason`, so that the page can tell why.
    void dropSocket(QWebSocket *socket, const QString &reason);
    void dispatch(const QString &module, const QString &event, const QJsonObject &payload);
    // The store cache as compact JSON text; empty when it cannot be read.
    static QString storeCacheText();

    // ovstore_requests.cpp: the page's requests and their questions.
    void openUrl(const QJsonObject &payload);
    void openLibrary();
    void handleRequest(const QString &event, const QString &module, const QJsonObject &payload);
    Answer ask(const QString &key, const QString &defaultText, const Request &request);
    bool consented(Answer answer, const Request &request, const QString &cancelEvent);
    void reply(const Request &request, const QString &event, QJsonObject payload = {});
    void requestInstallPlugin(const Request &request);
    void requestUninstallPlugin(const Request &request);
    void requestInstallIconPack(const Request &request);
    void requestUninstallIconPack(const Request &request);
    void requestDownloadAudio(const Request &request);
    void requestDeleteAudio(const Request &request);
    void addPendingDownload(const StoreDownloadData &record);
    // The file name of the url's path ("" for "https://x/").
    static QString urlFileName(const QString &url);
    // Whether plugins and icon packs may come from there: an https address,
    // or one of the catalogue's scheme, host and port.
    static bool isArchiveSource(const QString &url);

    // ovstore_downloads.cpp: downloads of the web view and their unpacking.
    void onDownloadRequested(QWebEngineDownloadRequest *request);
    // Cancels a download; one that a confirmed install waited for fails it.
    void refuseDownload(QWebEngineDownloadRequest *request, qsizetype pending,
                        const QString &reason);
    void onDownloadStateChanged(QWebEngineDownloadRequest *request);
    // The first pending record of that file name; -1 for none.
    qsizetype pendingDownloadIndex(const QString &fileName) const;
    void onUnPackageError(const QString &error);
    void startNextUnpack();
    // Empty when the unpacked folder took its place, else why not.
    QString moveIntoPlace(const Unpack &unpack, const QString &dirName);
    // The page hears how a confirmed install ended: "installed" with the
    // store cache, or "installFailed" with a reason it shows the user.
    void tellInstalled(const StoreDownloadData &record);
    void tellInstallFailed(const StoreDownloadData &record, const QString &reason);

    bool m_destroying = false;
    WebEngineView *m_webView = nullptr;
    QString m_displayPage;
    bool m_reloading = false;
    quint16 m_serverPort = kDefaultPort;
    QString m_token;
    QWebSocketServer *m_server = nullptr;
    QWebSocket *m_client = nullptr;
    // Connections that showed the token, the most recent registration last,
    // and those that have not yet.
    QList<QWebSocket *> m_pages;
    QList<QWebSocket *> m_strangers;
    bool m_asking = false;
    QList<StoreDownloadData> m_pendingDownloads;
    // Downloads under way by their engine id (a restarted download comes
    // again under the same id), and the records of those that install.
    QSet<quint32> m_activeDownloads;
    QHash<quint32, StoreDownloadData> m_downloads;
    ZipManager *m_zipManager = nullptr;
    QList<Unpack> m_unpacks;
    bool m_unpacking = false;
};
