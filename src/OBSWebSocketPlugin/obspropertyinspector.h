#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "OBSWebSocketPlugin/obsinput.h"
#include "OBSWebSocketPlugin/obsoutputstatus.h"
#include "OBSWebSocketPlugin/obssceneitem.h"
#include "OBSWebSocketPlugin/obsscenes.h"
#include "OBSWebSocketPlugin/obstransition.h"
#include "OBSWebSocketPlugin/obstransitionsettings.h"
#include "OBSWebSocketPlugin/obsversion.h"

class OBSDropDownSelectButton;
class OBSWebSocketClient;
class OVKeychain;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// One OBS key that is on a device page. Two entries are the same key when
// both uuid and context are equal.
struct VisibleOBSKey
{
    QString uuid;
    QString context;
    QJsonObject settings;
};

// The OBS panel of the property inspector, one for the whole application:
// it owns the obs-websocket client, keeps the server settings in
// DataCache.db (the password in the system keychain), offers the connection
// window, carries out the OBS key presses, keeps the OBS keys' states in
// step with OBS Studio and edits the scene, source and audio input of a key
// from the lists it follows.
class OBSPropertyInspector : public QWidget
{
    Q_OBJECT

public:
    // The one keychain entry that holds the server password.
    static constexpr auto kPasswordKeychainKey = "OBSStudio/ServerPassword";

    explicit OBSPropertyInspector(QWidget *parent);
    ~OBSPropertyInspector() override;

    // Sets up the editor for the selected OBS key.
    void updatePropertyInspectorDisplay(const QString &uuid, const QString &context,
                                        const QJsonObject &settings);
    // Whether the last save marked the stored server settings usable.
    bool alreadySetServerInfo() const;
    // The newest row of OBSServerInfo; empty without one.
    QJsonObject getGlobalSettingsSQL();
    // Appends one row; the password goes to the keychain, the row keeps an
    // empty one.
    bool setGlobalSettingsSQL(QJsonObject settings);

    QWidget *getConnectionWindow() const { return m_connectionWindow; }
    OBSWebSocketClient *getClient() const { return m_obsClient; }

    // Panels made after this call use `keychain` instead of the system
    // keychain; nullptr goes back to it. The caller keeps ownership.
    static void overrideKeychainForTesting(OVKeychain *keychain);

signals:
    void sigConnectionStateChanges(bool connected);
    void sigSetSettings(const QString &context, const QJsonObject &settings);
    void sigSetState(const QString &context, int state);

public slots:
    void showConnectInformation();

    void keyDown(const QString &uuid, const QJsonObject &settings, bool flag);
    void keyUp(const QString &uuid, const QJsonObject &settings, bool flag);
    void willAppear(const QString &uuid, const QString &context, const QJsonObject &settings);
    void willDisappear(const QString &uuid, const QString &context);

    void onSelectOBSSceneCollection(const QString &sceneCollection);
    void onSelectOBSScene(const QString &scene);
    void onSelectOBSSceneItem(const QString &source);
    void onSelectOBSMixerSource(const QString &input);

    void onConnectStateChanged(bool connected);
    void onError(const QString &text);
    void onHelloFinished();
    void onGetVersion(const QString &requestId, OBSVersion version);
    void onGetRecordDirectory(const QString &requestId, const QString &directory);

    void onGetStreamStatus(const QString &requestId, OBSOutputStatus status);
    void onGetRecordStatus(const QString &requestId, OBSOutputStatus status);
    void onGetReplayBufferStatus(const QString &requestId, bool active);
    void onGetVirtualCamStatus(const QString &requestId, bool active);
    void onGetStudioModeEnabled(const QString &requestId, bool enabled);

