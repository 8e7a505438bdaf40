/*
 * Declares a label that plays GIF frames on a timer, with the frames coming from the decoder or
 * from setGifInfo.
 */
#pragma once

#include <QLabel>
#include <QMutex>
#include <QString>

#include "ovlibrary/system/ovgiftool.h"

class QTimer;

// Plays an animated GIF decoded off the GUI thread.
class OVGifDisplayLabel : public QLabel
{
    Q_OBJECT
public:
    explicit OVGifDisplayLabel(QWidget *parent = nullptr);
    ~OVGifDisplayLabel() override;

    bool setGifSource(const QString &path);
    void setGifInfo(const GifInfo &info);
    void startDisplay();
    void stopDisplay();

    bool isPlaying() const;

private:
    void onGifDecodeFinished(const GifInfo &info);
    void onFrameTimeout();

    QString m_gifSource;
    GifInfo m_gifInfo;
    OVGIFTool *m_decoder = nullptr;
    QTimer *m_frameTimer = nullptr;
    // Index of the next frame to show; it is reset to 0 whenever playback starts.
    int m_frameIndex = 0;
    QMutex m_mutex;
};
