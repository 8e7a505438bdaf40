#pragma once

#include "settings/ovdeviceuploadwindow.h"

// The screensaver upload window.
class OVScreensaverUpdateWindow : public OVDeviceUploadWindow
{
    Q_OBJECT
public:
    using OVDeviceUploadWindow::OVDeviceUploadWindow;
};