    void onGetSceneCollectionList(const QString &requestId, const QString &currentSceneCollectionName,
                                  const QList<QString> &sceneCollectionNames);
    void onGetSceneList(const QString &requestId, OBSScenes answer);
    void onGetSceneItemList(const QString &requestId, QList<OBSSceneItem> items);
    void onGetGroupSceneItemList(const QString &requestId, QList<OBSSceneItem> items);
    void onGetInputList(const QString &requestId, QList<OBSInput> list);
    void onGetInputMute(const QString &requestId, bool muted);
    void onGetGroupList(const QString &requestId, const QList<QString> &list);
    void onGetInputKindList(const QString &requestId, const QList<QString> &list);
    void onGetTransitionKindList(const QString &requestId, const QList<QString> &list);
    void onGetSceneTransitionList(const QString &requestId, OBSTransition transition);
    void onGetCurrentSceneTransition(const QString &requestId, OBSTransitionSettings settings);

    void onExitStarted();

    void onCurrentSceneCollectionChanging(const QString &name);
    void onCurrentSceneCollectionChanged(const QString &name);
    void onSceneCollectionListChanged(const QList<QString> &names);
    void onSceneCreated(bool isGroup, const QString &name);
    void onSceneRemoved(bool isGroup, const QString &name);
    void onSceneNameChanged(const QString &oldName, const QString &newName);
    void onCurrentProgramSceneChanged(const QString &name);
    void onCurrenePreviewSceneChanged(const QString &name);
    void onSceneListChanged(const QJsonArray &sceneList);
    void onInputCreated(OBSInput input);
    void onInputRemoved(const QString &name);
    void onInputNameChanged(const QString &newName, const QString &oldName);
    void onInputMuteStateChanged(bool muted, const QString &name);
    void onInputVolumeChanged(const QString &name, double volumeDb, double volumeMul);
    void onInputAudioSyncOffsetChanged(int offset, const QString &name);
    void onInputAudioTracksChanged(const QJsonObject &tracks, const QString &name);
    void onInputAudioMonitorTypeChanged(const QString &name, const QString &monitorType);

    void onOBSStreamStateChanged(bool active);
    void onOBSRecordStateChanged(bool active);
    void onOBSPauseStateChanged(bool paused);
    void onOBSReplayBufferStateChanged(bool active);
    void onOBSVirtualcamStateChanged(bool active);

    void onSceneItemCreated(int sceneItemId, int sceneItemIndex, const QString &sceneName,
                            const QString &sourceName);
    void onSceneItemRemoved(int sceneItemId, const QString &sceneName, const QString &sourceName);
    void onSceneItemListReindexed(QList<OBSSceneItem> items, const QString &sceneName);
    void onSceneItemEnableStateChanged(bool enabled, int sceneItemId, const QString &sceneName);
    void onSceneItemLockStateChanged(int sceneItemId, bool locked, const QString &sceneName);
    void onSceneItemSelected(int sceneItemId, const QString &sceneName);
    void onMediaInputPlaybackStarted(const QString &name);
    void onMediaInputPlaybackEnded(const QString &name);
    void onMediaInputActionTriggered(const QString &name, const QString &action);

    void onOBSStudioModeStateChanged(bool enabled);
    void onScreenshotSaved(const QString &path);

    void updateSceneCollectionList(const QList<QString> &names);
    void updateSceneList(OBSScenes newScenes);
    void updateSourceList(const QString &sceneName);
    void updateInputList(QList<OBSInput> list);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Construction
    void connectClient();
    void loadServerSettings();
    void buildConnectionWindow();
    QHBoxLayout *fieldRow(QLabel *&label, QLineEdit *&edit, const QString &objectName,
                          const QString &pattern);
    // The text of `key` in the current language.
    static QString translated(const char *key, const char *defaultText);
    // The 80 x 24 title at the left of a row, right-aligned.
    static QLabel *rowTitleLabel(QWidget *parent, const QString &text);
    void buildPanel();
    void buildEditor();
    QLabel *titledRowLabel(const QString &objectName, const char *key, const char *defaultText);
    OBSDropDownSelectButton *dropDownButton(const QString &objectName);
    void connectAtStart();

    // Connection window
    void onServerHostEdited(const QString &text);
    void onServerPortEdited(const QString &text);
    void onServerPasswordEdited(const QString &text);
    void onConnectClicked();
    void onResetClicked();
    void showHint(const QString &text);
    void hideHint();
    void updateConnectionTexts();

