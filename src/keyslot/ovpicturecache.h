#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

class QIODevice;

// Stored pictures decoded at the size a key shows them, by file, size and
// the file's version (size and modification), shared by all keys: a page of
// keys decodes each picture once and never copies its full-size image. A
// JPEG is scaled while it is decoded; other formats are decoded (plain PNGs
// by OVPngDecoder), then scaled once. Bounded by the bytes it holds; the
// least recently used go. Keys compose on pool threads, so every call may
// come from any thread.
class OVPictureCache
{
public:
    static constexpr qsizetype kDefaultMaxBytes = 16 * 1024 * 1024;
    // Pictures come from plugins and imported profiles: absurd sizes are
    // refused before they are decoded.
    static constexpr int kMaxSide = 4096;

    static OVPictureCache &shared();

    explicit OVPictureCache(qsizetype maxBytes = kDefaultMaxBytes);

    // `file` (an absolute path) decoded at `size`, or at its own size when
    // `size` is empty; a paintable 32-bit image, null when the file does
    // not decode. Decoded again only once the file changed.
    QImage picture(const QString &file, const QSize &size);

    void clear();
    void setMaxBytes(qsizetype bytes);
    qsizetype heldBytes() const;
    // How many times a file was decoded.
    int decodes() const { return m_decodes.loadRelaxed(); }

    // Palette, one-bit and other formats converted for painting.
    static QImage paintable(const QImage &image);
    static QImage scaled(const QImage &image, const QSize &size);

private:
    struct Entry
    {
        QImage image;
        QByteArray stamp;
    };
    // Files up to this size are read whole, so a PNG takes the fast path.
    static constexpr qint64 kMaxReadBytes = 32 * 1024 * 1024;
    QImage decode(const QString &file, const QSize &size);
    static QImage read(QIODevice &source, const QSize &size);

    mutable QMutex m_mutex;
    QCache<QString, Entry> m_entries;
    QAtomicInt m_decodes;
};
