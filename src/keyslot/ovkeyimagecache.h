#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QString>

// Composed key images and the bytes the device was sent for them, by key,
// so a page shown again sends bytes already encoded. An entry counts only
// for the fingerprint of what it was made from: looked up with another, it
// is dropped. Bounded by the bytes it holds; the least recently used go.
class OVKeyImageCache
{
public:
    struct Entry
    {
        QImage image;
        QByteArray bytes;        // the key as the device shows it
        QByteArray pressedBytes; // the key held down
        // The JPEG quality `bytes` took; kept from a dropped entry, since
        // the key's next picture likely fits at about the same.
        int quality = -1;
        qsizetype cost() const { return image.sizeInBytes() + bytes.size() + pressedBytes.size(); }
    };

    static constexpr qsizetype kDefaultMaxBytes = 24 * 1024 * 1024;

    static OVKeyImageCache &instance();

    // The entry `key` holds for `fingerprint`; an empty one when it holds
    // none or one made from something else, which then goes (its quality
    // stays in what is returned).
    Entry find(const QString &key, const QByteArray &fingerprint);
    // An entry larger than the whole cache is not kept.
    void store(const QString &key, const QByteArray &fingerprint, const Entry &entry);
    void clear();
    void setMaxBytes(qsizetype bytes);
    qsizetype heldBytes() const;

private:
    struct Stored
    {
        QByteArray fingerprint;
        Entry entry;
    };
    mutable QMutex m_mutex;
    QCache<QString, Stored> m_entries{kDefaultMaxBytes};
};
