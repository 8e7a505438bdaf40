/*
 * Unpacks and packs zip archives through QuaZip, each job running on a worker thread of its own
 * and reporting back by queued signal emissions. Unpacking first walks the whole entry list in
 * checkEntries, refusing the archive on any bad name, link, count or size, then walks it again
 * through extractEntry and copyEntry, while an Extraction records each file and folder it creates
 * so that rollBack can remove them when the run fails. Packing gathers the queued files and
 * folders into PackEntry items, and writeArchive streams each one through writeEntry into a
 * temporary file that is renamed over the target. Both kinds of run poll a shared atomic cancel
 * flag between entries and between blocks; stopRun sets that flag and then waits for the thread.
 */
#include "ovlibrary/storage/zipmanager.h"

#include "ovlibrary/storage/regularfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QList>
#include <QMetaObject>
#include <QTemporaryFile>
#include <QThread>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

// Each read from an entry or a source file takes at most 64 KiB, so a copy holds little memory and
// the cancel flag is checked at least once per block.
constexpr qint64 kBlockSize = 64 * 1024;

// Profile archives hold manifests and key images: far below these. They
// keep a hostile archive from filling the disk or running for minutes.
constexpr int kMaxEntries = 10000;
// 256 MiB, summed once over the declared sizes in checkEntries and again over the bytes actually
// written in copyEntry.
constexpr qint64 kMaxUnpackedBytes = 256LL * 1024 * 1024;
// An entry above the floor may unpack to at most this many times its
// packed size; ordinary files (images, indented JSON) stay far below it.
constexpr qint64 kMaxRatio = 200;
// Below 1 MiB unpacked no ratio is enforced, so a small file that compresses very well still
// passes.
constexpr qint64 kRatioFloor = 1024 * 1024;
// The Unix file type bits of st_mode; 0120000 is the symbolic link type.
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixSymLink = 0120000;

// For example, countText(3, 12) gives "3/12", the count string used by both progress signals.
QString countText(int done, int total)
{
    return QStringLiteral("%1/%2").arg(done).arg(total);
}

// Both jobs start with this as their error when a password is given, so no archive is opened and
// the run ends with the error signal.
const QString kNoEncryption = QStringLiteral("Encrypted archives are not supported");

bool isSymLinkEntry(const QuaZipFileInfo64 &info)
{
    // Archivers on Unix keep the file's st_mode in the high 16 bits of the external attributes, so
    // shifting by 16 and masking the type bits tells a link entry apart. An entry with no Unix
    // mode stored there does not count as a link.
    return ((info.externalAttr >> 16) & kUnixTypeMask) == kUnixSymLink;
}

bool ratioTooHigh(qint64 unpacked, qint64 packed)
{
    // For example, a 2 MiB entry packed to 10 KiB is refused: 2,097,152 is above the floor and
    // above 200 × 10,240 = 2,048,000. A packed size of 0 counts as 1, which lowers the limit to
    // 200 bytes.
    return unpacked > kRatioFloor && unpacked > kMaxRatio * qMax<qint64>(packed, 1);
}

// Checked against what the entry list declares and again against what is
// really written.
bool withinTotal(qint64 total, QString &error)
{
    // A total of exactly 256 MiB is still accepted; the error text gives the limit in bytes.
    if (total <= kMaxUnpackedBytes)
        return true;
    error = QStringLiteral("Archive unpacks to more than %1 bytes").arg(kMaxUnpackedBytes);
    return false;
}

// 0666 less the umask. Read from /proc: umask() reads it only by changing
// it, for every thread at once.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
    for (const QByteArray &line : text.split('\n')) {
        bool ok = false;
        // The text after "Umask:" is parsed as octal. For example, "Umask:\t0022" gives a mask of
        // 022 and a mode of 0666 & ~022 = 0644.
        const uint mask = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&ok, 8) : 0;
        if (ok)
            return 0666 & ~mode_t(mask);
    }
    // Without a readable Umask line, this is the mode a 022 umask would give.
    return 0644;
}

bool isInside(const QString &path, const QString &folder)
{
    // The added slash keeps a sibling such as "/data/packs2" from counting as inside
    // "/data/packs"; a folder is not inside itself.
    return path.startsWith(folder + QLatin1Char('/'));
}

