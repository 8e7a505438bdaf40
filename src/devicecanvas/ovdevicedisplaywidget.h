#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QListWidgetItem>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QWidget>

#include <functional>

#include "keyslot/ovkeyimagejob.h"
#include "OVCommon/src/ovdatatypes.h"
#include "ovlibrary/ovlibrarytypes.h"

class OVActionCanvasLabel;
class OVDevice;
struct ImageStruct;
class OVGifDisplayLabel;
class OVGifDisplayUpdateWindow;
class OVPageComposer;
class OVPages;
class OVRadioButton;
class OVScreensaverLabel;
class OVScreensaverUpdateWindow;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QVBoxLayout;

// The view of one keypad model: its key slots laid out like the device, the
// page bar below them and, on the mode keypads, the screensaver and
// animated-image areas with their mode buttons. It owns the device link of
// the keypad and re-emits the link's signals with the link, so the canvas
// can tell its devices apart. A network keypad of the same model can follow
// the page as the view's mirror client.
//
// Construction and layouts are in ovdevicedisplaywidget.cpp and
// ovdevicedisplaywidget_layouts.cpp, page refresh, display modes and the
// mirror client in ovdevicedisplaywidget_refresh.cpp.
class OVDeviceDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    // Passed by the canvas per model and recorded; no layout depends on it.
    enum DisplayDirection { DisplayDirection0 = 0, DisplayDirection1 = 1, DisplayDirection2 = 2,
                            DisplayDirection3 = 3 };

    // Display modes of the mode keypads.
    enum DisplayMode { DisplayModeNone = 0, DisplayModeAnimatedImage = 1,
                       DisplayModeScreensaver = 2, DisplayModeKeypad = 3 };

    OVDeviceDisplayWidget(const QString &deviceModel, const QString &serialNumber,
                          QWidget *parent);
    ~OVDeviceDisplayWidget() override;

    void initWidget(const QString &deviceModel, DisplayDirection direction);

    OVDevice *openDevice(int vid, int pid, const QString &serialNumber, int first, int second);
    bool closeDevice();

    OVDevice *getCurrentDevice() const { return m_device; }
    QString getCurrentDeviceUUID() const { return m_deviceModel; }
    QString getCurrentDeviceSerialNumber() const { return m_serialNumber; }
    QList<OVActionCanvasLabel *> getActionCanvasLabelList() const { return m_slots; }
    OVPages *getPages() const { return m_pages; }
    void setSwitchLeftRightWidgetHidden(bool hidden);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // ---- Page refresh, display modes, mirror client ----
    void updateActionData(const ProfileData &pageData, bool refresh);
    void updateActionData(const QList<ActionData> &actions, bool refresh);
    void changeMode(int code);
    bool canSendData() const;
    int displayMode() const { return m_displayMode; }
    void resetActionCanvasLabelClickState();
    void onTcpClientConnected(QTcpSocket *client, const QString &vid, const QString &pid,
                              const QString &deviceId);
    void onTcpClientDisconnected();
    QTcpSocket *getCurrentTcpClient() const { return m_tcpClient; }
    void sendDataToTcpClient(const QByteArray &bytes);

    // The areas of a mode keypad; null for every other model.
    QWidget *keypadArea() const { return m_keypadArea; }
    QWidget *screensaverArea() const { return m_screensaverArea; }
    QWidget *animatedImageArea() const { return m_animatedImageArea; }
    OVRadioButton *keypadModeButton() const { return m_keypadModeButton; }
    OVRadioButton *screensaverModeButton() const { return m_screensaverModeButton; }
    OVRadioButton *animatedImageModeButton() const { return m_animatedImageModeButton; }

    static bool isModeKeypad(const QString &deviceModel);
    // Pictures of the keyboard layout: in the program's Resources folder.
    static QString coreConfigurationPicture(const QString &fileName);

    // ---- Pages, folders and plugin notices (ovdevicedisplaywidget_pages.cpp) ----
    // Takes the model's saved main profile, else its first, else a new one,
    // and starts the page bar on it.
    void initPageWidget();
    // These three send the notices a page change still holds first.
    void willAppear(const QList<QString> &actionUuids);
    void willDisappear();
    void privatePluginActionWillAppear();
    void propertyInspectorDidAppear(const QString &context);
    void propertyInspectorDidDisappear(const QString &context);
    // Every slot but the "btn" slots.
    void updateProfileInfo(const QString &profileName, const QString &profilePath,
                           const QString &mainProfileName, const QString &mainProfilePath);

