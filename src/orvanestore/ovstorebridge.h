#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class QWebSocket;
class QWebSocketServer;

// A request of the store page that waits for the user's answer, as read
// from its message.
struct StoreRequest
{
    QString module; // the request's "orvaneStoreModule", which the answer carries
    QString url;    // trimmed
    QString title;
};

// The store page's bridge: a WebSocket server on the loopback interface
// through which the page and the program talk, one JSON object per text
// message ("orvaneStoreModule", "orvaneStoreEvent", "payload"). It listens
// from construction on.
//
// Only our page knows the per-run token handed to it after each load: a
// connection is served once its "registerIndex" carries the token, and is
// closed when it has not finished its upgrade, or not shown the token,
// within two seconds. The bridge greets a registered page and opens the
// web addresses it names; what needs the user or a window is handed on as
// signals, each on its own turn of the event loop in the order received.
class OVStoreBridge : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 56018;

    // First tries `port`; 0 takes any free one (tests do, so that a running
    // Orvane never stands in their way).
    explicit OVStoreBridge(QObject *parent = nullptr, quint16 port = kDefaultPort);
    ~OVStoreBridge() override;

    // False (and a new random port tried 500 ms later) when the port is taken.
    bool startListen(quint16 port);
    quint16 getServerPort() const { return m_serverPort; }
    // 32 lower-case hex digits, drawn once per bridge.
    QString getBridgeToken() const { return m_token; }
    // What runs in the page after each load: connectSocket(port, token,
    // catalogue address), each a JavaScript string.
    QString connectScript() const;
    // The store's catalogue address, setting Store/CatalogueUrl; empty by
    // default.
    static QString catalogueUrl();

    // The section the store was opened for ("discover", "tutorials"), told
    // in the greeting.
    void setDisplayPage(const QString &page) { m_displayPage = page; }
    QString displayPage() const { return m_displayPage; }
    // The greeting the page gets for its "registerIndex".
    QJsonObject helloPayload() const;
    // The store cache as compact JSON text; empty when it cannot be read.
    static QString storeCacheText();

    // To the page's current connection; dropped when there is none.
    void sendMessage(const QJsonObject &message);
    // The answer to `request`: its module, and its title in the payload.
    void reply(const StoreRequest &request, const QString &event, QJsonObject payload = {});
    // Whether a page connection takes the messages sent.
    bool isPageConnected() const { return m_client != nullptr; }

signals:
    void sigShowOrvane();
    // The page asks for the sound folder in the file browser.
    void sigOpenLibrary();
    // Requests that are asked about; each carries a url and a title.
    void sigRequestInstallPlugin(const StoreRequest &request);
    void sigRequestUninstallPlugin(const StoreRequest &request);
    void sigRequestInstallIconPack(const StoreRequest &request);
    void sigRequestUninstallIconPack(const StoreRequest &request);
    void sigRequestDownloadAudio(const StoreRequest &request);
    void sigRequestDeleteAudio(const StoreRequest &request);

private slots:
    void handleNewConnection();
    void onSocketDisconnected();
    void onMessageReceived(const QString &message);

private:
    void admitStranger(QWebSocket *socket);
    bool registerPage(QWebSocket *socket, const QJsonObject &payload);
    // Closes with a policy violation and `reason`, so that the page can tell why.
    void dropSocket(QWebSocket *socket, const QString &reason);
    void dispatch(const QString &module, const QString &event, const QJsonObject &payload);
    void handleRequest(const QString &event, const QString &module, const QJsonObject &payload);
    static void openUrl(const QJsonObject &payload);

    quint16 m_serverPort = kDefaultPort;
    QString m_token;
    QString m_displayPage;
    QWebSocketServer *m_server = nullptr;
    QWebSocket *m_client = nullptr;
    // Connections that showed the token, the most recent registration last,
    // and those that have not yet.
    QList<QWebSocket *> m_pages;
    QList<QWebSocket *> m_strangers;
};
