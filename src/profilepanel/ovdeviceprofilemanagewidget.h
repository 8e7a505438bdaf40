#pragma once

#include <QWidget>

#include "ovlibrarytypes.h"

// The device and profile panel. Others emit its profile signals on it; the
// main window connects them to the profile operations of the current device.
class OVDeviceProfileManageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OVDeviceProfileManageWidget(QWidget *parent = nullptr);
    ~OVDeviceProfileManageWidget() override;
    // The panel constructed last, or null once it is gone.
    static OVDeviceProfileManageWidget *GetInstance();

signals:
    void sigSelectProfile(const ProfileInformation &information);
    void sigCreateProfile();
    void sigRemoveProfile(const ProfileInformation &information);

private:
    static OVDeviceProfileManageWidget *instance;
};
