#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Reading files that other programs or archives may have put in our folders.
// Only a regular file (or a link to one) is opened: a pipe, socket or device
// is refused without waiting, as opening a pipe would block until a writer
// comes.
class RegularFile
{
public:
    enum class Status { Ok, Missing, NotRegular, TooLarge, Unreadable };

    // Manifests, language files and other small JSON files of plugins and
    // packs are far smaller; anything larger is not theirs.
    static constexpr qint64 kMaxJsonBytes = 4 * 1024 * 1024;

    // Opens `path` read-only into `file` when it is a regular file. The open
    // never blocks, and the type is checked on the opened file itself, so a
    // file swapped for a pipe in between is refused too. `file` then has no
    // file name; pass `path` along where one is needed. A file that is not
    // regular is logged, naming the path.
    static Status open(QFile &file, const QString &path);

    // The whole content of `path`, at most `maxBytes`; empty unless the status
    // is Ok. The size is checked before anything is read, and a file that
    // grows while it is read is refused once it passes the bound. A file
    // that is not regular or too large is logged, naming the path.
    static QByteArray read(const QString &path, qint64 maxBytes);
    // The same, logging nothing: the caller tells what went wrong.
    static QByteArray read(const QString &path, qint64 maxBytes, Status &status);

    // True when `path` names a regular file or a link to one.
    static bool isRegular(const QString &path);

    // The file an image reader opens for `path` (the path itself, else the
    // path with an image format's ending, as plugin manifests name icons),
    // or an empty string when that is no regular file. For pictures loaded
    // by name (QPixmap, QIcon) while painting, where a check before the
    // open is enough.
    static QString imageFile(const QString &path);
};
