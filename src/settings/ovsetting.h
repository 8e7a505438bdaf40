#pragma once

#include <QWidget>

#include "ovregisteredinstance.h"
#include "ovlibrarytypes.h"

class OVDevice;

// The settings window.
class OVSetting : public QWidget, private OVRegisteredInstance<OVSetting>
{
    Q_OBJECT
public:
    explicit OVSetting(QWidget *parent = nullptr);
    // The settings window constructed last, or null once it is gone.
    static OVSetting *GetInstance() { return registered(); }

    // Renames the profile's item in the profile list editor.
    void renameProfile(const ProfileInformation &information);

signals:
    void sigUpdateDeviceBrightnessDisplay();
    void sigDisplayAngleChanged(OVDevice *device);
};
