/*
 * Reads Linux /proc to get one process's state letter and to gather the names of running programs.
 * Each file read is capped at 4096 bytes, and an unreadable entry contributes nothing.
 */
#include "ovprocesstable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An empty result stands for a file that cannot be opened, such as the file of a process that
    // has ended.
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
    // The state letter follows the last ')'. In "42 (my prog) S 1", ')' is at index 11, so index
    // 13 gives 'S'. Text too short to hold the letter gives 0.
    if (close < 0 || close + 2 >= stat.size())
        return 0;
    return stat.at(close + 2);
}

bool OVProcessTable::isDeadOrStopped(qint64 pid)
{
    const char state = processState(pid);
    // 0 (unreadable or gone) counts as dead, as do the zombie and dead letters Z, X and x. T and t
    // count as stopped.
    return state == 0 || state == 'Z' || state == 'X' || state == 'x' || state == 'T'
        || state == 't';
}

QSet<QString> OVProcessTable::programNames()
{
    QSet<QString> names;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int read = 0;
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // Numeric entries past kMaxProcesses are not examined, which bounds one scan's work.
        if (++read > kMaxProcesses)
            break;
        // Both names are added: the exe link is often unreadable for other users' processes, and
        // the kernel truncates comm to 15 characters.
        const QString exe = QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        if (!exe.isEmpty())
            names.insert(QFileInfo(exe).fileName());
        const QByteArray comm = readSmallFile(QStringLiteral("/proc/") + entry + QStringLiteral("/comm")).trimmed();
        if (!comm.isEmpty())
            names.insert(QString::fromUtf8(comm));
    }
    return names;
}
