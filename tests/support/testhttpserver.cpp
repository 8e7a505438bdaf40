/*
 * Serves canned HTTP answers on a localhost port. The serve functions store a prepared response
 * per path in m_answers, and start() listens and routes each new socket's data to onReadyRead.
 * onReadyRead gathers the request head, records the path and writes the answer all at once, in
 * timed chunks through writeSlowly, or leaves the connection open. Each connection is answered
 * once.
 */
#include "testhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A request head larger than this is not a test's request.
constexpr int kMaxRequestBytes = 64 * 1024;

} // namespace

bool TestHttpServer::start()
{
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            // Sockets are deleted once the client leaves, which is why writeSlowly guards its
            // socket with a QPointer.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // No port is given, so the system picks a free one, which baseUrl() reads back.
    return m_server.listen(QHostAddress::LocalHost);
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

namespace {

QByteArray response(const QByteArray &status, const QByteArray &contentType, qsizetype length,
                    const QByteArray &headers, const QByteArray &body)
{
    // "Connection: close" tells the client not to send a second request on this socket.
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType + "\r\nContent-Length: "
           + QByteArray::number(length) + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

} // namespace

void TestHttpServer::serve(const QString &path, const QByteArray &body, const QByteArray &contentType,
                           const QByteArray &headers, const QByteArray &status)
{
    // A later call for the same path replaces the earlier answer. Paths are matched exactly
    // against the request target, including any query string.
    m_answers.insert(path.toUtf8(), {response(status, contentType, body.size(), headers, body)});
}

void TestHttpServer::serveHeld(const QString &path, const QByteArray &body,
                               const QByteArray &contentType, const QByteArray &headers)
{
    // The announced length is 100 times the real one: a 10-byte body announces 1000 bytes, so the
    // client waits for 990 bytes that never come.
    m_answers.insert(path.toUtf8(),
                     {response("200 OK", contentType, body.size() * 100, headers, body), true});
}

void TestHttpServer::serveSlowly(const QString &path, const QByteArray &body,
                                 const QByteArray &contentType, int chunkBytes, int intervalMs)
{
    Answer answer{response("200 OK", contentType, body.size(), {}, body)};
    answer.chunkBytes = chunkBytes;
    answer.intervalMs = intervalMs;
    m_answers.insert(path.toUtf8(), answer);
}

void TestHttpServer::serveRaw(const QString &path, const QByteArray &response)
{
    m_answers.insert(path.toUtf8(), {response});
}

void TestHttpServer::writeSlowly(QTcpSocket *socket, const QByteArray &rest, int chunkBytes,
                                 int intervalMs)
{
    // The connection closes only after the last chunk. For example, 10 bytes in chunks of 4 are
    // sent as 4, 4 and 2, then closed one interval later.
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(rest.left(chunkBytes));
    // The socket may be deleted while the timer is pending, and the timer belongs to this object,
    // so it does not fire after the server is destroyed.
    QTimer::singleShot(intervalMs, this, [=, guard = QPointer<QTcpSocket>(socket)] {
        if (guard)
            writeSlowly(guard, rest.mid(chunkBytes), chunkBytes, intervalMs);
    });
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    // The head can arrive over several reads, so it is collected in a property on the socket.
    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    // A head that never ends is answered anyway once 64 KiB has arrived.
    if (!request.contains("\r\n\r\n") && request.size() < kMaxRequestBytes)
        return;
    // This drops only the socket's connections to this object; the deleteLater connection targets
    // the socket itself and remains.
    socket->disconnect(this); // one request per connection
    // The second word of the request line, for example "/a?b=1" from "GET /a?b=1 HTTP/1.1"; a
    // malformed line gives an empty path and then a 404.
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    m_requests.append(QString::fromUtf8(path));
    const Answer answer = m_answers.value(
        path, {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    if (answer.chunkBytes > 0) {
        writeSlowly(socket, answer.response, answer.chunkBytes, answer.intervalMs);
        return;
    }
    socket->write(answer.response);
    // A held connection stays open until the client closes it, and only then is the socket
    // deleted.
    if (!answer.held)
        socket->disconnectFromHost();
}
