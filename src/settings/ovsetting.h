#pragma once

#include <QPointer>
#include <QWidget>

#include "OVCommon/src/ovregisteredinstance.h"
#include "ovlibrary/ovlibrarytypes.h"

class OVDevice;
class OVDeviceAddress;
class OVProfileConfigurator;
class OVProfileEditor;
class QButtonGroup;
class QStackedWidget;
class QToolButton;

// The settings window. Its pages come one by one; today it holds the
// Scene page (profile editor and application binding) and the network
// address page of a networked keypad.
class OVSetting : public QWidget, private OVRegisteredInstance<OVSetting>
{
    Q_OBJECT
public:
    explicit OVSetting(QWidget *parent = nullptr);
    // The settings window constructed last, or null once it is gone.
    static OVSetting *GetInstance() { return registered(); }

    OVProfileEditor *profileEditor() const { return m_profileEditor; }
    OVProfileConfigurator *profileConfigurator() const { return m_profileConfigurator; }
    OVDeviceAddress *deviceAddress() const { return m_deviceAddress; }
    OVDevice *currentDevice() const;
    QString currentModel() const { return m_model; }

    // Renames the profile's item in the profile list editor.
    void renameProfile(const ProfileInformation &information);

    // Starts a background update check when the window has its updater.
    void checkForUpdatesInBackground();
    void closeUpdateWindow();
    // Shows the window on the profile editor page.
    void openEditProfileWidget();
    // Refills the profile editor with the model's profiles in display order.
    void initEditProfileWidget(const QString &model);
    // remove true: drops the profile's entry; false: appends and selects one.
    void updateProfileEditWidgetDisplay(const ProfileInformation &information, bool remove);
    // The device whose settings the window edits; null for none.
    void setCurrentDevice(OVDevice *device);
    // Shows the pages that apply to the model.
    void updateDisplay(QString model);

signals:
    void sigRestartApplication();
    void sigResetApplicationData();
    // The downloaded installer has been started.
    void sigStartInstallNewVersion();
    void sigShowUploadProgressDialog(const QString &deviceUUID, const QString &deviceSerialNumber);
    void sigShowDebuggerWindow();
    void sigPrintLog(const QString &text);
    void sigCreateProfile();
    void sigProfileAppIdentifierChanged(const ProfileInformation &information);
    void sigRenameProfile(const ProfileInformation &information);
    void sigRemoveProfile(const ProfileInformation &information, bool confirmed);
    void sigLoadPlugin(const QString &pluginsFolder, const QString &pluginName);
    void sigProfileItemPositionChanged(int from, int to);
    void sigDisplayAngleChanged(OVDevice *device);
    void sigUpdateDeviceBrightnessDisplay();
    void sigUpdateActionList(const QString &pluginsFolder, const QString &pluginName, bool add);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildScenePage();
    QWidget *buildDeviceAddressPage();
    void addPage(const char *key, const char *defaultText, QWidget *page);

    QButtonGroup *m_pageButtons = nullptr;
    QStackedWidget *m_pages = nullptr;
    QToolButton *m_sceneButton = nullptr;
    OVProfileEditor *m_profileEditor = nullptr;
    OVProfileConfigurator *m_profileConfigurator = nullptr;
    OVDeviceAddress *m_deviceAddress = nullptr;
    bool m_runningApplicationsListed = false;
    // Held as a QObject so this header needs no device declaration.
    QPointer<QObject> m_device;
    QString m_model;
};
