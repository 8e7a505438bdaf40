#pragma once

#include <QAudioDevice>
#include <QList>
#include <QObject>
#include <QString>

// The audio outputs as the sound thread last read them, kept for the GUI
// thread, which never asks the media framework itself: the framework's
// first question connects to the sound server, and a server that does not
// answer holds that question for half a minute. Each sound thread reads the
// outputs when it starts and again whenever the framework reports a change.
// Until the first reading has come, the outputs are not known: the default
// output is the null device (which plays on the system's default) and the
// list is empty. GUI thread only, but for the two sound-thread statics.
class SoundOutputs : public QObject
{
    Q_OBJECT

public:
    // Never destroyed: the sound threads report to it at any time.
    static SoundOutputs *instance();

    // Whether a reading has come. The first question about the outputs
    // starts a sound thread to read them, if none runs.
    bool known();
    QAudioDevice defaultOutput();
    QList<QAudioDevice> outputs();
    // The output described by `description`, the default output first;
    // null when no output has that description or the outputs are not known.
    QAudioDevice find(const QString &description);

    // On the sound thread: reads the outputs for `receiver` now and at
    // every change the framework reports, for as long as `anchor` lives.
    static void watchOnSoundThread(QObject *anchor, SoundOutputs *receiver);
    // On the sound thread, from the framework itself.
    static QAudioDevice findNow(const QString &description);

signals:
    // A reading that differs from the one before.
    void changed();

private:
    SoundOutputs() = default;
    void ask();
    void take(const QAudioDevice &defaultOutput, const QList<QAudioDevice> &outputs);

    bool m_asked = false;
    bool m_known = false;
    QAudioDevice m_default;
    QList<QAudioDevice> m_outputs;
};
