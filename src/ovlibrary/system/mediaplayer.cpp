#include "ovlibrary/system/mediaplayer.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QList>
#include <QMediaDevices>
#include <QPointer>

namespace {
// How long the sound thread waits for a probed file to load; the asking
// thread waits for its answer a little longer (kProbeAnswerMs).
constexpr int kProbeTimeoutMs = 3000;
static_assert(MediaPlayer::kProbeAnswerMs > kProbeTimeoutMs);
// How often one start is loaded again after an end that played nothing.
constexpr int kMaxSilentEnds = 3;

// Every player, to tell those on a sound thread that hangs. Never
// destroyed: a player may go after the program's statics.
QList<MediaPlayer *> &allPlayers()
{
    static auto *players = new QList<MediaPlayer *>;
    return *players;
}
}

// The backend player comes with the first playback: making one starts the
// media framework, which can take half a second, and a player is made with
// the window.
MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent)
{
    allPlayers().append(this);
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &MediaPlayer::checkBackendAnswered);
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

bool MediaPlayer::endSoundThreads(int waitMs)
{
    return MediaPlayerBackend::endAll(waitMs);
}

void MediaPlayer::setBackendGateForTesting(MediaPlayerBackend::Gate gate)
{
    MediaPlayerBackend::setGate(std::move(gate));
}

bool MediaPlayer::ensureBackend()
{
    if (m_backend)
        return true;
    m_backend = MediaPlayerBackend::make(m_thread);
    if (!m_backend) {
        qWarning().noquote() << QStringLiteral(
                                    "Sound refused: the sound output hangs; sounds play again "
                                    "once Orvane restarts (%1)")
                                    .arg(QFileInfo(m_sourcePath).fileName());
        return false;
    }
    connect(m_backend, &MediaPlayerBackend::stateChanged, this,
            &MediaPlayer::onPlaybackStateChanged);
    connect(m_backend, &MediaPlayerBackend::statusChanged, this,
            &MediaPlayer::onMediaStatusChanged);
    connect(m_backend, &MediaPlayerBackend::failed, this, &MediaPlayer::onErrorOccurred);
    // A player gone since may have left a call on the thread that hangs:
    // this one starts on a new thread instead.
    if (dropAnsweredCalls() && oldestCallLate()) {
        abandonBackend(m_thread->pending.first().file);
        return ensureBackend();
    }
    return true;
}

void MediaPlayer::createPlayer()
{
    const quint64 generation = ++m_generation;
    m_hasPlayer = true;
    post(QStringLiteral("create"),
         [generation, device = m_device, volume = m_volume](MediaPlayerBackend &backend) {
             backend.createPlayer(generation, device, volume);
         });
}

void MediaPlayer::post(const QString &call, std::function<void(MediaPlayerBackend &)> job,
                       const QString &file)
{
    if (!m_backend)
        return;
    const quint64 number = MediaPlayerBackend::post(m_backend, m_thread, call, std::move(job));
    m_thread->pending.append(
        {number, QDeadlineTimer(kBackendAnswerMs), file.isNull() ? m_sourcePath : file});
    if (!m_watchdog.isActive())
        watchNextCall();
}

// Drops the calls that came back; false when none is left to wait for.
bool MediaPlayer::dropAnsweredCalls()
{
    QList<MediaPlayerBackend::SoundThread::Pending> &pending = m_thread->pending;
    const quint64 done = m_thread->done;
    while (!pending.isEmpty() && pending.first().number <= done)
        pending.removeFirst();
    return !pending.isEmpty();
}

bool MediaPlayer::oldestCallLate() const
{
    return m_thread->pending.first().deadline.hasExpired();
}

void MediaPlayer::watchNextCall()
{
    if (dropAnsweredCalls())
        m_watchdog.start(int(qMax<qint64>(0, m_thread->pending.first().deadline.remainingTime())));
}

// The oldest call still out on the thread must come back by its deadline.
void MediaPlayer::checkBackendAnswered()
{
    if (!m_backend || !dropAnsweredCalls())
        return;
    if (oldestCallLate())
        abandonBackend(m_thread->pending.first().file);
    else
        watchNextCall();
}

void MediaPlayer::abandonBackend(const QString &path)
{
    qWarning().noquote() << QStringLiteral("Sound output did not answer; starting a new player (%1)")
                                .arg(QFileInfo(path).fileName());
    const std::shared_ptr<MediaPlayerBackend::SoundThread> thread = m_thread;
    MediaPlayerBackend::abandon(thread);
    // A stop report's receiver may delete a player.
    QList<QPointer<MediaPlayer>> onThread;
    for (MediaPlayer *player : std::as_const(allPlayers())) {
        if (player->m_thread == thread)
            onThread.append(player);
    }
    for (const QPointer<MediaPlayer> &player : std::as_const(onThread)) {
        if (player)
            player->leaveHungThread();
    }
}

