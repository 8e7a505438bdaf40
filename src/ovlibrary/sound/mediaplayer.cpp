#include "ovlibrary/sound/mediaplayer.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include "ovlibrary/sound/soundloader.h"
#include "ovlibrary/sound/soundoutputs.h"

namespace {
// How long the sound thread waits for a probed file to load; the asking
// thread waits for its answer a little longer (kProbeAnswerMs).
constexpr int kProbeTimeoutMs = 3000;
static_assert(MediaPlayer::kProbeAnswerMs > kProbeTimeoutMs);
// How often one start is loaded again after an end that played nothing.
constexpr int kMaxSilentEnds = 3;

// Where the loaders' answers are handed to the GUI thread: it outlives
// every player.
QObject *guiThreadPost()
{
    static auto *post = new QObject;
    return post;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}
} // namespace

// The backend player comes with the first playback: making one starts the
// media framework, which can take half a second, and a player is made with
// the window.
MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent)
{
    connect(SoundThreadWatch::instance(), &SoundThreadWatch::letGo, this,
            [this](const MediaPlayerBackend::SoundThread *thread) {
                if (m_thread.get() == thread)
                    leaveHungThread();
            });
}

QAudioDevice MediaPlayer::getDefaultAudioOutputDevice()
{
    return SoundOutputs::instance()->defaultOutput();
}

QAudioDevice MediaPlayer::findAudioOutputDeviceByName(const QString &name)
{
    return SoundOutputs::instance()->find(name);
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
    // A thread that hangs is let go of before this play queues behind it;
    // one that has ended with the program takes nothing more.
    SoundThreadWatch::instance()->check();
    if (m_backend && (m_thread->closing || m_thread->abandoned))
        forgetBackend();
    if (m_backend)
        return true;
    m_backend = MediaPlayerBackend::make(m_thread);
    if (!m_backend) {
        if (MediaPlayerBackend::soundsRefused())
            qWarning().noquote() << QStringLiteral(
                                        "Sound refused: the sound output hangs; sounds play again "
                                        "once Orvane restarts (%1)")
                                        .arg(QFileInfo(m_sourcePath).fileName());
        return false;
    }
    m_backendConnections = {
        connect(m_backend, &MediaPlayerBackend::stateChanged, this,
                &MediaPlayer::onPlaybackStateChanged),
        connect(m_backend, &MediaPlayerBackend::statusChanged, this,
                &MediaPlayer::onMediaStatusChanged),
        connect(m_backend, &MediaPlayerBackend::failed, this, &MediaPlayer::onErrorOccurred)};
    return true;
}

void MediaPlayer::createPlayer()
{
    const quint64 generation = ++m_generation;
    m_hasPlayer = true;
    post(QStringLiteral("create"), [generation, device = m_device, name = m_outputName,
                                    volume = m_volume](MediaPlayerBackend &backend) {
        backend.createPlayer(generation, device, name, volume);
    });
}

bool MediaPlayer::post(const QString &call, std::function<void(MediaPlayerBackend &)> job,
                       const QString &file)
{
    if (!m_backend)
        return false;
    return SoundThreadWatch::post(
               m_thread, call, [backend = m_backend, job = std::move(job)] { job(*backend); },
               file.isNull() ? m_sourcePath : file)
           != 0;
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
    // By the connections, not the backend: it may have been deleted on its
    // thread since.
    for (const QMetaObject::Connection &connection : std::as_const(m_backendConnections))
        disconnect(connection);
    m_backendConnections.clear();
    m_backend = nullptr;
    m_thread.reset();
    m_hasPlayer = false;
    ++m_generation;
}

MediaPlayer::~MediaPlayer()
{
    // No stop report from a player that is going away. Its backend goes on
    // the sound thread, in turn; a thread let go of or ended takes nothing.
    MediaPlayerBackend *backend = m_backend;
    const std::shared_ptr<MediaPlayerBackend::SoundThread> thread = m_thread;
    forgetBackend();
    if (backend)
        SoundThreadWatch::post(thread, QStringLiteral("release"), [backend] { delete backend; });
}

void MediaPlayer::setLoops(QMediaPlayer::Loops loops)
{
    // Infinite: the sound thread's player starts over at the end without a
    // gap. A count of rounds is repeated here, one load a round.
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
    m_device = device;
    m_outputName.clear();
    if (m_hasPlayer)
        post(QStringLiteral("device"),
             [device](MediaPlayerBackend &backend) { backend.setDevice(device, QString()); });
}

void MediaPlayer::setAudioDeviceName(const QString &description)
{
    m_device = QAudioDevice();
    m_outputName = description;
    if (m_hasPlayer)
        post(QStringLiteral("device"), [description](MediaPlayerBackend &backend) {
            backend.setDevice(QAudioDevice(), description);
        });
}

QAudioDevice MediaPlayer::audioDevice() const
{
    SoundOutputs *outputs = SoundOutputs::instance();
    const QAudioDevice named = m_outputName.isEmpty() ? QAudioDevice() : outputs->find(m_outputName);
    if (!named.isNull())
        return named;
    return m_device.isNull() ? outputs->defaultOutput() : m_device;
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
    // Sounds refused are refused at once.
    if (!ensureBackend())
        return;
    m_wanted = true;
    const quint64 generation = ++m_generation;
    QPointer<MediaPlayer> self(this);
    guiThreadPost();
    SoundLoader::load(m_sourcePath, m_loops == QMediaPlayer::Infinite,
                      [self, generation](SoundLoader::Loaded loaded) {
                          QMetaObject::invokeMethod(
                              guiThreadPost(),
                              [self, generation, loaded = std::move(loaded)] {
                                  if (self)
                                      self->onLoaded(generation, loaded.clip, loaded.error);
                              },
                              Qt::QueuedConnection);
                      });
}

void MediaPlayer::onLoaded(quint64 generation, const std::shared_ptr<SoundClip> &clip,
                           const QString &error)
{
    if (generation != m_generation || !m_wanted)
        return;
    if (!clip) {
        qWarning().noquote() << QStringLiteral("Sound file not played (%1): %2").arg(fileName(m_sourcePath), error);
        reportStop();
        return;
    }
    if (!ensureBackend()) {
        reportStop();
        return;
    }
    if (!m_hasPlayer)
        createPlayer();
    const bool loop = m_loops == QMediaPlayer::Infinite;
    const bool posted = post(QStringLiteral("load"), [clip, playing = ++m_generation, loop](
                                                          MediaPlayerBackend &backend) {
        backend.load(clip, playing, loop);
    });
    // A thread that takes nothing more plays nothing: not a playback.
    if (!posted)
        leaveHungThread();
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

void MediaPlayer::onErrorOccurred(quint64 generation, const QString &reason)
{
    if (generation != m_generation)
        return;
    qWarning().noquote() << QStringLiteral("Sound not played (%1): %2").arg(fileName(m_sourcePath), reason);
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
