#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Opens local files and folders with the desktop's default program, each on
// a short-lived thread of its own; the callers return at once.
class FileOpener
{
public:
    // A local path as a file address ("file:///home/..."); an address that
    // already is one is kept; empty for an empty path.
    static QUrl localAddress(const QString &path);
    // A failure is only logged.
    static void open(const QString &path);
    // Then `done` runs on the GUI thread with whether a program took the
    // file or folder; not once `context` is gone.
    static void open(const QString &path, QObject *context, std::function<void(bool opened)> done);

    // Qt starts xdg-open detached and calls that success before xdg-open has
    // looked for a program; run here, its exit status tells whether anything
    // took the address. One still running after a while has opened it and
    // is left to run.
    static bool runOpener(const QString &opener, const QUrl &address);

    // Opens on the calling thread, which it blocks: for callers that are a
    // short-lived thread already. A failure is logged.
    static bool openNow(const QUrl &address);
};
