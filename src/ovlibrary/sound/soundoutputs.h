#pragma once

#include <QAudioDevice>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "ovlibrary/sound/mediaplayerbackend.h"

// The audio outputs as the sound thread last read them, kept for the GUI
// thread, which never asks the media framework itself: the framework's
// first question connects to the sound server, and a server that does not
// answer holds that question for half a minute. A reading is asked for
// with the first question and by refresh() (each opening of an output
// menu): the framework's own change report is not sent by every backend,
// so nothing waits for it. Until the first reading has come, the outputs
// are not known: the default output is the null device (which plays on the
// system's default) and the list is empty. GUI thread only.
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

    // Asks the sound thread for a fresh reading; readingCame() tells when
    // it is there. One reading is out at a time, and a look never starts a
    // sound thread after the first: a server that hangs holds one reading,
    // not one per look, and no more threads than the sounds themselves.
    // True when a reading is on its way.
    bool refresh();

signals:
    // A reading has come; it may be the same as the one before.
    void readingCame();

private:
    SoundOutputs();
    void read(const std::shared_ptr<MediaPlayerBackend::SoundThread> &thread);
    void take(const QAudioDevice &defaultOutput, const QList<QAudioDevice> &outputs);

    bool m_asked = false;
    bool m_known = false;
    // The thread a reading is out on, until it answers or is let go of.
    const MediaPlayerBackend::SoundThread *m_readingOn = nullptr;
    QAudioDevice m_default;
    QList<QAudioDevice> m_outputs;
};