    // Password in the keychain
    void readStoredPassword();
    void storePassword(const QString &password);
    void movePasswordToKeychain(const QString &password);
    void warnKeychainOnce(const QString &error);
    OVKeychain *keychain() const;
    static QString passwordKeychainKey();

    // Key states
    bool isStateAction(const QString &uuid) const;
    void tellVisibleKeys(const QString &uuid, bool active);
    void sendScreenshot();
    void toggleSceneItem(const QJsonObject &settings);

    // Lists
    // A pending request remembers its type: an answer of another type with
    // its id leaves it pending.
    QString addPendingRequest(const QString &requestType, const QJsonObject &details);
    bool takePendingRequest(const QString &requestId, const QString &requestType,
                            QJsonObject *details);
    void requestSceneItemList(const QString &sceneName);
    // Renames, in the edited key and the keys on the pages, the settings
    // that `fieldsByAction` names for each action UUID.
    void renameInKeySettings(const QString &oldName, const QString &newName,
                             const QHash<QString, QStringList> &fieldsByAction);

    QJsonObject m_serverInfo;
    QString m_currentActionUUID;
    QString m_currentContext;
    QJsonObject m_currentSettings;
    QList<VisibleOBSKey> m_visibleKeys;
    QMutex m_visibleKeysMutex;

    QLabel *m_statusTitleLabel = nullptr;
    QPushButton *m_viewConnectInfoButton = nullptr;
    QHBoxLayout *m_statusRowLayout = nullptr;
    QLabel *m_connectionStatusLabel = nullptr;
    QWidget *m_connectionWindow = nullptr;
    QLabel *m_serverIPLabel = nullptr;
    QLineEdit *m_serverIPEdit = nullptr;
    QLabel *m_serverPortLabel = nullptr;
    QLineEdit *m_serverPortEdit = nullptr;
    QLabel *m_serverPasswordLabel = nullptr;
    QLineEdit *m_serverPasswordEdit = nullptr;
    QLabel *m_connectionHintLabel = nullptr;
    QPushButton *m_connectButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QWidget *m_editorWidget = nullptr;
    QLabel *m_sceneCollectionTitleLabel = nullptr;
    QLabel *m_sceneCollectionNameLabel = nullptr;
    OBSDropDownSelectButton *m_sceneCollectionButton = nullptr;
    QHBoxLayout *m_sceneCollectionRowLayout = nullptr;
    QLabel *m_sceneTitleLabel = nullptr;
    OBSDropDownSelectButton *m_sceneButton = nullptr;
    QHBoxLayout *m_sceneRowLayout = nullptr;
    QLabel *m_sourceTitleLabel = nullptr;
    OBSDropDownSelectButton *m_sourceButton = nullptr;
    QHBoxLayout *m_sourceRowLayout = nullptr;
    OBSDropDownSelectButton *m_mixerSourceButton = nullptr;
    QVBoxLayout *m_editorLayout = nullptr;
    bool m_connected = false;
    OBSWebSocketClient *m_obsClient = nullptr;
    QHash<QString, QJsonObject> m_pendingSceneItemRequests;
    QString m_recordDirectory;
    OBSOutputStatus m_streamStatus;
    OBSOutputStatus m_recordStatus;
    bool m_virtualCamActive = false;
    bool m_studioModeEnabled = false;
    QString m_currentSceneCollection;
    QList<QString> m_sceneCollections;
    OBSScenes m_scenes;
    QList<OBSInput> m_inputs;
    QList<QString> m_groups;
    QList<QString> m_inputKinds;
    QList<QString> m_transitionKinds;
    OBSTransition m_sceneTransitions;
    OBSTransitionSettings m_currentSceneTransition;

    QByteArray m_databasePath;
    OVKeychain *m_passwordKeychain = nullptr;
    // The start-up connection waits for the keychain's answer.
    bool m_passwordLoaded = false;
    bool m_connectWhenPasswordLoaded = false;
    // A password typed before the keychain answered wins over the stored one.
    bool m_passwordTyped = false;
    // What the keychain holds, to write it only when it changes.
    QString m_keychainPassword;
    bool m_keychainWarned = false;
};
