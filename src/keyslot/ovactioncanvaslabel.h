#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "OVCommon/src/ovdatatypes.h"
#include "keyslot/ovanimationframeencoder.h"
#include "keyslot/ovbuiltinactionsettings.h"
#include "keyslot/ovkeyimagecomposer.h"
#include "keyslot/ovkeyimagejob.h"
#include "keyslot/ovmultiactionrun.h"
#include "ovlibrary/system/ovkeychain.h"

class OVDevice;
class OVPluginManager;
class QDragEnterEvent;
struct ImageStruct;
class QDropEvent;
class QEnterEvent;
class QEvent;
class QFont;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
class QMovie;

// One slot of a device page: an LCD key, a knob, an information cell, a
// secondary-screen region or a fixed button. It holds the slot's action and
// is the only way the rest of the program reads or changes it; every change
// is saved at once into the shown page's manifest.
//
// The slot stands either for its own action or, while the property
// inspector edits one item of its multi-action, for that item (the current
// record): most record accessors read and write the item then.
//
// The implementation is split by topic over ovactioncanvaslabel*.cpp files.
class OVActionCanvasLabel : public QLabel
{
    Q_OBJECT

public:
    enum SendImageState { SendImageDisabled = 0, SendImageEnabled = 1 };
    enum KnobActionType { KnobPress = 0, KnobRotateClockwise = 1, KnobRotateCounterClockwise = 2 };

    // Location of a detached slot that only composes key images.
    static constexpr int kDetachedLocation = -10086;

    OVActionCanvasLabel(OVDevice *device, QWidget *parent);
    ~OVActionCanvasLabel() override;

    // -1: the slot stands for its own action; n >= 0: for item n of its
    // multi-action. The property inspector writes it directly.
    int m_currentMultiActionItemIndex = -1;

    // ---- Plain members: nothing here saves, redraws or sends (ovactioncanvaslabel.cpp) ----
    void setCurrentDevice(OVDevice *device);
    QString getCurrentDeviceUUID() const;
    void setCurrentProfileName(const QString &name);
    QString getCurrentProfileName() const;
    void setCurrentProfilePath(const QString &path);
    QString getCurrentProfilePath() const;
    void setCurrentMainProfileName(const QString &name);
    QString getCurrentMainProfileName() const;
    void setCurrentMainProfilePath(const QString &path);
    QString getCurrentMainProfilePath() const;
    void setController(const QString &kind);
    QString getController() const;
    // Column and row follow on the next setActionData or resetActionData.
    void setLocation(int location);
    int getLocation() const;
    void setColumn(int column);
    int getColumn() const;
    void setRow(int row);
    int getRow() const;
    void setPluginFilePath(const QString &path);
    QString getPluginFilePath() const;
    void setPropertyInspectorContext(const QString &context);
    QString getPropertyInspectorContext() const;
    void setTarget(int target);
    int getTarget() const;
    void setTmpDisplayString(const QString &text);
    QString getTmpDisplayString() const;
    void setTmpDisplayImageData(const QByteArray &data);
    QByteArray getTmpDisplayImageData() const;
    void setFileInformation(const FileInformation &information);
    void setSendImageState(SendImageState state);

    // ---- The action (ovactioncanvaslabel.cpp) ----
    // Takes the action without saving; see the .cpp for what it derives.
    void setActionData(const ActionData &action);
    // Empties the slot (a "btn" slot stays as it is); nothing is saved.
    void resetActionData();
    ActionData getActionData() const;
    bool haveAction() const;
    bool isInMultiAction() const;
    bool isSupportGetWebIcon() const;

    // ---- The current record; setters save (ovactioncanvaslabel.cpp) ----
    QString getActionID() const;
    void setActionID(const QString &actionId);
    QJsonObject getSettings() const;
    void setSettings(const QJsonObject &settings);
    int getState() const;
    void setState(int state);
    QJsonArray getStates() const;
    void setStates(const QJsonArray &states);
    QString getImage(int stateIndex) const;

