#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QListWidgetItem>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "keyslot/ovactioncanvaslabel.h"
#include "OVCommon/src/ovdatatypes.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/ovlibrarytypes.h"

class MediaPlayer;
class OVDeviceDisplayWidget;
class OVTestDeviceList;
class QEvent;
class QPaintEvent;
class QResizeEvent;
class QTcpSocket;
class QVBoxLayout;

// The central area of the main window: one device view per connected
// keypad model, of which it shows one at a time. It opens and closes the
// keypads and the lamp-control accessories and forwards the signals of
// the views and their key slots to the rest of the program.
//
// Views, connections and painting are in ovactioncanvaswidget.cpp and
// ovactioncanvaswidget_devices.cpp; key events, plugin requests, sound
// playback and the profile upload each in a file of their own.
class OVActionCanvasWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OVActionCanvasWidget(QWidget *parent);
    ~OVActionCanvasWidget() override;

    // A new, wired view; null for a model that gets none.
    OVDeviceDisplayWidget *createDeviceWidget(const QString &deviceModel,
                                              const QString &serialNumber);
    void updateCurrentWidgetDisplay(const QString &deviceModel, const QString &serialNumber,
                                    bool initPage);
    void updateDisplayWidgetData(const QString &deviceModel, const QString &serialNumber);

    OVDeviceDisplayWidget *getCurrentDisplayWidget() const { return m_currentView; }
    // The view of a model's device; null when it has none.
    OVDeviceDisplayWidget *getDisplayWidget(const QString &deviceModel,
                                            const QString &serialNumber) const
    {
        return viewOf(deviceModel, serialNumber);
    }
    QList<OVActionCanvasLabel *> getCurrentDisplayActionCanvasLabel() const;
    QList<OVActionCanvasLabel *> getAllActionCanvasLabel() const;
    QList<OVActionCanvasLabel *> getDeviceActionCanvasLabel(const QString &deviceModel,
                                                            const QString &serialNumber) const;
    // The view's device whether it is open or not; null without a view.
    OVDevice *getDevice(const QString &deviceModel, const QString &serialNumber) const;
    bool isDeviceConnected(const QString &deviceModel, const QString &serialNumber) const;
    bool isDeviceConnected(int vid, int pid, const QString &serialNumber) const;
    // Whether any view's device is open.
    bool hasOpenDevice() const;

    void onDeviceConnected(int vid, int pid, const QString &serialNumber, int first, int second);
    bool onDeviceDisconnected(int vid, int pid, const QString &serialNumber);
    OVDevice *onLampDeviceConnected(int vid, int pid, const QString &serialNumber);
    bool onLampDeviceDisconnected(int vid, int pid, const QString &serialNumber);

    void disableSendImage();
    void enableSendImage();
    // Tells the keys of a plugin that it went away or came back; with an
    // empty name or folder only redraws the keys.
    void isPluginHaveBeenDeleted(const QString &deviceModel, const QString &pluginName,
                                 const QString &pluginFolderPath);
    void resetActionCanvasLabelClickState();
    void closeAllDeviceConnected();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sigPrintLog(const QString &line);
    void sigDeviceDisconnectNotification(OVDevice *device, const QString &text);
    void sigDeviceConnected(OVDevice *device);
    // A view queued a whole page for its device.
    void sigPageSent(OVDevice *device);
    void sigDeviceDisconnected(OVDevice *device);
    void sigSendImageData(const QString &actionId, int location, int column,
                          const QByteArray &image);
    void sigConnectActionCanvasLabelSignal(const QList<OVActionCanvasLabel *> &slotList);
    void sigShowActionCanvasWidget();
    void sigShowUploadProgressDialog(OVDevice *device, int size);
    void sigSwitchProfile(const QString &deviceModel, const QString &profile);
    void sigSwitchToDefaultProfile(const QString &deviceModel);
    void sigSwitchToPreviousProfile(const QString &deviceModel);
    void sigSwitchToNextProfile(const QString &deviceModel);
    // The scene rows of the views' page bars: what the user asked of them.
    void sigSelectScene(const ProfileInformation &information);
    void sigCreateScene();
    void sigRemoveScene(const ProfileInformation &information);
    void sigRenameScene(QListWidgetItem *item, const QString &name);

