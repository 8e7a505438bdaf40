#pragma once

#include "settings/ovdeviceuploadwindow.h"

// The animated-image upload window.
class OVGifDisplayUpdateWindow : public OVDeviceUploadWindow
{
    Q_OBJECT
public:
    using OVDeviceUploadWindow::OVDeviceUploadWindow;
};
