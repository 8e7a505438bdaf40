#pragma once

#include <QString>

#include <memory>

#include "ovlibrary/sound/soundclip.h"

// Which file a clip was read from, as it was then: its size, its
// modification and status-change times and its inode. A file replaced since
// reads as another even when its old size and modification time were put
// back, since the status-change time and the inode cannot be set back.
struct SoundFileStamp
{
    QString path;
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    // Asks the file system; may wait on a slow disk.
    static SoundFileStamp of(const QString &path);
    bool operator==(const SoundFileStamp &other) const;
};

// The clips decoded so far, so that a key pressed again plays without
// reading its file: kept by the file's stamp (a file changed since is read
// again), the least recently played dropped beyond kMaxBytes or kMaxClips.
// Any thread.
class SoundClipCache
{
public:
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
    static constexpr int kMaxClips = 256;

    // The clip of the file as stamped, maybe still decoding; null when none.
    static std::shared_ptr<SoundClip> find(const SoundFileStamp &stamp);
    // Keeps `clip` for the file, in place of any clip of an older stamp.
    static void keep(const SoundFileStamp &stamp, std::shared_ptr<SoundClip> clip);
    // Forgets `clip`, when it is still the one kept for the file.
    static void forget(const SoundFileStamp &stamp, const std::shared_ptr<SoundClip> &clip);
    // Forgets everything; for the tests.
    static void clear();
};
