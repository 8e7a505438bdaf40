#include "ovlibrary/sound/soundclipplayer.h"

#include <QAudioSink>
#include <QBuffer>

#include <utility>

namespace {
// Past the clip's length, for the output's own latency: the stream is
// closed only once the server has played its last samples.
constexpr int kTailMs = 80;
} // namespace

SoundClipPlayer::SoundClipPlayer(QObject *parent) : QObject(parent)
{
    m_end.setSingleShot(true);
    connect(&m_end, &QTimer::timeout, this, [this] {
        closeSink();
        emit finished();
    });
}

SoundClipPlayer::~SoundClipPlayer()
{
    closeSink();
}

bool SoundClipPlayer::play(std::shared_ptr<const DecodedSound> clip, const QAudioDevice &device,
                           float volume)
{
    closeSink();
    m_clip = std::move(clip);
    m_volume = volume;
    return m_clip && start(device, 0);
}

void SoundClipPlayer::stop()
{
    closeSink();
}

void SoundClipPlayer::setVolume(float volume)
{
    m_volume = volume;
    if (m_sink)
        m_sink->setVolume(volume);
}

void SoundClipPlayer::setDevice(const QAudioDevice &device)
{
    if (!m_sink)
        return;
    const qint64 playedMs = m_startedAtMs + m_sinceStart.elapsed();
    const qint64 from = m_clip->format.bytesForDuration(playedMs * 1000);
    closeSink();
    if (from < m_clip->pcm.size() && !start(device, from))
        emit failed();
}

bool SoundClipPlayer::start(const QAudioDevice &device, qint64 fromByte)
{
    // No parent: the sink hands its parent on to its platform output, and
    // the two would then be deleted from two places.
    auto *sink = new QAudioSink(device, m_clip->format);
    sink->setVolume(m_volume);
    auto *buffer = new QBuffer(sink);
    // Shares the samples: nothing is copied.
    buffer->setData(m_clip->pcm);
    buffer->open(QIODevice::ReadOnly);
    buffer->seek(fromByte);
    sink->start(buffer);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        sink->deleteLater();
        return false;
    }
    m_sink = sink;
    m_buffer = buffer;
    m_startedAtMs = m_clip->format.durationForBytes(fromByte) / 1000;
    m_sinceStart.start();
    connect(sink, &QAudioSink::stateChanged, this,
            [this](QAudio::State state) { onStateChanged(int(state)); });
    return true;
}

// Idle: every sample has gone to the output, which still plays what it
// holds; the end comes when the clip's time is up.
void SoundClipPlayer::onStateChanged(int state)
{
    if (!m_sink)
        return;
    if (state == QAudio::IdleState && m_buffer->atEnd() && !m_end.isActive()) {
        const qint64 leftMs = m_clip->durationMs() - m_startedAtMs - m_sinceStart.elapsed();
        m_end.start(int(qMax<qint64>(0, leftMs)) + kTailMs);
    } else if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
        closeSink();
        emit failed();
    }
}

void SoundClipPlayer::closeSink()
{
    m_end.stop();
    QAudioSink *sink = std::exchange(m_sink, nullptr);
    m_buffer = nullptr;
    if (!sink)
        return;
    sink->disconnect(this);
    sink->stop();
    // Later, once whatever the output still has queued on this thread ran.
    sink->deleteLater(); // with its buffer
}
