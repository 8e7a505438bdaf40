#include "stallingsoundproxy.h"

#include <QLocalSocket>
#include <QMetaObject>
#include <QVariant>

#include <sys/socket.h>

namespace {
const char *const kHeld = "stallingProxyHeld";

// The server takes a client of its own user by the credentials that come
// with its first message, which libpulse sends explicitly; a byte proxy
// sends none, and the kernel adds them only when one end asks for them
// before the bytes go. The server asks only once it has accepted, so the
// proxy asks itself, or a quick client is refused ("Access denied").
void sendCredentials(QLocalSocket *socket)
{
    const int on = 1;
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
}
} // namespace

StallingSoundProxy::StallingSoundProxy(const QString &path, const QString &serverPath)
    : m_serverPath(serverPath)
{
    m_thread.start();
    moveToThread(&m_thread);
    QMetaObject::invokeMethod(this, [this, path] { start(path); }, Qt::BlockingQueuedConnection);
}

StallingSoundProxy::~StallingSoundProxy()
{
    QMetaObject::invokeMethod(this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void StallingSoundProxy::start(const QString &path)
{
    m_server = new QLocalServer;
    connect(m_server, &QLocalServer::newConnection, this, &StallingSoundProxy::connectPair);
    m_listening = m_server->listen(path);
}

void StallingSoundProxy::release()
{
    m_holding = false;
    QMetaObject::invokeMethod(this, &StallingSoundProxy::flushAll, Qt::QueuedConnection);
}

// Each client gets its own connection to the server; the pair lives with
// the listening socket.
void StallingSoundProxy::connectPair()
{
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        auto *upstream = new QLocalSocket(m_server);
        client->setParent(m_server);
        connect(client, &QLocalSocket::readyRead, this, [=] { pass(client, upstream); });
        connect(upstream, &QLocalSocket::readyRead, this, [=] { pass(upstream, client); });
        connect(client, &QLocalSocket::disconnected, upstream, &QLocalSocket::disconnectFromServer);
        connect(upstream, &QLocalSocket::disconnected, client, &QLocalSocket::disconnectFromServer);
        connect(upstream, &QLocalSocket::connected, this, [=] { sendCredentials(upstream); });
        upstream->connectToServer(m_serverPath);
        sendCredentials(upstream); // connected already, as a local socket mostly is
    }
}

// What `from` sent waits on it, as a property, while the proxy holds.
void StallingSoundProxy::pass(QLocalSocket *from, QLocalSocket *to)
{
    const QByteArray fresh = from->readAll();
    QByteArray waiting = from->property(kHeld).toByteArray() + fresh;
    if (m_holding) {
        m_held += fresh.size();
        from->setProperty(kHeld, waiting);
        return;
    }
    from->setProperty(kHeld, QByteArray());
    if (!waiting.isEmpty())
        to->write(waiting);
}

void StallingSoundProxy::flushAll()
{
    const QList<QLocalSocket *> sockets = m_server->findChildren<QLocalSocket *>();
    for (QLocalSocket *socket : sockets)
        emit socket->readyRead();
}