// What one unpacking run created, so that a failed run can take it back.
class Extraction
{
public:
    // The target is cleaned and given forward slashes, so that entryPath's prefix test compares
    // paths of the same form.
    explicit Extraction(const QString &target)
        : m_target(QDir::cleanPath(QDir::fromNativeSeparators(target)))
    {
    }

    const QString &target() const { return m_target; }

    // Runs after checkEntries and before any entry is written. It creates the destination,
    // recording each folder it makes for rollBack, and then fixes the canonical path, which
    // switches on makeFolder's link check for every later folder. An empty canonical path fails
    // the run.
    bool prepareTarget(QString &error)
    {
        if (!makeFolder(m_target, error))
            return false;
        m_canonicalTarget = QFileInfo(m_target).canonicalFilePath();
        if (m_canonicalTarget.isEmpty()) {
            error = QStringLiteral("Cannot use the destination folder: ") + m_target;
            return false;
        }
        return true;
    }

    // The cleaned path of an entry, empty when it would leave the target.
    QString entryPath(const QString &name) const
    {
        // cleanPath folds "." and ".." parts, so "a/../../x" resolves outside the target and
        // yields empty. A name that cleans to the target itself, such as "./", also yields empty.
        const QString path = QDir::cleanPath(m_target + QLatin1Char('/') + name);
        return isInside(path, m_target) ? path : QString();
    }

    bool makeFolder(const QString &path, QString &error)
    {
        QStringList missing;
        // Walks upward from `path`, collecting each missing ancestor. It stops at one that exists,
        // at a link that points nowhere (exists() is false for it) or at the root.
        for (QString p = path; !QFileInfo::exists(p); p = QFileInfo(p).path()) {
            if (QFileInfo(p).isSymLink() || p == QFileInfo(p).path())
                break;
            missing.prepend(p);
        }
        // Created from the top down, because mkdir makes only one level at a time. A folder is
        // recorded only after it was made, so rollBack touches only folders from this run.
        for (const QString &folder : std::as_const(missing)) {
            if (!QDir().mkdir(folder)) {
                error = QStringLiteral("Cannot create folder: ") + folder;
                return false;
            }
            m_createdFolders.append(folder);
        }
        // Reached, for example, when an earlier entry "a" was a file and this entry needs "a" as a
        // folder.
        if (!QFileInfo(path).isDir()) {
            error = QStringLiteral("Not a folder: ") + path;
            return false;
        }
        // A link already lying in the destination must not carry a write
        // elsewhere.
        if (!m_canonicalTarget.isEmpty()) {
            // canonicalFilePath resolves links, so a folder that is, or lies under, a link
            // pointing out of the canonical target fails here.
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (canonical != m_canonicalTarget && !isInside(canonical, m_canonicalTarget)) {
                error = QStringLiteral("Folder leaves the destination: ") + path;
                return false;
            }
        }
        return true;
    }

    bool openFile(QFile &file, QString &error)
    {
        const QFileInfo info(file.fileName());
        // An existing link is refused so the write cannot follow it elsewhere.
        if (info.isSymLink() || info.isDir()) {
            error = QStringLiteral("Cannot replace: ") + file.fileName();
            return false;
        }
        const bool existed = info.exists();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = QStringLiteral("Cannot write file: ") + file.fileName();
            return false;
        }
        // Only a file that did not exist before is recorded, so rollBack deletes nothing that was
        // there before the run; a file that already existed is overwritten in place and left as it
        // is.
        if (!existed)
            m_createdFiles.append(file.fileName());
        return true;
    }

    void rollBack()
    {
        // Files go first so their folders can empty out; folders go in reverse creation order, so
        // children are removed before their parents. Clearing the lists makes a second call do
        // nothing.
        for (const QString &file : std::as_const(m_createdFiles))
            QFile::remove(file);
        for (auto it = m_createdFolders.crbegin(); it != m_createdFolders.crend(); ++it) {
            if (!QDir().rmdir(*it))
                QDir(*it).removeRecursively();
        }
        m_createdFiles.clear();
        m_createdFolders.clear();
    }

private:
    QString m_target;
    // Empty until prepareTarget succeeds, which leaves makeFolder's link check off for the
    // destination itself.
    QString m_canonicalTarget;
    QStringList m_createdFiles;
    // In creation order, with parents before their children.
    QStringList m_createdFolders;
};

