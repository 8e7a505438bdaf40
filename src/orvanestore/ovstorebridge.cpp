#include "orvanestore/ovstorebridge.h"

#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/storage/regularfile.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <chrono>

namespace {

constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr qint64 kMaxCacheBytes = 4 << 20;
// The page reconnects after each load; a few at once are plenty.
constexpr int kMaxPageConnections = 8;
// Connections that have not shown the token yet. The page registers as soon
// as it is connected, so the oldest of these gives way to a newcomer.
constexpr int kMaxStrangers = 16;
constexpr int kTokenDeadlineMs = 2000;

// The store page is a local file in our own web view, whose connections
// carry no origin or a file one. A browser names the web site a script came
// from: no web site may read the store cache or drive the window.
bool isStorePageOrigin(const QString &origin)
{
    return origin.isEmpty() || origin == QLatin1String("null")
        || origin == QLatin1String("file://");
}

QString drawToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

// Takes as long for a wrong token as for a right one.
bool sameToken(const QString &shown, const QString &token)
{
    const QByteArray a = shown.toLatin1();
    const QByteArray b = token.toLatin1();
    if (a.size() != b.size() || shown.size() != token.size())
        return false;
    char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

OVStoreBridge::OVStoreBridge(QObject *parent, quint16 port)
    : QObject(parent), m_serverPort(port), m_token(drawToken())
{
    m_server = new QWebSocketServer(QStringLiteral("OrvaneStoreWebSocketServer"),
                                    QWebSocketServer::NonSecureMode);
    // A connection that never finishes its upgrade is held to the same
    // limit as one that never registers.
    m_server->setHandshakeTimeout(std::chrono::milliseconds(kTokenDeadlineMs));
    // A refused origin is answered "403" before any upgrade.
    connect(m_server, &QWebSocketServer::originAuthenticationRequired, this,
            [](QWebSocketCorsAuthenticator *authenticator) {
                const bool allowed = isStorePageOrigin(authenticator->origin());
                if (!allowed)
                    qWarning().noquote() << "Store bridge refused a connection from origin"
                                         << authenticator->origin();
                authenticator->setAllowed(allowed);
            });
    connect(m_server, &QWebSocketServer::newConnection, this,
            &OVStoreBridge::handleNewConnection);
    startListen(m_serverPort);
}

OVStoreBridge::~OVStoreBridge()
{
    // The page connections are our children; going with QObject's cleanup
    // they would still emit into this object after its own destructor ran.
    const QList<QWebSocket *> sockets = findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly);
    for (QWebSocket *socket : sockets)
        socket->disconnect(this);
    qDeleteAll(sockets);
    m_client = nullptr;
    m_pages.clear();
    m_strangers.clear();
    m_server->close();
    m_server->deleteLater();
}

bool OVStoreBridge::startListen(quint16 port)
{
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

void OVStoreBridge::handleNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection())
        admitStranger(socket);
}

// Served only once it shows the token, and closed when it has not in time.
void OVStoreBridge::admitStranger(QWebSocket *socket)
{
    if (m_strangers.size() >= kMaxStrangers) {
        qWarning() << "Store bridge: too many connections without the token, closing the oldest";
        dropSocket(m_strangers.first(), QStringLiteral("too many connections waiting to register"));
    }
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    m_strangers.append(socket);
    connect(socket, &QWebSocket::disconnected, this, &OVStoreBridge::onSocketDisconnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &OVStoreBridge::onMessageReceived);
    QTimer::singleShot(kTokenDeadlineMs, socket, [this, socket] {
        if (!m_strangers.contains(socket))
            return;
        qWarning() << "Store bridge: a connection did not register in time";
        dropSocket(socket, QStringLiteral("not registered in time"));
    });
}

// A connection that shows the token becomes the page's current one. A
// wrong token closes a connection that never showed the right one, and is
// ignored from one that did.
bool OVStoreBridge::registerPage(QWebSocket *socket, const QJsonObject &payload)
{
    if (!sameToken(payload.value(QStringLiteral("token")).toString(), m_token)) {
        qWarning() << "Store bridge: a connection registered without the right token";
        if (m_strangers.contains(socket))
            dropSocket(socket, QStringLiteral("wrong token"));
        return false;
    }
    // The oldest page connection, an earlier load's left open, makes room.
    if (m_strangers.removeOne(socket) && m_pages.size() >= kMaxPageConnections)
        dropSocket(m_pages.first(), QStringLiteral("replaced by a newer connection"));
    m_pages.removeOne(socket);
    m_pages.append(socket);
    m_client = socket;
    return true;
}

// Sends the close frame and goes without waiting for the answer.
void OVStoreBridge::dropSocket(QWebSocket *socket, const QString &reason)
{
    m_strangers.removeOne(socket);
    m_pages.removeOne(socket);
    if (socket == m_client)
        m_client = nullptr;
    socket->disconnect(this);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    socket->deleteLater();
}

