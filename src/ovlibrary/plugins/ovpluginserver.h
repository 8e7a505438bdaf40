#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ovlibrary/ovlibrarytypes.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The WebSocket server that plugins and their property inspectors join.
// Listens on 127.0.0.1 only, on a free port. Wire format: docs/plugin-protocol.md.
//
// A connection must register first, with a plugin UUID that the plugin
// manager issued when it started that plugin, or with an inspector UUID from
// OVPluginManager::getPluginUUID(). A plugin may only address the contexts
// of its own actions; the server learns which context belongs to which
// plugin from the events it sends (they carry the action UUID, which one
// plugin's manifest declares). Anything else is refused with a log line.
class OVPluginServer : public QObject
{
    Q_OBJECT

public:
    static OVPluginServer *instance();
    static void release();

    quint16 getServerPort() const;
    QHostAddress serverAddress() const;

    // Limits against misbehaving peers; the defaults suit the application,
    // tests shorten them. The registration timeout bounds the WebSocket
    // upgrade as well.
    void setRegistrationTimeout(int milliseconds);
    void setMessageRateLimit(int messagesPerSecond);
    static constexpr qint64 kMaxMessageSize = 4 * 1024 * 1024;
    // Until a connection registers it is a stranger: a few of them at a time,
    // in their upgrade and after it, small requests and frames only, and the oldest makes room for a new one, so that
    // silent connections can never keep a plugin out.
    static constexpr qint64 kMaxUnregisteredMessageSize = 16 * 1024;
    static constexpr int kMaxUnregisteredConnections = 64;
    static constexpr int kMaxRegisteredConnections = 256;
    // How many unregistered connections were closed to make room or refused
    // for want of room; a plugin that could not register meanwhile did not fail.
    quint64 crowdedOutCount() const { return m_crowdedOut; }

    void setIsSleeping(bool sleeping);
    bool isSleeping() const { return m_sleeping; }

    // The live connection registered under a plugin or inspector UUID, or null.
    QWebSocket *socketForUUID(const QString &uuid) const;
    // The plugin folder an inspector was seen serving; empty until then.
    QString inspectorPluginFolder(const QString &inspectorContext) const;

    // Events to plugins and inspectors.
    void keyDown(const QString &uuid, const QString &context, const QString &device,
                 const QString &controller, const QJsonObject &settings, int column, int row,
                 int state, bool isInMultiAction);
    void keyUp(const QString &uuid, const QString &context, const QString &device,
               const QString &controller, const QJsonObject &settings, int column, int row,
               int state, bool isInMultiAction);
    void dialDown(const QString &uuid, const QString &context, const QString &device,
                  const QString &controller, const QJsonObject &settings, int column, int row);
    void dialUp(const QString &uuid, const QString &context, const QString &device,
                const QString &controller, const QJsonObject &settings, int column, int row);
    void dialRotate(const QString &uuid, const QString &context, const QString &device,
                    const QJsonObject &settings, int column, int row, int ticks, bool pressed);
    void willAppear(const QString &uuid, const QString &context, const QString &device,
                    const QJsonObject &settings, int column, int row, int state,
                    bool isInMultiAction);
    void willDisappear(const QString &uuid, const QString &context, const QString &device,
                       const QJsonObject &settings, int column, int row, int state,
                       bool isInMultiAction);
    void titleParametersDidChange(const QString &uuid, const QString &context,
                                  const QString &device, const QJsonObject &settings, int column,
                                  int row, int state, const QString &title,
                                  const QString &fontFamily, int fontSize, bool italic, bool bold,
                                  bool underline, bool showTitle, const QString &alignment,
                                  const QString &colour);
    void propertyInspectorDidAppear(const QString &uuid, const QString &context,
                                    const QString &device);
    void propertyInspectorDidDisappear(const QString &uuid, const QString &context,
                                       const QString &device);
    void sendToPlugin(const QString &uuid, const QString &context, const QString &payload);
    void sendToPropertyInspector(const QString &inspectorContext, const QString &context,
                                 const QString &payload);
    void deviceDidConnect(const QString &receiver, const QString &device,
                          const QString &displayName);
    void didReceiveSettings(const QString &inspectorContext, const QString &uuid,
                            const QString &context, const QString &device,
                            const QJsonObject &settings, int column, int row, int state,
                            bool isInMultiAction);
    void didReceiveGlobalSettings(const QString &receiver, const QJsonObject &settings);
    void didReceiveGlobalSettings(const PluginCodeInfo &receiver, const QJsonObject &settings);
    void applicationDidLaunch(const QString &receiver, const QString &application);
    void applicationDidTerminate(const QString &receiver, const QString &application);
    void sendGlobalEvent(const QString &event, const QString &device, const QString &payload);

