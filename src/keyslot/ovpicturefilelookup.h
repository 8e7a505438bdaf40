#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// Which files a state picture's name stands for. Names in manifests often
// carry no extension, so finding the file means probing one candidate per
// image format; the answer is kept while the folder that holds the
// candidates stays unchanged (adding, removing or renaming a file there
// changes the folder), so a page shown again costs one look at the folder
// per key. Safe to use from any thread.
class OVPictureFileLookup
{
public:
    // Turns a picture name into a path; empty when the name may not be used.
    using Resolve = std::function<QString(const QString &name)>;

    static OVPictureFileLookup &shared();

    // `name` itself, else `name` with each image extension appended, each
    // resolved by `resolve`: the files that exist, best first. `kind` tells
    // resolvers apart whose paths may coincide (a page's, a plugin's).
    QStringList existing(char kind, const QString &name, const Resolve &resolve);

    void clear();

private:
    struct Entry
    {
        QByteArray folderStamp;
        QStringList files;
    };
    static QStringList probe(const QString &file, const QString &name, const Resolve &resolve);

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};