    // ---- Multi-action items, whatever the item index; setters save ----
    QJsonArray getMultiActionData() const;
    void setMultiActionData(const QJsonArray &items);
    QJsonObject getMultiActionItemData(int n) const;
    // Past the last item the item is appended.
    void setMultiActionItemData(const QJsonObject &item, int n);
    QJsonObject getMultiActionItemSettingsData(int n) const;
    void setMultiActionItemSettingsData(const QJsonObject &settings, int n);
    QJsonObject getMultiActionItemDelaysData(int n) const;
    void setMultiActionItemDelaysData(const QJsonObject &delays, int n);

    // ---- State images and their files (ovactioncanvaslabel_images.cpp) ----
    // Names are resolved by OVStateImagePath; only regular files in the
    // page's "Images" folder are ever deleted.
    void setImage(const QString &imageName);
    void resetImage();
    bool canResetImage() const;
    void tryToRemoveOldImage();
    // The file of a custom image in the page's "Images" folder (made when
    // missing); empty for a name that is no plain file name. The legacy
    // "state0.png" is moved there first.
    QString getCustomImagesAbsolutePath(const QString &imageName);

    // ---- Titles and fonts per state (ovactioncanvaslabel_titles.cpp) ----
    QString getName(int stateIndex) const;
    QString getTitle(int stateIndex) const;
    bool getShowTitleState(int stateIndex) const;
    QColor getTitleColor(int stateIndex) const;
    QString getTitleAlignment(int stateIndex) const;
    QString getTitleFontFramily(int stateIndex) const;
    bool getTitleBoldState(int stateIndex) const;
    bool getTitleItalicState(int stateIndex) const;
    int getTitleFontSize(int stateIndex) const;
    bool getTitleUnderlineState(int stateIndex) const;

    void setTitle(const QString &title);
    void setShowTitleState(bool shown);
    void setShowTitleState(const Qt::CheckState &hideBox);
    void setTitleColor(const QColor &colour);
    void setTitleAlignment(int flags);
    void setTitleAlignment(const QString &alignment);
    void setTitleFontFramily(const QString &family);
    void setTitleBoldState(bool bold);
    void setTitleItalicState(bool italic);
    void setTitleFontSize(int size);
    void setTitleUnderlineState(bool underline);

    bool userTitleEnabled() const;
    bool disableCaching() const;
    // "actionIdx" of the current record: the multimedia operation or the
    // brightness step (OVBuiltInActionSettings).
    int getMultimediaActionIndex() const;
    int getDeviceBrightnessActionIndex() const;
    QString getActionProfileUUID() const;
    void setActionProfileUUID(const QString &profile);

    // ---- Hotkey settings (ovactioncanvaslabel_hotkeys.cpp) ----
    // Resets entry `index` (a knob) or all three entries (any other kind); saves.
    void resetHotkeyActionSettings(int index);
    // Entry `index` of the current record's hotkey settings, read by
    // OVBuiltInActionSettings; the field names follow the record's identifier.
    bool getHotkeyActionModifierKey(const QString &name, int index) const;
    int getHotkeyActionCode(const QString &name, int index) const;
    QList<unsigned short> getHotkeyActionValues(int index) const;
    QString getHotkeyActionDisplayString(int index) const;
    // The same lookups on a given record (a multi-action item), by
    // OVBuiltInActionHelpers.
    static QList<unsigned short> getHotkeyActionValues(const QString &identifier,
                                                       const QJsonObject &settings, int index);
    static bool getMultiactionItemHotkeyActionModifierKey(const QJsonObject &settings,
                                                          const QString &name, int index);
    static int getMultiactionItemHotkeyActionCode(const QJsonObject &settings,
                                                  const QString &name, int index);

