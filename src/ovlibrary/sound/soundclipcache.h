#pragma once

#include <QString>

#include <memory>

#include "ovlibrary/sound/sounddecoder.h"

// The sound files decoded so far, so that a key pressed again plays without
// decoding: kept by path, size and modification time (a file replaced since
// is decoded again), the least recently played dropped beyond kMaxBytes. A
// file that does not decode is remembered too, and not tried again until it
// changes. Any thread.
class SoundClipCache
{
public:
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    // The file's samples, decoded now if need be; null when it does not
    // decode or is over the decoder's bounds.
    static std::shared_ptr<const DecodedSound> take(const QString &path);
    // Forgets everything; for the tests.
    static void clear();
};
