#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

// A whole sound file decoded into memory: 16-bit samples, interleaved, mono
// or stereo (more channels are mixed down to stereo).
struct DecodedSound
{
    QAudioFormat format;
    QByteArray pcm;

    qint64 durationMs() const;
};

// Decodes sound files with the system's FFmpeg libraries, a few packets at
// a time, so that what is decoded can play while the rest is read. Only
// local files in the containers the sound panel offers are opened (never a
// playlist or anything that names other files), and a read that makes no
// progress for kStallMs gives up. The samples come at the file's own rate
// when a sound output takes it, else resampled to the nearest rate one
// does. One thread at a time, but cancel().
class SoundDecoder
{
public:
    // The rates a sound output takes: a file outside them is resampled.
    static constexpr int kMinRate = 8000;
    static constexpr int kMaxRate = 192000;
    // A read of the file (or the decoding of what it read) that makes no
    // progress for this long gives the file up.
    static constexpr int kStallMs = 10000;
    // The bound of decode(): about a minute and a half of 44.1 kHz stereo.
    static constexpr qint64 kMaxPcmBytes = 16 * 1024 * 1024;

    SoundDecoder();
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder &) = delete;
    SoundDecoder &operator=(const SoundDecoder &) = delete;

    // Opens the file and its audio stream; false, with error(), when it is
    // not a readable file in one of the containers, has no audio stream or
    // no decoder for it.
    bool open(const QString &path);
    // What the samples come as; valid once open.
    QAudioFormat format() const;
    // The bytes of samples the whole file decodes to, as its header tells;
    // -1 when it does not. `exact` says whether the header counts them or
    // only guesses from the bit rate.
    qint64 expectedBytes(bool *exact = nullptr) const;
    // Appends the samples of the next packets to `out`, at least `minBytes`
    // of them unless the file ends first. False once nothing more comes:
    // at the end of the file (error() empty) or on a failure. A damaged
    // packet is skipped; a damaged tail ends the sound where it breaks.
    bool decodeSome(QByteArray *out, qint64 minBytes);
    // Back to the first sample, for a sound that plays again at once.
    bool rewind();
    // Any thread: the decoding in progress gives up at its next read.
    void cancel();
    QString error() const;
    // Whether it stopped for a stall or a cancel, not for what the file
    // holds: read again later, the file may play.
    bool gaveUp() const;

    // The whole file at once, within kMaxPcmBytes; false, with the reason
    // in `error`, when it does not open, decodes nothing or is over the bound.
    static bool decode(const QString &path, DecodedSound *sound, QString *error);

private:
    class Decoding;
    std::unique_ptr<Decoding> d;
};
