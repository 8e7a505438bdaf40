/*
 * Runs every MediaPlayerBackend on a shared sound thread and keeps the threads in a registry that
 * is never freed. make() places a new backend on the current thread, starting one when there is
 * none. post() queues a job on the thread's anchor object and records the job's sequence number in
 * done once it has run. abandon() lets go of a thread that hangs, and make() refuses once
 * kMaxStuckThreads threads are stuck. endAll() closes the current thread and waits only for
 * threads that are not abandoned. The backend's own methods run on the sound thread, wrap one
 * QMediaPlayer and tag its reports with the generation of the last create or load.
 */
#include "ovlibrary/system/mediaplayerbackend.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWaitCondition>

namespace {

using SoundThread = MediaPlayerBackend::SoundThread;

// Never destroyed: a thread left behind may end after the program's
// statics are gone.
struct Registry
{
    // Guards every field below; the sound threads and the callers of make(), abandon() and
    // endAll() all take it.
    QMutex mutex;
    // Signalled by threadEnded() so that endAll() can stop waiting as soon as a thread finishes.
    QWaitCondition ended;
    // Where new backends go; none before the first or after a hang.
    std::shared_ptr<SoundThread> current;
    // Threads that have not finished, left behind ones among them.
    QList<std::shared_ptr<SoundThread>> running;
    // Every thread left behind, kept with what is on it: deleting that
    // would drive the framework from two threads at once.
    QList<std::shared_ptr<SoundThread>> leftBehind;
    // Abandoned threads that have not finished yet; threadEnded() lowers it when one of them
    // finally ends.
    int stuck = 0;
    // Only abandon() sets it, and nothing clears it, so refusal lasts for the rest of the run even
    // after stuck falls again.
    bool refused = false;
    // Makes sure the exit routine is registered with qAddPostRoutine only once.
    bool endsAtExit = false;
    // Called with each job's call name on the sound thread before the job runs.
    MediaPlayerBackend::Gate gate;
};

Registry &registry()
{
    static auto *shared = new Registry;
    return *shared;
}

void runGate(const QString &call)
{
    // The gate is copied under the lock and called outside it, so a gate that blocks does not hold
    // the mutex that abandon() and endAll() need.
    MediaPlayerBackend::Gate gate;
    {
        QMutexLocker lock(&registry().mutex);
        gate = registry().gate;
    }
    if (gate)
        gate(call);
}

// On the finishing thread, once its loop has ended.
void threadEnded(const SoundThread *ended)
{
    Registry &shared = registry();
    QMutexLocker lock(&shared.mutex);
    // Only abandoned threads were counted in stuck, so a healthy thread that ends leaves the count
    // unchanged.
    if (ended->abandoned)
        --shared.stuck;
    shared.running.removeIf(
        [ended](const std::shared_ptr<SoundThread> &thread) { return thread.get() == ended; });
    shared.ended.wakeAll();
}

int runningHealthy(const Registry &shared)
{
    int count = 0;
    // Abandoned threads are left out because endAll() must not wait for a thread that may never
    // return.
    for (const std::shared_ptr<SoundThread> &thread : shared.running)
        count += thread->abandoned ? 0 : 1;
    return count;
}

// Under the registry's lock.
std::shared_ptr<SoundThread> startThread(Registry &shared)
{
    auto sound = std::make_shared<SoundThread>();
    sound->thread = new QThread;
    sound->thread->setObjectName(QStringLiteral("SoundOutput"));
    // Jobs are queued on this object, so moving it to the new thread makes them run there.
    sound->anchor = new QObject;
    sound->anchor->moveToThread(sound->thread);
    QObject::connect(sound->thread, &QThread::finished, sound->thread, &QObject::deleteLater);
    const SoundThread *raw = sound.get();
    // The raw pointer is only read while the running list still owns the thread, and it is used
    // for identity in removeIf.
    QObject::connect(sound->thread, &QThread::finished, [raw] { threadEnded(raw); });
    shared.running.append(sound);
    sound->thread->start();
    if (!shared.endsAtExit) {
        // Before the application's own objects go.
        qAddPostRoutine([] { MediaPlayerBackend::endAll(MediaPlayerBackend::kExitWaitMs); });
        shared.endsAtExit = true;
    }
    return sound;
}

// On the sound thread, as the program ends.
void closeThread(const std::shared_ptr<SoundThread> &thread)
{
    // Each backend's destructor takes the lock and removes itself from the set. The set is
    // therefore copied first: deleting under the lock would deadlock, and iterating the live set
    // would see it shrink.
    QSet<MediaPlayerBackend *> backends;
    {
        QMutexLocker lock(&registry().mutex);
        backends = thread->backends;
    }
    qDeleteAll(backends);
    delete thread->anchor;
    thread->anchor = nullptr;
    QThread::currentThread()->quit();
}

} // namespace