    // ---- Settings of the built-in actions (ovactioncanvaslabel_settings.cpp) ----
    // The current record's identifier and settings, for the built-in
    // actions' getters and hotkey lookups.
    OVBuiltInActionSettings builtInSettings() const;
    // One key each of the current record's settings (keys and defaults are
    // OVBuiltInActionSettings').
    bool getWebActionIsOpenInBrowser() const;
    QString getWebActionUrl() const;
    QString getOpenActionUrl() const;
    QString getTextActionText() const;
    bool getTextActionIsSendingEnter() const;
    bool getTextActionUseCopyAndPaste() const;
    int getMouseEventActionEventIndex() const;
    int getMouseEventActionButtonIndex() const;
    int getMouseEventActionXCoordinate() const;
    int getMouseEventActionYCoordinate() const;
    int getMouseEventActionAmountOfWheelMovement() const;
    int getSoundboardActionType() const;
    QString getSoundboardActionOutputType() const;
    QString getSoundboardActionFileUrl() const;
    int getSoundboardActionVolume() const;
    int getvMixShortcutActionIndex() const;
    QString getYouTubeChatMessage() const;
    QString getNetworkIPAddress() const;
    QString getNetworkPort() const;
    QString getNetworkPacket() const;
    // The slot's own "PageIndex", never an item's: 1 when absent.
    int getPageIndex() const;
    void setPageIndex(int page);
    // Shown on a YouTube viewer key only; "0" for an empty count.
    void setYouTubeViewersCounts(const QString &count);
    static FileInformation getFileInformation(const QString &path);
    // <page>/<column>,<row>/CustomImages/<name>, the legacy per-key folder.
    QString getOldCustomImagesAbsolutePath(const QString &name) const;
    // Deletes the legacy folder's files and the custom image of each state.
    void removeCustomImages();

    // ---- Plugin events (ovactioncanvaslabel_plugin.cpp) ----
    QString getActionUUID() const;
    // Creates and saves a missing ActionID first, so a context stays stable.
    QString getContext();
    void keyDown();
    void keyUp();
    void dialDown();
    void dialUp();
    void dialRotate(int ticks, bool pressed);
    void willAppear();
    void willDisappear();
    void titleParametersDidChange();
    // A notice about the key as it is now, to send later: the private-plugin
    // signal, willAppear and titleParametersDidChange, or the private-plugin
    // signal and willDisappear.
    using Notice = std::function<void()>;
    Notice appearNotice();
    Notice disappearNotice();
    // While set, setActionData hands its appear notice to `sink` instead of
    // sending it; a view loading a page sends them once the page is out.
    void holdNotices(std::function<void(Notice)> sink) { m_noticeSink = std::move(sink); }
    void propertyInspectorDidAppear();
    void propertyInspectorDidDisappear();
    void sendToPlugin(const QString &payload);
    void sendToPropertyInspector(const QString &payload);
    // To the slot's device while it is open; otherwise nothing.
    void sendToDevice(const QString &command);
    void sendToDevice(const QList<unsigned char> &command);
    // The slot's plugin went away (`removed`) or came back: with `notify`
    // the plugin and the panels are told, then the key is redrawn and sent.
    void thePluginHaveBeenRemoved(bool removed, bool notify);

    // ---- Key images (ovactioncanvaslabel_image.cpp, by OVKeyImageComposer) ----
    // `forDevice`: a held animation frame counts and the large knob is
    // 140 x 140. A slot without a loadable image gives the default image
    // when it has an action; undecodable image data gives a null image.
    QImage getThisImage(bool forDevice);
    QPixmap getThisPixmap();
    // Records for the device queue; without data when the image is null.
    ImageStruct getThisImageDataStruct();
    ImageStruct getThisScaledImageDataStruct();
    // The key's picture to make, with what the cache holds of it; a device
    // view runs a page's jobs together and keeps them (OVKeyImageJob::keep).
    OVKeyImageJob imageJob(bool forDevice, bool pressed = false);
    // While one lives, image jobs made on its thread take the rotation
    // setting read when the first of them asked: a page reads the settings
    // file once, not once per key.
    class RotationSnapshot
    {
    public:
        RotationSnapshot();
        ~RotationSnapshot();
        RotationSnapshot(const RotationSnapshot &) = delete;
        RotationSnapshot &operator=(const RotationSnapshot &) = delete;

