#pragma once

#include <QAudioDevice>
#include <QMediaPlayer>
#include <QObject>
#include <QString>

class QAudioOutput;

// Plays one sound file for a soundboard action. sigStartPlaying and
// sigStopPlaying carry the action id the player was given; a playback that
// ends by itself or through stop() reports sigStopPlaying.
class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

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
    QAudioDevice audioDevice() const;
    void setAudioActionType(int &type) { m_actionType = type; }
    int audioActionType() const { return m_actionType; }
    // QMediaPlayer::PlaybackState: 0 stopped, 1 playing (all rounds of a loop).
    int currentPlaybackState() const;

    void play();
    // From the beginning, whether playing or not.
    void replay();
    void stop();

    // Whether the file holds a video stream; false for a file that does not
    // load within a few seconds.
    bool hasVideoData(const QString &path);

signals:
    void sigStartPlaying(const QString &actionID);
    void sigStopPlaying(const QString &actionID);

private:
    // Makes the backend player with the output settings given so far, or
    // replaces one that failed with a fresh one.
    void createPlayer();
    void startFromFreshLoad();
    void startAgainLater();
    void reportStop();
    void onPlaybackStateChanged(QMediaPlayer::PlaybackState state);
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onErrorOccurred();

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    // The output settings, kept for a backend made later; a null device
    // is the system's default output.
    float m_volume = 1.0f;
    QAudioDevice m_device;
    QString m_actionID;
    QString m_sourcePath;
    int m_loops = QMediaPlayer::Once;
    int m_roundsPlayed = 0;
    int m_silentEnds = 0;
    // Whether sigStartPlaying was reported last, so that every start gets
    // exactly one stop.
    bool m_playing = false;
    bool m_overlap = false;
    int m_actionType = 0;
};
