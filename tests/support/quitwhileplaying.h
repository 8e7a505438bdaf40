#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

class MediaPlayer;

// Programs that end while a sound plays on an output the media framework
// has read: its engine follows the server's events on its own thread as
// the program ends, and must not take the end down with it.
namespace QuitWhilePlaying {

// In the child: waits until the outputs read hold `output`, then plays
// `path` looping on it until it has started. The player is the
// application's child; null when it did not start within `waitMs`.
MediaPlayer *startLooping(const QString &path, const QString &output, int waitMs);

// In the parent: runs `testFunction` in a child `runs` times, beside four
// busy loops and with the volume of `sink` changed all along. Each child
// must end with `status` (not crashed or hung), hold no assertion in its
// output, and pass `check` on it. Empty when all did, else the report of
// the first that did not.
QString runChildren(const QString &testFunction, const QProcessEnvironment &environment,
                    const QString &sink, int runs, int status,
                    const std::function<bool(const QString &output)> &check = {});

} // namespace QuitWhilePlaying
