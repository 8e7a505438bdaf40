#pragma once

#include <QAbstractSocket>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include "OBSWebSocketPlugin/obsconnectprobe.h"
#include "OBSWebSocketPlugin/obsinput.h"
#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"
#include "OBSWebSocketPlugin/obsoutputstatus.h"
#include "OBSWebSocketPlugin/obssceneitem.h"
#include "OBSWebSocketPlugin/obsscenes.h"
#include "OBSWebSocketPlugin/obsstats.h"
#include "OBSWebSocketPlugin/obstransition.h"
#include "OBSWebSocketPlugin/obstransitionsettings.h"
#include "OBSWebSocketPlugin/obsversion.h"
#include "OBSWebSocketPlugin/obswebsocketopcode.h"

class QTimer;
class QUrl;
class QWebSocket;

// The client of one OBS Studio instance over obs-websocket 5: it opens the
// connection from the stored host, port and password, identifies itself,
// frames the requests and turns events and responses into signals. A lost
// connection can be opened again every 5000 ms; where OBS Studio is likely
// not to listen, the retry first finds out with one TCP attempt.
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

    void setWebSocketServerHost(const QString &host) { m_serverHost = host; }
    QString getWebSocketServerHost() const { return m_serverHost; }
    void setWebSocketServerPort(unsigned short port) { m_serverPort = port; }
    unsigned short getWebSocketServerPort() const { return m_serverPort; }
    void setWebSocketServerPassword(const QString &password) { m_serverPassword = password; }
    QString getWebSocketServerPassword() const { return m_serverPassword; }

    void connectToOBSStudioWebSocketServer();
    void disconnectFromOBSStudioWebSocketServer();
    // The transport state: true before the session is identified too.
    bool isConnected() const;
    // Read when a reconnection is due.
    void enableReconnect(bool enable) { m_reconnectEnabled = enable; }

    // A new request id of the form 8-4-4-4-12 over letters and digits.
    static QString createMessageUUID();
    // Frames and sends one message; the request id when it was handed to
    // the socket, empty when nothing was sent.
    QString sendRequest(OBSWebSocketOpCode::OBSWebSocketOpCode op, const QString &requestType,
                        QJsonObject requestData, const QString &requestId);

    // A single request (op code 6); the form every request method sends through.
    QString sendRequest(QString requestType, QJsonObject requestData, QString requestId);

    // The authentication string obs-websocket 5 asks for.
    static QString authenticationString(const QString &password, const QString &salt,
                                        const QString &challenge);

    // The requests, one method each. The last parameter is the request id,
    // sent unchanged (empty when the caller needs no matching); a method
    // returns what sendRequest returns, the id or an empty text when nothing
    // went out. Nothing waits: the answer arrives later as a signal. The
    // methods with a value result (getCurrentSceneCollection and
    // getRecordDirectory among them) read it from the text sendRequest handed
    // back, which is never an answer yet, so they give the type's empty value.

    // General
    OBSVersion getVersion(const QString &requestId);
    OBSStats getStats(const QString &requestId);
    QString broadcastCustomEvent(QJsonObject eventData, const QString &requestId);
    QString callVendorRequest(QString vendorName, QString vendorRequestType,
                              QJsonObject vendorRequestData, const QString &requestId);
    QString getHotkeyList(const QString &requestId);
    QString triggerHotkeyByName(QString hotkeyName, const QString &requestId);
    QString sleep(int sleepMillis, int sleepFrames, const QString &requestId);

    // Configuration
    QString getPersistentData(QString realm, QString slotName, const QString &requestId);
    QString setPersistentData(QString realm, QString slotName, QJsonObject slotValue,
                              const QString &requestId);
    QString getCurrentSceneCollection(const QString &requestId);
    QList<QString> getSceneCollectionList(const QString &requestId);
    QString setCurrentSceneCollection(const QString &sceneCollectionName, const QString &requestId);
    QString createSceneCollection(QString sceneCollectionName, const QString &requestId);
    QString getProfileList(const QString &requestId);
    QString setCurrentProfile(QString profileName, const QString &requestId);
    QString createProfile(QString profileName, const QString &requestId);
    QString removeProfile(QString profileName, const QString &requestId);
    QString getProfileParameter(QString parameterCategory, QString parameterName,
                                const QString &requestId);
    QString setProfileParameter(QString parameterCategory, QString parameterName,
                                QString parameterValue, const QString &requestId);
    QString getVideoSettings(const QString &requestId);
    // The members of videoSettings are the request data as they are.
    QString setVideoSettings(QJsonObject videoSettings, const QString &requestId);
    QString getStreamServiceSettings(const QString &requestId);
    QString setStreamServiceSettings(QString streamServiceType, QJsonObject streamServiceSettings,
                                     const QString &requestId);
    QString getRecordDirectory(const QString &requestId);
    QString setRecordDirectory(QString recordDirectory, const QString &requestId);

    // Sources
    QString getSourceActive(QString sourceName, const QString &requestId);
    // A negative width, height or quality leaves its key out.
    QString getSourceScreenshot(QString sourceName, QString imageFormat, int imageWidth,
                                int imageHeight, int imageCompressionQuality,
                                const QString &requestId);
    // Only -1 leaves the width, height or quality out.
    QString saveSourceScreenshot(const QString &sourceName, const QString &imageFormat,
                                 const QString &imageFilePath, int imageWidth, int imageHeight,
                                 int imageCompressionQuality, const QString &requestId);

    // Scenes
    OBSScenes getSceneList(const QString &requestId);
    QList<QString> getGroupList(const QString &requestId);
    QString getCurrentProgramScene(const QString &requestId);
    QString setCurrentProgramScene(const QString &sceneName, const QString &requestId);
    QString getCurrentPreviewScene(const QString &requestId);
    QString setCurrentPreviewScene(const QString &sceneName, const QString &requestId);
    QString createScene(const QString &sceneName, const QString &requestId);
    QString removeScene(const QString &sceneName, const QString &requestId);
    QString setSceneName(const QString &sceneName, const QString &newSceneName,
                         const QString &requestId);
    QString getSceneSceneTransitionOverride(QString sceneName, const QString &requestId);
    // A negative duration leaves its key out.
    QString setSceneSceneTransitionOverride(QString sceneName, QString transitionName,
                                            int transitionDuration, const QString &requestId);

    // Inputs
    // An empty kind lists every input and leaves the key out.
    QList<OBSInput> getInputList(const QString &inputKind, const QString &requestId);
    // "unversioned" goes out only when true.
    QList<QString> getInputKindList(bool unversioned, const QString &requestId);
    QString getSpecialInputs(const QString &requestId);
    // Empty settings leave their key out.
    QString createInput(QString sceneName, QString inputName, QString inputKind,
                        QJsonObject inputSettings, bool sceneItemEnabled, const QString &requestId);
    QString removeInput(const QString &inputName, const QString &requestId);
    QString setInputName(const QString &inputName, const QString &newInputName,
                         const QString &requestId);
    QString getInputDefaultSettings(QString inputKind, const QString &requestId);
    QString getInputSettings(QString inputName, const QString &requestId);
    QString setInputSettings(QString inputName, QJsonObject inputSettings, bool overlay,
                             const QString &requestId);
    bool getInputMute(const QString &inputName, const QString &requestId);
    QString setInputMute(const QString &inputName, bool inputMuted, const QString &requestId);
    QString toggleInputMute(const QString &inputName, const QString &requestId);
    QString getInputVolume(const QString &inputName, const QString &requestId);
    // inDb chooses the key of the volume, dB or multiplier; it is not sent.
    QString setInputVolume(const QString &inputName, float inputVolume, bool inDb,
                           const QString &requestId);
    QString getInputAudioBalance(QString inputName, const QString &requestId);
    QString setInputAudioBalance(QString inputName, double inputAudioBalance,
                                 const QString &requestId);
    QString getInputAudioSyncOffset(QString inputName, const QString &requestId);
    QString setInputAudioSyncOffset(QString inputName, int inputAudioSyncOffset,
                                    const QString &requestId);
    QString getInputAudioMonitorType(QString inputName, const QString &requestId);
    QString setInputAudioMonitorType(QString inputName, QString monitorType,
                                     const QString &requestId);
    QString getInputAudioTracks(QString inputName, const QString &requestId);
    QString setInputAudioTracks(QString inputName, QJsonObject inputAudioTracks,
                                const QString &requestId);
    QString getInputPropertiesListPropertyItems(QString inputName, QString propertyName,
                                                const QString &requestId);
    QString pressInputPropertiesButton(QString inputName, QString propertyName,
                                       const QString &requestId);

    // Transitions
    QList<QString> getTransitionKindList(const QString &requestId);
    OBSTransition getSceneTransitionList(const QString &requestId);
    OBSTransitionSettings getCurrentSceneTransition(const QString &requestId);
    QString setCurrentSceneTransition(const QString &transitionName, const QString &requestId);
    QString setCurrentSceneTransitionDuration(int transitionDuration, const QString &requestId);
    QString setCurrentSceneTransitionSettings(QJsonObject transitionSettings, bool overlay,
                                              const QString &requestId);
    QString getCurrentSceneTransitionCursor(const QString &requestId);
    QString triggerStudioModeTransition(const QString &requestId);
    // A position outside 0.0 to 1.0 sends nothing and returns an empty text.
    QString setTBarPosition(double position, bool release, const QString &requestId);

    // Filters
    QString getSourceFilterList(QString sourceName, const QString &requestId);
    QString getSourceFilterDefaultSettings(QString filterKind, const QString &requestId);
    QString createSourceFilter(QString sourceName, QString filterName, QString filterKind,
                               QJsonObject filterSettings, const QString &requestId);
    QString removeSourceFilter(QString sourceName, QString filterName, const QString &requestId);
    QString setSourceFilterName(QString sourceName, QString filterName, QString newFilterName,
                                const QString &requestId);
    QString getSourceFilter(QString sourceName, QString filterName, const QString &requestId);
    QString setSourceFilterIndex(QString sourceName, QString filterName, int filterIndex,
                                 const QString &requestId);
    QString setSourceFilterSettings(QString sourceName, QString filterName,
                                    QJsonObject filterSettings, bool overlay,
                                    const QString &requestId);
    QString setSourceFilterEnabled(QString sourceName, QString filterName, bool filterEnabled,
                                   const QString &requestId);

    // Scene items
    QList<OBSSceneItem> getSceneItemList(const QString &sceneName, const QString &requestId);
    // sceneName is the group's name.
    QList<OBSSceneItem> getGroupSceneItemList(const QString &sceneName, const QString &requestId);
    QString getSceneItemId(const QString &sceneName, const QString &sourceName, int searchOffset,
                           const QString &requestId);
    QString createSceneItem(const QString &sceneName, const QString &sourceName,
                            bool sceneItemEnabled, const QString &requestId);
    QString removeSceneItem(const QString &sceneName, int sceneItemId, const QString &requestId);
    QString duplicateSceneItem(const QString &sceneName, int sceneItemId,
                               const QString &destinationSceneName, const QString &requestId);
    QString getSceneItemTransform(QString sceneName, int sceneItemId, const QString &requestId);
    QString setSceneItemTransform(QString sceneName, int sceneItemId,
                                  QJsonObject sceneItemTransform, const QString &requestId);
    QString getSceneItemEnabled(const QString &sceneName, int sceneItemId,
                                const QString &requestId);
    QString setSceneItemEnabled(const QString &sceneName, int sceneItemId, bool sceneItemEnabled,
                                const QString &requestId);
    QString getSceneItemLocked(QString sceneName, int sceneItemId, const QString &requestId);
    QString setSceneItemLocked(QString sceneName, int sceneItemId, bool sceneItemLocked,
                               const QString &requestId);
    QString getSceneItemIndex(QString sceneName, int sceneItemId, const QString &requestId);
    QString setSceneItemIndex(QString sceneName, int sceneItemId, int sceneItemIndex,
                              const QString &requestId);
    QString getSceneItemBlendMode(QString sceneName, int sceneItemId, const QString &requestId);
    QString setSceneItemBlendMode(QString sceneName, int sceneItemId, QString sceneItemBlendMode,
                                  const QString &requestId);

    // Outputs: virtual camera, replay buffer and outputs by name
    bool getVirtualCamStatus(const QString &requestId);
    QString toggleVirtualCam(const QString &requestId);
    QString startVirtualCam(const QString &requestId);
    QString stopVirtualCam(const QString &requestId);
    bool getReplayBufferStatus(const QString &requestId);
    QString toggleReplayBuffer(const QString &requestId);
    QString startReplayBuffer(const QString &requestId);
    QString stopReplayBuffer(const QString &requestId);
    QString saveReplayBuffer(const QString &requestId);
    QString getLastReplayBufferReplay(const QString &requestId);
    QString getOutputList(const QString &requestId);
    QString getOutputStatus(const QString &outputName, const QString &requestId);
    QString toggleOutput(const QString &outputName, const QString &requestId);
    QString startOutput(const QString &outputName, const QString &requestId);
    QString stopOutput(const QString &outputName, const QString &requestId);
    QString getOutputSettings(const QString &outputName, const QString &requestId);
    QString setOutputSettings(const QString &outputName, const QJsonObject &outputSettings,
                              const QString &requestId);

    // Stream
    OBSOutputStatus getStreamStatus(const QString &requestId);
    QString toggleStream(const QString &requestId);
    QString startStream(const QString &requestId);
    QString stopStream(const QString &requestId);
    QString sendStreamCaption(const QString &captionText, const QString &requestId);

    // Record
    OBSOutputStatus getRecordStatus(const QString &requestId);
    QString toggleRecord(const QString &requestId);
    QString startRecord(const QString &requestId);
    QString stopRecord(const QString &requestId);
    QString toggleRecordPause(const QString &requestId);
    QString pauseRecord(const QString &requestId);
    QString resumeRecord(const QString &requestId);

    // Media inputs
    QString getMediaInputStatus(QString inputName, const QString &requestId);
    QString setMediaInputCursor(QString inputName, int mediaCursor, const QString &requestId);
    QString offsetMediaInputCursor(QString inputName, int mediaCursorOffset,
                                   const QString &requestId);
    QString triggerMediaInputAction(QString inputName, QString mediaAction,
                                    const QString &requestId);

    // User interface
    bool getStudioModeEnabled(const QString &requestId);
    QString setStudioModeEnabled(bool studioModeEnabled, const QString &requestId);
    QString openInputPropertiesDialog(QString inputName, const QString &requestId);
    QString openInputFiltersDialog(QString inputName, const QString &requestId);
    QString openInputInteractDialog(QString inputName, const QString &requestId);
    QString getMonitorList(const QString &requestId);
    QString openVideoMixProjector(QString videoMixType, QString projectorGeometry,
                                  int monitorIndex, const QString &requestId);
    QString openSourceProjector(QString sourceName, QString projectorGeometry, int monitorIndex,
                                const QString &requestId);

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
    bool beginAttempt();
    QUrl attemptUrl() const;
    void openSocket();
    void onProbeFinished(OBSConnectProbe::Result result, const QString &reason);
    void attemptLost(const QString &reason);
    void reconnectIfWanted();
    void logFailedAttempt(const QString &reason);

    // One Item per element of the array under key in an answer's response
    // data; empty for a text that is no answer.
    template <typename Item>
    static QList<Item> answerList(const QString &answerText, const char *key)
    {
        return OBSJsonValue::toItemList<Item>(obsResponseData(answerText), key);
    }

    QWebSocket *m_webSocket = nullptr;
    QString m_serverHost;
    unsigned short m_serverPort = 0;
    QString m_serverPassword;
    qint32 m_negotiatedRpcVersion = -1;
    bool m_reconnectEnabled = false;
    bool m_destroying = false;
    // The address of the running attempt, and whether it got through: a
    // failed one is logged once until a connection succeeds again.
    QString m_attemptAddress;
    bool m_attemptConnected = false;
    bool m_attemptTimedOut = false;
    bool m_attemptReachedHost = false; // the probe got through
    bool m_failureLogged = false;
    // Whether the next retry first makes one TCP attempt of its own: after
    // a refusal, which Qt's socket makes two attempts of, and after a session
    // that ended, since OBS Studio quitting leaves a port that refuses.
    bool m_probeBeforeRetry = false;
    // One of each per client: restarting them never stacks attempts.
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_connectTimeout = nullptr;
    OBSConnectProbe *m_probe = nullptr;
};
