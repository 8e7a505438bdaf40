#pragma once

#include <QAudioDevice>
#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QList>

#include <functional>
#include <memory>

#include "ovlibrary/sound/mediaplayerbackend.h"
#include "ovlibrary/sound/soundthreadwatch.h"

class SoundClip;

// Plays one sound file for a soundboard action. sigStartPlaying and
// sigStopPlaying carry the action id the player was given; a playback that
// ends by itself or through stop() reports sigStopPlaying.
//
// The player lives on the GUI thread and answers there at once. The file is
// read and decoded on a worker of its own (SoundLoader), which answers once
// the first part is in; the calls that can block on the sound server run
// on the players' sound thread (MediaPlayerBackend), and the audio outputs
// are read there too (SoundOutputs). A file that does not play is logged
// and the playback reported stopped. A sound thread's call that has not
// come back within kBackendAnswerMs counts as a hung backend
// (SoundThreadWatch): the thread is left behind,
// the playbacks on it are reported stopped, and the next play starts on a
// new thread. While MediaPlayerBackend::kMaxStuckThreads threads are stuck
// at once, sounds are refused until the program starts again. GUI thread
// only.
class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBackendAnswerMs = SoundThreadWatch::kAnswerMs;
    // The longest hasVideoData waits for its answer.
    static constexpr int kProbeAnswerMs = 4500;

    explicit MediaPlayer(QObject *parent = nullptr);
    // Never waits for the sound thread: it ends by itself once free.
    ~MediaPlayer() override;

    // For the end of the program: asks every sound thread to end and waits
    // for those that are not stuck, at most `waitMs`; false when a thread
    // still runs then. A player used or deleted after it touches nothing of
    // the sound threads.
    static bool endSoundThreads(int waitMs = MediaPlayerBackend::kExitWaitMs);
    // A test seam: see MediaPlayerBackend::Gate; empty lets every call through.
    static void setBackendGateForTesting(MediaPlayerBackend::Gate gate);

    // The outputs as the sound thread last read them (SoundOutputs): never
    // waits for the sound server. Until the first reading, the default
    // output is the null device and no name is found.
    static QAudioDevice getDefaultAudioOutputDevice();
    // The output described by `name`, the default output first; null when
    // no output has that description.
    static QAudioDevice findAudioOutputDeviceByName(const QString &name);

    QString getActionID() const { return m_actionID; }
    void setActionID(const QString &actionID) { m_actionID = actionID; }
    // An overlapping player keeps playing under a newer one of the same action.
    void setOverlap(bool overlap) { m_overlap = overlap; }
    bool isOverlap() const { return m_overlap; }
    void setLoops(QMediaPlayer::Loops loops);
    // The file that is already set keeps playing; another one ends the
    // playback and is loaded by the next play().
    void setSource(const QString &path);
    QString source() const { return m_sourcePath; }
    // 0 silent .. 1 full.
    void setVolume(float volume);
    float volume() const;
    // A null device plays on the system's default output.
    void setAudioDevice(const QAudioDevice &device);
    // Plays on the output with this description, matched on the sound
    // thread when the output is made; the default output when none has it.
    void setAudioDeviceName(const QString &description);
    QAudioDevice audioDevice() const;
    void setAudioActionType(int &type) { m_actionType = type; }
    int audioActionType() const { return m_actionType; }
    // QMediaPlayer::PlaybackState: 0 stopped, 1 playing (all rounds of a
    // loop, and from the play() that starts it).
    int currentPlaybackState() const;

    void play();
    // From the beginning, whether playing or not.
    void replay();
    void stop();

    // Whether the file holds a video stream; false for a file that does not
    // load within a few seconds, and when the sound thread does not answer.
    bool hasVideoData(const QString &path);

signals:
    void sigStartPlaying(const QString &actionID);
    void sigStopPlaying(const QString &actionID);

private:
    // A sound thread, made when first needed; false while sounds are refused.
    bool ensureBackend();
    // Makes the backend player with the output settings given so far, or
    // replaces one that failed with a fresh one.
    void createPlayer();
    // Runs `job` on the sound thread in turn, under the watch for a hang.
    // `file` names the call in the log when it hangs; null: the source.
    // False when nothing was posted: no backend, or its thread takes no more.
    bool post(const QString &call, std::function<void(MediaPlayerBackend &)> job,
              const QString &file = QString());
    // This player's backend was on the thread left behind.
    void leaveHungThread();
    // Touches nothing of the backend, which may be gone.
    void forgetBackend();
    void startFromFreshLoad();
    // The file is ready (or refused) for the load of `generation`.
    void onLoaded(quint64 generation, const std::shared_ptr<SoundClip> &clip, const QString &error);
    void startAgainLater();
    void reportStop();
    void onPlaybackStateChanged(quint64 generation, int state);
    void onMediaStatusChanged(quint64 generation, int status, qint64 position);
    void onErrorOccurred(quint64 generation, const QString &reason);

    MediaPlayerBackend *m_backend = nullptr;
    std::shared_ptr<MediaPlayerBackend::SoundThread> m_thread;
    QList<QMetaObject::Connection> m_backendConnections;
    // Reports of an earlier backend player, or of a playback stopped or
    // loaded again since, are not the playback's now.
    quint64 m_generation = 0;
    bool m_hasPlayer = false;
    // The output settings, kept for a backend made later; a null device
    // is the system's default output.
    float m_volume = 1.0f;
    QAudioDevice m_device;
    QString m_outputName;
    QString m_actionID;
    QString m_sourcePath;
    int m_loops = QMediaPlayer::Once;
    int m_roundsPlayed = 0;
    int m_silentEnds = 0;
    // Whether sigStartPlaying was reported last, so that every start gets
    // exactly one stop.
    bool m_playing = false;
    // A playback was asked for and has not ended (it may not have started).
    bool m_wanted = false;
    bool m_overlap = false;
    int m_actionType = 0;
};
