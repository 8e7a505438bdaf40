#pragma once

#include <QString>

// Tells whether the profile store saved a page since mark(). The store
// writes a page from what it holds in memory, so a field added to the
// manifest on disk goes with the next save and stays while none happens.
class PageWrites
{
public:
    explicit PageWrites(const QString &profilePath) : m_profilePath(profilePath) {}
    // False when the manifest could not be read or written.
    bool mark() const;
    bool saved() const;

private:
    QString m_profilePath;
};
