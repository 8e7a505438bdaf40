#pragma once

#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include "orvanestore/ovstorebridge.h"
#include "ovlibrary/system/ovresidentpages.h"

#include <memory>
#include <optional>

class QCloseEvent;
class QTemporaryDir;
class QWebEngineDownloadRequest;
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

// The store window: the local store page in a web view, and the bridge
// (OVStoreBridge) through which the page and the program talk. The bridge
// listens from construction on; the page view is made when the store is
// opened and freed, with its renderer process, when the window closes. The
// window asks the user about the page's requests, takes the downloads they
// lead to, and tells the page how each confirmed install ended.
class OVStore : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = OVStoreBridge::kDefaultPort;

    // The bridge first tries `port`; 0 takes any free one (tests do, so
    // that a running Orvane never stands in their way).
    explicit OVStore(QWidget *parent, quint16 port = kDefaultPort);
    ~OVStore() override;

    // The bridge's; see OVStoreBridge.
    bool startListen(quint16 port) { return m_bridge->startListen(port); }
    quint16 getServerPort() const { return m_bridge->getServerPort(); }
    QString getBridgeToken() const { return m_bridge->getBridgeToken(); }
    QString connectScript() const { return m_bridge->connectScript(); }
    static QString catalogueUrl() { return OVStoreBridge::catalogueUrl(); }

    // Loads the store page on the named section ("discover", "tutorials")
    // and brings the window forward.
    void loadStore(const QString &page);
    // Loads the page again, leaving the window as it is.
    void reloadStore();
    // To the page's current connection; dropped when there is none.
    void sendMessage(const QJsonObject &message) { m_bridge->sendMessage(message); }

    QString displayPage() const { return m_bridge->displayPage(); }
    // Whether a page connection takes the messages sent.
    bool isPageConnected() const { return m_bridge->isPageConnected(); }
    // The greeting the page gets for its "registerIndex".
    QJsonObject helloPayload() const { return m_bridge->helloPayload(); }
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

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void unPackageFinished(const QString &filePath, const QString &dirName);

private:
    // The page starts the download of a confirmed install at once; one that
    // has not started this long after is no longer waited for.
    static constexpr int kDownloadStartWaitMs = 30000;

    enum class Answer { Ok, Refused, Gone };
    // An archive waiting for, or in, the unpacker.
    struct Unpack
    {
        StoreDownloadData record; // savePath: the plugins or icons folder
        QString archivePath;
        QString folderName; // what the archive must hold, e.g. x.ovPlugin
        std::shared_ptr<QTemporaryDir> staging;
    };

    // ovstore.cpp: window, page and the bridge's wiring.
    void connectBridge();
    void makeWebView();
    // Frees the view of a closed window once no download of its page runs
    // and no confirmed install waits for its download to start.
    void releaseWebViewWhenIdle();
    void giveBackMemory();
    void releaseWebViewLater();
    void onLoadStarted();
    void onLoadFinished();

    // ovstore_requests.cpp: the page's requests and their questions.
    void openLibrary();
    // Runs `handler` for a request unless the window is going.
    void handle(void (OVStore::*handler)(const StoreRequest &), const StoreRequest &request);
    Answer ask(const QString &key, const QString &defaultText, const StoreRequest &request);
    bool consented(Answer answer, const StoreRequest &request, const QString &cancelEvent);
    void requestInstallPlugin(const StoreRequest &request);
    void requestUninstallPlugin(const StoreRequest &request);
    void requestInstallIconPack(const StoreRequest &request);
    void requestUninstallIconPack(const StoreRequest &request);
    void requestDownloadAudio(const StoreRequest &request);
    void requestDeleteAudio(const StoreRequest &request);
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
    OVStoreBridge *m_bridge = nullptr;
    WebEngineView *m_webView = nullptr;
    bool m_reloading = false;
    // Closed since the page was last loaded.
    bool m_closed = false;
    bool m_asking = false;
    QList<StoreDownloadData> m_pendingDownloads;
    // Until when a closed window keeps its page for the download of the
    // last confirmed install to start.
    QDeadlineTimer m_downloadStartWait;
    // Downloads under way by their engine id (a restarted download comes
    // again under the same id), and the records of those that install.
    QSet<quint32> m_activeDownloads;
    QHash<quint32, StoreDownloadData> m_downloads;
    ZipManager *m_zipManager = nullptr;
    // The program's resident library pages before the page was first shown
    // since the store last let go of it.
    std::optional<QFuture<OVResidentPages>> m_residentBeforePage;
    QList<Unpack> m_unpacks;
    bool m_unpacking = false;
};
