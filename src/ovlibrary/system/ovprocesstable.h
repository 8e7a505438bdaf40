#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

// What /proc tells about the processes of this machine.
class OVProcessTable
{
public:
    // Processes read at most per scan: a bound on the work of one poll.
    static constexpr int kMaxProcesses = 32768;

    // The state letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z', ...), or 0
    // when no such process exists.
    static char processState(qint64 pid);
    // Whether a process can no longer do its work: gone, a zombie, or
    // stopped.
    static bool isDeadOrStopped(qint64 pid);
    // The ids of the running processes, at most kMaxProcesses of them.
    static QList<qint64> processIds();
    // The executable file of a process, as the kernel links it (without the
    // mark of a replaced file); empty when it cannot be read.
    static QString executableOf(qint64 pid);
    // The names of the running programs: each process's executable file
    // name, when it can be read, and its command name.
    static QSet<QString> programNames();
};
