/*
 * Keeps decoded pictures in a byte-bounded QCache under one mutex, keyed by path and target size
 * and tagged with the file's version stamp, so a changed file misses. A miss decodes outside the
 * lock. Small files are read whole into a per-thread buffer and tried with OVPngDecoder. Other
 * files go through read(), which lets QImageReader pick the format, refuses oversized images and
 * finishes with paintable() and scaled().
 */
#include "keyslot/ovpicturecache.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMutexLocker>

#include "keyslot/ovpngdecoder.h"
#include "ovlibrary/storage/regularfile.h"
#include "OVCommon/src/utilities.h"

namespace {

// Either side over kMaxSide refuses the picture. A header QImageReader cannot read reports (-1,
// -1) and passes here, so read() checks again after decoding.
bool tooLarge(const QSize &size)
{
    return size.width() > OVPictureCache::kMaxSide || size.height() > OVPictureCache::kMaxSide;
}

QString entryKey(const QString &file, const QSize &size)
{
    return file + QLatin1Char('\n') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height());
}

// Only JPEG decodes straight to a smaller size (libjpeg scales its blocks);
// other handlers would decode at full size and scale anyway.
bool scalesWhileDecoding(const QImageReader &reader)
{
    return reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize);
}

// A pool thread reads its files into the same buffer each time: a fresh one
// costs a page fault per page. Larger than this, it is given back.
constexpr qsizetype kMaxKeptBytes = 4 * 1024 * 1024;
thread_local QByteArray t_fileBytes;

// Reads until the reported size is filled or read() returns nothing, then trims to what arrived.
// False for an empty or unreadable file, which decode() turns into a null image.
bool readWhole(QFile &source, QByteArray &bytes)
{
    bytes.resize(source.size());
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 got = source.read(bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return done > 0;
}

} // namespace

OVPictureCache &OVPictureCache::shared()
{
    static OVPictureCache cache;
    return cache;
}

OVPictureCache::OVPictureCache(qsizetype maxBytes) : m_entries(maxBytes) {}

QImage OVPictureCache::picture(const QString &file, const QSize &size)
{
    const QByteArray stamp = Utilities::fileVersionStamp(file);
    const QString key = entryKey(file, size);
    {
        QMutexLocker locker(&m_mutex);
        const Entry *entry = m_entries.object(key);
        if (entry && entry->stamp == stamp)
            return entry->image;
    }
    // Done without the lock, so lookups never wait on a decode. Two threads missing the same key
    // both decode, and the later insert wins.
    const QImage image = decode(file, size);
    // A null image still costs 1. A file that fails to decode is then cached and not decoded again
    // until its stamp changes.
    const qsizetype cost = qMax<qsizetype>(1, image.sizeInBytes());
    QMutexLocker locker(&m_mutex);
    // An image costing more than the whole budget is not kept, and the key's old entry with its
    // outdated stamp is dropped.
    if (cost <= m_entries.maxCost())
        m_entries.insert(key, new Entry{image, stamp}, cost);
    else
        m_entries.remove(key);
    return image;
}

// The first frame only; animated files are the animation's business.
QImage OVPictureCache::decode(const QString &file, const QSize &size)
{
    m_decodes.fetchAndAddRelaxed(1);
    QFile source;
    if (RegularFile::open(source, file) != RegularFile::Status::Ok)
        return {};
    // Beyond kMaxReadBytes the file is streamed to QImageReader, skipping the PNG fast path and
    // the thread's buffer.
    if (source.size() > kMaxReadBytes)
        return read(source, size);
    QByteArray &bytes = t_fileBytes;
    if (!readWhole(source, bytes))
        return {};
    QImage image;
    // NotHandled covers non-PNG files and PNGs outside the fast path alike; both go to Qt's reader
    // on the same bytes.
    if (OVPngDecoder::decode(bytes, size, image, kMaxSide) != OVPngDecoder::Outcome::Decoded) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        image = read(buffer, size);
    }
    // Runs after either path, so one huge file's buffer is freed while ordinary ones stay for the
    // thread's next picture.
    if (bytes.capacity() > kMaxKeptBytes)
        bytes = QByteArray();
    return image;
}

// The format comes from the content: the device carries no file name.
QImage OVPictureCache::read(QIODevice &source, const QSize &size)
{
    QImageReader reader(&source);
    if (tooLarge(reader.size()))
        return {};
    // Only JPEG is asked to decode small. Any other format decodes at full size and is scaled once
    // below; scaled() returns an image already at `size` unchanged.
    const bool scaleNow = !size.isEmpty() && scalesWhileDecoding(reader);
    if (scaleNow)
        reader.setScaledSize(size);
    const QImage image = reader.read();
    if (image.isNull() || image.size().isEmpty() || tooLarge(image.size()))
        return {};
    return scaled(paintable(image), size);
}

QImage OVPictureCache::paintable(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    }
}

// Stretches without keeping the aspect ratio, e.g. 512×256 becomes 72×72. A null image, an empty
// `size` or an equal size come back as they are.
QImage OVPictureCache::scaled(const QImage &image, const QSize &size)
{
    if (image.isNull() || image.size() == size || size.isEmpty())
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void OVPictureCache::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

void OVPictureCache::setMaxBytes(qsizetype bytes)
{
    QMutexLocker locker(&m_mutex);
    m_entries.setMaxCost(bytes);
}

qsizetype OVPictureCache::heldBytes() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries.totalCost();
}
