#pragma once

#include <QAbstractSocket>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "OBSWebSocketPlugin/obsinput.h"
#include "OBSWebSocketPlugin/obsoutputstatus.h"
#include "OBSWebSocketPlugin/obsscenes.h"
#include "OBSWebSocketPlugin/obssceneitem.h"
#include "OBSWebSocketPlugin/obstransition.h"
#include "OBSWebSocketPlugin/obstransitionsettings.h"
#include "OBSWebSocketPlugin/obsversion.h"
#include "OBSWebSocketPlugin/obswebsocketopcode.h"

class QTimer;
class QWebSocket;

// The client of one OBS Studio instance over obs-websocket 5: it opens the
// connection from the stored host, port and password, identifies itself,
// frames the requests and turns events and responses into signals. A lost
// connection can be opened again every 5000 ms.
//
// Requests never wait: a request returns once its message is handed to the
// socket, and the answer arrives as a signal carrying the request id.
class OBSWebSocketClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReconnectDelayMs = 5000;
    static constexpr int kConnectTimeoutMs = 5000;
    // Far above any answer OBS Studio gives; a larger frame closes the link.
    static constexpr qint64 kMaxIncomingBytes = 16 * 1024 * 1024;

    explicit OBSWebSocketClient(QObject *parent = nullptr);
    ~OBSWebSocketClient() override;

    void setWebSocketServerHost(const QString &host) { serverHost = host; }
    QString getWebSocketServerHost() const { return serverHost; }
    void setWebSocketServerPort(unsigned short port) { serverPort = port; }
    unsigned short getWebSocketServerPort() const { return serverPort; }
    void setWebSocketServerPassword(const QString &password) { serverPassword = password; }
    QString getWebSocketServerPassword() const { return serverPassword; }

    void connectToOBSStudioWebSocketServer();
    void disconnectFromOBSStudioWebSocketServer();
    // The transport state: true before the session is identified too.
    bool isConnected() const;
    // Read when a reconnection is due.
    void enableReconnect(bool enable) { reconnectEnabled = enable; }

    // A new request id of the form 8-4-4-4-12 over letters and digits.
    static QString createMessageUUID();
    // Frames and sends one message; the request id when it was handed to
    // the socket, empty when nothing was sent.
    QString sendRequest(OBSWebSocketOpCode::OBSWebSocketOpCode op, const QString &requestType,
                        QJsonObject requestData, const QString &requestId);

    // The authentication string obs-websocket 5 asks for.
    static QString authenticationString(const QString &password, const QString &salt,
                                        const QString &challenge);

