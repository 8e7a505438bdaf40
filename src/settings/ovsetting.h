#pragma once

#include <QWidget>

#include "ovlibrarytypes.h"

class OVDevice;

// The settings window.
class OVSetting : public QWidget
{
    Q_OBJECT
public:
    explicit OVSetting(QWidget *parent = nullptr);
    ~OVSetting() override;
    // The settings window constructed last, or null once it is gone.
    static OVSetting *GetInstance();

    // Renames the profile's item in the profile list editor.
    void renameProfile(const ProfileInformation &information);

signals:
    void sigUpdateDeviceBrightnessDisplay();
    void sigDisplayAngleChanged(OVDevice *device);

private:
    static OVSetting *instance;
};
