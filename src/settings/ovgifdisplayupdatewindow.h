#pragma once

#include <QPointer>
#include <QWidget>

class OVDevice;

// The animated-image upload window.
class OVGifDisplayUpdateWindow : public QWidget
{
    Q_OBJECT
public:
    explicit OVGifDisplayUpdateWindow(QWidget *parent = nullptr);
    void setCurrentDevice(OVDevice *device);
    OVDevice *currentDevice() const;

private:
    QPointer<OVDevice> m_device;
};
