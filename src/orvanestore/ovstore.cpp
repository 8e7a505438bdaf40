#include "orvanestore/ovstore.h"

#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/ovlibrary.h"
#include "ovlibrary/storage/zipmanager.h"
#include "ovlibrary/ui/webengineview.h"
#include "widgets/windowplacement.h"

#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtConcurrent>

#include <malloc.h>

#include <utility>

OVStore::OVStore(QWidget *parent, quint16 port) : QWidget(parent)
{
    m_bridge = new OVStoreBridge(this, port);
    connectBridge();
    m_zipManager = new ZipManager(this);
    // Archives from the store hold one plugin or icon pack folder.
    m_zipManager->setNameByTopFolder(true);
    connect(m_zipManager, &ZipManager::unPackageFinish, this, &OVStore::unPackageFinished);
    connect(m_zipManager, &ZipManager::unPackageError, this, &OVStore::onUnPackageError);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(1080, 720);
    WindowPlacement::placeWhenShown(this);
    setWindowTitle(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("Store"), QStringLiteral("商店"), QString()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

OVStore::~OVStore()
{
    m_destroying = true;
    // The view first, while this object is whole: its downloads report
    // their end as they go.
    delete m_webView;
    m_webView = nullptr;
    // Stops a running unpack before its staging folder goes.
    delete m_zipManager;
    m_zipManager = nullptr;
    m_unpacks.clear();
    m_pendingDownloads.clear();
    // Going with QWidget's cleanup, its pages' messages would still reach
    // this object after its own destructor ran.
    delete m_bridge;
    m_bridge = nullptr;
}

void OVStore::connectBridge()
{
    connect(m_bridge, &OVStoreBridge::sigShowOrvane, this, [this] {
        if (!m_destroying)
            emit sigShowOrvane();
    });
    connect(m_bridge, &OVStoreBridge::sigOpenLibrary, this, [this] {
        if (!m_destroying)
            openLibrary();
    });
    const auto route = [this](auto signal, void (OVStore::*handler)(const StoreRequest &)) {
        connect(m_bridge, signal, this,
                [this, handler](const StoreRequest &request) { handle(handler, request); });
    };
    route(&OVStoreBridge::sigRequestInstallPlugin, &OVStore::requestInstallPlugin);
    route(&OVStoreBridge::sigRequestUninstallPlugin, &OVStore::requestUninstallPlugin);
    route(&OVStoreBridge::sigRequestInstallIconPack, &OVStore::requestInstallIconPack);
    route(&OVStoreBridge::sigRequestUninstallIconPack, &OVStore::requestUninstallIconPack);
    route(&OVStoreBridge::sigRequestDownloadAudio, &OVStore::requestDownloadAudio);
    route(&OVStoreBridge::sigRequestDeleteAudio, &OVStore::requestDeleteAudio);
}

void OVStore::makeWebView()
{
    const QString iconPath =
        QDir::toNativeSeparators(OVLibrary::resourcePath(OVCoreConfiguration::getSoftwareIcon()));
    m_webView = new WebEngineView(OVCoreConfiguration::getSoftwareUUID(),
                                  OVCoreConfiguration::getSoftwareName(), iconPath,
                                  LanguageUtilities::instance(nullptr), this);
    m_webView->setObjectName(QStringLiteral("OrvaneStorWebEngineView"));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    m_webView->setCachePath(QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/AppStore"));
    m_webView->setBackgroundColor(QColor(26, 26, 26));
    // Our page is a local file that fetches the catalogue and the sounds from
    // the store's web server; only this view may reach out that way.
    m_webView->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    connect(m_webView, &QWebEngineView::loadStarted, this, &OVStore::onLoadStarted);
    connect(m_webView, &QWebEngineView::loadFinished, this, &OVStore::onLoadFinished);
    connect(m_webView->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            &OVStore::onDownloadRequested);
    layout()->addWidget(m_webView);
}

void OVStore::loadStore(const QString &page)
{
    m_closed = false;
    // Reading the page map of every library takes some 20 ms: not on the
    // GUI thread. The page draws its first picture well after that.
    if (!m_residentBeforePage)
        m_residentBeforePage = QtConcurrent::run(&OVResidentPages::now);
    if (!m_webView)
        makeWebView();
    m_bridge->setDisplayPage(page);
    const QString index = QDir(OVLibrary::resourcePath(QStringLiteral("store/page")))
                              .absoluteFilePath(QStringLiteral("index.html"));
    m_webView->load(QUrl::fromLocalFile(QDir::cleanPath(index)));
}

void OVStore::reloadStore()
{
    m_reloading = true;
    loadStore(m_bridge->displayPage());
}

// The page's renderer process (some 90 MB) and the view's part of the
// program (some 50 MB) are not kept for a closed store: only its bridge.
// The native window goes too: once it has shown a web view it composes
// through OpenGL and holds a GL context, its surfaces and a shared-memory
// backing store (some 25 MB) for as long as it exists; showing the store
// again makes a new one.
void OVStore::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    m_closed = true;
    releaseWebViewLater();
}

// Queued: never from inside the view's or a download's own signals.
void OVStore::releaseWebViewLater()
{
    QMetaObject::invokeMethod(this, &OVStore::releaseWebViewWhenIdle, Qt::QueuedConnection);
}

// Freeing the view ends its profile's downloads: a download the page
// started finishes first.
void OVStore::releaseWebViewWhenIdle()
{
    if (!m_webView || !m_closed || m_destroying || !m_activeDownloads.isEmpty())
        return;
    if (!m_pendingDownloads.isEmpty() && !m_downloadStartWait.hasExpired()) {
        QTimer::singleShot(m_downloadStartWait.remainingTime() + 1, Qt::PreciseTimer, this,
                           &OVStore::releaseWebViewWhenIdle);
        return;
    }
    qInfo() << "Store: window closed, its page is freed";
    m_reloading = false;
    delete m_webView;
    m_webView = nullptr;
    destroy();
    // The engine lets go of the page's browser side over the next moments;
    // hand what the heap then holds free back to the system, and unmap the
    // library pages only the page's drawing used.
    QTimer::singleShot(3000, this, &OVStore::giveBackMemory);
}

void OVStore::giveBackMemory()
{
    malloc_trim(0);
    if (m_webView || !m_residentBeforePage)
        return;
    QFuture<OVResidentPages> before = *std::exchange(m_residentBeforePage, std::nullopt);
    QThreadPool::globalInstance()->start([before]() mutable {
        const qint64 released = before.result().releaseNewSince();
        qInfo().noquote() << QStringLiteral("Store: %1 MB of library pages unmapped")
                                 .arg(double(released) / (1024 * 1024), 0, 'f', 1);
    });
}

void OVStore::onLoadStarted()
{
    if (m_reloading) {
        m_reloading = false;
        return;
    }
    show();
    activateWindow();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
}

void OVStore::onLoadFinished()
{
    if (m_webView->url().isEmpty())
        return;
    m_webView->page()->runJavaScript(connectScript());
}