void MediaPlayerBackend::setGate(Gate gate)
{
    QMutexLocker lock(&registry().mutex);
    registry().gate = std::move(gate);
}

MediaPlayerBackend *MediaPlayerBackend::make(std::shared_ptr<SoundThread> &thread)
{
    Registry &shared = registry();
    QMutexLocker lock(&shared.mutex);
    // Once refused, no new thread is started, and the caller gets nullptr.
    if (shared.refused)
        return nullptr;
    if (!shared.current)
        shared.current = startThread(shared);
    thread = shared.current;
    auto *backend = new MediaPlayerBackend(thread);
    backend->moveToThread(thread->thread);
    // Recorded so that closeThread() can delete the backends left on this thread at exit.
    thread->backends.insert(backend);
    return backend;
}

quint64 MediaPlayerBackend::post(MediaPlayerBackend *backend,
                                 const std::shared_ptr<SoundThread> &thread, const QString &call,
                                 std::function<void(MediaPlayerBackend &)> job)
{
    const quint64 number = ++thread->posted;
    const auto stopped = [thread] { return thread->abandoned || thread->closing; };
    QMetaObject::invokeMethod(
        thread->anchor,
        [backend, thread, call, number, job = std::move(job), stopped] {
            // Checked twice, because the gate may block long enough for the thread to be abandoned
            // or closed in between.
            if (!stopped()) {
                runGate(call);
                // A call that came back too late finds the thread let go.
                if (!stopped())
                    job(*backend);
            }
            // Set even when the job was skipped, so the caller sees every call up to this number
            // as answered.
            thread->done = number;
            // A late call returning on an abandoned thread ends the thread's loop here.
            if (thread->abandoned)
                QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    return number;
}

void MediaPlayerBackend::abandon(const std::shared_ptr<SoundThread> &thread)
{
    Registry &shared = registry();
    QMutexLocker lock(&shared.mutex);
    // exchange() makes a repeated call a no-op, so each thread is counted in stuck only once.
    if (thread->abandoned.exchange(true))
        return;
    shared.leftBehind.append(thread);
    // The next make() then starts a fresh thread instead of using the hung one.
    if (shared.current == thread)
        shared.current.reset();
    if (++shared.stuck >= kMaxStuckThreads)
        shared.refused = true;
    // Ends it once the call in progress comes back, if it ever does.
    QMetaObject::invokeMethod(thread->anchor, [] { QThread::currentThread()->quit(); },
                              Qt::QueuedConnection);
}

int MediaPlayerBackend::stuckThreads()
{
    QMutexLocker lock(&registry().mutex);
    return registry().stuck;
}

bool MediaPlayerBackend::soundsRefused()
{
    QMutexLocker lock(&registry().mutex);
    return registry().refused;
}

bool MediaPlayerBackend::endAll(int waitMs)
{
    Registry &shared = registry();
    QMutexLocker lock(&shared.mutex);
    // Taking current means a make() called later starts a new thread. closing makes jobs already
    // queued skip their work.
    if (std::shared_ptr<SoundThread> current = std::exchange(shared.current, nullptr)) {
        current->closing = true;
        QMetaObject::invokeMethod(current->anchor, [current] { closeThread(current); },
                                  Qt::QueuedConnection);
    }
    // A thread left behind is not waited for: it may never come back.
    const QDeadlineTimer deadline(waitMs);
    // For example, one healthy thread that finishes and one abandoned thread still stuck end this
    // loop; the function then returns false because the stuck thread is still running.
    while (runningHealthy(shared) > 0 && !deadline.hasExpired())
        shared.ended.wait(&shared.mutex, deadline);
    return shared.running.isEmpty();
}

MediaPlayerBackend::~MediaPlayerBackend()
{
    // The backend leaves its thread's set only after its player is gone.
    deletePlayer();
    QMutexLocker lock(&registry().mutex);
    m_home->backends.remove(this);
}

void MediaPlayerBackend::deletePlayer()
{
    if (!m_player)
        return;
    // Disconnected before stop(), so the stop's state report is not emitted as the playback's own.
    m_player->disconnect(this);
    m_player->stop();
    // The QAudioOutput is a child of the player, so it is freed here as well.
    delete m_player; // with its output
    m_player = nullptr;
    m_output = nullptr;
}

void MediaPlayerBackend::createPlayer(quint64 generation, const QAudioDevice &device, float volume)
{
    deletePlayer();
    // The report lambdas read m_generation when they emit, so load() retags every later report.
    // The caller drops reports whose generation is stale.
    m_generation = generation;
    auto *player = new QMediaPlayer(this);
    m_output = new QAudioOutput(player);
    // A null device leaves the output on the system's default device.
    if (!device.isNull())
        m_output->setDevice(device);
    m_output->setVolume(volume);
    player->setAudioOutput(m_output);
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                emit stateChanged(m_generation, int(state));
            });
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this, player](QMediaPlayer::MediaStatus status) {
                emit statusChanged(m_generation, int(status), player->position());
            });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this] { emit failed(m_generation); });
    m_player = player;
}