    private:
        int m_outer;
    };
    // What a page needs of this key: its device picture (none for an
    // animation frame, composed when sent) and its preview, where that is
    // another picture (a large knob's, an animated key's).
    QList<OVKeyImageJob> pageImageJobs();
    ImageStruct deviceRecord(const OVKeyImageJob &job);
    QPixmap getMultiActionItemPixmap(int n);
    // A plugin-set picture (encoded bytes or an image) sized for the slot,
    // with the title; undecodable bytes give a null picture.
    QImage getTmpDisplayImage(const QByteArray &data);
    QImage getTmpDisplayImage(const QImage &image);
    QPixmap getTmpDisplayPixmap(const QByteArray &data);
    // The plugin-removed picture sized for the slot, without title.
    QPixmap getPluginRemovedPixmap();
    // The built-in picture of an "actionIdx"; empty for an unknown index.
    QString getMultimediaActionImage(int actionIdx) const;
    static QString getDeviceBrightnessActionImage(int actionIdx);
    // Draw the slot's title over the picture; `outlined` strokes it in the
    // inverse colour first.
    void drawTextToImage(QImage &image, bool outlined);
    void drawTextToPixmap(QPixmap &pixmap, bool outlined);
    // The title lines in `rect` as the keys lay them out; the large knob
    // doubles the font.
    QPainterPath addPathText(const QRect &rect, const QFont &font, const QString &text,
                             const QString &alignment);
    static void addRoundedCorners(QPixmap &pixmap, double rx, double ry);
    // Held in memory only; the image is kept as PNG bytes.
    void setTmpBackgroundImage(const QImage &image);
    void setTmpBackgroundImageRect(const QRect &rect);
    QRect getTmpBackgroundImageRect() const;
    QImage getTmpMotionGraphImage() const;

    // ---- Preview, animation and sending (ovactioncanvaslabel_output.cpp) ----
    void updateThisPixmap();
    // While deferred, updateThisPixmap() only notes that the preview is
    // stale; undeferring redraws it then, from `composed` when the page
    // already composed the very picture the preview shows. A device view
    // loading a page composes its keys together first.
    void deferPreview(bool deferred, const QImage &composed = QImage());
    void sendThisPixmap();
    // While a title is typed: the key goes out at once, then at most every
    // 50 ms, and the last text always.
    void sendThisPixmapWhileTyping();
    bool hasDeferredSend() const { return m_typingSendPending; }
    void tryToStartMotionGraphMovie();
    void tryToStopMotionGraphMovie();
    // Clears the key (a secondary-screen region is sent again instead).
    void clearThisPixmap();
    // Swaps the plugin-set title, image and target of two slots.
    void exchangeTmpDisplayData(OVActionCanvasLabel *first, OVActionCanvasLabel *second);

    // ---- Action execution (ovactioncanvaslabel_execution.cpp) ----
    // A press, a release, a click (a press, then the plugin's key-up after
    // `delayMs`, or 3015 ms for a "longpress" action) and a knob event. A
    // removed plugin's action and an empty slot do nothing on the first
    // three; only a "Knob" slot reacts to the last. Delayed key-ups are
    // dropped when the slot goes first. GUI thread only.
    void performActionKeyDown();
    void performActionKeyUp();
    void performAction(bool press, bool release, int delayMs);
    void performActionKnob(KnobActionType type);

    // ---- Multi-action execution (ovactioncanvaslabel_multiaction.cpp) ----
    // Runs the items of the slot's Actions on a worker thread of their own
    // (OVMultiActionRun), one after the other with their delays; a run
    // already going is stopped first. A random multi-action runs nothing.
    void startPerformMultiAction();
    // Ends the run: a wait in progress ends at once, the item in progress
    // completes without waiting further (a held key is let go) and no later
    // item starts. Waits up to a second for the worker; the slot's
    // destructor waits until it has ended.
    void stopPerformMultiAction();
    // The running flag: true from the start of a run until it is stopped or
    // has done its last item.
    bool isPerformingMultiAction() const;
    // What a run of the slot's items takes: the slot's calls, its device,
    // place and items.
    OVMultiActionSnapshot multiActionSnapshot();
    // What a run's worker thread does: the run's items, one after the other
    // with their delays, on the calling thread.
    static void multiActionWorker(OVMultiActionRun::Steps &run);

