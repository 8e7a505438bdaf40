/*
 * Helpers for tests where a program quits while a sound loops. startLooping runs inside the child:
 * it polls the sound outputs until the named one is listed, then starts an endlessly looping
 * MediaPlayer and waits for its start signal. runChildren runs in the parent and launches the same
 * test function as a child process again and again. The runs happen under load, and the exit of
 * each is checked.
 */
#include "quitwhileplaying.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>

#include "busyloops.h"
#include "childtestrun.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "ovlibrary/sound/soundoutputs.h"
#include "volumechurn.h"

namespace QuitWhilePlaying {

MediaPlayer *startLooping(const QString &path, const QString &output, QString *failure)
{
    // The output list is refreshed on every poll, so an output reported later is still seen; the
    // wait gives up after kStepMs.
    const bool read = QTest::qWaitFor(
        [&output] {
            SoundOutputs::instance()->refresh();
            return !MediaPlayer::findAudioOutputDeviceByName(output).isNull();
        },
        kStepMs);
    if (!read) {
        *failure = QStringLiteral("the outputs read do not hold %1").arg(output);
        return nullptr;
    }
    auto *player = new MediaPlayer(QCoreApplication::instance());
    player->setActionID(QStringLiteral("action-quit"));
    player->setSource(path);
    player->setAudioDeviceName(output);
    player->setLoops(QMediaPlayer::Infinite);
    // The spy exists before play() is called, so a start signalled during play() itself is still
    // caught.
    QSignalSpy started(player, &MediaPlayer::sigStartPlaying);
    player->play();
    if (started.wait(kStepMs))
        return player;
    *failure = QStringLiteral("the sound did not start");
    return nullptr;
}

QString runChildren(const QString &testFunction, const QProcessEnvironment &environment,
                    const QString &sink, int runs, int status,
                    const std::function<bool(const QString &output)> &check)
{
    // Both stay in scope across every run, so all children face the same load and the same volume
    // changes.
    const BusyLoops busy(4);
    const VolumeChurn events(sink);
    for (int run = 1; run <= runs; ++run) {
        QString output;
        const int code = ChildTestRun::run(testFunction, environment, &output);
        // A run passes only when its exit code matches, its output has no "Assertion" text, and
        // the optional check, when given, accepts the output.
        const bool ended = code == status && !output.contains(QLatin1String("Assertion"))
            && (!check || check(output));
        if (!ended)
            return QStringLiteral("run %1 of %2 ended with %3 (-1: crashed or hung):\n%4")
                .arg(run).arg(runs).arg(code).arg(output);
    }
    // Zero changes means the children never faced volume events, so the passing runs would prove
    // nothing.
    if (events.changes() == 0)
        return QStringLiteral("the sink's volume never changed");
    return QString();
}

} // namespace QuitWhilePlaying
