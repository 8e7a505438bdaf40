#include "keyslot/ovpicturefilelookup.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>

#include "OVCommon/src/ovfilestamps.h"

namespace {

// Enough for every picture of a large profile and its plugins; a full table
// starts over rather than keeping an order.
constexpr int kMaxEntries = 4096;

bool isFile(const QString &file)
{
    return !file.isEmpty() && QFileInfo(file).isFile();
}

// A file added, removed or renamed in a folder changes the folder's own
// modification and change time.
QByteArray folderStamp(const QString &file)
{
    return OVFileStamps::shared().folderStamp(QFileInfo(file).path());
}

} // namespace

OVPictureFileLookup &OVPictureFileLookup::shared()
{
    static OVPictureFileLookup lookup;
    return lookup;
}

QStringList OVPictureFileLookup::existing(char kind, const QString &name, const Resolve &resolve)
{
    const QString file = resolve(name);
    if (file.isEmpty())
        return probe(file, name, resolve);
    const QString key = QLatin1Char(kind) + file;
    const QByteArray stamp = folderStamp(file);
    {
        QMutexLocker locker(&m_mutex);
        const auto found = m_entries.constFind(key);
        if (found != m_entries.cend() && found->folderStamp == stamp)
            return found->files;
    }
    const QStringList files = probe(file, name, resolve);
    QMutexLocker locker(&m_mutex);
    if (m_entries.size() >= kMaxEntries)
        m_entries.clear();
    m_entries.insert(key, Entry{stamp, files});
    return files;
}

void OVPictureFileLookup::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

QStringList OVPictureFileLookup::probe(const QString &file, const QString &name,
                                       const Resolve &resolve)
{
    if (isFile(file))
        return {file};
    QStringList found;
    if (name.isEmpty())
        return found;
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats) {
        const QString candidate = resolve(name + '.' + QString::fromLatin1(format));
        if (isFile(candidate))
            found.append(candidate);
    }
    return found;
}
