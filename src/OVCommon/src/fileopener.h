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

private:
    static bool openNow(const QUrl &address);
};
