#pragma once

#include <QString>

// Questions about the applications running on this computer.
class UtilitiesMac
{
public:
    // Whether a process of this user runs the executable `application`, an
    // absolute path (links resolved); read from /proc/<pid>/exe, so other
    // users' processes, which do not show it, do not count.
    static bool applicationIsLaunched(const QString &application);
    // Opening the system's input-permission settings has no Linux target:
    // one log line says so.
    static void openAccessibilityWidow();
};
