#pragma once

#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ovlibrarytypes.h"

class OVActionCanvasWidget;
class OVDeviceProfileManageWidget;
class OVSystemEvents;
class QLabel;
class OVDebugger;
class OVDevice;
class OVPluginServer;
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
    bool isMaximisedOnRestore() const { return m_maximised; }
    QRect savedGeometry() const { return m_savedGeometry; }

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

    // ---- Devices, system events and profile switching
    // (orvane_devices.cpp, orvane_profiles.cpp) ----
public:
    OVDeviceProfileManageWidget *profilePanel() const { return m_profilePanel; }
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
    void onProfileAppIdentifierChanged(const ProfileInformation &information);
    void trySwitchingToDefaultScene(const QString &deviceModel);
    void onFrontApplicationChanged(const ProfileInformation &information);

private:
    void registerSystemEvents();
    void unregisterSystemEvents();
    void createProfilePanel();
    void startMonitors();
    void switchAllToDefaultScenes();
    // Saves and loads the profile as the model's own; without folder name or
    // path, the model's first listed profile.
    void switchModelToProfile(const QString &deviceModel, QString name, QString path);
    void showNormalEditingLayout();
    void setConnectionLabelText(bool connected);
    void updateSettingsDevice(OVDevice *device, const QString &deviceModel);

    OVSystemEvents *m_systemEvents = nullptr;
    QMutex m_shownDeviceMutex;
    OVDeviceProfileManageWidget *m_profilePanel = nullptr;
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
    void connectNetworkKeypads();
    void initWidget();
    void connectCanvas();
    void onDeviceDisconnectNotification(OVDevice *device, const QString &text);
    void setConnectionTitle(bool connected);
    void startSuccessor();

    bool m_restart = false;
    bool m_shownOnce = false;
    QMutex m_deviceConnectionMutex;
    bool m_maximised = false;
    QRect m_savedGeometry;
    OVDebugger *m_debugger = nullptr;
    OVActionCanvasWidget *m_canvas = nullptr;
};