// Counts what is really written: an entry list can understate sizes.
bool copyEntry(QuaZipFile &source, QFile &target, qint64 &writtenTotal,
               const std::atomic_bool &cancel, QString &error)
{
    const qint64 declared = source.usize();
    const qint64 packed = source.csize();
    qint64 written = 0;
    QByteArray block;
    // An empty read ends the loop; whether the unzip library failed is then read after close().
    while (!source.atEnd()) {
        if (cancel) {
            error = QStringLiteral("Cancelled");
            return false;
        }
        block = source.read(kBlockSize);
        if (block.isEmpty())
            break;
        written += block.size();
        writtenTotal += block.size();
        // With a declared size of 100 and a first 64 KiB block, the entry is refused before that
        // block is written.
        if (written > declared || ratioTooHigh(written, packed)) {
            error = QStringLiteral("Entry larger than declared: ") + source.getActualFileName();
            return false;
        }
        // writtenTotal runs across all entries of one run, so the limit applies to the whole
        // archive.
        if (!withinTotal(writtenTotal, error))
            return false;
        if (target.write(block) != block.size()) {
            error = QStringLiteral("Cannot write file: ") + target.fileName();
            return false;
        }
    }
    source.close();
    // Closing the entry gives the unzip library's result for it, which getZipError then reports.
    if (source.getZipError() != UNZ_OK) {
        error = QStringLiteral("Damaged entry: ") + source.getActualFileName();
        return false;
    }
    // Bytes still held in QFile's buffer reach the file here, so a failed write can also show up
    // at this point.
    if (!target.flush()) {
        error = QStringLiteral("Cannot write file: ") + target.fileName();
        return false;
    }
    return true;
}

// The first component of an entry's cleaned name, when the entry is or lies
// in a folder; empty for a file at the archive's top.
QString topFolderOf(const Extraction &extraction, const QString &name)
{
    // With target "/t": "pack/icons/a.png" gives "pack"; "pack/" gives relative "pack" (cleanPath
    // drops the slash), which has no slash but the name ends with "/", so it also gives "pack";
    // "readme.txt" gives empty.
    const QString relative = extraction.entryPath(name).mid(extraction.target().size() + 1);
    const qsizetype slash = relative.indexOf(QLatin1Char('/'));
    if (slash > 0)
        return relative.left(slash);
    return name.endsWith(QLatin1Char('/')) ? relative : QString();
}

// With `topFolder`, every entry must lie in one and the same top folder,
// whose name it receives.
bool sameTopFolder(const Extraction &extraction, const QString &name, QString *topFolder,
                   QString &error)
{
    if (!topFolder)
        return true;
    const QString top = topFolderOf(extraction, name);
    // The first entry sets the folder name and every later one must match it; a file at the top
    // has an empty top folder and fails.
    if (!top.isEmpty() && (topFolder->isEmpty() || top == *topFolder)) {
        *topFolder = top;
        return true;
    }
    error = QStringLiteral("Entry outside the archive's one top folder: ") + name;
    return false;
}

// Every name and size first: nothing is written for an archive that holds
// one bad entry or declares too much.
bool checkEntries(QuaZip &zip, const Extraction &extraction, int &count, QString &error,
                  QString *topFolder)
{
    count = 0;
    qint64 total = 0;
    // goToNextFile returns false both at the end of the list and on a read error; getZipError
    // after the loop tells the two apart.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            error = QStringLiteral("Cannot read the archive's entry list");
            return false;
        }
        if (isSymLinkEntry(info)) {
            error = QStringLiteral("Refused symbolic link entry: ") + info.name;
            return false;
        }
        // isSafeEntryName refuses names that are unsafe anywhere; entryPath refuses names that
        // clean to a path outside the target or to the target itself.
        if (!ZipManager::isSafeEntryName(info.name) || extraction.entryPath(info.name).isEmpty()) {
            error = QStringLiteral("Refused entry name: ") + info.name;
            return false;
        }
        if (!sameTopFolder(extraction, info.name, topFolder, error))
            return false;
        if (++count > kMaxEntries) {
            error = QStringLiteral("Archive holds more than %1 entries").arg(kMaxEntries);
            return false;
        }
        // The stored size is unsigned, so a value beyond qint64's range turns negative here and is
        // refused.
        const qint64 size = qint64(info.uncompressedSize);
        if (size < 0 || ratioTooHigh(size, qint64(info.compressedSize))) {
            error = QStringLiteral("Refused compression ratio of entry: ") + info.name;
            return false;
        }
        total += size;
        if (!withinTotal(total, error))
            return false;
    }
    if (zip.getZipError() != UNZ_OK) {
        error = QStringLiteral("Cannot read the archive's entry list");
        return false;
    }
    // An archive with no entries at all also fails here when a top folder is required.
    if (topFolder && topFolder->isEmpty()) {
        error = QStringLiteral("Archive holds no top folder");
        return false;
    }
    return true;
}

