/*
 * Opens and reads files only when they are regular files, so pipes, devices, sockets and folders
 * are refused rather than read or waited on. On Unix, ordinary paths are opened as a descriptor
 * and checked with fstat on that same descriptor, so the object checked is the object read. Qt
 * resource paths, and all paths on other platforms, are checked with QFileInfo and then opened by
 * name. open and the two-argument read log their refusals; the Status overload of read stays
 * quiet.
 */
#include "ovlibrary/storage/regularfile.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Growth is read in steps of this size, so the buffer follows the file.
constexpr qint64 kGrowthStep = 64 * 1024;

bool isResource(const QString &path)
{
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"));
}

void logRefused(const QString &path, RegularFile::Status status, qint64 maxBytes)
{
    if (status == RegularFile::Status::NotRegular)
        qWarning().noquote() << "Skipped, not a regular file:" << path;
    else if (status == RegularFile::Status::TooLarge)
        qWarning().noquote() << "Skipped, larger than" << maxBytes << "bytes:" << path;
}

// Pictures are looked up at every paint: each refused one is logged once.
void logRefusedPictureOnce(const QString &path)
{
    // Callers may come from any thread. The set is capped at 1000 paths to bound memory; after
    // that, new paths go unlogged.
    static QMutex mutex;
    static QSet<QString> logged;
    QMutexLocker locker(&mutex);
    if (logged.size() < 1000 && !logged.contains(path)) {
        logged.insert(path);
        logRefused(path, RegularFile::Status::NotRegular, 0);
    }
}

#ifdef Q_OS_UNIX
RegularFile::Status openDescriptor(QFile &file, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a pipe without a writer returns at once.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Any other open error is classified by stat: a special file is NotRegular, and anything
        // else, such as a permission failure, is Unreadable.
        if (errno == ENOENT || errno == ENOTDIR)
            return RegularFile::Status::Missing;
        // A socket cannot be opened at all; it is still no file of ours.
        struct stat info;
        const bool special = ::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode);
        return special ? RegularFile::Status::NotRegular : RegularFile::Status::Unreadable;
    }
    struct stat info;
    // The check runs on the descriptor that was actually opened, not on whatever the name points
    // to afterwards.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return RegularFile::Status::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Blocking mode has been restored so that reads wait for data. AutoCloseHandle hands the
    // descriptor to the QFile; it is closed here only if QFile refuses it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return RegularFile::Status::Unreadable;
    }
    return RegularFile::Status::Ok;
}
#endif

RegularFile::Status openByName(QFile &file, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return RegularFile::Status::Missing;
    if (!info.isFile())
        return RegularFile::Status::NotRegular;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? RegularFile::Status::Ok
                                          : RegularFile::Status::Unreadable;
}

RegularFile::Status openQuietly(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return RegularFile::Status::Missing;
#ifdef Q_OS_UNIX
    return isResource(path) ? openByName(file, path) : openDescriptor(file, path);
#else
    return openByName(file, path);
#endif
}

} // namespace

RegularFile::Status RegularFile::open(QFile &file, const QString &path)
{
    const Status status = openQuietly(file, path);
    logRefused(path, status, 0);
    return status;
}

QByteArray RegularFile::read(const QString &path, qint64 maxBytes)
{
    Status status;
    const QByteArray bytes = read(path, maxBytes, status);
    logRefused(path, status, maxBytes);
    return bytes;
}

QByteArray RegularFile::read(const QString &path, qint64 maxBytes, Status &status)
{
    Status result = Status::Unreadable;
    QByteArray bytes;
    QFile file;
    if (const Status opened = openQuietly(file, path); opened != Status::Ok) {
        result = opened;
    } else if (file.size() > maxBytes) {
        result = Status::TooLarge;
    } else {
        bytes = file.read(file.size());
        // The file may grow after size() is taken, so reading continues in 64 KiB steps up to
        // maxBytes+1 bytes. For example, with maxBytes 100 and size 80, a file that has grown gets
        // one more read of 21 bytes; 101 bytes exceeds the limit, so the result is TooLarge.
        while (bytes.size() <= maxBytes) {
            const QByteArray more = file.read(qMin(kGrowthStep, maxBytes + 1 - bytes.size()));
            if (more.isEmpty())
                break;
            bytes += more;
        }
        result = bytes.size() > maxBytes ? Status::TooLarge : Status::Ok;
        // A read error overrides TooLarge too, and any non-Ok result clears the bytes, so partial
        // data is never returned.
        if (file.error() != QFileDevice::NoError)
            result = Status::Unreadable;
    }
    if (result != Status::Ok)
        bytes.clear();
    status = result;
    return bytes;
}

bool RegularFile::isRegular(const QString &path)
{
    // QFileInfo follows symlinks, so a link to a regular file counts as regular.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString RegularFile::imageFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    QString found;
    if (QFileInfo::exists(path)) {
        found = path;
    } else {
        // Asked at every paint: the list of formats is built once.
        static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        // The first existing candidate wins, in Qt's format order; for example, "icons/logo" with
        // only "icons/logo.png" present resolves to that file.
        for (const QByteArray &format : formats) {
            const QString candidate = path + QLatin1Char('.') + QString::fromLatin1(format);
            if (QFileInfo::exists(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    const QFileInfo info(found);
    if (found.isEmpty() || info.isFile())
        return found;
    // Only an entry that exists but is neither a file nor a folder, such as a pipe, gets logged.
    if (!info.isDir()) // a folder is no picture, but nothing odd either
        logRefusedPictureOnce(found);
    return {};
}
