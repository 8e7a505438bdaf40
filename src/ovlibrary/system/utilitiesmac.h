#pragma once

#include <QList>
#include <QString>

// Questions about the applications running on this computer.
class UtilitiesMac
{
public:
    // Desktop entries read at most per scan of the application folders, and
    // the largest entry file read: a bound on the work of one call.
    static constexpr int kMaxDesktopEntries = 4096;
    static constexpr qint64 kMaxDesktopEntryBytes = 64 * 1024;

    // Whether a process of this user runs the executable `application`, an
    // absolute path (links resolved); read from /proc/<pid>/exe, so other
    // users' processes, which do not show it, do not count.
    static bool applicationIsLaunched(const QString &application);
    // Opening the system's input-permission settings has no Linux target:
    // one log line says so.
    static void openAccessibilityWidow();
    // The running applications with a user interface: the canonical
    // executables of this user's processes that a desktop entry of the
    // application folders (user's first, then the system's) starts. Each
    // once, ordered by file name, then by path.
    static QList<QString> getAllRunningUIProcessInfo();
    // The program a desktop entry file starts: its Exec= program, looked up
    // in PATH when it is no absolute path, as a canonical path; empty when
    // the file is no application entry or the program is not found.
    static QString applicationOfDesktopEntry(const QString &desktopFile);
};
