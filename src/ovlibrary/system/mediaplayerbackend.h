#pragma once

#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QList>
#include <QMediaPlayer>
#include <QObject>
#include <QSemaphore>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QAudioOutput;
class QThread;

// The media framework's side of one MediaPlayer: its backend player and
// output. Every backend lives on the sound thread, one thread for all of
// them (the framework's audio sink is not safe to drive from two threads at
// once), so that a backend call that hangs never holds up the thread that
// asked for it. Made and driven by MediaPlayer only; apart from the statics,
// every member runs on the sound thread.
//
// A sound thread that hangs is left behind with everything on it, and the
// next backend starts a new one. Left-behind threads are counted; past
// kMaxStuckThreads sounds are refused until the program starts again.
class MediaPlayerBackend : public QObject
{
    Q_OBJECT

public:
    // Left behind at most this many: each keeps a thread and whatever its
    // backends hold, for good.
    static constexpr int kMaxStuckThreads = 3;
    // How long the end of the program waits for the sound thread to finish.
    static constexpr int kExitWaitMs = 2000;

    // One sound thread, shared by the backends on it.
    struct SoundThread
    {
        QThread *thread = nullptr;
        // Lives on the thread: what runs there is posted to it.
        QObject *anchor = nullptr;
        // Left behind because a call did not come back: nothing more runs
        // on it, and it ends at its next chance, leaving what is on it.
        std::atomic<bool> abandoned{false};
        // Ending with the program: nothing more runs on it but its end.
        std::atomic<bool> closing{false};
        // The backends on it; under the registry's lock.
        QSet<MediaPlayerBackend *> backends;
        // Calls posted to it and the last that came back, in posting order:
        // the thread runs them in turn.
        quint64 posted = 0; // the posting thread's
        std::atomic<quint64> done{0};
        // The posting thread's watch: the calls still out and by when each
        // must come back, kept whether or not their player is still there.
        struct Pending
        {
            quint64 number;
            QDeadlineTimer deadline;
            QString file;
        };
        QList<Pending> pending;
    };

    // The answer of a probe, waited for by the thread that asked.
    struct ProbeAnswer
    {
        QSemaphore ready;
        std::atomic<bool> video{false};
    };

    // A test seam: runs on the sound thread before each backend call, named
    // as MediaPlayer posts it ("create", "load", "stop", "volume", "device",
    // "probe", "release"); a seam that blocks stands for a backend that hangs.
    using Gate = std::function<void(const QString &call)>;
    static void setGate(Gate gate);

    // A new backend on the sound thread (started when there is none); null
    // while sounds are refused. `thread` is the thread it went to.
    static MediaPlayerBackend *make(std::shared_ptr<SoundThread> &thread);
    // Runs `job` on the backend's thread in turn and answers its number on
    // the thread; the thread's `done` reaches it once it has come back. On a
    // thread let go of, nothing more runs.
    static quint64 post(MediaPlayerBackend *backend, const std::shared_ptr<SoundThread> &thread,
                        const QString &call, std::function<void(MediaPlayerBackend &)> job);
    // Lets go of a thread whose call did not come back: the next backend
    // starts on a new one.
    static void abandon(const std::shared_ptr<SoundThread> &thread);
    static int stuckThreads();
    static bool soundsRefused();
    // Ends the sound thread, its backends deleted on it, and waits until it
    // has, at most `waitMs`; false when a thread still runs then (one left
    // behind). No backend may be used after it.
    static bool endAll(int waitMs);

    ~MediaPlayerBackend() override;

    // Replaces the backend player (and its output) with a fresh one; its
    // reports carry `generation`.
    void createPlayer(quint64 generation, const QAudioDevice &device, float volume);
    // Loads the file afresh and plays it; the reports from then on carry
    // `generation`, so those of the playback before can be told apart.
    void load(const QString &path, quint64 generation);
    void stop();
    void setVolume(float volume);
    void setDevice(const QAudioDevice &device);
    // Whether the file holds a video stream; answered in `answer` once it
    // has loaded or failed, or after `timeoutMs`.
    void probe(const QString &path, std::shared_ptr<ProbeAnswer> answer, int timeoutMs);

signals:
    void stateChanged(quint64 generation, int state);
    // With the position at the report: the end of a fresh load that played
    // nothing is told by it.
    void statusChanged(quint64 generation, int status, qint64 position);
    void failed(quint64 generation);

private:
    explicit MediaPlayerBackend(std::shared_ptr<SoundThread> home) : m_home(std::move(home)) {}
    void deletePlayer();

    std::shared_ptr<SoundThread> m_home;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    quint64 m_generation = 0;
};
