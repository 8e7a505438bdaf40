#pragma once

#include <QtGlobal>

#include <vector>

// The pages of the program's libraries and other read-only files that a
// passing use made resident (a web view composing through the software
// OpenGL renderer runs its shader compiler) stay mapped, and counted as the
// program's memory, long after nothing runs them. A snapshot taken before
// that use tells them apart: a page mapped from a file, never written (so
// still the file's own) and absent from the snapshot is unmapped again. The
// system keeps it in its file cache, so a later use maps it back without a
// read from the disk.
class OVResidentPages
{
public:
    static OVResidentPages now();

    // Unmaps what became resident since the snapshot; returns the bytes.
    qint64 releaseNewSince() const;

private:
    struct Mapping
    {
        quintptr start = 0;
        quintptr end = 0;
        quint64 inode = 0;
        std::vector<quint64> pages; // the page map's entries
    };
    static std::vector<Mapping> readOnlyFileMappings();
    const Mapping *matching(const Mapping &mapping) const;

    std::vector<Mapping> m_mappings;
};
