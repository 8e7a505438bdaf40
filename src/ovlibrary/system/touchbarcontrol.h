#pragma once

#include <QFuture>
#include <QObject>

// The system controls of the touch-bar actions. Track and play controls go
// to a media player over MPRIS, volume to the sound server, screen lock and
// the screen saver to the desktop's ScreenSaver service, sleep to the login
// manager, show desktop to the window manager (EWMH); the others have no
// counterpart here and are logged no-ops. Nothing waits: each future tells whether the control took effect,
// and the object may be destroyed right after the call.
class TouchBarControl : public QObject
{
    Q_OBJECT

public:
    explicit TouchBarControl(QObject *parent = nullptr);

    QFuture<bool> dispatchCenter();
    QFuture<bool> focusOnSearch();
    QFuture<bool> siri();
    QFuture<bool> notificationCenter();
    QFuture<bool> doNotDisturbMode();
    QFuture<bool> screenshot();
    QFuture<bool> dictation();
    QFuture<bool> inputMethod();
    QFuture<bool> launchpad();
    QFuture<bool> showDesktop();
    QFuture<bool> desktopSaver();
    QFuture<bool> screenLock();
    QFuture<bool> sleep();
    QFuture<bool> increaseScreenBrightness();
    QFuture<bool> decreaseScreenBrightness();
    QFuture<bool> previousTrack();
    QFuture<bool> fastRewind();
    QFuture<bool> playpause();
    QFuture<bool> fastForward();
    QFuture<bool> nextTrack();
    QFuture<bool> volumeUp();
    QFuture<bool> volumeDown();
    QFuture<bool> mute();

    // Seek step of fast forward and fast rewind, in microseconds.
    static constexpr qint64 kSeekStepUsec = 10'000'000;
    // Volume step of volumeUp and volumeDown, in percent.
    static constexpr int kVolumeStepPercent = 5;
};
