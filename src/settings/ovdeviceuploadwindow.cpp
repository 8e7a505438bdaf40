#include "settings/ovdeviceuploadwindow.h"

#include "ovlibrary/device/ovdevice.h"

OVDeviceUploadWindow::OVDeviceUploadWindow(QWidget *parent) : QWidget(parent) {}

void OVDeviceUploadWindow::setCurrentDevice(OVDevice *device)
{
    m_device = device;
}

OVDevice *OVDeviceUploadWindow::currentDevice() const
{
    return m_device;
}
