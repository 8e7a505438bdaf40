#include "ovscreensaverupdatewindow.h"

#include "ovdevice.h"

OVScreensaverUpdateWindow::OVScreensaverUpdateWindow(QWidget *parent) : QWidget(parent) {}

void OVScreensaverUpdateWindow::setCurrentDevice(OVDevice *device)
{
    m_device = device;
}

OVDevice *OVScreensaverUpdateWindow::currentDevice() const
{
    return m_device;
}
