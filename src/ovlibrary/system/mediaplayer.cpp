#include "ovlibrary/system/mediaplayer.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QList>
#include <QMediaDevices>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int kProbeTimeoutMs = 3000;
// How often one start is loaded again after an end that played nothing.
constexpr int kMaxSilentEnds = 3;
}

// The backend player comes with the first playback: making one starts the
// media framework, which can take half a second, and a player is made with
// the window.
MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent)
{
}

QAudioDevice MediaPlayer::getDefaultAudioOutputDevice()
{
    return QMediaDevices::defaultAudioOutput();
}

QAudioDevice MediaPlayer::findAudioOutputDeviceByName(const QString &name)
{
    const QAudioDevice defaultOutput = QMediaDevices::defaultAudioOutput();
    if (defaultOutput.description() == name)
        return defaultOutput;
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    for (const QAudioDevice &output : outputs) {
        if (output.description() == name)
            return output;
    }
    return QAudioDevice();
}

void MediaPlayer::createPlayer()
{
    auto *player = new QMediaPlayer(this);
    auto *output = new QAudioOutput(player);
    if (!m_device.isNull())
        output->setDevice(m_device);
    output->setVolume(m_volume);
    if (m_player) {
        m_player->disconnect(this);
        m_player->deleteLater();
    }
    player->setAudioOutput(output);
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            &MediaPlayer::onPlaybackStateChanged);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayer::onMediaStatusChanged);
    connect(player, &QMediaPlayer::errorOccurred, this, &MediaPlayer::onErrorOccurred);
    m_player = player;
    m_output = output;
}

MediaPlayer::~MediaPlayer()
{
    if (!m_player)
        return;
    // No stop report from a player that is going away.
    m_player->disconnect(this);
    m_player->stop();
}

void MediaPlayer::setLoops(QMediaPlayer::Loops loops)
{
    // Repeated here: the backend's own looping falls silent after a few
    // rounds while it still reports playing.
    m_loops = loops;
}

void MediaPlayer::setSource(const QString &path)
{
    if (path == m_sourcePath)
        return;
    m_sourcePath = path;
    stop();
}

void MediaPlayer::setVolume(float volume)
{
    m_volume = volume;
    if (m_output)
        m_output->setVolume(volume);
}

float MediaPlayer::volume() const
{
    return m_output ? m_output->volume() : m_volume;
}

void MediaPlayer::setAudioDevice(const QAudioDevice &device)
{
    m_device = device.isNull() ? QMediaDevices::defaultAudioOutput() : device;
    if (m_output)
        m_output->setDevice(m_device);
}

QAudioDevice MediaPlayer::audioDevice() const
{
    if (m_output)
        return m_output->device();
    return m_device.isNull() ? QMediaDevices::defaultAudioOutput() : m_device;
}

int MediaPlayer::currentPlaybackState() const
{
    // Between the rounds of a loop the backend is briefly stopped.
    return m_playing ? QMediaPlayer::PlayingState : QMediaPlayer::StoppedState;
}

void MediaPlayer::play()
{
    if (!m_playing)
        replay();
}

void MediaPlayer::replay()
{
    // A playing one restarts as the same playback: no reports.
    m_roundsPlayed = 0;
    m_silentEnds = 0;
    startFromFreshLoad();
}

void MediaPlayer::stop()
{
    if (m_player)
        m_player->stop();
    reportStop();
}

void MediaPlayer::startFromFreshLoad()
{
    // A backend that has played or seeks may queue the sound seconds late;
    // loading again also picks up a file that was replaced since.
    if (!m_player)
        createPlayer();
    m_player->setSource(QUrl());
    m_player->setSource(QUrl::fromLocalFile(m_sourcePath));
    m_player->play();
}

void MediaPlayer::reportStop()
{
    if (!m_playing)
        return;
    m_playing = false;
    emit sigStopPlaying(m_actionID);
}

void MediaPlayer::onPlaybackStateChanged(QMediaPlayer::PlaybackState state)
{
    // The backend stops before it reports the end of the media: a playback
    // ends with that report, with stop(), a new source or an error.
    if (state != QMediaPlayer::PlayingState || m_playing)
        return;
    m_playing = true;
    emit sigStartPlaying(m_actionID);
}

void MediaPlayer::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::EndOfMedia || !m_playing)
        return;
    // On a busy machine the backend now and then reports the end of a fresh
    // load before it has played any of it: that round is loaded again.
    if (m_player->position() == 0 && m_silentEnds < kMaxSilentEnds) {
        ++m_silentEnds;
        startAgainLater();
        return;
    }
    m_silentEnds = 0;
    ++m_roundsPlayed;
    if (m_loops != QMediaPlayer::Infinite && m_roundsPlayed >= m_loops) {
        reportStop();
        return;
    }
    startAgainLater();
}

void MediaPlayer::startAgainLater()
{
    // Not from inside the backend's own report; stop() or a new source in
    // between ends the playback instead.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_playing)
                startFromFreshLoad();
        },
        Qt::QueuedConnection);
}

void MediaPlayer::onErrorOccurred()
{
    // A load that fails while stopped is tried again by the next play().
    if (!m_playing)
        return;
    // A failed backend stays "playing" and stops only after a wait.
    createPlayer();
    reportStop();
}

bool MediaPlayer::hasVideoData(const QString &path)
{
    QMediaPlayer probe;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&probe, &QMediaPlayer::mediaStatusChanged, &loop,
            [&loop](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia)
                    loop.quit();
            });
    probe.setSource(QUrl::fromLocalFile(path));
    if (probe.mediaStatus() != QMediaPlayer::LoadedMedia
        && probe.mediaStatus() != QMediaPlayer::InvalidMedia) {
        timeout.start(kProbeTimeoutMs);
        loop.exec();
    }
    return probe.mediaStatus() == QMediaPlayer::LoadedMedia && probe.hasVideo();
}