bool extractEntry(QuaZip &zip, Extraction &extraction, qint64 &writtenTotal,
                  const std::atomic_bool &cancel, QString &error)
{
    const QString name = zip.getCurrentFileName();
    // Every name was checked by checkEntries in this same archive, so the path is not empty here.
    const QString path = extraction.entryPath(name);
    if (name.endsWith(QLatin1Char('/')))
        return extraction.makeFolder(path, error);
    // The parent folders are created first, because a file need not be preceded by a folder entry
    // of its own.
    if (!extraction.makeFolder(QFileInfo(path).path(), error))
        return false;

    // Reads the zip's current entry, the one the caller's loop moved to.
    QuaZipFile source(&zip);
    if (!source.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read entry: ") + name;
        return false;
    }
    QFile target(path);
    if (!extraction.openFile(target, error))
        return false;
    return copyEntry(source, target, writtenTotal, cancel, error);
}

struct PackEntry
{
    QString path;
    QString name; // ends with "/" for a folder
};

// Depth first and sorted by name. Each folder is listed before its contents, so folder entries
// come ahead of their files. Links are recorded in `skipped` and never followed.
void collectFolder(const QString &path, const QString &name, bool withHidden,
                   QList<PackEntry> &entries, QStringList &skipped)
{
    entries.append({path, name + QLatin1Char('/')});
    QDir::Filters filters = QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot;
    if (withHidden)
        filters |= QDir::Hidden;
    const QFileInfoList children = QDir(path).entryInfoList(filters, QDir::Name);
    for (const QFileInfo &child : children) {
        const QString childName = name + QLatin1Char('/') + child.fileName();
        if (child.isSymLink())
            skipped.append(child.absoluteFilePath());
        else if (child.isDir())
            collectFolder(child.absoluteFilePath(), childName, withHidden, entries, skipped);
        else if (child.isFile())
            entries.append({child.absoluteFilePath(), childName});
    }
}

bool writeEntry(QuaZip &zip, const PackEntry &entry, int level, const std::atomic_bool &cancel,
                QString &error)
{
    // The new entry's details are filled from the file at `entry.path`.
    QuaZipNewInfo info(entry.name, entry.path);
    const bool folder = entry.name.endsWith(QLatin1Char('/'));
    QFile source;
    // Checked again on the opened file: one swapped for a pipe would block the job.
    if (!folder && RegularFile::open(source, entry.path) != RegularFile::Status::Ok) {
        error = QStringLiteral("Cannot read file: ") + entry.path;
        return false;
    }
    QuaZipFile target(&zip);
    // No password and no CRC are given; the data is deflated at `level`.
    if (!target.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, level)) {
        error = QStringLiteral("Cannot add entry: ") + entry.name;
        return false;
    }
    // A folder entry carries no data, so it skips the loop.
    while (!folder && !source.atEnd()) {
        if (cancel) {
            error = QStringLiteral("Cancelled");
            return false;
        }
        const QByteArray block = source.read(kBlockSize);
        // An empty read before the end means the read failed.
        if (block.isEmpty() || target.write(block) != block.size()) {
            error = QStringLiteral("Cannot pack file: ") + entry.path;
            return false;
        }
    }
    target.close();
    // Closing finishes the entry in the archive, and any failure to do so shows up in getZipError.
    if (target.getZipError() != ZIP_OK) {
        error = QStringLiteral("Cannot add entry: ") + entry.name;
        return false;
    }
    return true;
}

