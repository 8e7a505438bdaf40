#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

// Version stamps of files and folders (`Utilities::fileVersionStamp`), kept
// while the kernel reports no change in the folder that holds them: a page
// turn looks at every key's picture and its folder, and those looks cost
// more than the rest of the turn. The kernel's reports are read before a
// kept stamp is trusted, so a change made before the call is always seen.
// A folder that cannot be watched (a resource, a relative or missing path,
// no watches left) is looked at every time.
class OVFileStamps
{
public:
    static OVFileStamps &shared();

    OVFileStamps();
    ~OVFileStamps();
    OVFileStamps(const OVFileStamps &) = delete;
    OVFileStamps &operator=(const OVFileStamps &) = delete;

    // A file's stamp: kept with the watch of the folder that holds it.
    QByteArray fileStamp(const QString &file);
    // A folder's own stamp (entries added, removed or renamed change it):
    // kept with the folder's own watch.
    QByteArray folderStamp(const QString &folder);

    int watchedFolders();

    // Within a batch, the kernel's reports are read once, when it begins:
    // a page's keys then cost no file system call at all.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

private:
    struct Folder
    {
        quint64 generation = 0;
        QByteArray ownStamp;
        QHash<QString, QByteArray> stamps;
    };
    enum class Change { Entry, Folder, Gone };

    QByteArray stamp(const QString &folder, const QString &name);
    Folder *watched(const QString &folder);
    void readReports();
    void apply(int watch, const QString &name, Change change);
    void forgetAll();

    QMutex m_mutex;
    QHash<QString, Folder> m_folders;
    // One kernel watch serves every spelling of a folder's path.
    QHash<int, QStringList> m_pathsOfWatch;
    quint64 m_generations = 0;
    int m_inotify = -1;
};
