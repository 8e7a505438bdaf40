#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <functional>

// What the sound server's null sink plays, recorded through its monitor
// with parec as 8 kHz mono 16-bit samples, and the loudest sample of what
// arrived.
class SoundRecorder
{
public:
    static constexpr int kSilent = 300;
    static constexpr int kAudible = 2000;

    // A mono 16-bit WAV at 22050 Hz: `toneMs` of a 200 Hz sine whose
    // loudest sample is `amplitude`, then `silenceMs` of silence.
    static QByteArray toneWav(int toneMs, int silenceMs, int amplitude);

    ~SoundRecorder();
    // False when parec did not start on the monitor of `sink`.
    bool start(const QString &sink = QStringLiteral("ci_null"));
    // Forgets what was recorded so far.
    void clear();
    // Waits until a sample louder than kAudible arrives after the call.
    bool waitForSound(int waitMs);
    // Waits until `quietMs` in a row stay below kSilent.
    bool waitForSilence(int waitMs, int quietMs = 200);
    // The loudest sample of the next `ms` of recording; -1 when they did
    // not arrive in time (10 s after them).
    int peakOver(int ms);
    // Waits until the loudest sample of a `windowMs` stretch of recording
    // satisfies `heard`; the stretches follow each other from the call on.
    // Bounded by `waitMs` however late the samples come, which a loop of
    // peakOver calls is not.
    bool waitForPeak(const std::function<bool(int)> &heard, int windowMs, int waitMs);

private:
    void read();
    int peakOf(int fromSample, int toSample) const;
    // Samples at the end quieter than kSilent.
    int quietTail() const;

    QProcess m_parec;
    QByteArray m_samples;
};
