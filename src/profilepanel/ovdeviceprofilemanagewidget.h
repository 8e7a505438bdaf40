#pragma once

#include <QHash>
#include <QWidget>

#include "ovregisteredinstance.h"
#include "ovlibrarytypes.h"

class OVRadioButton;
class QVBoxLayout;

// The device and profile panel. Others emit its profile signals on it; the
// main window connects them to the profile operations of the current device.
class OVDeviceProfileManageWidget : public QWidget, private OVRegisteredInstance<OVDeviceProfileManageWidget>
{
    Q_OBJECT
public:
    explicit OVDeviceProfileManageWidget(QWidget *parent = nullptr);
    // The panel constructed last, or null once it is gone.
    static OVDeviceProfileManageWidget *GetInstance() { return registered(); }

    // Profile buttons in display order.
    QList<OVRadioButton *> profileButtons() const;

signals:
    void sigSelectProfile(const ProfileInformation &information);
    void sigCreateProfile();
    void sigRemoveProfile(const ProfileInformation &information);

public slots:
    // Appends a checked button for a profile of the current device.
    void onAddProfile(const ProfileInformation &information);
    void onClickProfileItem(bool checked);
    void onSwitchProfile(const QString &model, const QString &profileId);
    void onSwitchToPreviousProfile(const QString &model);
    void onSwitchToNextProfile(const QString &model);

private:
    void switchBy(const QString &model, int step);
    void clickUnlessChecked(OVRadioButton *button);

    QWidget *profileListWidget = nullptr;
    QVBoxLayout *profileListLayout = nullptr;
    QHash<OVRadioButton *, ProfileInformation> profileButtonInformation;
    OVRadioButton *currentClickedButton = nullptr;
};
