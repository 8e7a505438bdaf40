/*
 * Unmaps file pages that became resident after a snapshot. readOnlyFileMappings pairs each private
 * read-only line of /proc/self/maps that has an inode with that mapping's /proc/self/pagemap
 * entries. now() stores that list. releaseNewSince() reads the list afresh, finds each mapping's
 * twin in the snapshot and hands runs of new pages to madvise.
 */
#include "ovlibrary/system/ovresidentpages.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Bit 63 of a pagemap entry means the page is in memory.
constexpr quint64 kPresent = quint64(1) << 63;
// Set for a page of the file itself; a written (copied) page is anonymous.
constexpr quint64 kFilePage = quint64(1) << 61;

bool isFilePage(quint64 entry)
{
    return (entry & kPresent) && (entry & kFilePage);
}

// There is one 8-byte entry per page. With 4096-byte pages, start 0x400000 and end 0x403000 give 3
// entries, read from offset 1024 * 8 = 8192. A short read yields none.
std::vector<quint64> pageMapEntries(int pageMap, quintptr start, quintptr end)
{
    const quintptr pageSize = quintptr(sysconf(_SC_PAGESIZE));
    std::vector<quint64> entries((end - start) / pageSize);
    const off_t at = off_t(start / pageSize * sizeof(quint64));
    const ssize_t wanted = ssize_t(entries.size() * sizeof(quint64));
    if (pread(pageMap, entries.data(), size_t(wanted), at) != wanted)
        entries.clear();
    return entries;
}

} // namespace

OVResidentPages OVResidentPages::now()
{
    OVResidentPages snapshot;
    snapshot.m_mappings = readOnlyFileMappings();
    return snapshot;
}

// Private, never writable mappings of files: code and read-only data.
std::vector<OVResidentPages::Mapping> OVResidentPages::readOnlyFileMappings()
{
    std::vector<Mapping> mappings;
    QFile maps(QStringLiteral("/proc/self/maps"));
    const int pageMap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pageMap < 0 || !maps.open(QIODevice::ReadOnly)) {
        if (pageMap >= 0)
            ::close(pageMap);
        return mappings;
    }
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Anonymous mappings have five fields and no path, so they are skipped here.
        if (fields.size() < 6 || (fields.at(1) != "r-xp" && fields.at(1) != "r--p"))
            continue;
        Mapping mapping;
        mapping.inode = fields.at(4).toULongLong();
        const QList<QByteArray> range = fields.at(0).split('-');
        // Inode 0 means no file is behind the mapping.
        if (mapping.inode == 0 || range.size() != 2)
            continue;
        mapping.start = quintptr(range.at(0).toULongLong(nullptr, 16));
        mapping.end = quintptr(range.at(1).toULongLong(nullptr, 16));
        mapping.pages = pageMapEntries(pageMap, mapping.start, mapping.end);
        if (!mapping.pages.empty())
            mappings.push_back(std::move(mapping));
    }
    ::close(pageMap);
    return mappings;
}

const OVResidentPages::Mapping *OVResidentPages::matching(const Mapping &mapping) const
{
    for (const Mapping &kept : m_mappings) {
        if (kept.start == mapping.start && kept.end == mapping.end && kept.inode == mapping.inode)
            return &kept;
    }
    return nullptr;
}

qint64 OVResidentPages::releaseNewSince() const
{
    const quintptr pageSize = quintptr(sysconf(_SC_PAGESIZE));
    qint64 released = 0;
    for (const Mapping &mapping : readOnlyFileMappings()) {
        // A twin has the same start and end, so its entry list is as long as this one. Without a
        // twin, every present file page counts as new.
        const Mapping *before = matching(mapping);
        const auto isNew = [&](size_t page) {
            return isFilePage(mapping.pages[page]) && !(before && (before->pages[page] & kPresent));
        };
        // Example: pages 2, 3 and 4 are new and page 5 is not. That gives one madvise of 3 pages
        // from start + 2 * pageSize, which is 12288 bytes with 4096-byte pages.
        for (size_t page = 0; page < mapping.pages.size();) {
            if (!isNew(page)) {
                ++page;
                continue;
            }
            size_t last = page;
            while (last + 1 < mapping.pages.size() && isNew(last + 1))
                ++last;
            const size_t count = last - page + 1;
            // Only runs the kernel accepted are counted.
            if (madvise(reinterpret_cast<void *>(mapping.start + page * pageSize), count * pageSize,
                        MADV_DONTNEED) == 0)
                released += qint64(count * pageSize);
            page = last + 1;
        }
    }
    return released;
}
