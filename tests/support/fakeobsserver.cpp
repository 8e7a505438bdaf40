/*
 * Emulates an obs-websocket 5 server for tests. A QWebSocketServer accepts the client and sends
 * Hello (op 0), with a challenge and salt when a password is set. It checks Identify (op 1) and
 * answers with Identified (op 2), and it answers requests (op 6) with op 7 from a table of
 * scripted replies keyed by request type. A second, plain TCP server accepts connections and never
 * speaks, so a client's handshake hangs. Only the latest WebSocket client is kept in m_client;
 * sendText, sendBinary, sendEvent and dropConnection all go to it and do nothing when there is
 * none.
 */
#include "fakeobsserver.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray sha256Base64(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64();
}

} // namespace

FakeObsServer::FakeObsServer(QObject *parent)
    : QObject(parent), m_server(QStringLiteral("FakeObs"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &FakeObsServer::onNewConnection);
    // Silent peers count towards connectionCount and are kept only so stop can delete them;
    // nothing is ever read from them or written to them.
    connect(&m_silent, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *peer = m_silent.nextPendingConnection()) {
            ++m_connections;
            m_silentPeers.append(peer);
        }
    });
}

FakeObsServer::~FakeObsServer()
{
    stop();
}

bool FakeObsServer::start(const QString &password, quint16 port)
{
    m_password = password;
    // Port 0 lets the system choose; passing a port this server had before lets a test bring the
    // same "OBS" back after stop.
    return m_server.listen(QHostAddress::LocalHost, port);
}

bool FakeObsServer::startSilent(quint16 port)
{
    return m_silent.listen(QHostAddress::LocalHost, port);
}

void FakeObsServer::stop()
{
    m_server.close();
    m_silent.close();
    if (m_client)
        m_client->abort();
    // Deleting the silent peers is what drops their connections, since nothing else closes them.
    qDeleteAll(m_silentPeers);
    m_silentPeers.clear();
}

quint16 FakeObsServer::port() const
{
    // The silent server's port wins whenever it listens, so a test that used startSilent gets that
    // port rather than the idle WebSocket one.
    return m_silent.isListening() ? m_silent.serverPort() : m_server.serverPort();
}

void FakeObsServer::answer(const QString &requestType, const QJsonObject &responseData, bool result,
                           int code)
{
    // For example answer("GetVersion", {}, true, 100) stores only
    // {"requestStatus":{"result":true,"code":100}}; a second answer for the same type replaces the
    // first.
    QJsonObject d{{"requestStatus", QJsonObject{{"result", result}, {"code", code}}}};
    if (!responseData.isEmpty())
        d.insert("responseData", responseData);
    m_answers.insert(requestType, d);
}

void FakeObsServer::sendText(const QString &text)
{
    if (m_client)
        m_client->sendTextMessage(text);
}

void FakeObsServer::sendBinary(const QByteArray &bytes)
{
    if (m_client)
        m_client->sendBinaryMessage(bytes);
}

void FakeObsServer::sendEvent(const QString &eventType, const QJsonObject &eventData,
                              int eventIntent)
{
    sendText(compact({{"op", 5},
                      {"d", QJsonObject{{"eventType", eventType},
                                        {"eventIntent", eventIntent},
                                        {"eventData", eventData}}}}));
}

void FakeObsServer::dropConnection()
{
    if (m_client)
        m_client->close();
}

void FakeObsServer::onNewConnection()
{
    // Drains every pending connection; each new socket replaces m_client, and deleteLater on
    // disconnect nulls the QPointer, so hasClient turns false.
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        m_client = socket;
        connect(socket, &QWebSocket::textMessageReceived, this, &FakeObsServer::onText);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QJsonObject hello{{"obsWebSocketVersion", "5.1.0"}, {"rpcVersion", 1}};
        // The "authentication" object is present only when start was given a non-empty password,
        // telling the client whether to send a hash.
        if (!m_password.isEmpty())
            hello.insert("authentication",
                         QJsonObject{{"challenge", kChallenge}, {"salt", kSalt}});
        socket->sendTextMessage(compact({{"op", 0}, {"d", hello}}));
        emit clientConnected();
    }
}

void FakeObsServer::onText(const QString &text)
{
    m_frames.append(text);
    emit frameReceived(text);
    // Text that is not a JSON object yields an empty object and op -1, so such a frame is only
    // recorded and gets no reply.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonObject d = message.value("d").toObject();
    const int op = message.value("op").toInt(-1);
    if (op == 1) {
        // The obs-websocket scheme: secret = base64(sha256(password + salt)), then expected =
        // base64(sha256(secret + challenge)). With an empty password the comparison below is
        // skipped, so any Identify passes.
        const QByteArray secret = sha256Base64(m_password.toUtf8() + kSalt);
        const QString expected = QString::fromLatin1(sha256Base64(secret + kChallenge));
        if (!m_password.isEmpty() && d.value("authentication").toString() != expected) {
            m_client->close(QWebSocketProtocol::CloseCode(4009), QStringLiteral("Authentication failed."));
            return;
        }
        // With setIdentifies(false) a correct Identify gets no reply, which lets a test see a
        // client wait for Identified.
        if (m_identifies)
            sendText(compact({{"op", 2}, {"d", QJsonObject{{"negotiatedRpcVersion", 1}}}}));
    } else if (op == 6) {
        const QString type = d.value("requestType").toString();
        // A request type with no scripted answer gets no reply at all.
        if (!m_answers.contains(type))
            return;
        QJsonObject answer = m_answers.value(type);
        answer.insert("requestType", type);
        // requestId is echoed so the client can match the reply to its pending request.
        answer.insert("requestId", d.value("requestId"));
        sendText(compact({{"op", 7}, {"d", answer}}));
    }
}
