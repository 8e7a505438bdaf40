// A local peer that holds WebSocket connections to the plugin server and
// never registers on them:
//   ovsilentclients <port> <connections> <bytes> [frame|request]
// With "frame" (the default) each connection completes the upgrade, then
// sends all but the last byte of a text frame of <bytes>; with "request" it
// sends an upgrade request of <bytes> header lines that never ends. Then it
// says nothing more. A connection the server closes is opened again 100 ms
// later. Prints "held" once every connection of the first round has either
// sent all its bytes or been closed by the server; runs until it is killed.
#include <QCoreApplication>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

namespace {

constexpr qint64 kChunk = 64 * 1024;

class SilentClients : public QObject
{
public:
    SilentClients(quint16 port, int connections, qint64 bytes, bool unfinishedRequest)
        : m_port(port), m_connections(connections), m_bytes(bytes), m_unfinishedRequest(unfinishedRequest)
    {
        for (int i = 0; i < connections; ++i)
            open();
    }

private:
    struct Peer
    {
        QTcpSocket *socket = nullptr;
        QByteArray reply;
        bool upgraded = false;
        bool sending = false; // the part that is never finished
        bool settled = false;
        qint64 sent = 0;
    };

    void open()
    {
        auto *peer = new Peer;
        peer->socket = new QTcpSocket(this);
        QTcpSocket *socket = peer->socket;
        connect(socket, &QTcpSocket::connected, this, [this, peer] {
            peer->socket->write(QStringLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                                               "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                               "Sec-WebSocket-Version: 13\r\n")
                                    .arg(m_port)
                                    .toLatin1());
            if (!m_unfinishedRequest) {
                peer->socket->write("\r\n");
                return;
            }
            peer->sending = true;
            sendMore(peer);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, peer] { onReadyRead(peer); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, peer] { sendMore(peer); });
        connect(socket, &QTcpSocket::disconnected, this, [this, peer] { reopen(peer); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, peer] { reopen(peer); });
        socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
    }

    void onReadyRead(Peer *peer)
    {
        const QByteArray data = peer->socket->readAll();
        if (peer->upgraded)
            return;
        peer->reply += data.left(4096);
        if (!peer->reply.contains("\r\n\r\n"))
            return;
        if (!peer->reply.startsWith("HTTP/1.1 101"))
            return peer->socket->abort();
        peer->upgraded = true;
        peer->sending = true;
        peer->socket->write(frameHeader(m_bytes));
        sendMore(peer);
    }

    // A masked text frame header for `length` bytes of payload.
    static QByteArray frameHeader(qint64 length)
    {
        QByteArray header(1, char(0x81));
        if (length < 126) {
            header += char(0x80 | length);
        } else if (length < 65536) {
            header += char(0x80 | 126);
            header += char(length >> 8);
            header += char(length & 0xFF);
        } else {
            header += char(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                header += char((length >> shift) & 0xFF);
        }
        return header + QByteArray(4, char(0x5A));
    }

    // Keeps a little in flight at a time, so that this peer stays small too.
    void sendMore(Peer *peer)
    {
        const qint64 bytes = m_bytes - 1;
        if (peer->sending && peer->sent >= bytes && peer->socket->bytesToWrite() == 0)
            settle(peer);
        if (!peer->sending || peer->sent >= bytes || peer->socket->bytesToWrite() > kChunk)
            return;
        const qint64 size = qMin(kChunk, bytes - peer->sent);
        peer->sent += peer->socket->write(filler(size));
    }

    // Payload bytes, or header lines of at most 4 KiB that never end the request.
    QByteArray filler(qint64 size) const
    {
        QByteArray bytes(int(size), 'x');
        if (m_unfinishedRequest) {
            for (qint64 at = 4094; at + 1 < size; at += 4096) {
                bytes[at] = '\r';
                bytes[at + 1] = '\n';
            }
        }
        return bytes;
    }

    void settle(Peer *peer)
    {
        if (peer->settled || m_settled >= m_connections)
            return;
        peer->settled = true;
        if (++m_settled == m_connections)
            QTextStream(stdout) << "held\n";
    }

    void reopen(Peer *peer)
    {
        if (peer->sending)
            settle(peer);
        peer->socket->disconnect(this);
        peer->socket->deleteLater();
        peer->socket = nullptr;
        delete peer;
        QTimer::singleShot(100, this, [this] { open(); });
    }

    quint16 m_port;
    int m_connections;
    qint64 m_bytes;
    bool m_unfinishedRequest;
    int m_settled = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4 && arguments.size() != 5)
        return 2;
    SilentClients clients(arguments.at(1).toUShort(), arguments.at(2).toInt(),
                          arguments.at(3).toLongLong(), arguments.value(4) == QLatin1String("request"));
    return app.exec();
}