// Written to a file of its own beside the archive and renamed over it once
// complete: a failed run leaves a file already at that path as it was, and
// two runs never share a half-written file.
bool writeArchive(const QString &archivePath, const QList<PackEntry> &entries, int level,
                  const std::atomic_bool &cancel,
                  const std::function<void(const QString &, const QString &)> &progress,
                  QString &error)
{
    // The path is made absolute so that the self-check against entry.path works and the temporary
    // file lands beside the archive.
    const QString archive = QFileInfo(archivePath).absoluteFilePath();
    QTemporaryFile partial(archive + QStringLiteral(".XXXXXX.part"));
    if (!partial.open()) {
        error = QStringLiteral("Cannot create archive: ") + archivePath;
        return false;
    }
    // Closed so that QuaZip can open it by name; the file itself stays until `partial` is
    // destroyed.
    partial.close();

    QuaZip zip(partial.fileName());
    zip.setUtf8Enabled(true);
    bool ok = zip.open(QuaZip::mdCreate);
    if (!ok)
        error = QStringLiteral("Cannot create archive: ") + archivePath;
    int done = 0;
    for (const PackEntry &entry : entries) {
        if (!ok)
            break;
        // Never pack the archive being replaced.
        if (entry.path == archive)
            continue;
        // Cancel is checked before each entry; `ok` turning false stops the loop. The count's
        // total includes an entry skipped as the archive itself.
        ok = !cancel && writeEntry(zip, entry, level, cancel, error);
        if (ok)
            progress(entry.name, countText(++done, int(entries.size())));
    }
    // Closing writes the zip's central directory, so the archive is only complete after this.
    if (zip.isOpen())
        zip.close();
    if (ok && zip.getZipError() != ZIP_OK) {
        error = QStringLiteral("Cannot write archive: ") + archivePath;
        ok = false;
    }
    if (!ok)
        return false; // the temporary file removes itself
    // A temporary file is private to its owner; the archive gets the mode
    // of the file it replaces, or that of any new file.
    if (QFileInfo::exists(archive))
        partial.setPermissions(QFile::permissions(archive));
    else
        ::chmod(QFile::encodeName(partial.fileName()).constData(), newFileMode());
    // On disk before it takes the old archive's place, so a crash right
    // after the rename cannot leave an empty archive behind.
    if (!partial.open() || ::fsync(partial.handle()) != 0) {
        error = QStringLiteral("Cannot write archive: ") + archivePath;
        return false;
    }
    partial.close();
    // The rename replaces the old archive in one step, because the temporary file lies in the same
    // folder.
    if (std::rename(QFile::encodeName(partial.fileName()).constData(),
                    QFile::encodeName(archive).constData())
        != 0) {
        error = QStringLiteral("Cannot replace archive: ") + archivePath;
        return false;
    }
    // The file now lives under the archive's name and must not be removed together with `partial`.
    partial.setAutoRemove(false);
    return true;
}

} // namespace

ZipManager::ZipManager(QObject *parent)
    : QObject(parent)
{
}

ZipManager::~ZipManager()
{
    // The work lambdas capture `this`, so the thread has to end before the object goes away.
    stopRun();
}

void ZipManager::stopRun()
{
    if (!m_thread)
        return;
    *m_cancel = true;
    // wait() returns at once for a thread that has already finished; reset() then deletes the
    // QThread.
    m_thread->wait();
    m_thread.reset();
}

bool ZipManager::isSafeEntryName(const QString &name)
{
    // For example, "/etc/x", "a\\b" and "C:x" are refused here.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // "C:..." is absolute where the archive may be unpacked later.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    // Only a whole ".." part is refused, so "a/..b" passes while "a/../b" does not.
    return !parts.contains(QStringLiteral(".."));
}

