/*
 * Keeps one process-wide QCache of composed key entries, guarded by a mutex, with each entry
 * stored beside the fingerprint it was made from. find returns an entry only when the fingerprint
 * matches. On a mismatch it evicts the entry and keeps just its quality. store charges each entry
 * its byte cost against a byte budget.
 */
#include "keyslot/ovkeyimagecache.h"

#include <QMutexLocker>

OVKeyImageCache &OVKeyImageCache::instance()
{
    static OVKeyImageCache cache;
    return cache;
}

OVKeyImageCache::Entry OVKeyImageCache::find(const QString &key, const QByteArray &fingerprint)
{
    QMutexLocker locker(&m_mutex);
    const Stored *stored = m_entries.object(key);
    if (!stored)
        return {};
    if (stored->fingerprint != fingerprint) {
        Entry stale;
        stale.quality = stored->entry.quality;
        m_entries.remove(key);
        return stale;
    }
    return stored->entry;
}

void OVKeyImageCache::store(const QString &key, const QByteArray &fingerprint, const Entry &entry)
{
    QMutexLocker locker(&m_mutex);
    // The floor of 1 makes an entry with no image and no bytes still count against the budget.
    const qsizetype cost = qMax<qsizetype>(1, entry.cost());
    if (cost > m_entries.maxCost()) {
        m_entries.remove(key);
        return;
    }
    m_entries.insert(key, new Stored{fingerprint, entry}, cost);
}

void OVKeyImageCache::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

void OVKeyImageCache::setMaxBytes(qsizetype bytes)
{
    QMutexLocker locker(&m_mutex);
    m_entries.setMaxCost(bytes);
}

qsizetype OVKeyImageCache::heldBytes() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries.totalCost();
}
