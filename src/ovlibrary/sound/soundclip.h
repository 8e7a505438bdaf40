#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <deque>

// The samples of one sound file, filled by the worker that decodes it while
// outputs play what has come. Either kept whole (a clip: shared by every
// press of its file and kept by SoundClipCache) or passed through a window
// of kWindowMs (a longer file: one playback, decoded as it plays and never
// held whole). Any thread.
class SoundClip
{
public:
    enum class Kind { Whole, Window };
    // How far a window's decoding runs ahead of its playback.
    static constexpr int kWindowMs = 2000;

    // `reserveBytes`: what a whole clip is expected to take.
    SoundClip(const QAudioFormat &format, Kind kind, qint64 reserveBytes = 0);
    SoundClip(const SoundClip &) = delete;
    SoundClip &operator=(const SoundClip &) = delete;

    const QAudioFormat &format() const { return m_format; }
    Kind kind() const { return m_kind; }

    // The decoding worker's side. Appends samples; a full window waits for
    // room. False once the clip is closed: nobody plays it any more.
    bool append(const QByteArray &pcm);
    // Nothing more comes; `error` when the decoding ended on a failure
    // (what came before stays).
    void finish(const QString &error = QString());

    // The players' side. A whole clip is read from any `position`; a window
    // from its front (the position is not used). Answers the bytes copied,
    // whole frames only.
    qint64 read(qint64 position, char *to, qint64 maxBytes);
    // Every byte that has come (for a window, also those read since).
    qint64 bytes() const;
    bool finished() const;
    // Finished, and every byte of a window read.
    bool drained() const;
    QString error() const;
    qint64 durationMs() const;
    // Waits until `bytes` have come or the clip finished, at most `waitMs`.
    bool waitFor(qint64 bytes, int waitMs) const;
    // No one plays the window any more: its worker stops.
    void close();
    bool closed() const;

private:
    const QAudioFormat m_format;
    const Kind m_kind;
    const qint64 m_windowBytes;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    QByteArray m_whole;
    std::deque<QByteArray> m_window;
    qint64 m_windowHeld = 0;
    qint64 m_frontRead = 0;
    qint64 m_bytes = 0;
    bool m_finished = false;
    bool m_closed = false;
    QString m_error;
};
