#pragma once

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ovlibrary/ovlibrarytypes.h"

class OVActionCanvasLabel;
class OVActionCanvasWidget;
class OVActionTreeWidget;
class OVSystemEvents;
class QLabel;
class OVDebugger;
class OVDevice;
class OVDeviceProfileManageWidget;
class OVIconLibrary;
class OVMultiActionConfigWidget;
class OVPluginServer;
class OVPropertyInspectorWidget;
class OVSearchWidget;
class OVSetting;
class OVStore;
class OVSystemTrayIcon;
class OVToolbarWidget;
class OVUploadDialog;
class QBoxLayout;
class QChangeEvent;
class QCloseEvent;
class QEvent;
class QHideEvent;
class QResizeEvent;
class QShowEvent;

// The main window. It prepares the data folder, sets up the profile store
// and the plugin manager, builds the device canvas and opens the attached
// keypads after its first show. Closing it only minimises it; the program
// ends through the event loop, after which the destructor releases the
// library's services and closes every device.
class Orvane : public QWidget
{
    Q_OBJECT

public:
    explicit Orvane(QWidget *parent = nullptr);
    ~Orvane() override;

    // Runs first at every start: carries out a pending data reset (keeping
    // the language and the current device), creates the missing data folders,
    // the edition's device table and the current model's profile-order table
    // in DataCache.db, and installs the default plugins when due.
    static void checkRuntimeEnvironment();
    // A data reset deletes only a folder that is plainly ours: its path ends
    // in "/Nevric/Orvane" and it is neither the home folder nor the root.
    static bool isDeletableDataFolder(const QString &path);
    // The minimum window size of an edition.
    static QSize minimumSizeOf(const QString &edition);
    // The plugin server's requests to the canvas, each to its slot of the
    // same name.
    static void connectPluginRequests(OVPluginServer *server, OVActionCanvasWidget *canvas);

    OVActionCanvasWidget *actionCanvas() const { return m_canvas; }
    OVDebugger *debugger() const { return m_debugger; }
    // ---- Layout, wiring and sub-windows (orvane_layout.cpp, orvane_slots.cpp) ----
    OVUploadDialog *uploadDialog() const;
    // Built on the first call when the first show has not built it yet.
    OVSetting *settingWindow();
    OVStore *storeWindow() const;
    OVIconLibrary *iconLibraryWindow() const { return m_iconLibrary; }
    OVToolbarWidget *toolbar() const { return m_toolbar; }
    OVSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    OVDeviceProfileManageWidget *profilePanel() const { return m_profilePanel; }
    OVMultiActionConfigWidget *multiActionEditor() const { return m_multiActionEditor; }
    OVPropertyInspectorWidget *propertyInspector() const { return m_inspector; }
    OVSearchWidget *searchWidget() const { return m_searchWidget; }
    OVActionTreeWidget *actionTree() const { return m_actionTree; }
    // ---- end of layout block ----

public slots:
    void onRestartApplication();
    void onResetApplicationData();
    void restartApp();

    // Device connection.
    void connectToDevices();
    void connectToDevice(int vid, int pid, const QString &serialNumber);
    void onDeviceConnected(OVDevice *device);

    // Window state.
    void pressedWindow();
    void restoreWindow();
    void showOrvane();
    // "--RunInBackground" among the program's arguments minimises the window
    // half a second after the start.
    void runInBackground(const QStringList &arguments);

    // The shown device model's page.
    void updateDisplay(const QString &deviceModel);

    // ---- Sub-windows, plugins, icon packs and per-key wiring (orvane_slots.cpp) ----
    void closeSubWindows();
    // The desktop asks to save before a log-out: the keypad screen goes off
    // unless it follows the system, and the sub-windows close.
    void onCommitDataRequest();
    // Asks first unless the user chose not to be asked again.
    void exitOrvane();
    void showDebuggerWindow();
    void showSettingWindow();
    void showStoreWindow(const QString &page);
    void showIconLibraryWindow();
    void loadPlugin(const QString &name, const QString &path);
    void uninstallPlugin(const QString &name, const QString &path);
    void onUninstallUpdateOrvaneStoreDownloadedData(const QString &module, const QString &fileName);
    void loadIconPack(const QString &name, const QString &folder);
    void uninstallIconPack(const QString &name, const QString &folder);
    void onConnectActionCanvasLabelSignal(const QList<OVActionCanvasLabel *> &keys);
    void showMultiActionConfigWidget();
    void showActionCanvasWidget();
    // ---- end of sub-window block ----

    // ---- Devices, system events and profile switching
    // (orvane_devices.cpp, orvane_profiles.cpp) ----
public:
    // The toolbar's connection label, which follows the connection of the
    // "L6202L" model; null for none.
    void setConnectionLabel(QLabel *label);
    // What a profile switch does to the devices before the profile changes:
    // the queue of the profile's own device is dropped (except for the
    // models that keep it) and its shown keys are told they disappear.
    void leaveProfileOfModel(const ProfileInformation &information, bool sendDisappear);
    // How long after the first show plugin restarts may be asked for and the
    // plugin processes are watched; set before the first show.
    void setPluginWatchDelay(int ms) { m_pluginWatchDelayMs = ms; }

public slots:
    void disconnectFromDevice(int vid, int pid, const QString &serialNumber);
    void disconnectFromDevices();
    void onUsbDeviceChanged(const QString &displayName);
    void onUsbDeviceArrived(int vid, int pid, const QString &serialNumber);
    void onUsbDeviceRemoved(int vid, int pid, const QString &serialNumber);
    void onScreenLocked();
    void onScreenUnlocked();
    void onSystemWillSleep();
    void onSystemDidWake();