    // ---- Styles and the held key (ovactioncanvaslabel_styles.cpp) ----
    // Sets the look of the slot's kind; the selected flag stays as it is.
    void changeStyles(bool selected);
    void changeToClickStyles();
    // The only way a slot loses its selection.
    void changeToReleaseStyles();
    bool isOnClickStyles() const;
    // While held, the sender shows the key's pressed look. A press also
    // notes the page and action on show, since the press may change them
    // (a folder opens where its back key sits).
    void onKeyDown(bool down);
    // False while the key is held since the slot showed another page or
    // action: its release then belongs to nothing shown now.
    bool isHeldOnShownPage() const;

    // ---- Passwords (ovactioncanvaslabel_passwords.cpp) ----
    // A password action keeps its text in the system keychain under its
    // ActionID (an item's under the item's ActionID); its "pastedText" stays
    // empty, so manifests, exports and copies never carry it. `itemIndex` is
    // -1 for the slot's own action, else the multi-action item; pass
    // currentMultiActionItemIndex for the current record. GUI thread only;
    // the text is never logged (OVBuiltInActionHelpers::isPasswordAction).
    //
    // Stores `text` for the record in the keychain (an ActionID is made and
    // saved when missing); once the keychain has it, a legacy "pastedText"
    // is saved empty. `done` (optional) tells whether the keychain took it,
    // with its error; on failure the record keeps what it had and nothing is
    // kept in clear. A record that is no password action is left alone
    // (done(false, ...)).
    void setPasswordText(int itemIndex, const QString &text, OVKeychain::Done done = {});
    // Where password records keep their text: the system keychain, unless a
    // test puts a stand-in here (null: the system keychain again).
    static void setPasswordKeychain(OVKeychain *keychain);
    // Answers the text to type when the record runs: from the keychain, or a
    // legacy "pastedText" (then moved as movePasswordToKeychain does). Empty
    // when none is stored or the keychain fails. A record that is no
    // password action answers its "pastedText". `done` may run before the
    // call returns (a text at hand) or later (a keychain read); never after
    // the slot is gone.
    void readPasswordText(int itemIndex, std::function<void(const QString &text)> done);
    // Moves a legacy non-empty "pastedText" of a password record into the
    // keychain and blanks it once the keychain has it; true when a move
    // started. Tried once per ActionID and run (again after a new password
    // was set): after a refusal the clear text stays and is typed.
    bool movePasswordToKeychain(int itemIndex);

signals:
    void sigDeleteThisAction();
    void sigStartAudioPlay(OVActionCanvasLabel *slot, int itemIndex);
    void sigAdjustAudioPlayVolume(OVActionCanvasLabel *slot, const QString &actionId,
                                  double volume);
    void sigStopAudioPlay(const QString &actionId);
    void sigSendYouTubeChatMessage(const QString &message);
    void sigGetYouTubeViewersCounts();
    void sigShowSelectActionTipsWidget();
    void sigShowAddActionTipsWidget();
    void sigShowActionPropertyInspectorWidget(OVActionCanvasLabel *slot);
    void doubleClickedFolderAction(const ActionData &action);
    void doubleClickedReturnAction(const ActionData &action);
    void sigSwitchProfile(const QString &deviceModel, const QString &profile);
    void sigPreviousPage();
    void sigNextPage();
    void sigGotoPage(int page);
    void doubleClickedMultiAction();
    void tryToUpdateChoosingLabelPixmap();
    void sigUpdateDeviceBrightnessDisplay();
    void sigPrintLog(const QString &line);
    void sigWillAppearForPrivatePluginAction(const QString &actionUuid, const QString &context,
                                             const QJsonObject &settings);
    void sigWillDisappearForPrivatePluginAction(const QString &actionUuid,
                                                const QString &context);
    void sigKeyDownForPrivatePluginAction(const QString &actionUuid, const QJsonObject &settings,
                                          bool flag);
    // Declared for the panels that connect it; a release sends keyUp instead.
    void sigKeyUpForPrivatePluginAction(const QString &actionUuid, const QJsonObject &settings,
                                        bool flag);
    void sigSendImageData(const QString &actionId, int location, int column, int row,
                          const QByteArray &image);

public:
    // ---- Editing (ovactioncanvaslabel_editing.cpp) ----
    // Gets the built context menu instead of its modal loop, so that a test
    // picks an entry by triggering it; an empty hook shows real menus again.
    using MenuHook = std::function<void(QMenu &menu)>;
    static void setMenuHook(MenuHook hook);
    // Whether the clipboard holds a key copied here.
    static bool clipboardHoldsCopiedKey();
    // A copied action that this slot may take.
    bool havePasteData() const;
    // The questions before a key's action is deleted or replaced
    // (OVActionQuestionDialog); true when the user confirmed.
    static bool showQueryDeleteActionDialog();
    static bool showQueryReplaceActionDialog();
    // A sound the soundboard can play: a known audio ending and no video.
    // Probes the file, which may take a few seconds.
    static bool isSoundboardFile(const QString &path);

public slots:
    // ---- Editing (ovactioncanvaslabel_editing.cpp) ----
    void showMenu();
    void copyAction();
    void pasteAction();
    void requestDeleteAction();
    void deleteAction();
    // ---- Typing (ovactioncanvaslabel_typing.cpp) ----
    void onCopyPasteTextData(const QString &text, bool sendEnter);
    // A paste of a password: the previous clipboard comes back afterwards.
    void onCopyPasteSecretData(const QString &text, bool sendEnter);
    void onSendString(const QString &text, bool sendEnter);

protected:
    // ---- Editing (ovactioncanvaslabel_editing.cpp) ----
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showPreview(const QImage &image);
    // The current record's item: item n, or {} past the last one.
    QJsonObject currentItem() const;
    bool standsForItem() const { return m_currentMultiActionItemIndex >= 0; }
    // Writes the slot's whole action into the shown page's manifest.
    void saveAction();
    // Writes `key` = `value` into every state of the slot's own States, then
    // tells the plugin and saves.
    void setStatesValue(const QString &key, const QJsonValue &value);
    // The state the slot's own action or the current item shows, as
    // setImage picks it: "State" of the settings when present.
    int imageStateIndex(const QJsonObject &settings, int state) const;
    // The current record's state object at `stateIndex`; {} outside.
    QJsonObject recordState(int stateIndex) const;
    // The slot's own state object at `stateIndex`; {} outside.
    QJsonObject ownState(int stateIndex) const;
    QString shownPageAndAction() const;
    // Moves <page>/<column,row>/CustomImages/state0.png into the page's
    // Images folder under `newName`.
    void migrateLegacyCustomImage(const QString &newName);
    QString deviceModel() const;
    static ActionData emptyAction(int column, int row);
    // Editing helpers (ovactioncanvaslabel_editing.cpp).
    void selectAndShowInspector();
    void startDrag();
    void navigateOnDoubleClick();
    void myCopy();
    void myPaste();
    // Page image files of the slot's own states, "" where a state has none.
    QStringList customImageFiles() const;
    // Gives a pasted folder action a copy of its child tree; false (after
    // telling the user) when it may not or cannot.
    bool pasteFolderChild(ActionData &action, const QString &sourceMainProfilePath);
    // Copies each carried state image under a new name into this page and
    // points the state at it.
    void takeCopiedImages(ActionData &action, const QStringList &files);
    void closeOpenInspector();
    // True, after showing "CanNotAddDir", where a folder key may not go: the
    // pages and folders of the model whose folder keys live on the main
    // profile only.
    bool refusesFolderKeyHere() const;
    // Stops what the shown action runs and tells its plugin it goes; a
    // drop or paste is about to replace it.
    void retireShownAction();
    // Password records (ovactioncanvaslabel_passwords.cpp).
    QJsonObject passwordRecord(int itemIndex) const;
    QString passwordKey(int itemIndex);
    void storeRecordSettings(int itemIndex, const QJsonObject &settings);
    void blankLegacyText(int itemIndex, const QString &key);

