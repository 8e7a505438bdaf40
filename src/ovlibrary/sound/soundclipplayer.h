#pragma once

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

#include "ovlibrary/sound/sounddecoder.h"

class QAudioSink;
class QBuffer;

// Plays a decoded sound straight to an audio output: no media pipeline to
// build, so the sound starts within a few milliseconds of play(). Lives on
// the sound thread, as the backend that owns it.
class SoundClipPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundClipPlayer(QObject *parent = nullptr);
    ~SoundClipPlayer() override;

    // Starts `clip` from its beginning on `device`; false, with nothing
    // playing, when the output does not take it.
    bool play(std::shared_ptr<const DecodedSound> clip, const QAudioDevice &device, float volume);
    // Silent at once.
    void stop();
    void setVolume(float volume);
    // A clip playing goes on there from where it is.
    void setDevice(const QAudioDevice &device);
    bool isPlaying() const { return m_sink != nullptr; }

signals:
    // The whole clip has been heard.
    void finished();
    // The output failed while playing.
    void failed();

private:
    bool start(const QAudioDevice &device, qint64 fromByte);
    void onStateChanged(int state);
    void closeSink();

    std::shared_ptr<const DecodedSound> m_clip;
    QAudioSink *m_sink = nullptr;
    QBuffer *m_buffer = nullptr;
    float m_volume = 1.0f;
    // Since the clip's first byte went to the output, from its beginning.
    QElapsedTimer m_sinceStart;
    qint64 m_startedAtMs = 0;
    // A child, so that it moves to the sound thread with the player.
    QTimer m_end{this};
};
