/*
 * Keeps file and folder version stamps per watched folder and invalidates them from inotify
 * reports. Pending reports are drained under the mutex before any kept stamp is returned. `stamp`
 * splits a path into a folder and a name, and `watched` adds a watch on first use and gives the
 * folder a fresh generation. `apply` bumps that generation and drops affected stamps. A stamp
 * looked up with the lock released is kept only if its folder's generation has not changed
 * meanwhile. `Batch` objects count nesting per thread, so reports are read once per outermost
 * batch.
 */
#include "OVCommon/src/ovfilestamps.h"

#include <QFile>
#include <QMutexLocker>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "OVCommon/src/utilities.h"

namespace {

// Every folder of a large profile's pictures and its plugins'; past that,
// folders are looked at every time.
constexpr int kMaxFolders = 4096;
// With IN_ONLYDIR, adding a watch on a non-folder fails, so `watched` gives nullptr for it.
constexpr uint32_t kChanges = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE
                              | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                              | IN_ONLYDIR;
// Each of these means the watch no longer covers the path it was added for.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// The depth of nested `Batch` objects on this thread.
thread_local int t_batches = 0;
// Whether reports have been read since this thread's outermost batch began.
thread_local bool t_batchHasRead = false;

QString withoutTrailingSlashes(QString path)
{
    // "/" is kept as is, and "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A link's target may change where no watch of ours sees it.
bool isLink(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

OVFileStamps &OVFileStamps::shared()
{
    static OVFileStamps stamps;
    return stamps;
}

// If this fails, `m_inotify` stays negative and `watched` always gives nullptr, so every stamp is
// looked up directly.
OVFileStamps::OVFileStamps()
    : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

OVFileStamps::~OVFileStamps()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

QByteArray OVFileStamps::fileStamp(const QString &file)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    // For example, "/pics/a.png" gives folder "/pics" and name "a.png", while "/a.png" gives
    // folder "/". Relative paths and paths ending in a slash are not kept.
    if (!file.startsWith(QLatin1Char('/')) || slash == file.size() - 1)
        return Utilities::fileVersionStamp(file);
    return stamp(slash == 0 ? QStringLiteral("/") : file.left(slash), file.mid(slash + 1));
}

QByteArray OVFileStamps::folderStamp(const QString &folder)
{
    if (!folder.startsWith(QLatin1Char('/')))
        return Utilities::fileVersionStamp(folder);
    return stamp(withoutTrailingSlashes(folder), QString());
}

int OVFileStamps::watchedFolders()
{
    QMutexLocker locker(&m_mutex);
    // Reads first so that folders dropped by pending Gone reports are not counted.
    readReports();
    return int(m_folders.size());
}

QByteArray OVFileStamps::stamp(const QString &folder, const QString &name)
{
    const QString path = name.isEmpty() ? folder
                         : folder == QLatin1String("/") ? folder + name
                                                        : folder + QLatin1Char('/') + name;
    quint64 generation = 0;
    {
        QMutexLocker locker(&m_mutex);
        // Outside a batch, every call reads. Inside one, only the first call on this thread reads,
        // and `exchange` marks that read as done.
        if (t_batches == 0 || !std::exchange(t_batchHasRead, true))
            readReports();
        const Folder *kept = watched(folder);
        if (!kept)
            return Utilities::fileVersionStamp(path);
        if (name.isEmpty() && !kept->ownStamp.isEmpty())
            return kept->ownStamp;
        if (const auto found = kept->stamps.constFind(name); found != kept->stamps.cend())
            return *found;
        // The generation is remembered so that a change while the lock is released keeps the fresh
        // result from being stored.
        generation = kept->generation;
    }
    // The stat runs without the lock, so other threads are not held up by it.
    const QByteArray stamp = Utilities::fileVersionStamp(path);
    if (!name.isEmpty() && isLink(path))
        return stamp;
    QMutexLocker locker(&m_mutex);
    // A change reported meanwhile may have come after the look.
    readReports();
    const auto folderKept = m_folders.find(folder);
    // If the folder was dropped or changed, the stamp is still returned but is not kept.
    if (folderKept == m_folders.end() || folderKept->generation != generation)
        return stamp;
    if (name.isEmpty())
        folderKept->ownStamp = stamp;
    else
        folderKept->stamps.insert(name, stamp);
    return stamp;
}

OVFileStamps::Folder *OVFileStamps::watched(const QString &folder)
{
    if (m_inotify < 0)
        return nullptr;
    const auto found = m_folders.find(folder);
    if (found != m_folders.end())
        return &*found;
    if (m_folders.size() >= kMaxFolders)
        return nullptr;
    const int watch = inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), kChanges);
    if (watch < 0)
        return nullptr;
    // The kernel gives the same watch descriptor to every path of one folder, so all its spellings
    // are listed under it.
    QStringList &paths = m_pathsOfWatch[watch];
    if (!paths.contains(folder))
        paths.append(folder);
    Folder &added = m_folders[folder];
    added.generation = ++m_generations;
    return &added;
}

void OVFileStamps::readReports()
{
    // Aligned so the buffer can be read as `inotify_event` records.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = ::read(m_inotify, buffer, sizeof buffer);
        // On the non-blocking descriptor, an empty queue gives -1, which ends the drain.
        if (count <= 0)
            return;
        for (ssize_t at = 0; at < count;) {
            const auto *report = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the header followed by `len` bytes of name.
            at += ssize_t(sizeof(inotify_event)) + report->len;
            // Reports were lost, so no kept stamp can be trusted.
            if (report->mask & IN_Q_OVERFLOW) {
                forgetAll();
                continue;
            }
            // Gone is checked first. A report that carries a name is about an entry, and one
            // without a name is about the folder itself.
            const Change change = (report->mask & kFolderGone) ? Change::Gone
                                  : report->len > 0          ? Change::Entry
                                                             : Change::Folder;
            apply(report->wd, report->len > 0 ? QFile::decodeName(report->name) : QString(), change);
        }
    }
}

void OVFileStamps::apply(int watch, const QString &name, Change change)
{
    const QStringList paths = m_pathsOfWatch.value(watch);
    for (const QString &path : paths) {
        const auto folder = m_folders.find(path);
        if (folder == m_folders.end())
            continue;
        if (change == Change::Gone) {
            m_folders.erase(folder);
            continue;
        }
        // Any change clears the folder's own stamp. An entry report drops only that name's stamp,
        // and a folder report keeps all entry stamps.
        folder->generation = ++m_generations;
        folder->ownStamp.clear();
        if (change == Change::Entry)
            folder->stamps.remove(name);
    }
    if (change == Change::Gone && m_pathsOfWatch.remove(watch))
        inotify_rm_watch(m_inotify, watch); // a moved folder keeps its watch
}

void OVFileStamps::forgetAll()
{
    for (Folder &folder : m_folders) {
        // The generation is bumped so that stamps being looked up right now are not stored.
        folder.generation = ++m_generations;
        folder.ownStamp.clear();
        folder.stamps.clear();
    }
}

OVFileStamps::Batch::Batch()
{
    // Only the outermost batch resets the flag, so nested batches share a single read.
    if (t_batches++ == 0)
        t_batchHasRead = false;
}

OVFileStamps::Batch::~Batch()
{
    --t_batches;
}
