#include "ovgifdisplayupdatewindow.h"

#include "ovdevice.h"

OVGifDisplayUpdateWindow::OVGifDisplayUpdateWindow(QWidget *parent) : QWidget(parent) {}

void OVGifDisplayUpdateWindow::setCurrentDevice(OVDevice *device)
{
    m_device = device;
}

OVDevice *OVGifDisplayUpdateWindow::currentDevice() const
{
    return m_device;
}
