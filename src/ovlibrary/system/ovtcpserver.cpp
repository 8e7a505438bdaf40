/*
 * Runs a TCP server for network keypads that send newline-ended JSON messages. onNewConnection
 * admits sockets up to m_maxClients and gives each a hello deadline and a message deadline.
 * onReadyRead cuts the stream into lines, and handleMessage passes each line to handleHello or
 * handleKey, which emit the client signals. A client must say hello before its keys are passed on.
 * dropClient and onDisconnected forget the socket and emit sigClientDisconnected only for admitted
 * clients.
 */
#include "ovlibrary/system/ovtcpserver.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr int kMaxLocation = 9999;
constexpr int kMaxDeviceIdLength = 64;

bool isUsbIdText(const QJsonValue &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    return value.isString() && pattern.match(value.toString()).hasMatch();
}

bool isDeviceIdText(const QJsonValue &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[\\x21-\\x7e]{1,%1}$").arg(kMaxDeviceIdLength));
    return value.isString() && pattern.match(value.toString()).hasMatch();
}

} // namespace

OVTcpServer *OVTcpServer::instance()
{
    // Created on first use with no parent, and never deleted.
    static OVTcpServer *server = new OVTcpServer(nullptr);
    return server;
}

OVTcpServer::OVTcpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Receivers in other threads get the client through queued signals.
    qRegisterMetaType<QTcpSocket *>();
    connect(m_server, &QTcpServer::newConnection, this, &OVTcpServer::onNewConnection);
}

OVTcpServer::~OVTcpServer()
{
    stop();
}

bool OVTcpServer::start(const QHostAddress &address, quint16 port, int maxClients)
{
    // Restarting drops every current client first. The client limit is stored even when listening
    // fails.
    stop();
    m_maxClients = maxClients;
    if (!m_server->listen(address, port)) {
        log(QStringLiteral("Network key server cannot listen on %1:%2: %3")
                .arg(address.toString())
                .arg(port)
                .arg(m_server->errorString()));
        return false;
    }
    log(QStringLiteral("Network key server listens on %1:%2, at most %3 clients")
            .arg(m_server->serverAddress().toString())
            .arg(m_server->serverPort())
            .arg(maxClients));
    return true;
}

void OVTcpServer::stop()
{
    m_server->close();
    // Works on a copy of the keys, since dropClient removes entries from m_clients.
    const QList<QTcpSocket *> sockets = m_clients.keys();
    for (QTcpSocket *socket : sockets)
        dropClient(socket, QStringLiteral("the server stops"));
}

bool OVTcpServer::isListening() const
{
    return m_server->isListening();
}

QHostAddress OVTcpServer::serverAddress() const
{
    return m_server->serverAddress();
}

quint16 OVTcpServer::serverPort() const
{
    return m_server->serverPort();
}

void OVTcpServer::setTimeouts(int helloMs, int messageMs)
{
    m_helloTimeoutMs = helloMs;
    m_messageTimeoutMs = messageMs;
}

void OVTcpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QString peer = QStringLiteral("%1:%2")
                                 .arg(socket->peerAddress().toString())
                                 .arg(socket->peerPort());
        // Refused sockets never enter m_clients, so no signal is emitted for them.
        if (m_clients.size() >= m_maxClients) {
            log(QStringLiteral("Network keypad %1 refused: %2 clients already")
                    .arg(peer)
                    .arg(m_clients.size()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Client &client = m_clients[socket];
        client.peer = peer;
        // The hello deadline runs from the moment of connection. The message deadline starts only
        // once part of a message is waiting.
        client.helloDeadline = deadline(socket, m_helloTimeoutMs, QStringLiteral("no hello"));
        client.messageDeadline =
            deadline(socket, m_messageTimeoutMs, QStringLiteral("message not completed"));
        client.helloDeadline->start();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
        // Bytes already buffered are read now instead of waiting for another readyRead.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

QTimer *OVTcpServer::deadline(QTcpSocket *socket, int milliseconds, const QString &reason)
{
    // The timer is owned by the socket and goes away with it. A timeout after the client was
    // dropped finds no entry and does nothing. The reason reads, for example, "no hello within
    // 3000 ms".
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    timer->setInterval(milliseconds);
    connect(timer, &QTimer::timeout, this, [this, socket, reason, milliseconds] {
        dropClient(socket, QStringLiteral("%1 within %2 ms").arg(reason).arg(milliseconds));
    });
    return timer;
}

void OVTcpServer::onReadyRead(QTcpSocket *socket)
{
    // Handling a line may drop the client, so the loop checks it is still known and looks the
    // entry up afresh each round.
    while (m_clients.contains(socket)) {
        QByteArray &pending = m_clients[socket].pending;
        // Reads at most one byte past the limit. With a limit of 1024 and 1000 bytes pending, at
        // most 25 more come in, so 1025 bytes without a newline trip the check below.
        pending += socket->read(kMaxMessageBytes + 1 - pending.size());
        const qsizetype end = pending.indexOf('\n');
        if (end >= 0) {
            // The line excludes its newline. Several lines from one read are handled one after
            // another.
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            // The next message gets its own time, even when it began in the
            // same packet.
            m_clients[socket].messageDeadline->stop();
            // false means the client is gone and the socket must no longer be used.
            if (!handleMessage(socket, line))
                return;
            continue;
        }
        if (pending.size() > kMaxMessageBytes) {
            dropClient(socket, QStringLiteral("message longer than %1 bytes").arg(kMaxMessageBytes));
            return;
        }
        if (socket->bytesAvailable() > 0)
            continue;
        // The rest of a begun message must follow soon; a slow drip does not
        // extend the wait.
        QTimer *messageDeadline = m_clients[socket].messageDeadline;
        if (pending.isEmpty())
            messageDeadline->stop();
        else if (!messageDeadline->isActive())
            messageDeadline->start();
        return;
    }
}

bool OVTcpServer::handleMessage(QTcpSocket *socket, const QByteArray &line)
{
    QJsonParseError error;
    // event is read before the checks. For input that is not an object it is empty, and the drop
    // below happens first.
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    const QString event = document.object().value("event").toString();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        dropClient(socket, QStringLiteral("not a JSON object"));
        return false;
    }
    if (event == QLatin1String("hello"))
        return handleHello(socket, document.object());
    if (event == QLatin1String("keyDown") || event == QLatin1String("keyUp"))
        return handleKey(socket, document.object(), event == QLatin1String("keyDown"));
    dropClient(socket, QStringLiteral("unknown event \"%1\"").arg(event.left(32)));
    return false;
}

bool OVTcpServer::handleHello(QTcpSocket *socket, const QJsonObject &message)
{
    if (m_clients[socket].admitted) {
        dropClient(socket, QStringLiteral("a second hello"));
        return false;
    }
    const QJsonValue vid = message.value("VID");
    const QJsonValue pid = message.value("PID");
    const QJsonValue deviceId = message.value("DeviceID");
    // VID and PID must be JSON strings of 1 to 4 hex digits. DeviceID must be a string of 1 to 64
    // printable ASCII characters without spaces. "0a1b" passes, the number 1133 does not.
    if (!isUsbIdText(vid) || !isUsbIdText(pid) || !isDeviceIdText(deviceId)) {
        dropClient(socket, QStringLiteral("a hello without VID, PID and DeviceID"));
        return false;
    }
    Client &client = m_clients[socket];
    client.admitted = true;
    client.helloDeadline->stop();
    log(QStringLiteral("Network keypad %1 admitted: VID %2, PID %3, DeviceID %4")
            .arg(client.peer, vid.toString(), pid.toString(), deviceId.toString()));
    emit sigClientConnected(socket, vid.toString(), pid.toString(), deviceId.toString());
    // A receiver connected directly may already have removed the client, for example through
    // stop(). The caller must then stop reading.
    return m_clients.contains(socket);
}

bool OVTcpServer::handleKey(QTcpSocket *socket, const QJsonObject &message, bool down)
{
    const QJsonValue location = message.value("location");
    const double number = location.toDouble(-1);
    // Checked before admission, so a bad key message drops even a client without a hello. Only
    // whole numbers from 0 to kMaxLocation pass: 12 does, but 12.5, -1 and the string "12" do not.
    if (!location.isDouble() || number != int(number) || number < 0 || number > kMaxLocation) {
        dropClient(socket, QStringLiteral("a key message without a location"));
        return false;
    }
    Client &client = m_clients[socket];
    if (!client.admitted) {
        // Early key messages are ignored and logged once per client. The client stays, and its
        // hello deadline keeps running.
        if (!client.earlyKeyLogged)
            log(QStringLiteral("Key message from %1 dropped: no hello yet (further ones unlogged)")
                    .arg(client.peer));
        client.earlyKeyLogged = true;
        return true;
    }
    // The third argument is 1 for a press and 0 for a release.
    if (down)
        emit sigClientKeyDown(socket, int(number), 1);
    else
        emit sigClientKeyUp(socket, int(number), 0);
    return m_clients.contains(socket);
}

void OVTcpServer::onDisconnected(QTcpSocket *socket)
{
    const auto client = m_clients.constFind(socket);
    if (client == m_clients.constEnd())
        return;
    if (!client->pending.isEmpty())
        log(QStringLiteral("Network keypad %1 left with a truncated message").arg(client->peer));
    else
        log(QStringLiteral("Network keypad %1 left").arg(client->peer));
    const bool admitted = client->admitted;
    m_clients.remove(socket);
    socket->deleteLater();
    // Only admitted clients received sigClientConnected, so only they get the matching disconnect.
    if (admitted)
        emit sigClientDisconnected(socket);
}

void OVTcpServer::dropClient(QTcpSocket *socket, const QString &reason)
{
    const auto client = m_clients.constFind(socket);
    if (client == m_clients.constEnd())
        return;
    log(QStringLiteral("Network keypad %1 closed: %2").arg(client->peer, reason));
    const bool admitted = client->admitted;
    m_clients.remove(socket);
    // The socket is cut from this object before abort(), so its readyRead and disconnected lambdas
    // cannot run for a client already forgotten.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (admitted)
        emit sigClientDisconnected(socket);
}

void OVTcpServer::log(const QString &line)
{
    qInfo().noquote() << line;
    emit sigPrintLog(line);
}
