#pragma once

#include <QAudioDevice>
#include <QList>
#include <QMediaPlayer>
#include <QObject>
#include <QSemaphore>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class SoundClip;
class SoundClipPlayer;
class QThread;

// The sound side of one MediaPlayer: what plays its sounds (SoundClipPlayer)
// and the outputs it chooses among, which the media framework tells and
// which may hang while the sound server does not answer. Every backend
// lives on the sound thread, one thread for all of them, so that a call that
// hangs never holds up the thread that asked for it. Reading and decoding
// sound files is not done here (SoundLoader). Made and driven by MediaPlayer
// only; apart from the statics, every member runs on the sound thread.
//
// A sound thread that hangs is left behind, and the next backend starts a
// new one. A thread left behind whose call comes back after all stops and
// deletes what it holds, then ends. While kMaxStuckThreads threads are
// stuck at once, sounds are refused until the program starts again.
class MediaPlayerBackend : public QObject
{
    Q_OBJECT

public:
    // Threads stuck at the same time before sounds are refused: each stuck
    // one keeps a thread and what its backends hold until its call returns.
    static constexpr int kMaxStuckThreads = 3;
    // How long the end of the program waits for the sound thread to finish.
    static constexpr int kExitWaitMs = 2000;

    // One sound thread, shared by the backends on it.
    struct SoundThread
    {
        // Made, waited for and deleted on the GUI thread.
        QThread *thread = nullptr;
        // Lives on the thread: what runs there is posted to it. Under the
        // registry's lock; null once the thread has let go of what it held.
        QObject *anchor = nullptr;
        // Left behind because a call did not come back: nothing more runs
        // on it, and once its call returns it deletes what it holds and ends.
        std::atomic<bool> abandoned{false};
        // Ending with the program: nothing more runs on it but its end.
        std::atomic<bool> closing{false};
        // The backends on it; under the registry's lock.
        QSet<MediaPlayerBackend *> backends;
        // The sound thread's: it has deleted what it held.
        bool released = false;
        // When a call last started or came back (steady clock, ms), and the
        // number of the last that came back; calls run in posting order.
        std::atomic<qint64> progressAt{0};
        std::atomic<quint64> done{0};
        // The GUI thread's: calls posted and those still out.
        quint64 posted = 0;
        struct Pending
        {
            quint64 number;
            qint64 postedAt;
            // Names the call in the log when it hangs; may be empty.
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

    // A test seam: runs on the sound thread before each call, named as
    // posted ("outputs", "create", "load", "stop", "volume", "device",
    // "probe", "release"); a seam that blocks stands for a backend that hangs.
    using Gate = std::function<void(const QString &call)>;
    static void setGate(Gate gate);

    // A new backend on the sound thread (started when there is none); null
    // while sounds are refused or once the sound threads have ended.
    // `thread` is the thread it went to. GUI thread only, as are the other
    // statics but setGate.
    static MediaPlayerBackend *make(std::shared_ptr<SoundThread> &thread);
    // The thread new backends go to, started when there is none; null when
    // sounds are refused or have ended.
    static std::shared_ptr<SoundThread> currentThread();
    // The same without starting one: null when none runs.
    static std::shared_ptr<SoundThread> runningThread();
    // Runs `job` on the thread in turn and answers its number; on a thread
    // let go of or ended, nothing runs and 0 is answered. What is posted is
    // watched for a hang through SoundThreadWatch::post, which calls this.
    static quint64 post(const std::shared_ptr<SoundThread> &thread, const QString &call,
                        std::function<void()> job, const QString &file = QString());
    // The steady clock calls are stamped in, in ms; any thread.
    static qint64 now();
    // The output described by `description` among these, the default
    // output first; null when none has it. Any thread.
    static QAudioDevice matchOutput(const QAudioDevice &defaultOutput,
                                    const QList<QAudioDevice> &outputs, const QString &description);
    // Lets go of a thread whose call did not come back: the next backend
    // starts on a new one.
    static void abandon(const std::shared_ptr<SoundThread> &thread);
    // Threads let go of whose call has not come back yet.
    static int stuckThreads();
    static bool soundsRefused();
    // Backends not deleted yet, on every thread.
    static int liveBackends();
    // Ends the sound thread, its backends deleted on it, and waits until it
    // has, at most `waitMs`; false when a thread still runs then (one left
    // behind). Nothing is posted to a sound thread after it.
    static bool endAll(int waitMs);

    ~MediaPlayerBackend() override;

    // Starts afresh, silent, with these output settings; its reports carry
    // `generation`. The output is the one described by `outputName` when
    // there is one, else `device` (null: the default).
    void createPlayer(quint64 generation, const QAudioDevice &device, const QString &outputName,
                      float volume);
    // Plays `clip` from its beginning; the reports from then on carry
    // `generation`, so those of the playback before can be told apart.
    // `loop`: it starts over at its end by itself, until stop().
    void load(const std::shared_ptr<SoundClip> &clip, quint64 generation, bool loop);
    void stop();
    void setVolume(float volume);
    void setDevice(const QAudioDevice &device, const QString &outputName);
    // Whether the file holds a video stream; answered in `answer` once it
    // has loaded or failed, or after `timeoutMs`.
    void probe(const QString &path, std::shared_ptr<ProbeAnswer> answer, int timeoutMs);

signals:
    void stateChanged(quint64 generation, int state);
    // With the position at the report: the end of a fresh load that played
    // nothing is told by it.
    void statusChanged(quint64 generation, int status, qint64 position);
    void failed(quint64 generation, const QString &reason);

private:
    explicit MediaPlayerBackend(std::shared_ptr<SoundThread> home);
    // The sound server's name of the output chosen, asked afresh; empty for
    // the server's default, also when the chosen one is gone. Only a chosen
    // output asks the media framework.
    QByteArray chosenSink() const;

    std::shared_ptr<SoundThread> m_home;
    SoundClipPlayer *m_clip = nullptr;
    QAudioDevice m_device;
    QString m_outputName;
    float m_volume = 1.0f;
    quint64 m_generation = 0;
};
