#pragma once

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class AudioOutputDeviceSelectButton;
class AudioPlayTypeSelectButton;
class FontStyleWidget;
class QAudioDevice;
class QSlider;
class HotkeySelectButton;
class ListenHotKeyInputButton;
class MouseEventPluginWidget;
class OVDropTextEdit;
class QCheckBox;
class QJsonValue;
class OBSPropertyInspector;
class OVActionCanvasLabel;
class OVActionPropertyInspectorLabel;
class OVBaseSelectButton;
class OVMultiActionDelaysConfigWidget;
class OVPasswordWriter;
class QEvent;
class QFrame;
class QHBoxLayout;
class QJsonObject;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class WebEngineView;
class YouTubePluginWidget;

// The panel of the main window that edits the key selected on the device
// canvas: the select-a-key hint, the add-an-action hint, or the editing
// area (header, key icon, title line and one panel below it).
//
// Split by concern: ovpropertyinspectorwidget.cpp (frame), _show.cpp (which
// panel a key gets), _title.cpp (title line), _panels.cpp (panel containers
// and their loaders), _web.cpp (a plugin's own page).
class OVPropertyInspectorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OVPropertyInspectorWidget(QWidget *parent);
    ~OVPropertyInspectorWidget() override;

    // The multi-action editor is shown.
    bool m_multiActionConfigShown = false;
    // The multi-action item edited, -1 while none; meaningful only while
    // multiActionConfigShown.
    int m_currentMultiActionItemIndex = -1;

    void setOVDeviceProfileManageWidget(QWidget *panel);
    OVActionPropertyInspectorLabel *getActionPropertyInspectorLabel() const;
    void closePluginInstallerWindows();

    // Hides every panel and the hints, empties the header, shows the content area.
    void initAllActionsConfigWidgetDisplay();
    // The text of `key` in the chosen language, `defaultText` without one.
    // The plugin page shown for the key ("file:///..."); empty when none.
    QString currentPropertyInspectorUrl() const;
    // The script that joins a loaded page to the plugin server; every value
    // is escaped for its single-quoted literal. Empty when the context is
    // not plain.
    static QString propertyInspectorCall(const QString &actionUUID, quint16 port,
                                         const QString &context, const QJsonObject &info,
                                         const QJsonObject &actionInfo);
    // Answers the folder (true) and file choosers instead of a dialog;
    // an empty function restores the dialogs.
    static void setPathChooserForTesting(std::function<QString(bool folder)> chooser);
    // A row of `panel` holding its 80 x 24 field label, for the field to join.
    static QHBoxLayout *addFieldRow(QWidget *panel, const QString &label);

public slots:
    void onMultiActionDelaysChanged(int pressToRelease, int betweenActions);
    void showSelectActionTipsWidget();
    void showAddActionTipsWidget();
    void showActionPropertyInspectorWidget(OVActionCanvasLabel *key);
    void updatePropertyInspectorActionCanvasLabelPixmap();
    void deleteCurrentAction();

    // Title line.
    void titleChanged();
    void showTitleStyleDialog();
    void clickedNoShowTitle(const Qt::CheckState &hideTitle);
    void clickedFontPositionButton(int position);
    void changedFontFamily(const QString &family);
    void changedFontSize(int size);
    void clickedBoldButton(bool bold);
    void clickedItalicButton(bool italic);
    void clickedUnderLineButton(bool underline);
    void changedFontColor(const QColor &colour);

    // Input hook reports; hotkey capture handles them.
    void getKeyDownValue(unsigned int code);
    void getKeyUpValue(unsigned int code);
    void getMousePressValue(unsigned int value);
    void getCurrentMouseCoordinate(int x, int y);

    void youtubeChatMessageChanged(const QString &text);

    // Native panels (ovpropertyinspectorwidget_native*.cpp).
    void onSwitchProfileItemChanged(int index);
    void onPageIndexChanged(int index);
    void onDeviceBrightnessActionChanged(int index);
    void textEditContentChanged();
    void networkIPChanged(const QString &text);
    void networkPortChanged(const QString &text);
    void networkPacketChanged();
    void webUrlChanged(const QString &text);
    void webCheckStateChanged(int state);
    void filePathChanged();
    void selectDir();
    void selectFile();
    void textCheckStateChanged(int state);
    void useCopyAndPasteStateChanged(int state);
    void passwordLineEditContentChanged(const QString &text);
    void mouseEventEventChanged(int kind);
    void mouseEventButtonChanged(int button);
    void mouseEventCoordinateChanged(int x, int y);
    void amountOfWheelMovementChanged(int amount);

