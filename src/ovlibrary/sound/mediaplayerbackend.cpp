/*
 * Runs the sound players' blocking calls on sound threads of their own, and keeps one registry of
 * those threads for the whole process. The GUI thread takes the current thread through make(),
 * then queues numbered calls to the thread's anchor object with post(); runCall stamps progressAt
 * and done as each call runs. A thread that is abandoned or closing is released on itself: its
 * backends and anchor are deleted and it quits, and reap() later deletes the QThread once it has
 * ended. Each backend wraps a SoundClipPlayer and passes on its reports tagged with the last
 * generation it was given.
 */
#include "ovlibrary/sound/mediaplayerbackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMediaDevices>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "ovlibrary/sound/soundclip.h"
#include "ovlibrary/sound/soundclipplayer.h"
#include "ovlibrary/sound/soundprocessend.h"
#include "ovlibrary/sound/soundserverlink.h"

#include <chrono>


namespace {

using SoundThread = MediaPlayerBackend::SoundThread;

// Never destroyed: a thread left behind may end after the program's
// statics are gone.
struct Registry
{
    // Guards gate, each thread's anchor and backends set, and the posting that appends to pending;
    // current, threads, refused and ended are used by the GUI-thread calls without it.
    QMutex mutex;
    // The GUI thread's: where new backends go, none before the first or
    // after a hang; and every thread not yet seen to have ended.
    std::shared_ptr<SoundThread> current;
    QList<std::shared_ptr<SoundThread>> threads;
    bool refused = false;
    bool ended = false;
    bool endsAtExit = false;
    // Atomic because a backend is made on the GUI thread but deleted on its sound thread.
    std::atomic<int> liveBackends{0};
    // Under the lock.
    MediaPlayerBackend::Gate gate;
};

Registry &registry()
{
    // Leaked on purpose, as the comment above says; a function-local static pointer is also made
    // on first use.
    static auto *shared = new Registry;
    return *shared;
}

// The gate is copied under the lock and called outside it, so a gate that blocks never holds the
// registry's mutex.
void runGate(const QString &call)
{
    MediaPlayerBackend::Gate gate;
    {
        QMutexLocker lock(&registry().mutex);
        gate = registry().gate;
    }
    if (gate)
        gate(call);
}

bool stopped(const SoundThread &thread)
{
    return thread.abandoned || thread.closing;
}

// On the sound thread, once it is let go of or the program ends: stops and
// deletes what it holds, then ends. Nothing is posted to it from then on.
void releaseOnThread(const std::shared_ptr<SoundThread> &thread)
{
    // Both abandon() and endAll() can queue a release, and runCall releases too; only the first
    // one does the work.
    if (std::exchange(thread->released, true))
        return;
    QSet<MediaPlayerBackend *> backends;
    QObject *anchor = nullptr;
    {
        QMutexLocker lock(&registry().mutex);
        backends = thread->backends;
        anchor = std::exchange(thread->anchor, nullptr);
    }
    // Works on a copy: each backend's destructor removes itself from thread->backends under the
    // lock while this loops.
    qDeleteAll(backends);
    // With the output watch on it; the calls still queued for it go too.
    delete anchor;
    QThread::currentThread()->quit();
}

// On the sound thread: one posted call.
void runCall(const std::shared_ptr<SoundThread> &thread, const QString &call, quint64 number,
             const std::function<void()> &job)
{
    // Stamped before and after the job, so a call that never returns leaves progressAt at its
    // start.
    thread->progressAt = MediaPlayerBackend::now();
    if (!stopped(*thread)) {
        runGate(call);
        // A call that came back too late finds the thread let go.
        if (!stopped(*thread))
            job();
    }
    thread->progressAt = MediaPlayerBackend::now();
    // Calls run in posting order on one thread, so done equal to number means every earlier call
    // has come back too.
    thread->done = number;
    // An abandoned thread whose hung call finally returns releases itself here rather than waiting
    // for the queued release.
    if (thread->abandoned)
        releaseOnThread(thread);
}

// Under the registry's lock.
quint64 postLocked(const std::shared_ptr<SoundThread> &thread, const QString &call,
                   std::function<void()> job, const QString &file)
{
    // Returns 0 for "not posted": real numbers start at 1, so the first call on a thread gets 1.
    if (!thread->anchor || stopped(*thread))
        return 0;
    const quint64 number = ++thread->posted;
    thread->pending.append({number, MediaPlayerBackend::now(), file});
    // Queued to the anchor, which lives on the sound thread, so the job runs there in posting
    // order.
    QMetaObject::invokeMethod(
        thread->anchor,
        [thread, call, number, job = std::move(job)] { runCall(thread, call, number, job); },
        Qt::QueuedConnection);
    return number;
}

// A thread is over once QThread::wait says so: its finished signal comes
// before its own clean-up has run.
bool hasEnded(const SoundThread &thread)
{
    // A zero deadline makes this a check that never blocks.
    return thread.thread->wait(QDeadlineTimer(0));
}

// GUI thread: forgets the threads that have ended, and deletes their QThread.
void reap(Registry &shared)
{
    // Only threads that have been let go of or told to close are removed; a running current thread
    // stays listed.
    shared.threads.removeIf([](const std::shared_ptr<SoundThread> &thread) {
        if (thread->abandoned || thread->closing) {
            if (hasEnded(*thread)) {
                delete std::exchange(thread->thread, nullptr);
                return true;
            }
        }
        return false;
    });
}

int countStuck(const Registry &shared)
{
    int count = 0;
    for (const std::shared_ptr<SoundThread> &thread : shared.threads)
        count += thread->abandoned ? 1 : 0;
    return count;
}

std::shared_ptr<SoundThread> startThread(Registry &shared)
{
    auto sound = std::make_shared<SoundThread>();
    sound->thread = new QThread;
    sound->thread->setObjectName(QStringLiteral("SoundOutput"));
    auto *anchor = new QObject;
    // Moved before start() so the anchor's queued calls run on the new thread from its first
    // event.
    anchor->moveToThread(sound->thread);
    shared.threads.append(sound);
    sound->thread->start();
    // Registered once per process through endsAtExit, however many threads are started.
    if (!shared.endsAtExit) {
        // Before the application's own objects go.
        qAddPostRoutine([] { MediaPlayerBackend::endAll(MediaPlayerBackend::kExitWaitMs); });
        shared.endsAtExit = true;
    }
    // The anchor is published under the lock because releaseOnThread reads and clears it under the
    // same lock from the sound thread.
    QMutexLocker lock(&shared.mutex);
    sound->anchor = anchor;
    return sound;
}

} // namespace

