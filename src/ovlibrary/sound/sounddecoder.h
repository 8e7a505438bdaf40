#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

// A whole sound file decoded into memory, so that a press plays it at once
// through a plain audio output: 16-bit samples, interleaved, at the file's
// own rate, mono or stereo (more channels are mixed down to stereo).
struct DecodedSound
{
    QAudioFormat format;
    QByteArray pcm;

    qint64 durationMs() const;
};

// Decodes sound files with the system's FFmpeg libraries. Bounded: a file
// larger than kMaxFileBytes, or whose samples would take more than
// kMaxPcmBytes, is not decoded (the caller streams it instead). Any thread.
class SoundDecoder
{
public:
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // About a minute and a half of 44.1 kHz stereo: longer sounds are
    // streamed, which starts later but holds little.
    static constexpr qint64 kMaxPcmBytes = 16 * 1024 * 1024;

    // False, with the reason in `error`, when the file cannot be read, has
    // no audio stream, fails to decode, or is over a bound.
    static bool decode(const QString &path, DecodedSound *sound, QString *error);
};