void MediaPlayerBackend::load(const QString &path, quint64 generation)
{
    // Before createPlayer() has run, a load does nothing and sends no report.
    if (!m_player)
        return;
    m_generation = generation;
    // A backend that has played or seeks may queue the sound seconds late;
    // loading again also picks up a file that was replaced since.
    m_player->setSource(QUrl());
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void MediaPlayerBackend::stop()
{
    if (m_player)
        m_player->stop();
}

void MediaPlayerBackend::setVolume(float volume)
{
    if (m_output)
        m_output->setVolume(volume);
}

void MediaPlayerBackend::setDevice(const QAudioDevice &device)
{
    if (m_output)
        m_output->setDevice(device);
}

void MediaPlayerBackend::probe(const QString &path, std::shared_ptr<ProbeAnswer> answer,
                               int timeoutMs)
{
    // A separate player, so probing never disturbs the playback player or its reports.
    auto *probe = new QMediaPlayer(this);
    auto *timeout = new QTimer(probe);
    timeout->setSingleShot(true);
    // Disconnecting the probe's signals and stopping the timer keep a later signal or timeout from
    // answering again. deleteLater is used because this runs inside the probe's own signal.
    const auto answerOnce = [probe, timeout, answer] {
        probe->disconnect();
        timeout->stop();
        // On a timeout the status is not LoadedMedia, so a late file counts as having no video.
        answer->video = probe->mediaStatus() == QMediaPlayer::LoadedMedia && probe->hasVideo();
        answer->ready.release();
        probe->deleteLater();
    };
    connect(timeout, &QTimer::timeout, probe, answerOnce);
    connect(probe, &QMediaPlayer::mediaStatusChanged, probe,
            [answerOnce](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia)
                    answerOnce();
            });
    probe->setSource(QUrl::fromLocalFile(path));
    const QMediaPlayer::MediaStatus status = probe->mediaStatus();
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia)
        answerOnce();
    else
        timeout->start(timeoutMs);
}