public slots:
    // ---- Profile upload and network keypads (ovactioncanvaswidget_upload.cpp) ----
    void sendSettingsToDevice();

    // ---- Connections (ovactioncanvaswidget_devices.cpp) ----
    void onUsbDeviceConnected(OVDevice *device);
    void onUsbDeviceDisconnected(OVDevice *device);

    // ---- Key events (ovactioncanvaswidget_keyevents.cpp) ----
    void handleKeyEvents(OVDevice *device, int code, int state);
    void handleTcpClientKeyEvents(QTcpSocket *client, int code, int state);

    // ---- Navigation, forwarded to the device's view (ovactioncanvaswidget_devices.cpp) ----
    void refreshDisplay(OVDevice *device);
    void displayParentWidget(OVDevice *device, const ActionData &action);
    void displayChildWidget(OVDevice *device, const ActionData &action);
    void gotoPreviousPage(OVDevice *device);
    void gotoNextPage(OVDevice *device);
    void gotoPage(OVDevice *device, int page);

    // ---- Plugin requests (ovactioncanvaswidget_pluginrequests.cpp) ----
    void onRegisterPlugin(const QString &pluginUuid);
    void onRegisterPropertyInspector(const QString &inspectorContext);
    void onPropertyInspectorDidDisappear(const QString &inspectorContext);
    void onSetTitle(const QString &context, const QString &title, int target, int state);
    void onSetImage(const QString &context, const QString &image, int target, int state);
    void onShowAlert(const QString &context);
    void onShowOk(const QString &context);
    void onGetSettings(const QString &context);
    void onSetSettings(const QString &context, const QJsonObject &settings);
    void onSetPrivatePluginActionSettings(const QString &context, const QJsonObject &settings);
    void onGetGlobalSettings(const QString &context);
    void onSetGlobalSettings(const QString &context, const QJsonObject &settings);
    void onSetState(const QString &context, int state);
    void onSwitchToProfile(const QString &first, const QString &second, const QString &third,
                           const QString &fourth);
    void onSendToPropertyInspector(const QString &context, const QString &payload,
                                   const QString &actionUuid);
    void onSendToPlugin(const QString &inspectorContext, const QString &payload,
                        const QString &actionUuid, const QJsonObject &extra);
    void onSendToDevice(const QString &context, const QString &actionUuid,
                        const QJsonObject &payload);
    void privatePluginActionWillAppear();

    // ---- Soundboard playback (ovactioncanvaswidget_soundboard.cpp) ----
    void startAudioPlay(OVActionCanvasLabel *slot, int itemIndex);
    void adjustAudioPlayVolume(OVActionCanvasLabel *slot, const QString &actionId, double volume);
    void stopAudioPlay(const QString &actionId);
    void startPlaying(const QString &actionId);
    void stopPlaying(const QString &actionId);
    void updateSomeActionStatus(OVActionCanvasLabel *slot);

    // ---- Network keypads (ovactioncanvaswidget_upload.cpp) ----
    void onTcpClientConnected(QTcpSocket *client, const QString &vid, const QString &pid,
                              const QString &deviceId);
    void onTcpClientDisconnected(QTcpSocket *client);

    void onUpdateDeviceBrightnessDisplay();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLogoRow(QVBoxLayout *mainLayout);
    void applyEditionStyleSheet();
    void connectView(OVDeviceDisplayWidget *view);
    void connectSlotsOf(OVDeviceDisplayWidget *view);
    OVDeviceDisplayWidget *viewOf(const QString &deviceModel, const QString &serialNumber) const;
    OVDeviceDisplayWidget *viewOf(OVDevice *device) const;
    OVDevice *lampDeviceOf(int vid, int pid, const QString &serialNumber) const;
    void setSendImageStateOfAll(OVActionCanvasLabel::SendImageState state);
    OVDeviceDisplayWidget *showOrCreateView(const QString &deviceModel,
                                            const QString &serialNumber);
    void paintL6202LPanel();
    // Whether the slot's plugin counts as gone for the slot's model.
    bool isRemovedForModel(OVActionCanvasLabel *slot, const QString &pluginName) const;
    // The main player's two connections to the canvas.
    void connectMainPlayer();
    // ---- Profile upload and network keypads (ovactioncanvaswidget_upload.cpp) ----
    // Kind-7 records of `keys` and of the keys of their folders, one level deep.
    QList<ImageStruct> profileKeyRecords(OVDevice *device, const QList<ActionData> &keys,
                                         const QString &mainProfilePath);
    ImageStruct profileKeyRecord(OVActionCanvasLabel *composer, const ActionData &key, int index);
    OVTestDeviceList *testDeviceList();
    // Gives a listed client to the view of its model, made if need be.
    void admitTcpClient(QTcpSocket *client, const QString &vid, const QString &pid,
                        const QString &deviceId);

    // Plugin requests (ovactioncanvaswidget_pluginrequests.cpp).
    // The first slot with an action, of all views in order, that matches.
    OVActionCanvasLabel *
    findRequestSlot(const std::function<bool(OVActionCanvasLabel *)> &matches) const;
    OVDeviceDisplayWidget *viewOfSlot(const OVActionCanvasLabel *slot) const;
    // Redraws a slot a plugin changed and sends it where its keypad shows keys.
    void showRequestedChange(OVActionCanvasLabel *slot);
    void tellDeviceConnections(const QString &receiver) const;
    void tellApplicationsLaunched(const QString &inspectorContext, const QString &actionUuid) const;
    // Writes a plugin's global settings; `receiver` (a registration code or
    // an inspector context) hears of them once the keychain has them.
    void storeGlobalSettings(const QString &keyName, const QJsonObject &settings,
                             const QString &receiver);
    void sendLampControl(OVActionCanvasLabel *slot, const QJsonObject &payload) const;
    // One device key event, by the rule of the device's family.
    void dispatchKeyEvent(OVDevice *device, int code, int state);
    void chooseMainPlayer(const QString &actionId, bool overlap);
    void keepOverlapping(MediaPlayer *player);
    void releasePlayer(MediaPlayer *player);
    void showSoundboardState(const QString &actionId, int state);

    QWidget *m_parentWidget = nullptr;
    QVBoxLayout *m_viewLayout = nullptr;
    OVDeviceDisplayWidget *m_currentView = nullptr;
    QList<OVDeviceDisplayWidget *> m_views;
    QMutex m_viewSwitchMutex;
    // Guards the key events waiting while one is dispatched: an action may
    // run a nested event loop, in which the next event must wait, not block.
    QMutex m_keyEventMutex;
    struct PendingKeyEvent
    {
        QPointer<OVDevice> device;
        int code = 0;
        int state = 0;
    };
    QList<PendingKeyEvent> m_pendingKeyEvents;
    bool m_dispatchingKeyEvents = false;
    MediaPlayer *m_mainPlayer = nullptr;
    QList<MediaPlayer *> m_overlappingPlayers;
    QList<OVDevice *> m_lampDevices;
    OVTestDeviceList *m_testDevices = nullptr;
};