MediaPlayerBackend::MediaPlayerBackend(std::shared_ptr<SoundThread> home)
    : m_home(std::move(home)), m_clip(new SoundClipPlayer(this))
{
    // Counted on the GUI thread where the backend is made; the destructor subtracts on the sound
    // thread.
    ++registry().liveBackends;
    connect(m_clip, &SoundClipPlayer::started, this,
            [this] { emit stateChanged(m_generation, int(QMediaPlayer::PlayingState)); });
    // The end report goes out before the stop report; MediaPlayer's start handling counts on this
    // order.
    connect(m_clip, &SoundClipPlayer::finished, this, [this](qint64 lengthMs) {
        emit statusChanged(m_generation, int(QMediaPlayer::EndOfMedia), lengthMs);
        emit stateChanged(m_generation, int(QMediaPlayer::StoppedState));
    });
    connect(m_clip, &SoundClipPlayer::failed, this,
            [this](const QString &reason) { emit failed(m_generation, reason); });
}

void MediaPlayerBackend::setGate(Gate gate)
{
    QMutexLocker lock(&registry().mutex);
    registry().gate = std::move(gate);
}

std::shared_ptr<MediaPlayerBackend::SoundThread> MediaPlayerBackend::currentThread()
{
    Registry &shared = registry();
    // Once refused or ended, no thread is ever started again, so make() returns null from then on.
    if (shared.refused || shared.ended)
        return nullptr;
    if (!shared.current)
        shared.current = startThread(shared);
    return shared.current;
}

QAudioDevice MediaPlayerBackend::matchOutput(const QAudioDevice &defaultOutput,
                                             const QList<QAudioDevice> &outputs,
                                             const QString &description)
{
    // The default output wins a tie: if it and another output share the description, the default
    // is returned.
    if (!defaultOutput.isNull() && defaultOutput.description() == description)
        return defaultOutput;
    for (const QAudioDevice &output : outputs) {
        if (output.description() == description)
            return output;
    }
    return QAudioDevice();
}

std::shared_ptr<MediaPlayerBackend::SoundThread> MediaPlayerBackend::runningThread()
{
    return registry().current;
}

qint64 MediaPlayerBackend::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

MediaPlayerBackend *MediaPlayerBackend::make(std::shared_ptr<SoundThread> &thread)
{
    thread = currentThread();
    if (!thread)
        return nullptr;
    auto *backend = new MediaPlayerBackend(thread);
    // Moved to the sound thread, so its SoundClipPlayer child and the backend's slots run there.
    backend->moveToThread(thread->thread);
    QMutexLocker lock(&registry().mutex);
    thread->backends.insert(backend);
    return backend;
}

quint64 MediaPlayerBackend::post(const std::shared_ptr<SoundThread> &thread, const QString &call,
                                 std::function<void()> job, const QString &file)
{
    QMutexLocker lock(&registry().mutex);
    return postLocked(thread, call, std::move(job), file);
}

