#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

// The server of the network keypads (docs/network-keys.md). A client says
// hello with its USB vendor id, product id and device id first; only then
// is it admitted and do its key messages count. The number of clients is
// capped, every admission and every refusal is logged, and a client that
// sends garbage, an oversized or a truncated message, or no hello in time
// is closed.
class OVTcpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxMessageBytes = 1024;
    static constexpr int kDefaultHelloTimeoutMs = 5000;
    static constexpr int kDefaultMessageTimeoutMs = 2000;

    // The application's server; it listens once start() is called.
    static OVTcpServer *instance();

    explicit OVTcpServer(QObject *parent = nullptr);
    ~OVTcpServer() override;

    // Listens on `address` (port 0: any free port); a running server is
    // stopped first. False, with a log line, when it cannot listen.
    bool start(const QHostAddress &address, quint16 port, int maxClients);
    void stop();
    bool isListening() const;
    QHostAddress serverAddress() const;
    quint16 serverPort() const;
    int clientCount() const { return int(m_clients.size()); }

    // How long a client may take for its hello, and for the rest of a
    // message it has begun.
    void setTimeouts(int helloMs, int messageMs);

signals:
    void sigClientConnected(QTcpSocket *client, const QString &vid, const QString &pid,
                            const QString &deviceId);
    void sigClientDisconnected(QTcpSocket *client);
    void sigPrintLog(const QString &line);
    void sigClientKeyDown(QTcpSocket *client, int location, int state);
    void sigClientKeyUp(QTcpSocket *client, int location, int state);

private:
    struct Client
    {
        QString peer;
        QByteArray pending;
        bool admitted = false;
        bool earlyKeyLogged = false; // a flood of early keys logs one line
        QTimer *helloDeadline = nullptr;
        QTimer *messageDeadline = nullptr; // runs while a message is incomplete
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    // False when the message closed the client.
    bool handleMessage(QTcpSocket *socket, const QByteArray &line);
    bool handleHello(QTcpSocket *socket, const QJsonObject &message);
    bool handleKey(QTcpSocket *socket, const QJsonObject &message, bool down);
    QTimer *deadline(QTcpSocket *socket, int milliseconds, const QString &reason);
    void dropClient(QTcpSocket *socket, const QString &reason);
    void log(const QString &line);

    QTcpServer *m_server;
    int m_maxClients = 0;
    int m_helloTimeoutMs = kDefaultHelloTimeoutMs;
    int m_messageTimeoutMs = kDefaultMessageTimeoutMs;
    QHash<QTcpSocket *, Client> m_clients;
};