signals:
    void sigMultiActionItemTitleChanged(const QString &title, int index);
    void viewersCountsChanged(const QString &count);
    void sigWillAppearForPrivatePluginAction(const QString &uuid, const QString &context,
                                             const QJsonObject &settings);
    void sigWillDisappearForPrivatePluginAction(const QString &uuid, const QString &context);
    void sigKeyDownForPrivatePluginAction(const QString &uuid, const QJsonObject &settings,
                                          bool flag);
    void sigKeyUpForPrivatePluginAction(const QString &uuid, const QJsonObject &settings,
                                        bool flag);
    void sigSetSettings(const QString &context, const QJsonObject &settings);
    void sigSetState(const QString &context, int state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Frame (ovpropertyinspectorwidget.cpp).
    void applyEditionStyleSheet();
    void connectHook();
    void buildHints();
    void buildHeader();
    void buildIconLabel();
    void buildSubInspectors();
    void buildLayout();
    // Shared by the two hints: detaches the shown key and shows `hint`.
    void showHint(QLabel *hint, bool clearContextAlways);
    OVActionCanvasLabel *shownKey() const;

    // Web page (ovpropertyinspectorwidget_web.cpp).
    void loadPropertyInspectorHtml(const QString &url);
    void releasePropertyInspectorWebView();
    void onPropertyInspectorLoadFinished();
    static QJsonObject actionInformation(OVActionCanvasLabel *key);
    void showPluginPropertyInspector(const QString &folder, const QString &uuid);
    // False for an identifier the native panels do not take.
    bool showNativePanel(OVActionCanvasLabel *key, const QString &uuid, const QJsonObject &action);
    void fillTitleEditor(OVActionCanvasLabel *key);
    int folderItemCount(OVActionCanvasLabel *key) const;

    // Title line (ovpropertyinspectorwidget_title.cpp).
    void buildTitleLine();
    // Redraws the key, queues its image and copies it into the icon label.
    void refreshKey(OVActionCanvasLabel *key);
    // Runs `write` on the shown key, then refreshes it; nothing without a key.
    void applyTitleStyle(const std::function<void(OVActionCanvasLabel *)> &write);

    // Panels (ovpropertyinspectorwidget_panels.cpp).
    QWidget *newPanel(const QString &objectName);
    void buildPanels();
    void buildPasswordPanel();
    void buildIncludePanel();
    void loadIncludePanel(int count);
    void loadMouseEventPanel(OVActionCanvasLabel *key);
    QList<QWidget *> allPanels() const;

    // Native panels (ovpropertyinspectorwidget_native.cpp).
    void buildSelectPanels();
    void buildTextPanel();
    void buildNetworkPanel();
    void loadScenePanel(OVActionCanvasLabel *key);
    void loadPagePanel(OVActionCanvasLabel *key);
    void loadBrightnessPanel(OVActionCanvasLabel *key);
    void loadTextPanel(OVActionCanvasLabel *key);
    void loadNetworkPanel(OVActionCanvasLabel *key);
    // Redraws the key, shows it in the icon label and sends its image.
    void resendKeyImage(OVActionCanvasLabel *key);
    // Writes `name` = `value` into the key's settings unless it is already so.
    static void writeSetting(OVActionCanvasLabel *key, const QString &name,
                             const QJsonValue &value);

    // Native panels (ovpropertyinspectorwidget_nativeinput.cpp).
    void buildWebSitePanel();
    void buildOpenPanel();
    void buildTextOptions();
    void buildPasswordOptions();
    void buildMouseEventPanel();
    void loadWebSitePanel(OVActionCanvasLabel *key);
    void loadOpenPanel(OVActionCanvasLabel *key);
    void loadTextOptions(OVActionCanvasLabel *key);
    void loadPasswordPanel(OVActionCanvasLabel *key);
    void leavePasswordPanel();
    void showPasswordAnswer(bool ok, const QString &error);
    static void tellPasswordNotSaved(const QString &error);
    void loadMouseEditor(OVActionCanvasLabel *key);
    void switchMouseEditorView(int kind, int button);
    void applyFileToKey(OVActionCanvasLabel *key, const QString &path);

    OVMultiActionDelaysConfigWidget *m_delaysEditor = nullptr;
    QPointer<QWidget> m_deviceProfileManageWidget;
    QLabel *m_selectActionTips = nullptr;
    QLabel *m_addActionTips = nullptr;
    QWidget *m_contentWidget = nullptr;
    QWidget *m_columnWidget = nullptr;
    QLabel *m_categoryLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QLabel *m_lineLabel = nullptr;
    OVActionPropertyInspectorLabel *m_iconLabel = nullptr;

    QLabel *m_titleLabel = nullptr;
    QTextEdit *m_titleEdit = nullptr;
    QPushButton *m_titleStyleButton = nullptr;
    FontStyleWidget *m_fontStyleWidget = nullptr;
    QHBoxLayout *m_titleLayout = nullptr;

    QWidget *m_includeWidget = nullptr;
    QLabel *m_includeCountLabel = nullptr;
    QWidget *m_sceneWidget = nullptr;
    QWidget *m_pageWidget = nullptr;
    QWidget *m_brightnessWidget = nullptr;
    QWidget *m_webSiteWidget = nullptr;
    QWidget *m_hotkeyWidget = nullptr;
    QWidget *m_openWidget = nullptr;
    QWidget *m_textWidget = nullptr;
    int m_textLengthLimit = 500;
    QWidget *m_passwordWidget = nullptr;
    QFrame *m_passwordFrame = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QLabel *m_passwordEye = nullptr;
    QWidget *m_passwordError = nullptr;
    QLabel *m_passwordErrorText = nullptr;
    OVPasswordWriter *m_passwordWriter = nullptr;
    QWidget *m_mouseEventWidget = nullptr;
    QWidget *m_soundboardWidget = nullptr;
    QWidget *m_touchBarWidget = nullptr;
    QLabel *m_touchBarShortcutLabel = nullptr;
    QWidget *m_multiActionDelayWidget = nullptr;
    OBSPropertyInspector *m_obsPropertyInspector = nullptr;
    YouTubePluginWidget *m_youtubePluginWidget = nullptr;
    QWidget *m_networkWidget = nullptr;
    OVBaseSelectButton *m_sceneSelect = nullptr;
    OVBaseSelectButton *m_pageSelect = nullptr;
    OVBaseSelectButton *m_brightnessSelect = nullptr;
    QTextEdit *m_textBox = nullptr;
    QLabel *m_textCounter = nullptr;
    QLineEdit *m_ipEdit = nullptr;
    QLineEdit *m_portEdit = nullptr;
    QTextEdit *m_dataBox = nullptr;
    QLabel *m_dataCounter = nullptr;
    QLineEdit *m_urlEdit = nullptr;
    QCheckBox *m_getRequestBox = nullptr;
    OVDropTextEdit *m_pathBox = nullptr;
    QCheckBox *m_textEnterBox = nullptr;
    QCheckBox *m_textPasteBox = nullptr;
    QCheckBox *m_passwordEnterBox = nullptr;
    QCheckBox *m_passwordPasteBox = nullptr;
    MouseEventPluginWidget *m_mouseEditor = nullptr;
    int m_networkDataLengthLimit = 256;
    QWidget *m_webContainer = nullptr;
    WebEngineView *m_webView = nullptr;
    QMutex m_webViewMutex;
    QString m_webViewUrl;
    QVBoxLayout *m_webContainerLayout = nullptr;
    QVBoxLayout *m_panelColumn = nullptr;

    // Soundboard, YouTube and OBS panels (_sound.cpp, _streaming.cpp) and
    // multi-action editing (_multiaction.cpp).
public slots:
    void selectAudioFile();
    void audioPlayTypeChanged(int type);
    void volumeChanged(int value);
    void audioOutputDeviceChanged(const QAudioDevice &device);
    void sendYouTubeChatMessage(const QString &message);
    void getYouTubeViewersCounts();
    void showDirWidget();
    void onShowMultiActionConfigWidget();
    void onHideMultiActionConfigWidget();
    void onMultiActionCurrentItemChanged(int index, const QString &uuid);
    void onShowMultiActionDelaysConfigWidget();
    void onHideMultiActionDelaysConfigWidget();
    void onMultiActionsDelayValueChanged(const QString &text);
    void showMultiActionConfigWidget();
    void showMultiActionItemConfigWidget(int index, const QString &uuid);

private:
    void buildSoundboardPanel();
    void buildMultiActionDelayPanel();
    void loadSoundboardPanel(OVActionCanvasLabel *key);
    void soundPathChanged(OVActionCanvasLabel *key);
    void loadYouTubePanel(OVActionCanvasLabel *key, bool viewers);
    void loadObsPanel(OVActionCanvasLabel *key, const QString &uuid, const QJsonObject &settings);
    void loadMultiActionDelayPanel(OVActionCanvasLabel *key, int index);
    // Header category and name of `uuid`; false when its plugin was removed.
    bool fillHeader(OVActionCanvasLabel *key, const QString &uuid, const QString &name);
    // The native panels of an item, where they differ from a key's.
    bool showNativeItemPanel(OVActionCanvasLabel *key, int index, const QString &uuid,
                             const QJsonObject &item);
    // Whether `index` names a multi-action item of the shown key.
    bool isItemOfShownKey(int index) const;
    // The test chooser's answer when one is set, else what `dialog` returns.
    static QString choosePath(bool folder, const std::function<QString()> &dialog);

    OVDropTextEdit *m_audioPathBox = nullptr;
    AudioPlayTypeSelectButton *m_audioPlayTypeButton = nullptr;
    QSlider *m_volumeSlider = nullptr;
    AudioOutputDeviceSelectButton *m_audioOutputButton = nullptr;
    QPushButton *m_dirButton = nullptr;
    QLineEdit *m_multiActionDelayEdit = nullptr;
    // Set while the delays editor is filled from the stored item, whose
    // values it reports box by box.
    bool m_loadingDelays = false;

    // Hotkey panel, hotkey recording, touch-bar shortcut panel and the
    // include panel's arrow (ovpropertyinspectorwidget_hotkeys.cpp).
public slots:
    void listenForKeyInput();
    void listenForHotKeyFocusOut();
    void getHotKey(const QString &name);

private:
    // Counter-clockwise, clockwise and main row of the hotkey panel.
    enum HotkeyRowIndex { kCounterClockwiseRow, kClockwiseRow, kMainRow, kHotkeyRowCount };
    struct HotkeyRow
    {
        QLabel *label = nullptr;
        ListenHotKeyInputButton *record = nullptr;
        HotkeySelectButton *choose = nullptr;
    };
    void buildHotkeyPanel();
    void addHotkeyRow(HotkeyRowIndex row, const QString &label);
    void addAccessibilityRows();
    void buildTouchBarPanel();
    void loadHotkeyPanel(OVActionCanvasLabel *key);
    void loadTouchBarPanel(const QString &shortcut);
    // The row holding `widget` (its record or key-list button), -1 for none.
    int hotkeyRowOf(const QObject *widget) const;
    // The "Hotkeys" entry a row edits on `key`: the row itself on a knob, else 0.
    static int hotkeyEntryIndex(OVActionCanvasLabel *key, int row);
    // Stores `entry` at `index` of the key's three entries, "Coalesce" on.
    static void storeHotkeyEntry(OVActionCanvasLabel *key, int index, const QJsonObject &entry);
    // Before the members go: the record buttons, deleted later with the
    // other children, lose the focus then and must not reach this object.
    void releaseHotkeyRecording();

    std::array<HotkeyRow, kHotkeyRowCount> m_hotkeyRows{};
    QPointer<ListenHotKeyInputButton> m_recordingButton;
};