    void onProfileChanged(const ProfileInformation &information, bool sendDisappear);
    void onSelectProfile(const ProfileInformation &information);
    void onCreateProfile();
    void onRenameProfile(const ProfileInformation &information);
    void onRemoveProfile(const ProfileInformation &information);
    // A profile archive of the current device was imported: switch to it.
    void onImportProfile(const QString &device, const ProfileInformation &information);
    void onProfileAppIdentifierChanged(const ProfileInformation &information);
    void trySwitchingToDefaultScene(const QString &deviceModel);
    void onFrontApplicationChanged(const ProfileInformation &information);

private:
    void registerSystemEvents();
    void unregisterSystemEvents();
    void startMonitors();
    void switchAllToDefaultScenes();
    // Saves and loads the profile as the model's own; without folder name or
    // path, the model's first listed profile.
    void switchModelToProfile(const QString &deviceModel, QString name, QString path);
    void showNormalEditingLayout();
    void setConnectionLabelText(bool connected);
    void updateSettingsDevice(OVDevice *device, const QString &deviceModel);
    // The "L6202L" page bar's scene row mirrors the settings window's profile
    // list; what the user does on it reaches the profile panel and the list.
    void connectSceneRow();
    void connectSceneRowToSettings();
    void rebuildSceneRow(const QString &currentDevice);

    OVSystemEvents *m_systemEvents = nullptr;
    QMutex m_shownDeviceMutex;
    QPointer<QLabel> m_connectionLabel;
    int m_pluginWatchDelayMs = 20000;
    // ---- end of devices, system events and profile switching ----

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static void installDefaultPlugins(const QString &pluginsFolder);
    static bool shouldInstallDefaultPlugins(const QString &edition);
    void giveDeviceModelsRunIdentifiers();
    void repairCurrentDevice();
    void obtainLibraryServices();
    void loadProfiles();
    void setUpPluginManager();
    // The first show's connection to the keypads; the plugins' code follows
    // the first page.
    void connectToFirstDevices();
    void startPlugins();
    void connectNetworkKeypads();
    // ---- Layout and wiring (orvane_layout.cpp) ----
    void createTrayIcon();
    // The destructor's part for the upload dialog, icon library, store and settings windows.
    void releaseSubWindows();
    void initWidget();
    void buildSubWindows();
    void buildSettingWindow();
    void buildStoreWindow();
    void buildToolbar();
    void buildProfilePanel();
    void buildMultiActionEditor();
    void buildCanvas();
    void buildInspector();
    void buildActionLibrary();
    QBoxLayout *newLeftColumn();
    void layOutStandard(QBoxLayout *leftColumn);
    void layOutKeyboardStyle(QBoxLayout *leftColumn);
    void connectSystemSignal();
    // Handlers of the wiring rows that are not plain slots.
    void onStartInstallNewVersion();
    void onDeviceDisconnectNotification(OVDevice *device, const QString &text);
    void onDeviceDisconnected(OVDevice *device);
    void onSettingUploadRequest(const QString &deviceUUID, const QString &deviceSerialNumber);
    void onCanvasUploadRequest(OVDevice *device, int size);
    void onPluginListChanged(const QString &pluginName, const QString &pluginPath);
    void onPluginRemoved(const QString &pluginName, const QString &pluginPath, bool deleteKey);
    // The exit question; true when the user chose to exit.
    bool askExitQuestion();
    // The text of `key` in the chosen language, `defaultText` without one.
    // ---- end of layout block ----
    void setConnectionTitle(bool connected);
    void startSuccessor();
    // The device of the view the canvas shows, or null.
    OVDevice *shownDevice() const;
    // The screen-off time that means following the system.
    static constexpr long long kFollowSystemScreenOff = -10087;

    bool m_restart = false;
    bool m_shownOnce = false;
    bool m_pluginsStarted = false;
    QMetaObject::Connection m_firstPageSent;
    QMutex m_deviceConnectionMutex;
    // Between a screen lock or sleep and the unlock or wake.
    bool m_devicesHeldClosed = false;
    bool m_maximised = false;
    QRect m_savedGeometry;
    OVSystemTrayIcon *m_trayIcon = nullptr;
    OVDebugger *m_debugger = nullptr;
    // ---- Sub-windows and panels (orvane_layout.cpp) ----
    // The parentless windows are watched: one closed for good is gone, not dangling.
    OVIconLibrary *m_iconLibrary = nullptr;
    QPointer<OVSetting> m_setting;
    bool m_settingBuilt = false;
    QPointer<OVStore> m_store;
    // ---- end ----
    OVActionCanvasWidget *m_canvas = nullptr;
    // ---- Panels (orvane_layout.cpp) ----
    OVPropertyInspectorWidget *m_inspector = nullptr;
    OVSearchWidget *m_searchWidget = nullptr;
    OVActionTreeWidget *m_actionTree = nullptr;
    OVToolbarWidget *m_toolbar = nullptr;
    OVMultiActionConfigWidget *m_multiActionEditor = nullptr;
    OVDeviceProfileManageWidget *m_profilePanel = nullptr;
    QPointer<OVUploadDialog> m_uploadDialog;
    // ---- end ----
};