void OVStoreBridge::onSocketDisconnected()
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (!socket)
        return;
    m_strangers.removeOne(socket);
    m_pages.removeOne(socket);
    if (socket == m_client)
        m_client = nullptr;
    socket->deleteLater();
}

void OVStoreBridge::sendMessage(const QJsonObject &message)
{
    if (m_client)
        m_client->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void OVStoreBridge::reply(const StoreRequest &request, const QString &event, QJsonObject payload)
{
    payload.insert(QStringLiteral("title"), request.title);
    sendMessage({{"orvaneStoreModule", request.module},
                 {"orvaneStoreEvent", event},
                 {"payload", payload}});
}

QString OVStoreBridge::storeCacheText()
{
    const QJsonDocument document = QJsonDocument::fromJson(
        RegularFile::read(OVStoreCacheHandler::cacheFilePath(), kMaxCacheBytes));
    if (document.isNull())
        return QString();
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

QJsonObject OVStoreBridge::helloPayload() const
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

void OVStoreBridge::onMessageReceived(const QString &message)
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (!socket)
        return;
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString module = object.value(QStringLiteral("orvaneStoreModule")).toString();
    const QString event = object.value(QStringLiteral("orvaneStoreEvent")).toString();
    const QJsonObject payload = object.value(QStringLiteral("payload")).toObject();
    if (event == QLatin1String("registerIndex") && !registerPage(socket, payload))
        return;
    // Nothing but the token is heard from a connection before it showed it.
    if (!m_pages.contains(socket))
        return;
    // Handled on a turn of its own, in the order received: a question runs
    // an event loop of its own, never inside the socket's signal, whose
    // socket may go meanwhile.
    QMetaObject::invokeMethod(
        this, [this, module, event, payload] { dispatch(module, event, payload); },
        Qt::QueuedConnection);
}

void OVStoreBridge::dispatch(const QString &module, const QString &event,
                             const QJsonObject &payload)
{
    if (event == QLatin1String("registerIndex")) {
        sendMessage({{"orvaneStoreModule", module},
                     {"orvaneStoreEvent", QStringLiteral("hello")},
                     {"payload", helloPayload()}});
    } else if (event == QLatin1String("showOrvane")) {
        emit sigShowOrvane();
    } else if (event == QLatin1String("openLibrary")) {
        emit sigOpenLibrary();
    } else if (event == QLatin1String("openUrl")) {
        openUrl(payload);
    } else {
        handleRequest(event, module, payload);
    }
}

void OVStoreBridge::openUrl(const QJsonObject &payload)
{
    const QUrl url(payload.value(QStringLiteral("url")).toString().trimmed(), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty()) {
        qWarning().noquote() << "Store: not opening an address of scheme" << url.scheme();
        return;
    }
    Utilities::openWebUrl(url.toString());
}

void OVStoreBridge::handleRequest(const QString &event, const QString &module,
                                  const QJsonObject &payload)
{
    using Signal = void (OVStoreBridge::*)(const StoreRequest &);
    static const QHash<QString, Signal> signalsByEvent = {
        {QStringLiteral("requestInstallPlugin"), &OVStoreBridge::sigRequestInstallPlugin},
        {QStringLiteral("requestUninstallPlugin"), &OVStoreBridge::sigRequestUninstallPlugin},
        {QStringLiteral("requestInstallIconPack"), &OVStoreBridge::sigRequestInstallIconPack},
        {QStringLiteral("requestUninstallIconPack"), &OVStoreBridge::sigRequestUninstallIconPack},
        {QStringLiteral("requestDownloadAudio"), &OVStoreBridge::sigRequestDownloadAudio},
        {QStringLiteral("requestDeleteAudio"), &OVStoreBridge::sigRequestDeleteAudio}};
    const Signal signal = signalsByEvent.value(event);
    if (!signal)
        return; // not an event of ours
    const QJsonValue url = payload.value(QStringLiteral("url"));
    const QJsonValue title = payload.value(QStringLiteral("title"));
    if (!url.isString() || !title.isString()) {
        qWarning().noquote() << "Store: request without a url and a title:" << event;
        return;
    }
    emit(this->*signal)({module, url.toString().trimmed(), title.toString()});
}

QString OVStoreBridge::catalogueUrl()
{
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Store/CatalogueUrl")).toString();
}

// Each argument a JSON string, which is a JavaScript string literal: a
// catalogue address with quotes in it stays an address.
QString OVStoreBridge::connectScript() const
{
    const QJsonArray arguments{QString::number(m_serverPort), m_token, catalogueUrl()};
    const QString list = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    return QStringLiteral("connectSocket(") + list.mid(1, list.size() - 2) + QLatin1Char(')');
}
