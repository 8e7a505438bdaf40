/*
 * Holds decoded clips in one process-wide list under a mutex, most recently found or kept first. A
 * lookup matches the whole file stamp and moves its entry to the front. Keeping replaces any entry
 * of the same path and then trims the tail by total bytes and count. Stamps come from stat(), so a
 * file whose size, times, inode or device differ is another key.
 */
#include "ovlibrary/sound/soundclipcache.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

namespace {

struct Entry
{
    SoundFileStamp stamp;
    std::shared_ptr<SoundClip> clip;
};

struct Cache
{
    QMutex mutex;
    // Most recently played first.
    QList<Entry> entries;
};

Cache &cache()
{
    // Made once and never deleted, so it stays usable from any thread until the process ends.
    static auto *shared = new Cache;
    return *shared;
}

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Sums bytes as they stand now (a clip still decoding may grow later) and cuts from the first
// entry that passes kMaxBytes or whose index reaches kMaxClips: with 257 entries, index 256 goes.
// The newest entry goes too when it alone exceeds kMaxBytes.
void trim(QList<Entry> &entries)
{
    qint64 total = 0;
    for (int i = 0; i < entries.size(); ++i) {
        total += entries.at(i).clip->bytes();
        if (total > SoundClipCache::kMaxBytes || i >= SoundClipCache::kMaxClips) {
            entries.erase(entries.begin() + i, entries.end());
            return;
        }
    }
}

} // namespace

SoundFileStamp SoundFileStamp::of(const QString &path)
{
    SoundFileStamp stamp;
    stamp.path = path;
    struct stat status {};
    // A file that cannot be stat'ed gives a stamp with exists false and zeros, which equals
    // another failed stamp of the same path.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(status.st_size);
    stamp.modifiedNs = nanoseconds(status.st_mtim);
    stamp.changedNs = nanoseconds(status.st_ctim);
    stamp.inode = quint64(status.st_ino);
    stamp.device = quint64(status.st_dev);
    return stamp;
}

bool SoundFileStamp::operator==(const SoundFileStamp &other) const
{
    return path == other.path && exists == other.exists && size == other.size
        && modifiedNs == other.modifiedNs && changedNs == other.changedNs && inode == other.inode
        && device == other.device;
}

std::shared_ptr<SoundClip> SoundClipCache::find(const SoundFileStamp &stamp)
{
    Cache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    for (int i = 0; i < shared.entries.size(); ++i) {
        if (shared.entries.at(i).stamp == stamp) {
            shared.entries.move(i, 0);
            return shared.entries.first().clip;
        }
    }
    return nullptr;
}

void SoundClipCache::keep(const SoundFileStamp &stamp, std::shared_ptr<SoundClip> clip)
{
    Cache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    // Removed by path, not by stamp, so an older version of the file never stays beside the new
    // one.
    shared.entries.removeIf([&stamp](const Entry &entry) { return entry.stamp.path == stamp.path; });
    shared.entries.prepend({stamp, std::move(clip)});
    trim(shared.entries);
}

void SoundClipCache::forget(const SoundFileStamp &stamp, const std::shared_ptr<SoundClip> &clip)
{
    Cache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    // The clip must match too, so a newer clip kept meanwhile for the same file is not forgotten.
    shared.entries.removeIf(
        [&](const Entry &entry) { return entry.stamp == stamp && entry.clip == clip; });
}

void SoundClipCache::clear()
{
    QMutexLocker lock(&cache().mutex);
    cache().entries.clear();
}
