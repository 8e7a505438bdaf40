#pragma once

#include <QPointer>
#include <QWidget>

class OVDevice;

// An upload window of the device view: it acts on the device link it was
// last given, and forgets a link that is gone.
class OVDeviceUploadWindow : public QWidget
{
    Q_OBJECT
public:
    explicit OVDeviceUploadWindow(QWidget *parent = nullptr);
    void setCurrentDevice(OVDevice *device);
    OVDevice *currentDevice() const;

private:
    QPointer<OVDevice> m_device;
};
