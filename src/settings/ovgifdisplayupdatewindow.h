#pragma once

#include "settings/ovdeviceuploadwindow.h"

// Sends a GIF as the animated picture of a keypad, at most kMaxFrames of
// its frames.
class OVGifDisplayUpdateWindow : public OVDeviceUploadWindow
{
    Q_OBJECT
public:
    static constexpr int kMaxFrames = 30;

    explicit OVGifDisplayUpdateWindow(QWidget *parent = nullptr);

public slots:
    void selectGif();

signals:
    // Declared for the device view; never emitted.
    void sigUpdateGifDisplay(int location, const QString &path);

protected:
    void queueUpload(const QString &path) override;
};
