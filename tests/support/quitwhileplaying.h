#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

#include "testsupport.h"

class MediaPlayer;

// Programs that end while a sound plays on an output the media framework
// has read: its engine follows the server's events on its own thread as
// the program ends, and must not take the end down with it.
namespace QuitWhilePlaying {

// How long each step of the child's start may take: the server is kept
// busy all along, which slows the media framework's first reading of the
// outputs most.
constexpr int kStepMs = 20000 * TestSupport::kSanitizerSlowdown;

// In the child: waits until the outputs read hold `output`, then plays
// `path` looping on it until it has started. The player is the
// application's child; null, with the step that did not come within
// kStepMs in `failure`, when it did not start.
MediaPlayer *startLooping(const QString &path, const QString &output, QString *failure);

// In the parent: runs `testFunction` in a child `runs` times, beside four
// busy loops and with the volume of `sink` changed all along. Each child
// must end with `status` (not crashed or hung), hold no assertion in its
// output, and pass `check` on it. Empty when all did, else the report of
// the first that did not.
QString runChildren(const QString &testFunction, const QProcessEnvironment &environment,
                    const QString &sink, int runs, int status,
                    const std::function<bool(const QString &output)> &check = {});

} // namespace QuitWhilePlaying
