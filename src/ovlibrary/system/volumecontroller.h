#pragma once

#include <QFuture>
#include <QObject>

// Volume and mute of the sound server's default microphone (source) and
// default output (sink), through PulseAudio. Each operation runs on a worker
// thread, one after another, with a time bound, so the caller never waits;
// the future tells whether it took effect. Without a sound server each is a
// logged no-op whose future holds false. The object may be destroyed at
// once: the operations do not refer to it.
class VolumeController : public QObject
{
    Q_OBJECT

public:
    explicit VolumeController(QObject *parent = nullptr);

    QFuture<bool> toggleMicrophoneMute();
    QFuture<bool> increaseMicrophoneVolume(int percent);
    QFuture<bool> decreaseMicrophoneVolume(int percent);

    QFuture<bool> toggleOutputMute();
    QFuture<bool> increaseOutputVolume(int percent);
    QFuture<bool> decreaseOutputVolume(int percent);
};
