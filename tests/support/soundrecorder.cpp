/*
 * Records a sink's monitor through a parec child process, as raw mono 16-bit little-endian samples
 * at 8000 Hz. Its output is appended to m_samples whenever it arrives. Each wait first drains
 * pending output, then polls with QTest::qWaitFor, which runs the event loop so that more samples
 * can arrive. Sample indexes are byte offsets halved.
 */
#include "soundrecorder.h"

#include "wavfile.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kRate = 8000;
constexpr int kStartMs = 10000;

int samplesIn(int ms)
{
    // Example: 250 ms gives 250 * 8000 / 1000 = 2000 samples.
    return ms * kRate / 1000;
}

} // namespace

SoundRecorder::~SoundRecorder()
{
    // Killed, then waited for, so the process has ended before the QProcess member is destroyed.
    m_parec.kill();
    m_parec.waitForFinished(kStartMs);
}

bool SoundRecorder::start(const QString &sink)
{
    QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] { read(); });
    m_parec.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_parec.start(QStringLiteral("parec"),
                  {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), "--raw",
                   "--format=s16le", "--channels=1", QStringLiteral("--rate=%1").arg(kRate),
                   "--latency-msec=20"});
    // The first samples prove the stream is connected.
    const QDeadlineTimer deadline(kStartMs);
    // Both waits share one kStartMs budget through the deadline; the remaining time is floored at
    // 1 ms so qWaitFor never gets a zero or negative timeout.
    return m_parec.waitForStarted(kStartMs)
        && QTest::qWaitFor([this] { return !m_samples.isEmpty(); },
                           int(qMax<qint64>(1, deadline.remainingTime())));
}

void SoundRecorder::clear()
{
    // Reading before clearing also drops output already buffered, so later waits start from fresh
    // samples.
    read();
    m_samples.clear();
}

bool SoundRecorder::waitForSound(int waitMs)
{
    read();
    // Only samples after this point count; each poll checks just the new range and then moves
    // checked forward, so each sample is looked at once.
    int checked = int(m_samples.size() / 2);
    return QTest::qWaitFor(
        [this, &checked] {
            const int end = int(m_samples.size() / 2);
            const bool heard = peakOf(checked, end) > kAudible;
            checked = end;
            return heard;
        },
        waitMs);
}

bool SoundRecorder::waitForSilence(int waitMs, int quietMs)
{
    // quietTail counts back from the newest sample, so the silence must be the latest samples: a
    // quietMs of 500 needs 4000 trailing samples below kSilent.
    return QTest::qWaitFor([this, quietMs] { return quietTail() >= samplesIn(quietMs); },
                           waitMs);
}

int SoundRecorder::peakOver(int ms)
{
    read();
    const int from = int(m_samples.size() / 2);
    const int to = from + samplesIn(ms);
    // Returns -1 when the window never fills; the wait allows ms plus kStartMs for delivery lag.
    if (!QTest::qWaitFor([this, to] { return m_samples.size() / 2 >= to; }, ms + kStartMs))
        return -1;
    return peakOf(from, to);
}

bool SoundRecorder::waitForPeak(const std::function<bool(int)> &heard, int windowMs, int waitMs)
{
    read();
    int from = int(m_samples.size() / 2);
    const int window = samplesIn(windowMs);
    return QTest::qWaitFor(
        [&] {
            // Only whole windows are checked; a partial window at the end waits for a later poll,
            // and `from`, captured by reference, keeps its place across polls.
            for (; m_samples.size() / 2 >= from + window; from += window) {
                if (heard(peakOf(from, from + window)))
                    return true;
            }
            return false;
        },
        waitMs);
}

void SoundRecorder::read()
{
    m_samples += m_parec.readAllStandardOutput();
}

int SoundRecorder::peakOf(int fromSample, int toSample) const
{
    int peak = 0;
    for (int i = fromSample; i < toSample; ++i)
        peak = qMax(peak, std::abs(int(qFromLittleEndian<qint16>(m_samples.constData() + 2 * i))));
    return peak;
}

int SoundRecorder::quietTail() const
{
    int quiet = 0;
    for (int i = int(m_samples.size() / 2) - 1; i >= 0; --i) {
        if (std::abs(int(qFromLittleEndian<qint16>(m_samples.constData() + 2 * i))) >= kSilent)
            break;
        ++quiet;
    }
    return quiet;
}

QByteArray SoundRecorder::toneWav(int toneMs, int silenceMs, int amplitude)
{
    constexpr int rate = 22050;
    // Computed in qint64 before dividing: 1000 ms gives 22050 tone frames, which are followed by
    // silenceMs * 22050 / 1000 zero frames.
    const qint64 toneFrames = qint64(toneMs) * rate / 1000;
    const WavFile::Sample tone = WavFile::sine(rate, 200, amplitude);
    return WavFile::pcm16(rate, 1, toneFrames + qint64(silenceMs) * rate / 1000,
                          [&tone, toneFrames](qint64 frame) { return frame < toneFrames ? tone(frame) : qint16(0); });
}
