#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

class OVDevice;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;

// A small modal window of the device view that sends one picture to a
// keypad and follows the upload in its own progress bar. It acts on the
// device link it was last given, and forgets a link that is gone. The
// screensaver and animated-image windows build on it and add only what
// they send and where.
class OVDeviceUploadWindow : public QWidget
{
    Q_OBJECT
public:
    // Always a window of its own: the parent is not kept.
    explicit OVDeviceUploadWindow(QWidget *parent = nullptr);

    // Only stores the device; it is connected when the window is shown.
    void setCurrentDevice(OVDevice *device);
    OVDevice *currentDevice() const;

    // The picture size the model shows, empty for a model without pictures.
    static QSize requiredPictureSize(const QString &model);

    QLineEdit *pathField() const { return m_pathField; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QPushButton *selectButton() const { return m_selectButton; }
    QPushButton *updateButton() const { return m_updateButton; }

public slots:
    // Checks the path, the device and the picture size, then queues.
    void startUpload();
    void exceededLogoSizeLimit();
    void setMaxProgressSize(int size);
    void updateUploadProgress(int value);
    void uploadFinished();
    void uploadError();

protected:
    // The texts that differ between the windows, as translation keys with
    // their default texts.
    struct Texts
    {
        const char *titleKey, *titleText;
        const char *placeholderKey, *placeholderText;
        const char *selectKey, *selectText;
        const char *locationKey, *locationText;
        const char *updateKey, *updateText;
        const char *emptyPathKey, *emptyPathText;
    };

    // Lays out the four rows; `locationField` follows the location label.
    void buildRows(const Texts &texts, QWidget *locationField);
    // Asks for a file matching `patterns` ("*.gif") and puts it in the path
    // field; a cancelled dialog changes nothing.
    void choosePicture(const QString &caption, const QString &patterns);
    // Builds the record from the checked picture at `path` and queues it on
    // the current device, if there still is one.
    virtual void queueUpload(const QString &path) = 0;
    // The window's own location input, enabled with the other inputs and
    // reset when the window is shown; none by default.
    virtual void setLocationEnabled(bool) {}
    virtual void resetLocation() {}

    static QString translated(const char *key, const char *defaultText);
    static void showInformation(const QString &text);

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool checkDevice();
    bool checkPictureSize(const QString &path);
    void setInputsEnabled(bool enabled);
    void showStatus(const char *key, const char *defaultText);
    void linkDevice(bool linked);

    QPointer<OVDevice> m_device;
    bool m_connected = false;
    Texts m_texts = {};
    QLineEdit *m_pathField = nullptr;
    QPushButton *m_selectButton = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_updateButton = nullptr;
};
