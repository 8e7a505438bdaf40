#pragma once

#include <QDialog>
#include <QPointer>

class OVDevice;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

// Follows one long upload (boot logo or stored profile) to one device.
// Closing it before the upload has finished cancels the upload, unless the
// program is shutting down.
class OVUploadDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OVUploadDialog(QWidget *parent);

    // Drops the previous device's connections; the new device is followed
    // from now on when the dialog is shown, else from its next show.
    void setCurrentDevice(OVDevice *device);
    void setSoftwareRelease(bool release);

    OVDevice *currentDevice() const { return m_device; }
    QLabel *statusLabel() const { return m_label; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *closeButton() const { return m_closeButton; }

signals:
    void sigUploadFinihed();

public slots:
    void exceededLogoSizeLimit();
    void setMaxProgressSize(int size);
    void updateUploadProgress(int value);
    void uploadFinished();
    void uploadError();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectDevice();
    void disconnectDevice();
    void showStatus(const char *key, const QString &defaultText, bool closable);

    // A device that goes away must not leave a dangling pointer here.
    QPointer<OVDevice> m_device;
    bool m_softwareRelease = false;
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_closeButton = nullptr;
};
