/*
 * Runs the connection to one OBS Studio WebSocket server and frames every message sent to it.
 * beginAttempt records an attempt in the m_attempt flags and openSocket starts it. The connect
 * timeout, the probe, onConnected and onDisconnected then update those flags. Every failure or
 * loss goes through attemptLost, which logs at most once and restarts the single reconnection
 * timer. reconnectIfWanted then either reopens the socket or first runs the probe, as
 * m_probeBeforeRetry says. Incoming text is routed by op code: Hello gets the Identify reply, and
 * Identified records the negotiated version that marks the session as identified.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "OBSWebSocketPlugin/obsmessage.h"
#include "OVCommon/src/utilities.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr quint64 kAlphabetSize = 62;

QByteArray sha256Base64(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64();
}

} // namespace

OBSWebSocketClient::OBSWebSocketClient(QObject *parent) : QObject(parent)
{
    // The socket has no Qt parent. The destructor cuts its signals and deletes it itself, so its
    // last disconnection never reaches onDisconnected.
    m_webSocket = new QWebSocket(QString(), QWebSocketProtocol::Version13, nullptr);
    m_webSocket->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    m_webSocket->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    connect(m_webSocket, &QWebSocket::stateChanged, this, &OBSWebSocketClient::onConnectStateChanged);
    connect(m_webSocket, &QWebSocket::connected, this, &OBSWebSocketClient::onConnected);
    connect(m_webSocket, &QWebSocket::disconnected, this, &OBSWebSocketClient::onDisconnected);
    connect(m_webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &OBSWebSocketClient::onError);
    connect(m_webSocket, &QWebSocket::textMessageReceived, this, &OBSWebSocketClient::onTextMessage);
    connect(m_webSocket, &QWebSocket::binaryMessageReceived, this,
            &OBSWebSocketClient::onBinaryMessage);

    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setTimerType(Qt::CoarseTimer);
    m_reconnectTimer->setInterval(kReconnectDelayMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, &OBSWebSocketClient::reconnectIfWanted);

    // A host that takes the TCP connection but never answers the handshake
    // must not keep the client "connecting" for good.
    m_connectTimeout = new QTimer(this);
    m_connectTimeout->setSingleShot(true);
    m_connectTimeout->setInterval(kConnectTimeoutMs);
    connect(m_connectTimeout, &QTimer::timeout, this, [this] {
        // A socket that connected in time leaves the flag alone. A set flag makes the log report a
        // timeout and keeps onDisconnected from choosing a probe for the next retry.
        if (m_webSocket->state() != QAbstractSocket::ConnectedState) {
            m_attemptTimedOut = true;
            m_webSocket->abort();
        }
    });

    m_probe = new OBSConnectProbe(kConnectTimeoutMs, this);
    connect(m_probe, &OBSConnectProbe::finished, this, &OBSWebSocketClient::onProbeFinished);
}

OBSWebSocketClient::~OBSWebSocketClient()
{
    // m_destroying stops reconnectIfWanted from starting anything. The socket's signals are cut
    // before abort, so teardown neither runs attemptLost nor reports a loss.
    m_destroying = true;
    m_probe->cancel();
    m_webSocket->disconnect(this);
    m_webSocket->abort();
    delete m_webSocket;
}

void OBSWebSocketClient::connectToOBSStudioWebSocketServer()
{
    if (beginAttempt())
        openSocket();
}

// Checks the settings and records the attempt about to be made; false when
// none may be made now.
bool OBSWebSocketClient::beginAttempt()
{
    const QAbstractSocket::SocketState state = m_webSocket->state();
    // A running probe counts as an attempt under way, just like a connecting socket.
    if (m_probe->isRunning() || state == QAbstractSocket::ConnectingState
        || state == QAbstractSocket::ConnectedState) {
        qCritical().noquote() << Q_FUNC_INFO
                              << "already connected or connecting to the OBS Studio WebSocket server";
        return false;
    }
    if (m_serverHost.isEmpty()) {
        qCritical().noquote() << Q_FUNC_INFO << "no OBS Studio WebSocket server address";
        return false;
    }
    // Port 0 is refused here, so every address built below carries a real port.
    if (m_serverPort == 0) {
        qCritical().noquote() << Q_FUNC_INFO << "no OBS Studio WebSocket server port";
        return false;
    }
    const QString address =
        QUrl(QStringLiteral("ws://%1:%2").arg(m_serverHost).arg(m_serverPort), QUrl::TolerantMode).toString();
    // Every connection is a session of its own: until it is identified, its
    // failure is reported as one that could not connect.
    m_negotiatedRpcVersion = -1;
    // The first failure at a new address is logged even if the old address's failure already was.
    if (address != m_attemptAddress)
        m_failureLogged = false;
    m_attemptAddress = address;
    // These flags describe only the attempt now starting. The probe, onConnected and the timeout
    // set them later.
    m_attemptConnected = false;
    m_attemptTimedOut = false;
    m_attemptReachedHost = false;
    return true;
}

QUrl OBSWebSocketClient::attemptUrl() const
{
    return QUrl(m_attemptAddress, QUrl::TolerantMode);
}

void OBSWebSocketClient::openSocket()
{
    // The timer starts before open, so the TCP connection and the WebSocket handshake share the
    // 5000 ms.
    m_connectTimeout->start();
    m_webSocket->open(attemptUrl());
}

// An undecided probe leaves the judgement to the WebSocket, which reports
// its own failure.
void OBSWebSocketClient::onProbeFinished(OBSConnectProbe::Result result, const QString &reason)
{
    switch (result) {
    case OBSConnectProbe::Result::Open:
        // Recording that the host answered keeps onDisconnected from probing again if the socket
        // then fails.
        m_attemptReachedHost = true;
        openSocket();
        break;
    case OBSConnectProbe::Result::Unknown:
        openSocket();
        break;
    case OBSConnectProbe::Result::TimedOut:
        // With the flag set, logFailedAttempt writes the timeout, so the empty reason is never
        // shown.
        m_attemptTimedOut = true;
        attemptLost(QString());
        break;
    case OBSConnectProbe::Result::Closed:
        // Neither failure opens the socket or changes m_probeBeforeRetry, so the next retry probes
        // again.
        attemptLost(reason);
        break;
    }
}

// A retry still being checked ends like a connecting socket that is
// aborted.
void OBSWebSocketClient::disconnectFromOBSStudioWebSocketServer()
{
    if (m_probe->isRunning()) {
        m_probe->cancel();
        // Like any loss, this restarts the reconnection timer; whether a retry follows depends on
        // m_reconnectEnabled.
        attemptLost(QStringLiteral("Stopped before it connected"));
        return;
    }
    m_webSocket->abort();
}

bool OBSWebSocketClient::isConnected() const
{
    return m_webSocket->state() == QAbstractSocket::ConnectedState;
}

QString OBSWebSocketClient::createMessageUUID()
{
    QString id;
    // 32 characters plus 4 dashes.
    id.reserve(36);
    for (int index = 0; index < 32; ++index) {
        const quint64 draw = QRandomGenerator::global()->generate();
        // draw holds a 32-bit value, so draw * 62 >> 32 falls in 0 to 61. A draw of 2^31 gives 31,
        // the letter f.
        id.append(QLatin1Char(kAlphabet[(draw * kAlphabetSize) >> 32]));
        // Dashes after the 8th, 12th, 16th and 20th characters give the 8-4-4-4-12 groups.
        if (index == 7 || index == 11 || index == 15 || index == 19)
            id.append(QLatin1Char('-'));
    }
    return id;
}

QString OBSWebSocketClient::authenticationString(const QString &password, const QString &salt,
                                                 const QString &challenge)
{
    // First secret = Base64(SHA-256(password + salt)), then the result is Base64(SHA-256(secret +
    // challenge)). The secret enters as its Base64 text, not as the raw digest.
    const QByteArray secret = sha256Base64(password.toUtf8() + salt.toUtf8());
    return QString::fromLatin1(sha256Base64(secret + challenge.toUtf8()));
}

// The message text is never logged: an Identify carries the
// authentication string.
QString OBSWebSocketClient::sendRequest(OBSWebSocketOpCode::OBSWebSocketOpCode op,
                                        const QString &requestType, QJsonObject requestData,
                                        const QString &requestId)
{
    if (!isConnected()) {
        qCritical().noquote() << Q_FUNC_INFO << "the WebSocket is not connected to the server";
        return QString();
    }
    QJsonObject data;
    // A single request nests its data under requestData. Clearing requestData afterwards keeps the
    // merge below from also copying its members to the top level.
    if (op == OBSWebSocketOpCode::Request) {
        data.insert(QStringLiteral("requestType"), requestType);
        data.insert(QStringLiteral("requestId"), requestId);
        data.insert(QStringLiteral("requestData"), requestData);
        requestData = QJsonObject();
    } else if (op == OBSWebSocketOpCode::RequestBatch) {
        data.insert(QStringLiteral("requestId"), requestId);
    }
    for (auto it = requestData.begin(); it != requestData.end(); ++it)
        data.insert(it.key(), it.value());
    // Example: GetVersion with id a1 and no data gives
    // {"d":{"requestData":{},"requestId":"a1","requestType":"GetVersion"},"op":6}.
    const QJsonObject message{{QStringLiteral("op"), int(op)}, {QStringLiteral("d"), data}};
    m_webSocket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // The given id comes back even when it is empty, so an empty return alone does not prove that
    // nothing was sent.
    return requestId;
}

QString OBSWebSocketClient::sendRequest(QString requestType, QJsonObject requestData,
                                        QString requestId)
{
    return sendRequest(OBSWebSocketOpCode::Request, requestType, requestData, requestId);
}

void OBSWebSocketClient::handleHello(const QJsonObject &helloData)
{
    if (!isConnected()) {
        qCritical().noquote() << Q_FUNC_INFO << "the WebSocket is not connected to the server";
        return;
    }
    // A Hello without an authentication object gives an empty salt and challenge, and the
    // authentication string is computed and sent anyway.
    const QJsonObject authentication = helloData.value(QStringLiteral("authentication")).toObject();
    const QJsonObject identify{
        {QStringLiteral("rpcVersion"), helloData.value(QStringLiteral("rpcVersion")).toInt()},
        {QStringLiteral("authentication"),
         authenticationString(m_serverPassword,
                              authentication.value(QStringLiteral("salt")).toString(),
                              authentication.value(QStringLiteral("challenge")).toString())}};
    // Identify goes through the merge path, so rpcVersion and authentication land directly in d.
    sendRequest(OBSWebSocketOpCode::Identify, QString(), identify, QString());
}

void OBSWebSocketClient::onConnectStateChanged(QAbstractSocket::SocketState) {}

void OBSWebSocketClient::onConnected()
{
    // The handshake is done here, but Hello and Identified are still to come. Clearing the logged
    // flag lets a later failure be logged again.
    m_connectTimeout->stop();
    m_attemptConnected = true;
    m_failureLogged = false;
    emit sigConnectStateChanged(true);
}

// A host that took the connection is not probed again: that would only add
// a connection to each attempt.
void OBSWebSocketClient::onDisconnected()
{
    m_connectTimeout->stop();
    const QAbstractSocket::SocketError error = m_webSocket->error();
    // A NetworkError counts as a refusal too. Example: with OBS Studio not running, the refusal
    // comes with no connection, no probe reach and no timeout, so the next retry probes first; a
    // timed-out attempt retries directly.
    const bool refused = error == QAbstractSocket::ConnectionRefusedError
                         || error == QAbstractSocket::NetworkError;
    // An identified session that ended probes before retrying, whatever the error was.
    m_probeBeforeRetry = m_negotiatedRpcVersion != -1
                       || (refused && !m_attemptConnected && !m_attemptReachedHost && !m_attemptTimedOut);
    attemptLost(m_webSocket->errorString());
}

// Every loss restarts the one reconnection timer, so attempts never pile
// up however often the connection drops within the delay.
void OBSWebSocketClient::attemptLost(const QString &reason)
{
    logFailedAttempt(reason);
    emit sigConnectStateChanged(false);
    // Once the session has been identified, a drop reports only the state change and not the
    // connect error.
    if (m_negotiatedRpcVersion == -1) {
        emit sigError(Utilities::getCurrentLanguageSceneName(
            QStringLiteral("FaildToConnectOBS"),
            QStringLiteral("无法连接到 OBS Studio，请输入正确的服务器信息")));
    }
    m_reconnectTimer->start();
}

// Retries of an OBS Studio that is not running fail alike: the first one
// says so, the rest would only fill the log.
void OBSWebSocketClient::logFailedAttempt(const QString &reason)
{
    // A session that did connect, no attempt at all, or a failure already logged stays silent.
    if (m_attemptConnected || m_attemptAddress.isEmpty() || m_failureLogged)
        return;
    m_failureLogged = true;
    const QString why =
        m_attemptTimedOut ? QStringLiteral("no answer within %1 ms").arg(kConnectTimeoutMs) : reason;
    qWarning().noquote() << "Cannot connect to OBS Studio at" << m_attemptAddress << "-" << why;
}

// Where the port is likely to refuse, the WebSocket would make two TCP
// attempts of each retry (Qt tries every address twice when refused): one
// of the probe's decides first whether it is worth making.
void OBSWebSocketClient::reconnectIfWanted()
{
    // Checked when the timer fires, so enableReconnect(false) after a loss still cancels the
    // retry.
    if (m_destroying || !m_reconnectEnabled || isConnected())
        return;
    if (!m_probeBeforeRetry) {
        connectToOBSStudioWebSocketServer();
        return;
    }
    // The probe path runs the same checks and records the attempt before probing, so the probe
    // counts as the attempt under way.
    if (!beginAttempt())
        return;
    const QUrl url = attemptUrl();
    // port(80) gives 80 only when the URL has no port, and beginAttempt always puts one in.
    m_probe->start(url.host(), quint16(url.port(80)));
}

void OBSWebSocketClient::onError(QAbstractSocket::SocketError) {}

void OBSWebSocketClient::onTextMessage(const QString &message)
{
    if (message.isEmpty())
        return;
    const QJsonObject data = obsMessageData(message);
    switch (obsMessageOpCode(message)) {
    case OBSWebSocketOpCode::Hello:
        handleHello(data);
        break;
    case OBSWebSocketOpCode::Identified:
        m_negotiatedRpcVersion = data.value(QStringLiteral("negotiatedRpcVersion")).toInt();
        // Queued through the event loop, so slots of sigHelloFinished run after onTextMessage has
        // returned, with m_negotiatedRpcVersion already set.
        QTimer::singleShot(0, this, &OBSWebSocketClient::sigHelloFinished);
        break;
    case OBSWebSocketOpCode::Event:
        handleEvents(data);
        break;
    case OBSWebSocketOpCode::Request:
    case OBSWebSocketOpCode::RequestResponse:
        // Both op codes pass the raw text to handleRequestResponse rather than the parsed data.
        handleRequestResponse(message);
        break;
    // Any other op code is ignored.
    default:
        break;
    }
}

void OBSWebSocketClient::onBinaryMessage(const QByteArray &) {}
