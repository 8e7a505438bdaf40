#pragma once

#include <QHash>
#include <QWidget>

#include "OVCommon/src/ovregisteredinstance.h"
#include "ovlibrary/ovlibrarytypes.h"

class OVBaseSelectButton;
class OVRadioButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The device and profile panel: the device selector, the model picture and
// the profile list of the current device. It owns no profile data; every
// user intention leaves as a signal that the main window handles, and the
// main window and the settings window call back into it when profiles change.
class OVDeviceProfileManageWidget : public QWidget, private OVRegisteredInstance<OVDeviceProfileManageWidget>
{
    Q_OBJECT
public:
    explicit OVDeviceProfileManageWidget(QWidget *parent = nullptr);
    // The panel constructed last, or null once it is gone.
    static OVDeviceProfileManageWidget *GetInstance() { return registered(); }

    // Profile buttons in display order.
    QList<OVRadioButton *> profileButtons() const;

    // Rebuilds the profile list of a model and stores the shown order.
    void initProfileWidgetDisplay(const QString &deviceModel);
    void updateEquipmentModelImage(const QString &deviceModel);
    // Adds a display name to the stored device list and the selector when
    // it is missing; the selected entry stays.
    void updateDisplayDeviceList(const QString &displayName);
    // Makes a display name the selector's entry and reports it as chosen.
    void setCurrentDisplayDevice(const QString &displayName);
    // The records of the listed profiles in display order.
    QList<ProfileInformation> getProfileInformationList() const;
    void onAdjustProfileDisplaySequence(int from, int to);

signals:
    void sigSelectProfile(const ProfileInformation &information);
    void sigCreateProfile();
    void sigRemoveProfile(const ProfileInformation &information);
    void sigOpenEditProfileWidget();
    // The user chose another device in the selector (its display name).
    void sigUsbDeviceChanged(const QString &displayName);
    void sigSaveSettings();

public slots:
    void onDeviceChanged(int index);
    // Appends a checked button for the profile and stores the order.
    void onAddProfile(const ProfileInformation &information);
    void onRenameProfile(const ProfileInformation &information);
    void onDeleteProfile(const ProfileInformation &information);
    void onProfileAppIdentifierChanged(const ProfileInformation &information);
    void onClickProfileItem(bool checked);
    void onClickRemoveProfile();
    void onSwitchProfile(const QString &model, const QString &profileId);
    void onSwitchToPreviousProfile(const QString &model);
    void onSwitchToNextProfile(const QString &model);
    void onSwitchToDefaultProfile(const QString &model);
    void onSwitchToDefaultTheme();

private:
    void buildToolRow();
    void buildDeviceBox();
    void arrangeForEdition(const QString &edition);
    OVRadioButton *addProfileButton(const ProfileInformation &information);
    OVRadioButton *buttonOf(const ProfileInformation &information) const;
    void clearProfileButtons();
    void storeDisplayOrder(const QString &deviceModel);
    // Another model's profiles with its saved one, when it has two or more
    // to switch between; none otherwise.
    static QList<ProfileInformation> switchableProfiles(const QString &model, QString &savedName,
                                                        QString &savedPath);
    void switchBy(const QString &model, int step);
    void clickUnlessChecked(OVRadioButton *button);

    QWidget *m_profileListWidget = nullptr;
    QScrollArea *m_profileScrollArea = nullptr;
    QVBoxLayout *m_profileListLayout = nullptr;
    QWidget *m_profileEditToolWidget = nullptr;
    QWidget *m_deviceManageWidget = nullptr;
    QLabel *m_deviceTipsLabel = nullptr;
    OVBaseSelectButton *m_deviceSelectButton = nullptr;
    QPushButton *m_saveSettingsButton = nullptr;
    QLabel *m_equipmentModelLabel = nullptr;
    QHash<OVRadioButton *, ProfileInformation> m_profileButtonInformation;
    OVRadioButton *m_currentClickedButton = nullptr;
};
