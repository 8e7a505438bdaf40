#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

#include "ovlibrary/sound/soundclip.h"

// Plays a clip on a stream of our own connection to the sound server
// (SoundServerLink): no media pipeline to build, so the sound starts a few
// milliseconds after play(), and what is still being decoded plays as it
// comes. A looping whole clip goes on from its end to its beginning without
// a gap. Nothing here waits for the server. Lives on the sound thread, as
// the backend that owns it.
class SoundClipPlayer : public QObject
{
    Q_OBJECT

public:
    // How long the server has to open a stream once connected.
    static constexpr int kOpenMs = 5000;
    // What the server holds ahead of what is heard: a volume set while
    // playing is heard this late at most.
    static constexpr int kLatencyMs = 100;

    explicit SoundClipPlayer(QObject *parent = nullptr);
    ~SoundClipPlayer() override;

    // Starts `clip` from its beginning on the output named `sink` (empty:
    // the server's default); one that no longer exists plays on the default.
    // Answers at once; started() then finished(), or failed(), tell the rest.
    void play(std::shared_ptr<SoundClip> clip, const QByteArray &sink, float volume, bool loop);
    // Silent at once.
    void stop();
    void setVolume(float volume);
    // A clip playing moves there and goes on.
    void setSink(const QByteArray &sink);
    bool isPlaying() const { return m_stream != nullptr; }

    // Shared with the link's thread.
    struct Stream;

signals:
    void started();
    // The whole clip has been heard; it lasted `lengthMs`.
    void finished(qint64 lengthMs);
    void failed(const QString &reason);

private:
    friend struct StreamCallbacks;
    void release();
    void onReport(quint64 serial, int report, const QString &reason);

    std::shared_ptr<Stream> m_stream;
};
