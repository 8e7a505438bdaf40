/*
 * Reads the Linux /proc file system for a process's one-letter state, the list of process ids,
 * each executable path and the names processes run under. The readers fail soft, giving 0, an
 * empty string or a shorter list when a process has gone or a file cannot be read.
 */
#include "ovlibrary/system/ovprocesstable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The kernel marks the executable of a process whose file was replaced.
const QString kDeletedSuffix = QStringLiteral(" (deleted)");

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

} // namespace

char OVProcessTable::processState(qint64 pid)
{
    if (pid <= 0)
        return 0;
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // "pid (comm) S ...": the command may hold spaces and parentheses.
    const int close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return 0;
    return stat.at(close + 2);
}

bool OVProcessTable::isDeadOrStopped(qint64 pid)
{
    const char state = processState(pid);
    return state == 0 || state == 'Z' || state == 'X' || state == 'x' || state == 'T'
        || state == 't';
}

QList<qint64> OVProcessTable::processIds()
{
    QList<qint64> ids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // The cap counts only numeric entries, since names that are not numbers were skipped
        // above.
        if (ids.size() >= kMaxProcesses)
            break;
        ids.append(pid);
    }
    return ids;
}

QString OVProcessTable::executableOf(qint64 pid)
{
    if (pid <= 0)
        return {};
    QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (target.endsWith(kDeletedSuffix))
        target.chop(kDeletedSuffix.size());
    return target;
}

QSet<QString> OVProcessTable::programNames()
{
    QSet<QString> names;
    const QList<qint64> ids = processIds();
    for (const qint64 pid : ids) {
        const QString exe = executableOf(pid);
        if (!exe.isEmpty())
            names.insert(QFileInfo(exe).fileName());
        // Each process adds up to two names, its executable's file name and its comm, which may
        // differ; the set collapses duplicates.
        const QByteArray comm = readSmallFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
        if (!comm.isEmpty())
            names.insert(QString::fromUtf8(comm));
    }
    return names;
}
