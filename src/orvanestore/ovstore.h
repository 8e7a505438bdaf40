#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

class QWebSocket;
class QWebSocketServer;
class WebEngineView;

// The store window: the local store page in a web view, and the bridge, a
// WebSocket server on the loopback interface through which the page and
// the program talk (one JSON object per text message: "orvaneStoreModule",
// "orvaneStoreEvent", "payload"). The bridge listens from construction on;
// the page view is made when the store is first opened.
class OVStore : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 56018;

    // The bridge first tries `port`; 0 takes any free one (tests do, so
    // that a running Orvane never stands in their way).
    explicit OVStore(QWidget *parent, quint16 port = kDefaultPort);
    ~OVStore() override;

    // False (and a new random port tried 500 ms later) when the port is taken.
    bool startListen(quint16 port);
    quint16 getServerPort() const { return m_serverPort; }

    // Loads the store page on the named section ("discover", "tutorials")
    // and brings the window forward.
    void loadStore(const QString &page);
    // Loads the page again, leaving the window as it is.
    void reloadStore();
    // To the page's current connection; dropped when there is none.
    void sendMessage(const QJsonObject &message);

    QString displayPage() const { return m_displayPage; }
    // Whether a page connection takes the messages sent.
    bool isPageConnected() const { return m_client != nullptr; }
    // The greeting the page gets for its "registerIndex".
    QJsonObject helloPayload() const;

signals:
    void sigPrintLog(const QString &message);
    void sigShowOrvane();
    void sigLoadPlugin(const QString &pluginName, const QString &pluginPath);
    void sigUninstallPlugin(const QString &pluginName, const QString &pluginPath);
    void sigLoadIconPack(const QString &iconName, const QString &iconPath);
    void sigUninstallIconPack(const QString &iconName, const QString &iconPath);
    void sigShowRedownloadedPlugin(const QString &pluginName, const QString &pluginPath);
    void sigHideRedownloadedPlugin(const QString &pluginName, const QString &pluginPath);

private slots:
    void handleNewConnection();
    void onSocketDisconnected();
    void onMessageReceived(const QString &message);

private:
    void makeWebView();
    void onLoadStarted();
    void onLoadFinished();

    bool m_destroying = false;
    WebEngineView *m_webView = nullptr;
    QString m_displayPage;
    bool m_reloading = false;
    quint16 m_serverPort = kDefaultPort;
    QWebSocketServer *m_server = nullptr;
    QWebSocket *m_client = nullptr;
    int m_pageConnections = 0;
};
