#pragma once

#include <QPointer>
#include <QWidget>

class OVDevice;

// The screensaver upload window.
class OVScreensaverUpdateWindow : public QWidget
{
    Q_OBJECT
public:
    explicit OVScreensaverUpdateWindow(QWidget *parent = nullptr);
    void setCurrentDevice(OVDevice *device);
    OVDevice *currentDevice() const;

private:
    QPointer<OVDevice> m_device;
};
