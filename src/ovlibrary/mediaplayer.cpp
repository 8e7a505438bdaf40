/*
 * Wraps a QMediaPlayer and its own QAudioOutput, both children of this object, and turns
 * playback-state changes into start and stop signals that carry m_actionID. hasVideoData probes a
 * file with a separate player, running a local event loop until loading ends or a timeout passes.
 */
#include "mediaplayer.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <QUrl>

namespace {
// The probe waits at most this long for the media to load.
constexpr int kProbeTimeoutMs = 3000;
}

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            &MediaPlayer::onPlaybackStateChanged);
}

MediaPlayer::~MediaPlayer()
{
    // No stop report from a player that is going away.
    m_player->disconnect(this);
    // The player was disconnected first, so this stop emits no sigStopPlaying.
    m_player->stop();
}

void MediaPlayer::setLoops(QMediaPlayer::Loops loops)
{
    m_player->setLoops(loops);
}

void MediaPlayer::setSource(const QString &path)
{
    // Setting the same path again is skipped, so the player does not load it anew.
    if (path == m_sourcePath)
        return;
    m_sourcePath = path;
    m_player->setSource(QUrl::fromLocalFile(path));
}

void MediaPlayer::setVolume(float volume)
{
    m_output->setVolume(volume);
}

float MediaPlayer::volume() const
{
    return m_output->volume();
}

void MediaPlayer::setAudioDevice(const QAudioDevice &device)
{
    // A null device selects the default output as it is when this is called.
    m_output->setDevice(device.isNull() ? QMediaDevices::defaultAudioOutput() : device);
}

QAudioDevice MediaPlayer::audioDevice() const
{
    return m_output->device();
}

int MediaPlayer::currentPlaybackState() const
{
    return m_player->playbackState();
}

void MediaPlayer::play()
{
    m_player->play();
}

void MediaPlayer::replay()
{
    // Rewinds first, so a finished or paused track plays from its start.
    m_player->setPosition(0);
    m_player->play();
}

void MediaPlayer::stop()
{
    m_player->stop();
}

void MediaPlayer::onPlaybackStateChanged(QMediaPlayer::PlaybackState state)
{
    // Paused changes emit nothing.
    if (state == QMediaPlayer::PlayingState)
        emit sigStartPlaying(m_actionID);
    else if (state == QMediaPlayer::StoppedState)
        emit sigStopPlaying(m_actionID);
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
    // Loading may already have finished inside setSource. Its status change would then be missed,
    // and the loop would wait for the whole timeout.
    if (probe.mediaStatus() != QMediaPlayer::LoadedMedia
        && probe.mediaStatus() != QMediaPlayer::InvalidMedia) {
        timeout.start(kProbeTimeoutMs);
        // Runs a nested event loop, so other events of this thread are handled meanwhile.
        loop.exec();
    }
    // After a timeout the status is neither loaded nor invalid, so the answer is false.
    return probe.mediaStatus() == QMediaPlayer::LoadedMedia && probe.hasVideo();
}