void MediaPlayerBackend::abandon(const std::shared_ptr<SoundThread> &thread)
{
    Registry &shared = registry();
    // The exchange makes a second abandon of the same thread return at once.
    if (thread->abandoned.exchange(true))
        return;
    // Clearing current makes the next make() start a fresh thread instead of queuing behind the
    // hung one.
    if (shared.current == thread)
        shared.current.reset();
    // Reaped first, so threads that have already ended do not count toward kMaxStuckThreads.
    reap(shared);
    if (countStuck(shared) >= kMaxStuckThreads)
        shared.refused = true;
    QMutexLocker lock(&shared.mutex);
    // Runs once the call in progress comes back, if it ever does.
    if (thread->anchor)
        QMetaObject::invokeMethod(thread->anchor, [thread] { releaseOnThread(thread); },
                                  Qt::QueuedConnection);
}

int MediaPlayerBackend::stuckThreads()
{
    reap(registry());
    return countStuck(registry());
}

bool MediaPlayerBackend::soundsRefused()
{
    return registry().refused;
}

int MediaPlayerBackend::liveBackends()
{
    return registry().liveBackends;
}

bool MediaPlayerBackend::endAll(int waitMs)
{
    Registry &shared = registry();
    // Set before anything else so no new thread starts while this one is ending.
    shared.ended = true;
    const std::shared_ptr<SoundThread> current = std::exchange(shared.current, nullptr);
    if (current) {
        current->closing = true;
        QMutexLocker lock(&shared.mutex);
        if (current->anchor)
            QMetaObject::invokeMethod(current->anchor, [current] { releaseOnThread(current); },
                                      Qt::QueuedConnection);
    }
    // A thread left behind is not waited for: it may never come back.
    if (current)
        current->thread->wait(QDeadlineTimer(waitMs));
    // Abandoned threads that have not ended stay in threads, so allEnded is false while any of
    // them still runs.
    reap(shared);
    const bool allEnded = shared.threads.isEmpty();
    // A stream still held by a thread left behind keeps the connection.
    if (allEnded)
        SoundServerLink::close();
    SoundProcessEnd::skipStaticsAtExit();
    return allEnded;
}

MediaPlayerBackend::~MediaPlayerBackend()
{
    --registry().liveBackends;
    // Runs on the sound thread, under the lock because releaseOnThread and make() touch the same
    // set.
    QMutexLocker lock(&registry().mutex);
    m_home->backends.remove(this);
}

void MediaPlayerBackend::createPlayer(quint64 generation, const QAudioDevice &device,
                                      const QString &outputName, float volume)
{
    // The old clip is stopped before the new generation is stored.
    m_clip->stop();
    m_generation = generation;
    m_device = device;
    m_outputName = outputName;
    m_volume = volume;
}

// The framework's list, read on this thread; a chosen output may have been
// unplugged since, and then the default one plays.
QByteArray MediaPlayerBackend::chosenSink() const
{
    // An empty result stands for the default output.
    if (m_outputName.isEmpty() && m_device.isNull())
        return QByteArray();
    // A description takes precedence over a device; e.g. with outputName "Speakers" the stored
    // device is ignored.
    const QAudioDevice chosen = m_outputName.isEmpty()
        ? m_device
        : matchOutput(QMediaDevices::defaultAudioOutput(), QMediaDevices::audioOutputs(), m_outputName);
    // A device saved earlier that is no longer listed falls back to the default output instead of
    // failing.
    if (chosen.isNull() || !QMediaDevices::audioOutputs().contains(chosen))
        return QByteArray();
    return chosen.id();
}

void MediaPlayerBackend::load(const std::shared_ptr<SoundClip> &clip, quint64 generation, bool loop)
{
    m_generation = generation;
    m_clip->play(clip, chosenSink(), m_volume, loop);
}

void MediaPlayerBackend::stop()
{
    m_clip->stop();
}

void MediaPlayerBackend::setVolume(float volume)
{
    m_volume = volume;
    m_clip->setVolume(volume);
}

// A clip that is not playing takes the new output at its next load through chosenSink().
void MediaPlayerBackend::setDevice(const QAudioDevice &device, const QString &outputName)
{
    m_device = device;
    m_outputName = outputName;
    if (m_clip->isPlaying())
        m_clip->setSink(chosenSink());
}

void MediaPlayerBackend::probe(const QString &path, std::shared_ptr<ProbeAnswer> answer,
                               int timeoutMs)
{
    // Parented to the backend, so a probe still pending goes with it; the timer is the probe's
    // child and goes with the probe.
    auto *probe = new QMediaPlayer(this);
    auto *timeout = new QTimer(probe);
    timeout->setSingleShot(true);
    const auto answerOnce = [probe, timeout, answer] {
        // Disconnecting first keeps the timeout and the status report from both answering; the
        // semaphore is released once per probe.
        probe->disconnect();
        timeout->stop();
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
    // A status already final right after setSource would send no later change, so it is answered
    // here.
    const QMediaPlayer::MediaStatus status = probe->mediaStatus();
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia)
        answerOnce();
    else
        timeout->start(timeoutMs);
}