    // Execution helpers (ovactioncanvaslabel_execution.cpp).
    enum class PressForm { Press, Click, ClickWithoutRelease };
    enum class HotkeyForm { Press, Release, Click };
    bool mayPerform() const;
    void runPressChain(PressForm form, int keyUpDelayMs);
    bool runNavigationAction(const QString &uuid);
    bool runSystemAction(const QString &uuid, PressForm form);
    bool runPanelAction(const QString &uuid);
    void typeText(const QString &uuid);
    void playSoundboardAudio(const char *caller);
    void typeHotkeyOnDevice(int index, HotkeyForm form);
    void turnMicrophone(KnobActionType type);
    void turnPages(KnobActionType type);
    void turnPluginKnob(KnobActionType type);

    // Composition (ovactioncanvaslabel_image.cpp): what the composer takes
    // from the slot, and the composer with the slot's corrections, which
    // save. Device records are encoded there too.
    OVKeyImageComposer::Key imageKey() const;
    OVKeyImageComposer imageComposer();
    ImageStruct recordOf(QImage image);
    ImageStruct recordWith(const QSize &size, const QByteArray &data);
    ImageStruct deviceRecord(bool pressed);
    // Output helpers (ovactioncanvaslabel_output.cpp).
    void onMotionGraphFrame(int frame);
    QByteArray m_tmpBackgroundImage;
    QRect m_tmpBackgroundRect;
    OVAnimationFrameEncoder m_frameEncoder;