    // A plugin item of a running multi-action: the item has no key of its
    // own, so its context is the item's identifier with dashes, the device is
    // the model's run-time identifier, and requests about it are refused.
    void multiActionItemKeyDown(const QString &uuid, const QString &itemContext,
                                const QString &deviceId, const QJsonObject &settings, int column,
                                int row, int state);
    void multiActionItemKeyUp(const QString &uuid, const QString &itemContext,
                              const QString &deviceId, const QJsonObject &settings, int column,
                              int row, int state);

public slots:
    // Requests of the second socket server. No answer format is defined for
    // them, so they are logged and left unanswered.
    void onGetScreenCapture(QWebSocket *socket, const QString &request);
    void onGetSystemAudioVolume(QWebSocket *socket, const QString &request);

signals:
    void sigRegisterPlugin(const QString &uuid);
    void sigRegisterPropertyInspector(const QString &context);
    void sigPropertyInspectorDidDisappear(const QString &context);
    void sigSetTitle(const QString &context, const QString &title, int target, int state);
    void sigSetImage(const QString &context, const QString &image, int target, int state);
    void sigShowAlert(const QString &context);
    void sigShowOk(const QString &context);
    void sigGetSettings(const QString &context);
    void sigSetSettings(const QString &context, const QJsonObject &settings);
    void sigGetGlobalSettings(const QString &context);
    void sigSetGlobalSettings(const QString &context, const QJsonObject &settings);
    void sigSetState(const QString &context, int state);
    void sigSwitchToProfile(const QString &context, const QString &device,
                            const QString &profile, const QString &page);
    void sigSendToPropertyInspector(const QString &context, const QString &payload,
                                    const QString &actionUuid);
    void sigSendToPlugin(const QString &inspectorContext, const QString &payload,
                         const QString &actionUuid, const QJsonObject &object);
    void sigSendToDevice(const QString &context, const QString &actionUuid,
                         const QJsonObject &payload);
    void sigPrintLog(const QString &text);

private:
    struct Connection;
    struct Request;
    // What an action context's events taught: the action, the folder of the
    // plugin that declares it, and the settings last sent about it with
    // their text (a key's settings rarely change between events).
    struct ContextInfo
    {
        QString action;
        QString pluginPath; // as the plugin manager gives it
        QString folder;     // cleaned
        QJsonObject settings;
        QString settingsText;
    };

    explicit OVPluginServer(QObject *parent = nullptr);
    ~OVPluginServer() override;

    void onNewTcpConnection();
    void onNewConnection();
    void dropUnfinishedUpgrade(QTcpSocket *socket);
    void onTextMessage(Connection *connection, const QString &text);
    static bool readPlainRequest(const QString &text, Request &request);
    static QString readRequest(const QString &text, Request &request);
    void onDisconnected(Connection *connection);
    bool withinRateLimit(Connection *connection, qint64 bytes);
    void makeRoomForStranger();
    void logStrangerDropped(const QString &text);
    void sendMultiActionItemKey(const QString &event, const QString &uuid,
                                const QString &itemContext, const QString &deviceId,
                                const QJsonObject &settings, int column, int row, int state);
    void registerConnection(Connection *connection, const Request &request);
    void handleRequest(Connection *connection, const Request &request);
    bool mayAddress(const Connection *connection, const Request &request) const;
    void emitRequest(const Connection *connection, const Request &request);
    bool mayReceiveGlobalSettings(const QString &receiver) const;
    void refuse(const Connection *connection, const QString &why) const;
    void drop(Connection *connection, const QString &why);

    // Remembers which plugin folder an action context belongs to; returns
    // the context's record (null when no loaded plugin declares the action).
    ContextInfo *learnContext(const QString &uuid, const QString &context);
    const ContextInfo *knownContext(const QString &context) const;
    QString contextFolder(const QString &context) const;
    // The settings as compact JSON text, kept with the context.
    QString settingsText(ContextInfo *info, const QJsonObject &settings);
    int stateCount(const QString &context) const;
    QString folderOfReceiver(const QString &receiver) const;
    Connection *pluginConnection(const QString &folder) const;
    void forgetPluginConnection(const Connection *connection);
    Connection *actionConnection(const ContextInfo *info) const;
    // Events go as compact JSON text (docs/plugin-protocol.md).
    void sendToAction(const QString &uuid, const QString &context, const QString &text);
    void sendToReceiver(const QString &receiver, const QString &text);
    enum class Delivery { WithTheEventLoop, AtOnce };
    // AtOnce writes to the socket before returning: a key or dial event the
    // user is waiting on. Others go out together when the event loop next
    // runs, one write for a page's worth.
    void deliver(Connection *connection, const QString &text,
                 Delivery delivery = Delivery::WithTheEventLoop);
    // An event about a key (`controller` only where the event names it) or
    // a dial to the plugin of the key's action; dial events go at once.
    void sendKeyEvent(QStringView event, const QString &uuid, const QString &context,
                      const QString &device, const QString *controller, const QJsonObject &settings,
                      int column, int row, int state, bool isInMultiAction, Delivery delivery);
    void sendDialEvent(QStringView event, const QString &uuid, const QString &context,
                       const QString &device, const QString &controller,
                       const QJsonObject &settings, int column, int row);

    QTcpServer *m_listener = nullptr;
    QWebSocketServer *m_server = nullptr;
    // Connections still in their WebSocket upgrade, oldest first; they count
    // as strangers too (null once Qt has deleted them).
    QList<QPointer<QTcpSocket>> m_upgrading;
    QHash<QWebSocket *, Connection *> m_connections;
    QHash<QString, Connection *> m_registered; // by plugin or inspector UUID
    QHash<QString, Connection *> m_pluginByFolder; // registered plugins
    QHash<QString, ContextInfo> m_contexts;    // by action context
    QHash<QString, QString> m_inspectorFolder; // inspector context -> plugin folder
    int m_registrationTimeout = 2000;
    int m_messageRateLimit = 5000;
    qint64 m_byteRateLimit = 32 * 1024 * 1024;
    int m_unregistered = 0;
    quint64 m_crowdedOut = 0;
    // Strangers may not fill the log: a few lines a second, then a count.
    QElapsedTimer m_strangerLogWindow;
    int m_strangerLogLines = 0;
    int m_strangerLogSuppressed = 0;
    bool m_sleeping = false;
    // While a request is being handed out: who sent it, so that global
    // settings a handler answers with never reach another plugin.
    bool m_handlingRequest = false;
    QString m_originUuid;
    QString m_originFolder;
};
