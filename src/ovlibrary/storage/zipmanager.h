#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// One packing or unpacking job per object. The work runs on a thread of its
// own; every signal is delivered to the job's thread through its event loop,
// never during the call that started the job. Exactly one of the error and
// finish signals ends each run.
//
// Unpacking checks every entry before anything is written: a symbolic link,
// an absolute or drive-letter name, a ".." part, a backslash or a name that
// leaves the destination refuses the whole archive, and so do more than
// 10000 entries, more than 256 MiB unpacked in all, or an entry above 1 MiB
// that unpacks to more than 200 times its packed size. The sizes are
// checked as the entry list declares them and again as the bytes are
// written. A refused or failed run removes whatever it had created.
//
// Deleting a running job stops its work at the next entry or block, removes
// what that run had created and waits for its thread; no signal follows.
class ZipManager : public QObject
{
    Q_OBJECT

public:
    explicit ZipManager(QObject *parent = nullptr);
    ~ZipManager() override;

    // Unpacks `archivePath` into `destinationFolder` itself (created when
    // missing). Archives are never encrypted: a non-empty `password` ends the
    // run with the error signal. With `removeArchive` the archive file is
    // removed once the run is over, whether it succeeded or not.
    void unPackage(const QString &archivePath, const QString &destinationFolder,
                   const QString &password, bool removeArchive);
    // Off by default. On, an archive must hold exactly one folder at its top,
    // with every entry inside it, or it is refused before anything is
    // written; unPackageFinish then names that folder (an archive of a
    // plugin or icon pack folder, whatever the archive file is called).
    void setNameByTopFolder(bool byTopFolder);

    // Queue entries for package(): a file under its own name, a folder under
    // its name with everything in it. Symbolic links are never packed.
    void addFile(const QString &path);
    void addDir(const QString &path);
    // Whether hidden files and folders are packed, queued ones and those at
    // any depth below a queued folder; they are by default.
    void setPackHidden(bool packHidden);
    // Writes the queued entries to `archivePath`, deflated at `level` (0-9).
    // The archive is written to a temporary file of its own beside that path
    // and renamed over it once complete: a failed run leaves a file already
    // there untouched. As above, `password` must be empty.
    void package(const QString &archivePath, const QString &password, int level);

    // Whether `name` may be unpacked at all (the checks above that need no
    // destination).
    static bool isSafeEntryName(const QString &name);

signals:
    // Entry name, then "done/total".
    void unPackageProgress(QString entry, QString count);
    void unPackageError(QString error);
    // The destination folder, then the archive's file name without its
    // final ".zip", or with setNameByTopFolder the archive's top folder.
    void unPackageFinish(QString destinationFolder, QString name);
    void packageProgress(QString entry, QString count);
    // Things worth a log line that do not fail the run (a skipped link).
    void packageInfo(QString info);
    void packageFinish(QString archivePath);
    void packageError(QString error);

private:
    struct Queued
    {
        QString path;
        bool folder = false;
    };

    using Cancel = std::shared_ptr<std::atomic_bool>;

    // Runs `work` on a new thread with a fresh cancel flag; false (and
    // nothing started) while an earlier run of this job is still going.
    bool start(std::function<void(const Cancel &)> work);
    // Delivers `emitter` on the job's thread after the current call.
    void post(std::function<void()> emitter);
    void stopRun();

    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QList<Queued> m_queued;
    bool m_packHidden = true;
    bool m_nameByTopFolder = false;
};