void ZipManager::post(std::function<void()> emitter)
{
    // Queued to the thread this object lives in, so the emission happens later on that thread's
    // event loop, even when post is called from the worker.
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

bool ZipManager::start(std::function<void(const Cancel &)> work)
{
    if (m_thread && m_thread->isRunning())
        return false;
    // Joins and deletes a finished earlier thread. Each run then gets a new flag, so a flag set
    // for an old run never cancels the next one.
    stopRun();
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_thread.reset(QThread::create([work = std::move(work), cancel = m_cancel] { work(cancel); }));
    m_thread->start();
    return true;
}

void ZipManager::unPackage(const QString &archivePath, const QString &destinationFolder,
                           const QString &password, bool removeArchive)
{
    // For example, "icons.zip" gives "icons"; the test is case-sensitive, so "icons.ZIP" is kept
    // whole.
    QString name = QFileInfo(archivePath).fileName();
    if (name.endsWith(QLatin1String(".zip")))
        name.chop(4);

    // m_nameByTopFolder is read now, so calling the setter later does not change a run that has
    // already started.
    auto work = [this, archivePath, destinationFolder, name, removeArchive,
                 byTopFolder = m_nameByTopFolder,
                 encrypted = !password.isEmpty()](const Cancel &cancel) {
        QString topFolder;
        QString error = encrypted ? kNoEncryption : QString();
        Extraction extraction(destinationFolder);
        {
            QuaZip zip(archivePath);
            int total = 0;
            bool ok = error.isEmpty() && zip.open(QuaZip::mdUnzip);
            if (!ok && error.isEmpty())
                error = QStringLiteral("Cannot open archive: ") + archivePath;
            // checkEntries runs before prepareTarget, so a refused archive creates nothing, not
            // even the destination.
            ok = ok && checkEntries(zip, extraction, total, error,
                                    byTopFolder ? &topFolder : nullptr)
                && extraction.prepareTarget(error);
            int done = 0;
            qint64 written = 0;
            for (bool more = ok && zip.goToFirstFile(); ok && more; more = zip.goToNextFile()) {
                ok = !*cancel && extractEntry(zip, extraction, written, *cancel, error);
                if (ok) {
                    const QString entry = zip.getCurrentFileName();
                    const QString count = countText(++done, total);
                    post([this, entry, count] { emit unPackageProgress(entry, count); });
                }
            }
            if (ok && zip.getZipError() != UNZ_OK) {
                error = QStringLiteral("Cannot read archive: ") + archivePath;
                ok = false;
            }
            // A cancelled run also has `ok` false at this point, so it rolls back too.
            if (!ok)
                extraction.rollBack();
        }
        if (removeArchive)
            QFile::remove(archivePath);
        // A cancelled run emits nothing, not even an error.
        if (*cancel)
            return;
        if (!error.isEmpty())
            post([this, error] { emit unPackageError(error); });
        else
            post([this, folder = extraction.target(), name = byTopFolder ? topFolder : name] {
                emit unPackageFinish(folder, name);
            });
    };
    // The running job keeps its work; this call only reports why it did nothing.
    if (!start(work))
        post([this] { emit unPackageError(QStringLiteral("The job is still running")); });
}

void ZipManager::setNameByTopFolder(bool byTopFolder)
{
    m_nameByTopFolder = byTopFolder;
}

void ZipManager::addFile(const QString &path)
{
    // Entries stay queued after package(), which copies the queue without clearing it.
    m_queued.append({path, false});
}

void ZipManager::addDir(const QString &path)
{
    m_queued.append({path, true});
}

void ZipManager::setPackHidden(bool packHidden)
{
    m_packHidden = packHidden;
}

void ZipManager::package(const QString &archivePath, const QString &password, int level)
{
    // A copy, so the worker thread never reads m_queued.
    const QList<Queued> queued = m_queued;
    // qBound clamps the level; for example, 12 becomes 9 and -1 becomes 0.
    auto work = [this, archivePath, queued, level = qBound(0, level, 9), withHidden = m_packHidden,
                 encrypted = !password.isEmpty()](const Cancel &cancel) {
        QList<PackEntry> entries;
        QStringList skipped;
        QString error = encrypted ? kNoEncryption : QString();
        for (const Queued &item : queued) {
            const QFileInfo info(item.path);
            // A queued link is skipped before the hidden check. A hidden item is dropped silently.
            // A missing path, or one of the wrong kind, sets the error while the loop goes on, so
            // the last such path is the one named.
            if (info.isSymLink())
                skipped.append(info.absoluteFilePath());
            else if (!withHidden && info.isHidden())
                continue;
            else if (item.folder && info.isDir())
                collectFolder(info.absoluteFilePath(), info.fileName(), withHidden, entries,
                              skipped);
            else if (!item.folder && info.isFile())
                entries.append({info.absoluteFilePath(), info.fileName()});
            else
                error = QStringLiteral("Nothing to pack at: ") + item.path;
        }
        // Skipped links are reported even when the run later fails.
        for (const QString &link : std::as_const(skipped))
            post([this, link] {
                emit packageInfo(QStringLiteral("Symbolic link not packed: ") + link);
            });

        const auto progress = [this](const QString &name, const QString &count) {
            post([this, name, count] { emit packageProgress(name, count); });
        };
        // Nothing is written when a queued path already failed.
        if (error.isEmpty())
            writeArchive(archivePath, entries, level, *cancel, progress, error);
        if (*cancel)
            return;
        if (!error.isEmpty())
            post([this, error] { emit packageError(error); });
        else
            post([this, archivePath] { emit packageFinish(archivePath); });
    };
    if (!start(work))
        post([this] { emit packageError(QStringLiteral("The job is still running")); });
}