void MediaPlayer::leaveHungThread()
{
    forgetBackend();
    if (!m_playing && !m_wanted)
        return;
    m_playing = true;
    reportStop();
}

void MediaPlayer::forgetBackend()
{
    if (!m_backend)
        return;
    m_watchdog.stop();
    disconnect(m_backend, nullptr, this, nullptr);
    m_backend = nullptr;
    m_thread.reset();
    m_hasPlayer = false;
    ++m_generation;
}

MediaPlayer::~MediaPlayer()
{
    allPlayers().removeOne(this);
    // No stop report from a player that is going away. Its backend goes on
    // the sound thread, in turn, once nothing here reaches it any more.
    MediaPlayerBackend *backend = m_backend;
    const std::shared_ptr<MediaPlayerBackend::SoundThread> thread = m_thread;
    forgetBackend();
    if (backend && !thread->abandoned && !thread->closing)
        MediaPlayerBackend::post(backend, thread, QStringLiteral("release"),
                                 [](MediaPlayerBackend &gone) { delete &gone; });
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
    // As the output takes it.
    m_volume = qBound(0.0f, volume, 1.0f);
    if (m_hasPlayer)
        post(QStringLiteral("volume"),
             [volume = m_volume](MediaPlayerBackend &backend) { backend.setVolume(volume); });
}

float MediaPlayer::volume() const
{
    return m_volume;
}

void MediaPlayer::setAudioDevice(const QAudioDevice &device)
{
    m_device = device.isNull() ? QMediaDevices::defaultAudioOutput() : device;
    if (m_hasPlayer)
        post(QStringLiteral("device"),
             [device = m_device](MediaPlayerBackend &backend) { backend.setDevice(device); });
}

QAudioDevice MediaPlayer::audioDevice() const
{
    return m_device.isNull() ? QMediaDevices::defaultAudioOutput() : m_device;
}

int MediaPlayer::currentPlaybackState() const
{
    // Between the rounds of a loop the backend is briefly stopped; a start
    // asked for counts from the moment it is asked, as a key sees it.
    return m_playing || m_wanted ? QMediaPlayer::PlayingState : QMediaPlayer::StoppedState;
}

void MediaPlayer::play()
{
    if (currentPlaybackState() != QMediaPlayer::PlayingState)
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
    m_wanted = false;
    // What the playback reports from now on comes too late.
    ++m_generation;
    if (m_hasPlayer)
        post(QStringLiteral("stop"), [](MediaPlayerBackend &backend) { backend.stop(); });
    reportStop();
}

void MediaPlayer::startFromFreshLoad()
{
    if (!ensureBackend())
        return;
    if (!m_hasPlayer)
        createPlayer();
    m_wanted = true;
    post(QStringLiteral("load"), [path = m_sourcePath, generation = ++m_generation](
                                     MediaPlayerBackend &backend) { backend.load(path, generation); });
}

void MediaPlayer::reportStop()
{
    m_wanted = false;
    if (!m_playing)
        return;
    m_playing = false;
    emit sigStopPlaying(m_actionID);
}

void MediaPlayer::onPlaybackStateChanged(quint64 generation, int state)
{
    // The backend stops before it reports the end of the media: a playback
    // ends with that report, with stop(), a new source or an error.
    if (generation != m_generation || state != QMediaPlayer::PlayingState || m_playing)
        return;
    m_playing = true;
    emit sigStartPlaying(m_actionID);
}

void MediaPlayer::onMediaStatusChanged(quint64 generation, int status, qint64 position)
{
    if (generation != m_generation || status != QMediaPlayer::EndOfMedia || !m_playing)
        return;
    // On a busy machine the backend now and then reports the end of a fresh
    // load before it has played any of it: that round is loaded again.
    if (position == 0 && m_silentEnds < kMaxSilentEnds) {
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

void MediaPlayer::onErrorOccurred(quint64 generation)
{
    if (generation != m_generation)
        return;
    // A load that fails while stopped is tried again by the next play().
    if (!m_playing) {
        m_wanted = false;
        return;
    }
    // A failed backend stays "playing" and stops only after a wait.
    createPlayer();
    reportStop();
}

// The file is probed on the sound thread, which answers within its own
// time limit. A probe that is late counts as no video; whether the thread
// hangs is for the watch on its calls to tell.
bool MediaPlayer::hasVideoData(const QString &path)
{
    if (!ensureBackend())
        return false;
    auto answer = std::make_shared<MediaPlayerBackend::ProbeAnswer>();
    post(
        QStringLiteral("probe"),
        [path, answer](MediaPlayerBackend &backend) { backend.probe(path, answer, kProbeTimeoutMs); },
        path);
    return answer->ready.tryAcquire(1, kProbeAnswerMs) && answer->video;
}
