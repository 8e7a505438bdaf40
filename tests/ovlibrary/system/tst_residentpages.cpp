/*
 * Checks OVResidentPages against a private file mapping whose page contents are known in advance.
 * A snapshot from now() followed by releaseNewSince() should drop pages first touched after the
 * snapshot, and keep pages that were resident before it or were written since. isMapped reads
 * /proc/self/pagemap to tell whether a virtual page is currently backed. PagedFile supplies the
 * file. Each test maps it, takes the snapshot, touches pages, checks presence and unmaps at the
 * end.
 */
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ovlibrary/system/ovresidentpages.h"

namespace {

// Every offset in the tests is a multiple of this page size, so each index lands in its own page;
// for example page 5 starts at 5 * kPage.
const long kPage = sysconf(_SC_PAGESIZE);
constexpr int kPages = 8;

bool isMapped(const void *address)
{
    const int pageMap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    quint64 entry = 0;
    // Pagemap has one 8-byte entry per virtual page, so the byte offset is the page number times
    // 8: with 4096-byte pages, address 0x5000 is page 5 and its entry is at offset 40.
    const off_t at = off_t(quintptr(address) / quintptr(kPage) * sizeof entry);
    // If open failed, pread on -1 fails too, so read is false and the page reports as not mapped.
    const bool read = pread(pageMap, &entry, sizeof entry, at) == ssize_t(sizeof entry);
    ::close(pageMap);
    // Bit 63 of a pagemap entry is the page-present flag.
    return read && (entry >> 63);
}

// A file of kPages pages, page n filled with the byte 'a' + n.
class PagedFile
{
public:
    PagedFile()
    {
        // When the temporary file cannot be opened its handle is -1, so the mmap in map fails and
        // returns null, which every test verifies.
        if (!m_file.open())
            return;
        for (int page = 0; page < kPages; ++page)
            m_file.write(QByteArray(int(kPage), char('a' + page)));
        m_file.flush();
    }
    char *map(int protection) const
    {
        // MAP_PRIVATE keeps writes in the process's own copy, so the file keeps its original
        // bytes.
        void *at = mmap(nullptr, size_t(kPage * kPages), protection, MAP_PRIVATE, int(m_file.handle()), 0);
        return at == MAP_FAILED ? nullptr : static_cast<char *>(at);
    }

private:
    QTemporaryFile m_file;
};

} // namespace

class TestResidentPages : public QObject
{
    Q_OBJECT

private slots:
    void pagesUsedSinceTheSnapshotAreUnmapped();
    void writtenPagesAndEarlierOnesStay();
};

void TestResidentPages::pagesUsedSinceTheSnapshotAreUnmapped()
{
    PagedFile file;
    const char *pages = file.map(PROT_READ);
    QVERIFY(pages);
    // The snapshot is taken after mapping but before any page is read, so pages 2 and 5 count as
    // new since it.
    const OVResidentPages before = OVResidentPages::now();
    QCOMPARE(pages[2 * kPage], 'c');
    QCOMPARE(pages[5 * kPage], 'f');
    QVERIFY(isMapped(pages + 2 * kPage));

    // The result is compared against the size in bytes of the two pages read since the snapshot.
    QVERIFY(before.releaseNewSince() >= 2 * kPage);
    QVERIFY(!isMapped(pages + 2 * kPage));
    QVERIFY(!isMapped(pages + 5 * kPage));
    // Read again from the file.
    QCOMPARE(pages[2 * kPage + 7], 'c');
    QCOMPARE(pages[5 * kPage], 'f');
    munmap(const_cast<char *>(pages), size_t(kPage * kPages));
}

void TestResidentPages::writtenPagesAndEarlierOnesStay()
{
    PagedFile file;
    const char *readOnly = file.map(PROT_READ);
    char *written = file.map(PROT_READ | PROT_WRITE);
    QVERIFY(readOnly && written);
    // Reading page 0 before the snapshot makes it resident beforehand, so it must survive the
    // release.
    QCOMPARE(readOnly[0], 'a');
    const OVResidentPages before = OVResidentPages::now();
    // Written, then made read-only, as a library's relocated data is: the
    // page is the program's own copy now.
    written[3 * kPage] = 'X';
    QVERIFY(mprotect(written, size_t(kPage * kPages), PROT_READ) == 0);

    // The return value is ignored; only the pages that stay are checked.
    before.releaseNewSince();
    QVERIFY(isMapped(readOnly));
    QVERIFY(isMapped(written + 3 * kPage));
    // The 'X' is still there, so the privately written copy was kept rather than reread from the
    // file.
    QCOMPARE(written[3 * kPage], 'X');
    munmap(const_cast<char *>(readOnly), size_t(kPage * kPages));
    munmap(written, size_t(kPage * kPages));
}

QTEST_GUILESS_MAIN(TestResidentPages)
#include "tst_residentpages.moc"
