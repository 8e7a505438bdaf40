#include "orvanestore/ovstore.h"

#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/ovlibrary.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/ui/webengineview.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebSocket>
#include <QWebEnginePage>
#include <QWebSocketServer>

namespace {

constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr qint64 kMaxCacheBytes = 4 << 20;
// The page reconnects after each load; a few at once are plenty.
constexpr int kMaxPageConnections = 8;

// The store page is a local file in our own web view, whose connections
// carry no origin or a file one. A browser names the web site a script came
// from: no web site may read the store cache or drive the window.
bool isStorePageOrigin(const QString &origin)
{
    return origin.isEmpty() || origin == QLatin1String("null")
        || origin == QLatin1String("file://");
}

QString storeCacheText()
{
    QFile file(OVStoreCacheHandler::cacheFilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCacheBytes)
        return QString();
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isNull())
        return QString();
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

OVStore::OVStore(QWidget *parent, quint16 port) : QWidget(parent), m_serverPort(port)
{
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(1080, 720);
    setWindowTitle(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("Store"), QStringLiteral("商店"), QString()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_server = new QWebSocketServer(QStringLiteral("OrvaneStoreWebSocketServer"),
                                    QWebSocketServer::NonSecureMode);
    connect(m_server, &QWebSocketServer::newConnection, this, &OVStore::handleNewConnection);
    startListen(m_serverPort);
}

OVStore::~OVStore()
{
    m_destroying = true;
    // The page connections are our children; going with QWidget's cleanup
    // they would still emit into this object after its own destructor ran.
    const QList<QWebSocket *> sockets = findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly);
    for (QWebSocket *socket : sockets)
        socket->disconnect(this);
    qDeleteAll(sockets);
    m_client = nullptr;
    if (m_webView)
        m_webView->disconnect(this);
    m_server->close();
    m_server->deleteLater();
}

bool OVStore::startListen(quint16 port)
{
    if (m_destroying || !m_server)
        return false;
    if (m_server->isListening())
        m_server->close();
    // Only this machine's store page may talk to the program.
    if (m_server->listen(QHostAddress::LocalHost, port)) {
        m_serverPort = m_server->serverPort();
        qInfo() << "Store websocket server listen successful with port:" << m_serverPort;
        return true;
    }
    qCritical() << "Faild to listen store websocket server with port" << port << "because of"
                << m_server->errorString();
    quint16 next = Utilities::getsARandomServerPort();
    while (next == port)
        next = Utilities::getsARandomServerPort();
    m_serverPort = next;
    QTimer::singleShot(500, this, [this] { startListen(m_serverPort); });
    return false;
}

void OVStore::handleNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        if (!isStorePageOrigin(socket->origin()) || m_pageConnections >= kMaxPageConnections) {
            qWarning().noquote() << "Store bridge refused a connection from origin"
                                 << (socket->origin().isEmpty() ? QStringLiteral("(none)")
                                                                : socket->origin());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_pageConnections;
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        m_client = socket;
        connect(socket, &QWebSocket::disconnected, this, &OVStore::onSocketDisconnected);
        connect(socket, &QWebSocket::textMessageReceived, this, &OVStore::onMessageReceived);
    }
}

void OVStore::onSocketDisconnected()
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (!socket)
        return;
    if (socket == m_client)
        m_client = nullptr;
    --m_pageConnections;
    socket->deleteLater();
}

void OVStore::sendMessage(const QJsonObject &message)
{
    if (m_client)
        m_client->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QJsonObject OVStore::helloPayload() const
{
    const QString device = Utilities::getCurrentDevice();
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    return {
        {"device", device},
        {"softwareUUID", edition},
        {"version", QStringLiteral("2.10.179.426")},
        {"language", device == QLatin1String("Pindel_UQ27")
                         ? QStringLiteral("en")
                         : Utilities::getTranslatedFileName(edition)},
        {"discoverCustomParameter", OVCoreConfiguration::getStoreDiscoverCustomParameter()},
        {"defaultDisplay", m_displayPage},
        {"platform", QSysInfo::productType()},
        {"platformVersion", QSysInfo::kernelVersion()},
        {"orvaneStoreCachePath", OVStoreCacheHandler::cacheFilePath()},
        {"orvaneStoreCacheData", storeCacheText()},
    };
}

void OVStore::onMessageReceived(const QString &message)
{
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString module = object.value(QStringLiteral("orvaneStoreModule")).toString();
    const QString event = object.value(QStringLiteral("orvaneStoreEvent")).toString();
    if (event == QLatin1String("registerIndex")) {
        sendMessage({{"orvaneStoreModule", module},
                     {"orvaneStoreEvent", QStringLiteral("hello")},
                     {"payload", helloPayload()}});
    } else if (event == QLatin1String("showOrvane")) {
        emit sigShowOrvane();
    }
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
    m_webView->page()->setBackgroundColor(QColor(26, 26, 26));
    connect(m_webView, &QWebEngineView::loadStarted, this, &OVStore::onLoadStarted);
    connect(m_webView, &QWebEngineView::loadFinished, this, &OVStore::onLoadFinished);
    layout()->addWidget(m_webView);
}

void OVStore::loadStore(const QString &page)
{
    if (!m_webView)
        makeWebView();
    m_displayPage = page;
    const QString index = QDir(OVLibrary::resourcePath(QStringLiteral("store/page")))
                              .absoluteFilePath(QStringLiteral("index.html"));
    m_webView->load(QUrl::fromLocalFile(QDir::cleanPath(index)));
}

void OVStore::reloadStore()
{
    m_reloading = true;
    loadStore(m_displayPage);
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
    m_webView->page()->runJavaScript(QStringLiteral("connectSocket('%1')").arg(m_serverPort));
}
