#include "ovlibrary/sound/soundclipcache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Entry
{
    QString path;
    qint64 size = 0;
    QDateTime modified;
    // Null for a file that did not decode.
    std::shared_ptr<const DecodedSound> sound;
};

struct Cache
{
    QMutex mutex;
    // Most recently played first.
    QList<Entry> entries;
};

Cache &cache()
{
    static auto *shared = new Cache;
    return *shared;
}

qint64 bytesOf(const Entry &entry)
{
    return entry.sound ? entry.sound->pcm.size() : 0;
}

void trim(QList<Entry> &entries)
{
    qint64 total = 0;
    for (int i = 0; i < entries.size(); ++i) {
        total += bytesOf(entries.at(i));
        if (total > SoundClipCache::kMaxBytes || i >= 256) {
            entries.erase(entries.begin() + i, entries.end());
            return;
        }
    }
}

} // namespace

std::shared_ptr<const DecodedSound> SoundClipCache::take(const QString &path)
{
    const QFileInfo info(path);
    Entry wanted{path, info.size(), info.lastModified(), nullptr};
    Cache &shared = cache();
    {
        QMutexLocker lock(&shared.mutex);
        for (int i = 0; i < shared.entries.size(); ++i) {
            const Entry &entry = shared.entries.at(i);
            if (entry.path == path && entry.size == wanted.size && entry.modified == wanted.modified) {
                shared.entries.move(i, 0);
                return shared.entries.first().sound;
            }
        }
    }
    // Decoded outside the lock: another thread's lookups go on meanwhile.
    auto decoded = std::make_shared<DecodedSound>();
    QString error;
    if (info.isFile() && SoundDecoder::decode(path, decoded.get(), &error))
        wanted.sound = std::move(decoded);
    QMutexLocker lock(&shared.mutex);
    shared.entries.removeIf([&path](const Entry &entry) { return entry.path == path; });
    shared.entries.prepend(wanted);
    trim(shared.entries);
    return wanted.sound;
}

void SoundClipCache::clear()
{
    QMutexLocker lock(&cache().mutex);
    cache().entries.clear();
}