private:
    // The log lines every page or folder change starts with; when it goes
    // ahead, also the old keys' disappear notices, and true.
    bool beginChange(const char *signature, const QString &logName, bool goesAhead);
    // The page bar's current profile and every slot's profile strings.
    void setShownProfile(const ProfileData &profile);
    // Shows `profile` with the actions the store keeps parsed for it.
    void showKeptProfile(const ProfileData &profile);
    void refreshUnlessModeKeypad();
    static bool takesPartInNotices(OVActionCanvasLabel *slot);
    OVActionCanvasLabel *slotOfPropertyInspector(const QString &context) const;

signals:
    // A page's keys are composed and, with a device open, queued for it;
    // the window's previews follow.
    void sigPageReady();
    // A whole page was queued for the open device (or a mirror client).
    void sigPageSent(OVDevice *device);
    void sigStopAudioPlay();
    void sigPrintLog(const QString &line);
    void sigSoftwareNotification(OVDevice *device, const QString &text);
    void sigShowActionCanvasWidget();
    void sigWriteThreadHasStarted(OVDevice *device);
    void sigHandleKeyEvents(OVDevice *device, int code, int state);
    void sigUpdateActionStatus(OVActionCanvasLabel *slot);
    void sigClosedHidDeviceConnection(OVDevice *device);
    // The page bar's scene row, passed on.
    void sigSelectScene(const ProfileInformation &information);
    void sigCreateScene();
    void sigRemoveScene(const ProfileInformation &information);
    void sigRenameScene(QListWidgetItem *item, const QString &name);

public slots:
    void onModeChanged(bool checked);
    void clearAllDisplay();
    void onSetImage(const QString &context, int location, int column, int row,
                    const QByteArray &image);
    void refreshDisplay();
    void displayParentWidget(const ActionData &action);
    void displayChildWidget(const ActionData &action);
    void gotoPreviousPage();
    void gotoNextPage();
    void gotoPage(int page);
    void onPageChanged(const QString &pageId);

