#pragma once

#include <QString>

class QObject;

// Opens a folder in the desktop's file browser for the user and tells them
// when no program took it, so a click never ends in silence.
class OVFolderOpener
{
public:
    // `context`: the window asking; no message once it is gone.
    static void open(const QString &folder, QObject *context);
    static QString failureText(const QString &folder);
};
