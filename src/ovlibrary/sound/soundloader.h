#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "ovlibrary/sound/soundclip.h"

// Readies a sound file for a press on a worker thread of its own, so that
// neither the window nor the thread that talks to the sound server ever
// waits for a disk. A clip kept in memory is answered at once; another file
// is opened there and answered as soon as its first part is decoded, and the
// worker goes on decoding behind the playback: into a whole clip that later
// presses share (SoundClipCache) when its samples fit kMaxClipBytes, else
// into a window for this playback only. Any thread.
class SoundLoader
{
public:
    // The samples a file may take to be kept whole.
    static constexpr qint64 kMaxClipBytes = 16 * 1024 * 1024;
    // What is decoded before a press is answered: enough that the output
    // does not run dry at once.
    static constexpr int kFirstPartMs = 100;
    // Files read at the same time; past it a press is refused.
    static constexpr int kMaxWorkers = 16;

    struct Loaded
    {
        // Null, with the reason in `error`, when the file does not play.
        std::shared_ptr<SoundClip> clip;
        QString error;
    };
    using Done = std::function<void(Loaded)>;

    // `done` is called once, on the worker thread. `loop`: a window starts
    // over by itself at the end of the file (a whole clip is looped by its
    // player). A window is closed once the last copy of its clip goes.
    static void load(const QString &path, bool loop, Done done);
    // Workers still running.
    static int workers();
};