    // The multi-action runs (ovmultiactionrun.cpp): each gets a snapshot of
    // the slot and reaches it only through the snapshot's calls.
    OVMultiActionRun m_multiActionRun;
    OVDevice *m_device = nullptr;
    QString m_currentProfileName;
    QString m_currentProfilePath;
    QString m_currentMainProfileName;
    QString m_currentMainProfilePath;
    QString m_controller = QStringLiteral("Keypad");
    SendImageState m_sendImageState = SendImageEnabled;
    QString m_propertyInspectorContext;
    QString m_pluginFilePath;
    int m_location = 0;
    int m_column = -1;
    int m_row = -1;
    ActionData m_action;
    QMimeData *m_dragMimeData = nullptr;
    bool m_dragging = false;
    QPoint m_pressPosition;
    bool m_leftButtonDown = false;
    bool m_rightButtonDown = false;
    bool m_doubleClicked = false;
    bool m_clickedStyle = false;
    bool m_keyDown = false;
    bool m_previewDeferred = false;
    std::function<void(Notice)> m_noticeSink;
    QTimer m_typingSendGap;
    bool m_typingSendPending = false;
    bool m_previewStale = false;
    QString m_heldOn; // the page and action a held key went down on
    FileInformation m_fileInformation;
    QString m_tmpDisplayString;
    // State 0's title in the installed plugin's manifest; a drop copies it
    // into the states, where it still is not the user's own title.
    QString m_manifestTitle;
    QByteArray m_tmpDisplayImageData;
    QImage m_motionGraphFrame;
    int m_target = 0;
    QMovie *m_movie = nullptr;

    // ==== Drag and drop onto the slot (ovactioncanvaslabel_dragdrop.cpp) ====
    // dragEnterEvent and dropEvent are declared with the other events above.
private:
    // A drag that started on this slot.
    bool isOwnDrag(const QDropEvent *event) const;
    bool acceptsLibraryAction(const QMimeData *payload) const;
    bool acceptsFileUrl(const QString &text);
    bool acceptsSlot(QMimeData *payload);
    void dropFile(QDropEvent *event);
    void dropLibraryAction(QDropEvent *event, const QMimeData *payload);
    void dropSlot(QDropEvent *event, OVActionCanvasLabel *source);
    // False when the user kept the action; the drop is then answered.
    bool retireActionForDrop(QDropEvent *event, bool removeImages);
    // Gives a dropped folder action a new child profile of the shown page.
    void createFolderChild(ActionData &action);
    // Moves the legacy per-key image of `record`'s states into the page's
    // Images folder; `column`, `row` name the key that held the record.
    void moveLegacyImages(ActionData &record, int column, int row) const;
    // Both keys of a swap in one device write and both mirror copies
    // (ovactioncanvaslabel_output.cpp, under the send mutex).
    void sendSwappedPixmaps(OVActionCanvasLabel *other);
    void acceptAndSelect(QDropEvent *event);

    // The payload of the drag last accepted, and whether it was a file.
    QPointer<QMimeData> m_acceptedPayload;
    bool m_fileDrag = false;
    // ==== End of drag and drop ====
};