private:
    // ---- Layouts (ovdevicedisplaywidget_layouts.cpp) ----
    struct UploadAreaTexts
    {
        QString buttonKey, buttonText, tipKey, tipText, noteKey, noteText;
    };

    // A slot of `kind` at `location`, size w × h, child of `parent`, listed
    // and filtered by the view.
    OVActionCanvasLabel *addSlot(const QString &kind, int location, int width, int height,
                                 QWidget *parent);
    OVActionCanvasLabel *addSlot(const QString &kind, int location, int size, QWidget *parent);
    int map(int index) const;
    QString translation(const QString &key, const QString &defaultText) const;
    void addModelLayout(const QString &deviceModel, QHBoxLayout *topRow, QGridLayout *outerGrid);
    QGridLayout *buildGrid(int rows, int columns, int size, int spacing, QWidget *parent);
    QLayout *buildInformationLayout();
    QLayout *buildL6202LLayout(QGridLayout *outerGrid);
    QWidget *knobOnBackground(int location, int size, int backgroundSize, int spacing,
                              bool centred);
    QLayout *buildKnobLayout();
    QWidget *decorativeKnob();
    QLayout *buildHeskYV4Layout();
    QLayout *buildKnobCapColumn();
    QLayout *buildHeskYV7Layout();
    QLayout *buildButtonRow();
    QLayout *buildModeKeypadLayout();
    QWidget *buildDirectionArea();
    QWidget *uploadArea(const UploadAreaTexts &texts, QLabel *note, std::function<void()> onEdit);
    QWidget *buildScreensaverArea();
    QWidget *buildAnimatedImageArea();
    QWidget *buildModeButtonArea();
    QLayout *keyboardPictureRow(QWidget *frame);
    QWidget *keyboardKeyPanel(QWidget *frame, int first);
    QWidget *buildKeyboardFrame();
    void connectSlots();
    void buildPageBar(const QString &deviceModel);

    // ---- Display modes (ovdevicedisplaywidget_refresh.cpp) ----
    bool alwaysFinishes() const;
    void sendPage();
    // Composes what the cache lacks of every key, previews and device
    // pictures, off this thread; then pageComposed() does what waited.
    void composePage();
    using ComposedKeys = QHash<const OVActionCanvasLabel *, OVKeyImageJob>;
    // `previews`: the jobs whose pictures the window's previews show, when
    // they were complete at once.
    void pageComposed(const ComposedKeys &composed, const ComposedKeys &previews = {});
    void sendComposedPage(const ComposedKeys &composed);
    void mirrorPage(const QList<ImageStruct> &records, const QStringList &contexts);
    void refreshLoadedPage();
    void switchToOtherMode(int modeCode, int mode, QWidget *shown, QWidget *hidden);
    void switchToKeypadMode();
    void showBrightness(OVActionCanvasLabel *slot, int brightness);
    static QByteArray compactDocument(const QJsonObject &document);

    QWidget *m_directionArea = nullptr;
    QWidget *m_keypadArea = nullptr;
    QWidget *m_modeButtonArea = nullptr;
    OVRadioButton *m_animatedImageModeButton = nullptr;
    OVRadioButton *m_screensaverModeButton = nullptr;
    OVRadioButton *m_keypadModeButton = nullptr;
    int m_displayMode = DisplayModeNone;
    QMutex m_modeMutex;
    bool m_sendModeCommand = true;
    QWidget *m_screensaverArea = nullptr;
    OVScreensaverUpdateWindow *m_screensaverWindow = nullptr;
    OVScreensaverLabel *m_screensaverLabel = nullptr;
    QWidget *m_animatedImageArea = nullptr;
    OVGifDisplayUpdateWindow *m_animatedImageWindow = nullptr;
    OVGifDisplayLabel *m_animatedImageLabel = nullptr;
    bool m_canSend = false;
    // Guarded: the network server owns the socket and may delete it first.
    QPointer<QTcpSocket> m_tcpClient;
    QColor m_knobBackgroundColour{45, 45, 45};
    OVDevice *m_device = nullptr;
    QString m_deviceModel;
    QString m_serialNumber;
    QList<OVActionCanvasLabel *> m_slots;
    OVPageComposer *m_pageComposer = nullptr;
    // What waits for the page's keys to be composed.
    bool m_pageSendWanted = false;
    // While a page is loaded and refreshed, its keys are composed once, at
    // the end of the outermost load.
    int m_pageLoads = 0;
    class PageLoad
    {
    public:
        explicit PageLoad(OVDeviceDisplayWidget *view) : m_view(view)
        {
            if (m_view->m_pageLoads++ == 0)
                m_view->holdNotices(true);
        }
        ~PageLoad()
        {
            if (--m_view->m_pageLoads == 0) {
                m_view->holdNotices(false);
                m_view->composePage();
            }
        }
        PageLoad(const PageLoad &) = delete;
        PageLoad &operator=(const PageLoad &) = delete;

    private:
        OVDeviceDisplayWidget *m_view;
    };
    // Plugin notices of a page change, in order: they go out on the event
    // loop's next turn after the page went to the device.
    void holdNotices(bool held);
    void queueDisappearNotices();
    void postNotices();
    void sendNotices();
    QList<std::function<void()>> m_notices;
    bool m_noticesPosted = false;
    OVPages *m_pages = nullptr;
    QMutex m_pageMutex;
    QMutex m_folderMutex;
    DisplayDirection m_displayDirection = DisplayDirection0;
};
