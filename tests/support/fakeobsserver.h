#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>

class QWebSocket;

// A stand-in for OBS Studio's obs-websocket 5 server on 127.0.0.1 (a port
// of the system's choosing): Hello with or without authentication, the
// password check (a wrong one closes with 4009), Identified, scripted
// responses and events, and the ways a server fails.
class FakeObsServer : public QObject
{
    Q_OBJECT

public:
    explicit FakeObsServer(QObject *parent = nullptr);
    ~FakeObsServer() override;

    // An empty password: Hello without "authentication". Port 0: one the
    // system chooses; another: one this server had before, to come back.
    bool start(const QString &password = QString(), quint16 port = 0);
    // Takes TCP connections and never answers the WebSocket handshake.
    bool startSilent(quint16 port = 0);
    // Stops listening and drops every connection: "OBS is down".
    void stop();
    quint16 port() const;

    static constexpr const char *kChallenge = "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=";
    static constexpr const char *kSalt = "lM1GncleQOaCu9lT1yeUZhFYnqhsLLP1G5lAGo3ixaI=";

    // Whether Identified is sent after a good Identify (true by default).
    void setIdentifies(bool identifies) { m_identifies = identifies; }
    // The answer to requests of `requestType`: "requestStatus" and, unless
    // empty, "responseData".
    void answer(const QString &requestType, const QJsonObject &responseData, bool result = true,
                int code = 100);
    // Sends a frame as it is, or an event.
    void sendText(const QString &text);
    void sendBinary(const QByteArray &bytes);
    void sendEvent(const QString &eventType, const QJsonObject &eventData, int eventIntent = 0);
    // Closes the connection of the client.
    void dropConnection();

    // Every text frame received, oldest first.
    QStringList frames() const { return m_frames; }
    int connectionCount() const { return m_connections; }
    bool hasClient() const { return !m_client.isNull(); }

signals:
    void frameReceived(const QString &frame);
    void clientConnected();

private:
    void onNewConnection();
    void onText(const QString &text);

    QWebSocketServer m_server;
    QTcpServer m_silent;
    QPointer<QWebSocket> m_client;
    QList<QObject *> m_silentPeers;
    QString m_password;
    bool m_identifies = true;
    int m_connections = 0;
    QStringList m_frames;
    QHash<QString, QJsonObject> m_answers;
};