signals:
    void sigConnectStateChanged(bool connected);
    void sigError(const QString &error);
    void sigHelloFinished();

    // Answers, by request type; the request id comes first.
    void sigGetVersion(const QString &requestId, OBSVersion version);
    void sigGetRecordDirectory(const QString &requestId, const QString &recordDirectory);
    void sigGetStreamStatus(const QString &requestId, OBSOutputStatus status);
    void sigGetRecordStatus(const QString &requestId, OBSOutputStatus status);
    void sigGetReplayBufferStatus(const QString &requestId, bool outputActive);
    void sigGetVirtualCamStatus(const QString &requestId, bool outputActive);
    void sigGetStudioModeEnabled(const QString &requestId, bool studioModeEnabled);
    void sigGetSceneCollectionList(const QString &requestId, const QString &currentSceneCollectionName,
                                   const QList<QString> &sceneCollections);
    void sigGetSceneList(const QString &requestId, OBSScenes scenes);
    void sigGetSceneItemList(const QString &requestId, QList<OBSSceneItem> sceneItems);
    void sigGetGroupSceneItemList(const QString &requestId, QList<OBSSceneItem> sceneItems);
    void sigGetInputList(const QString &requestId, QList<OBSInput> inputs);
    void sigGetInputMute(const QString &requestId, bool inputMuted);
    void sigGetGroupList(const QString &requestId, const QList<QString> &groups);
    void sigGetInputKindList(const QString &requestId, const QList<QString> &inputKinds);
    void sigGetTransitionKindList(const QString &requestId, const QList<QString> &transitionKinds);
    void sigGetSceneTransitionList(const QString &requestId, OBSTransition transition);
    void sigGetCurrentSceneTransition(const QString &requestId, OBSTransitionSettings settings);

    // Events OBS Studio pushes.
    void sigExitStarted();
    void sigCurrentSceneCollectionChanging(const QString &sceneCollectionName);
    void sigCurrentSceneCollectionChanged(const QString &sceneCollectionName);
    void sigSceneCollectionListChanged(const QList<QString> &sceneCollections);
    void sigSceneCreated(bool isGroup, const QString &sceneName);
    void sigSceneRemoved(bool isGroup, const QString &sceneName);
    void sigSceneNameChanged(const QString &oldSceneName, const QString &sceneName);
    void sigCurrentProgramSceneChanged(const QString &sceneName);
    void sigCurrenePreviewSceneChanged(const QString &sceneName);
    void sigSceneListChanged(const QJsonArray &scenes);
    void sigInputCreated(OBSInput input);
    void sigInputRemoved(const QString &inputName);
    void sigInputNameChanged(const QString &inputName, const QString &oldInputName);
    void sigInputMuteStateChanged(bool inputMuted, const QString &inputName);
    void sigInputVolumeChanged(const QString &inputName, double inputVolumeDb, double inputVolumeMul);
    void sigInputAudioSyncOffsetChanged(int inputAudioSyncOffset, const QString &inputName);
    void sigInputAudioTracksChanged(const QJsonObject &inputAudioTracks, const QString &inputName);
    void sigInputAudioMonitorTypeChanged(const QString &inputName, const QString &monitorType);
    void sigOBSStreamStateChanged(bool active);
    void sigOBSRecordStateChanged(bool active);
    void sigOBSPauseStateChanged(bool paused);
    void sigOBSReplayBufferStateChanged(bool active);
    void sigOBSVirtualcamStateChanged(bool active);
    void sigSceneItemCreated(int sceneItemId, int sceneItemIndex, const QString &sceneName,
                             const QString &sourceName);
    void sigSceneItemRemoved(int sceneItemId, const QString &sceneName, const QString &sourceName);
    void sigSceneItemListReindexed(QList<OBSSceneItem> sceneItems, const QString &sceneName);
    void sigSceneItemEnableStateChanged(bool sceneItemEnabled, int sceneItemId, const QString &sceneName);
    void sigSceneItemLockStateChanged(int sceneItemId, bool sceneItemLocked, const QString &sceneName);
    void sigSceneItemSelected(int sceneItemId, const QString &sceneName);
    void sigMediaInputPlaybackStarted(const QString &inputName);
    void sigMediaInputPlaybackEnded(const QString &inputName);
    void sigMediaInputActionTriggered(const QString &inputName, const QString &mediaAction);
    void sigOBSStudioModeStateChanged(bool studioModeEnabled);
    void sigScreenshotSaved(const QString &savedScreenshotPath);

private slots:
    void onConnectStateChanged(QAbstractSocket::SocketState state);
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onTextMessage(const QString &message);
    void onBinaryMessage(const QByteArray &message);

private:
    void handleHello(const QJsonObject &helloData);
    void handleEvents(const QJsonObject &messageData);
    void handleRequestResponse(const QString &messageText);
    void reconnectIfWanted();

    QWebSocket *webSocket = nullptr;
    QString serverHost;
    unsigned short serverPort = 0;
    QString serverPassword;
    qint32 negotiatedRpcVersion = -1;
    bool reconnectEnabled = false;
    bool destroying = false;
    // One of each per client: restarting them never stacks attempts.
    QTimer *reconnectTimer = nullptr;
    QTimer *connectTimeout = nullptr;
};
