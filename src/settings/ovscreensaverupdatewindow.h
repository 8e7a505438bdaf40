#pragma once

#include "settings/ovdeviceuploadwindow.h"

class QComboBox;

// Sends a still picture into one of the three screensaver places of a
// keypad.
class OVScreensaverUpdateWindow : public OVDeviceUploadWindow
{
    Q_OBJECT
public:
    explicit OVScreensaverUpdateWindow(QWidget *parent = nullptr);

    QComboBox *locationBox() const { return m_locationBox; }

public slots:
    void selectScreensaver();

signals:
    // Declared for the device view; never emitted.
    void sigUpdateScreensaver(int location, const QString &path);

protected:
    void queueUpload(const QString &path) override;
    void setLocationEnabled(bool enabled) override;
    void resetLocation() override;

private:
    QComboBox *m_locationBox = nullptr;
};
