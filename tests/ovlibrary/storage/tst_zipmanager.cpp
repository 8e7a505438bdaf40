/*
 * Exercises ZipManager's packing and unpacking on real files in temporary folders. Each job
 * reports its outcome through signals that the tests catch with QSignalSpy, and most tests wait on
 * the spy with a timeout so that a hung job fails instead of blocking. Helpers at the top build
 * the inputs: a deterministic binary block, deflated archives of zeros whose packed size is tiny
 * next to their unpacked size, and a byte patch that makes the declared entry sizes false. The
 * tests cover round trips, refusal of hostile names, bombs and passwords, rollback after failure,
 * leaving out hidden entries, the archive's mode bits, and naming by the top folder.
 */
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>


#include <sys/stat.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "ovlibrary/storage/zipmanager.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// Gives `size` varied bytes rather than a run of one value, so a wrong or shifted byte shows up
// when contents are compared; for example, i = 7 gives (917 + 1) & 0xff = 150.
QByteArray binaryBlock(int size)
{
    // Uninitialized is fine because the loop overwrites every byte; size 0 yields an empty array.
    QByteArray block(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        block[i] = char((i * 131 + i / 7) & 0xff);
    return block;
}

// Waits, without running the event loop, until `path` is gone; the job's
// thread has then done its work.
bool waitUntilRemoved(const QString &path)
{
    // Polls instead of calling QSignalSpy::wait, because wait would run the event loop and deliver
    // the very queued signal the caller wants to see still pending. The last check is repeated
    // after the loop, so a removal right at the 5 second deadline still counts.
    QDeadlineTimer deadline(5000);
    while (QFileInfo::exists(path) && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    return !QFileInfo::exists(path);
}

// `entries` deflated entries of `megabytes` MiB of zeros each: about 1 KiB
// packed per MiB.
bool writeZeroBomb(const QString &path, int entries, int megabytes)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The 1 MiB of zeros is written `megabytes` times per entry at deflate level 9, so
    // writeZeroBomb(path, 1, 512) stays under 510 KiB while unpacking to 512 MiB.
    const QByteArray block(1 << 20, '\0');
    for (int entry = 0; entry < entries; ++entry) {
        QuaZipFile file(&zip);
        // Entry names look like ordinary image entries, so only the sizes can make the unpacker
        // refuse the archive.
        const QuaZipNewInfo info(QString("Images/%1.png").arg(entry));
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 9))
            return false;
        for (int i = 0; i < megabytes; ++i)
            file.write(block);
        file.close();
    }
    zip.close();
    // The results of the individual writes are not checked; only the archive's last error decides
    // success.
    return zip.getZipError() == ZIP_OK;
}

// Sets the unpacked size of every entry, in its local header and in the
// central directory, to `size`.
bool declareSize(const QString &path, quint32 size)
{
    QByteArray bytes = readBytes(path);
    // Writes `size` little-endian into the four bytes at `offset` past each signature match, for
    // example 1000 = 0x3E8 becomes E8 03 00 00. The search resumes 4 bytes on, so no match is
    // patched twice.
    const auto patch = [&](const QByteArray &signature, int offset) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0;
             at = bytes.indexOf(signature, at + 4)) {
            for (int i = 0; i < 4; ++i)
                bytes[at + offset + i] = char((size >> (8 * i)) & 0xff);
        }
    };
    // In a ZIP local file header the uncompressed size sits 22 bytes after the signature.
    patch(QByteArray("PK\x03\x04", 4), 22);
    // In a ZIP central directory header the uncompressed size sits 24 bytes after the signature.
    patch(QByteArray("PK\x01\x02", 4), 24);
    return writeBytes(path, bytes);
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data adds rows that QFETCH reads in the
// matching test, which then runs once per row.
class TestZipManager : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void signalsFollowTheCall();
    void hostileArchives_data();
    void hostileArchives();
    void failedRunKeepsWhatWasThere();
    void passwordRefused();
    void packingMissingEntry();
    void deletedJobSendsNothing();
    void entryNames_data();
    void entryNames();
    void oversizedArchivesRefused_data();
    void oversizedArchivesRefused();
    void hiddenEntriesLeftOut();
    void failedPackKeepsOldArchive();
    void packedArchivePermissions_data();
    void packedArchivePermissions();
    void namedByTopFolder_data();
    void namedByTopFolder();
};

// Packs a tree that holds binary data, a non-ASCII name, a dot-named file, an empty folder and a
// symbolic link, then unpacks it and compares the result file by file.
void TestZipManager::roundTrip()
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath("source.ovProfile");
    QVERIFY(writeBytes(source + "/manifest.json", "{\"Name\": \"Work\"}"));
    QVERIFY(writeBytes(source + "/Images/key.png", binaryBlock(300000)));
    QVERIFY(writeBytes(source + "/profiles/C.ovProfile/manifest.json", "{}"));
    QVERIFY(writeBytes(source + QString::fromUtf8("/profiles/C.ovProfile/Images/图.png"), "x"));
    // Added through addDir, so with the job's default setting this dot file is packed, unlike in
    // hiddenEntriesLeftOut.
    QVERIFY(writeBytes(source + "/profiles/.hidden", "inside a folder: packed"));
    QVERIFY(QDir().mkpath(source + "/Empty"));
    QVERIFY(writeBytes(tmp.filePath("secret.txt"), "outside"));
    // The link points outside the source tree. The test expects it to be skipped, reported once
    // through packageInfo, and absent after unpacking.
    QVERIFY(QFile::link(tmp.filePath("secret.txt"), source + "/Images/link.txt"));

    ZipManager packer;
    QSignalSpy packed(&packer, &ZipManager::packageFinish);
    QSignalSpy info(&packer, &ZipManager::packageInfo);
    QSignalSpy packError(&packer, &ZipManager::packageError);
    packer.addFile(source + "/manifest.json");
    packer.addDir(source + "/Images");
    packer.addDir(source + "/profiles");
    packer.addDir(source + "/Empty");
    const QString archive = tmp.filePath("source.ovProfile.zip");
    // An empty password and compression level 9.
    packer.package(archive, QString(), 9);
    QVERIFY(packed.wait(5000));
    QCOMPARE(packError.count(), 0);
    QCOMPARE(packed.first().at(0).toString(), archive);
    QCOMPARE(info.count(), 1);
    QVERIFY(info.first().at(0).toString().contains("link.txt"));

    ZipManager unpacker;
    QSignalSpy finished(&unpacker, &ZipManager::unPackageFinish);
    QSignalSpy failed(&unpacker, &ZipManager::unPackageError);
    const QString destination = tmp.filePath("N.ovProfile");
    // With false the archive is kept. The second argument of unPackageFinish is the archive name
    // without its last suffix: "source.ovProfile.zip" gives "source.ovProfile".
    unpacker.unPackage(archive, destination, QString(), false);
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(finished.first().at(0).toString(), destination);
    QCOMPARE(finished.first().at(1).toString(), QString("source.ovProfile"));
    QVERIFY(QFileInfo::exists(archive));

    QMap<QString, QByteArray> expected = treeBytes(source);
    // The link was not packed, so it is dropped from the expected tree.
    expected.remove("Images/link.txt");
    QCOMPARE(treeBytes(destination), expected);
}

// Passing true as the fourth unPackage argument deletes the archive once it has been handled, and
// the test uses that deletion as the sign that the worker is done.
void TestZipManager::signalsFollowTheCall()
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("a.zip");
    QVERIFY(writeArchive(archive, {{"manifest.json", "{}"}}));

    ZipManager job;
    QSignalSpy finished(&job, &ZipManager::unPackageFinish);
    job.unPackage(archive, tmp.filePath("out"), QString(), true);
    // The archive is removed once the work is done; the signal still waits
    // for the event loop.
    QVERIFY(waitUntilRemoved(archive));
    // A count of zero here shows that the result is queued for the job's thread and not emitted
    // straight from the worker.
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    // "a.zip" without its suffix gives "a".
    QCOMPARE(finished.first().at(1).toString(), QString("a"));

    ZipManager broken;
    QSignalSpy error(&broken, &ZipManager::unPackageError);
    const QString notZip = tmp.filePath("b.zip");
    QVERIFY(writeBytes(notZip, "not an archive"));
    broken.unPackage(notZip, tmp.filePath("out2"), QString(), true);
    // A failed run removes the archive too, its error also waits for the event loop, and no
    // destination is created.
    QVERIFY(waitUntilRemoved(notZip));
    QCOMPARE(error.count(), 0);
    QVERIFY(error.wait(5000));
    QVERIFY(!QFileInfo::exists(tmp.filePath("out2")));
}

// In these rows, @ABS@ is replaced by the temporary folder's path, so absolute names and link
// targets point at real places outside the destination.
void TestZipManager::hostileArchives_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("outside"); // relative to the temporary folder

    // A good entry first: what it wrote must be taken back.
    const Entry good{"manifest.json", "{}"};
    QTest::newRow("parent folder") << QList<Entry>{good, {"../escape.txt", "x"}} << "escape.txt";
    QTest::newRow("inner parent folder")
        << QList<Entry>{good, {"Images/../../escape.txt", "x"}} << "escape.txt";
    QTest::newRow("absolute") << QList<Entry>{good, {"@ABS@/escape.txt", "x"}} << "escape.txt";
    QTest::newRow("drive letter") << QList<Entry>{good, {"C:/escape.txt", "x"}} << "escape.txt";
    QTest::newRow("backslash")
        << QList<Entry>{good, {"..\\escape.txt", "x"}} << "escape.txt";
    // 0120777 is the POSIX mode of a symbolic link with all permission bits set; the entry's
    // content is the link target.
    QTest::newRow("symbolic link")
        << QList<Entry>{good, {"Images/link.png", "@ABS@/victim/secret", 0120777}}
        << "victim/secret";
    // A link followed by a file written through that link; refusing the first entry alone is not
    // enough, since the whole run must fail.
    QTest::newRow("symbolic link then a write through it")
        << QList<Entry>{good, {"link", "@ABS@/victim", 0120777}, {"link/escape.txt", "x"}}
        << "victim/escape.txt";
}

void TestZipManager::hostileArchives()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, outside);
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.filePath("victim")));
    for (Entry &entry : entries) {
        entry.name.replace("@ABS@", tmp.path());
        entry.content.replace("@ABS@", tmp.path().toUtf8());
    }
    const QString archive = tmp.filePath("hostile.orvaneProfile");
    QVERIFY(writeArchive(archive, entries));

    ZipManager job;
    QSignalSpy failed(&job, &ZipManager::unPackageError);
    QSignalSpy finished(&job, &ZipManager::unPackageFinish);
    // The destination is two levels deep, so the test can check that its created parent "dest" is
    // removed as well.
    const QString destination = tmp.filePath("dest/N.ovProfile");
    job.unPackage(archive, destination, QString(), false);
    QVERIFY(failed.wait(5000));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!QFileInfo::exists(tmp.filePath(outside)));
    QVERIFY(!QFileInfo::exists(tmp.filePath("dest")));
    // Only the archive and the victim folder made beforehand may remain.
    QCOMPARE(treeBytes(tmp.path()).keys(), (QStringList{"hostile.orvaneProfile", "victim"}));
}

// A run that fails half-way takes back what it created, and only that.
void TestZipManager::failedRunKeepsWhatWasThere()
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("damaged.zip");
    const QByteArray marker = "0123456789-the-second-entry-0123456789";
    // Level 0 stores the entries uncompressed, so the marker appears verbatim in the archive bytes
    // and can be found and changed.
    QVERIFY(writeArchive(archive, {{"Images/a.png", "first"}, {"manifest.json", marker}}, 0));
    // Damage the stored second entry: its checksum no longer matches.
    QByteArray bytes = readBytes(archive);
    const qsizetype at = bytes.indexOf(marker);
    QVERIFY(at > 0);
    // Changing one byte keeps the size but breaks the checksum, so the failure comes after
    // Images/a.png was already written.
    bytes[at] = 'X';
    QVERIFY(writeBytes(archive, bytes));

    const QString destination = tmp.filePath("N.ovProfile");
    // A file that was already in the destination must survive the rollback.
    QVERIFY(writeBytes(destination + "/keep.txt", "mine"));
    ZipManager job;
    QSignalSpy failed(&job, &ZipManager::unPackageError);
    job.unPackage(archive, destination, QString(), false);
    QVERIFY(failed.wait(5000));
    QCOMPARE(treeBytes(destination), (QMap<QString, QByteArray>{{"keep.txt", "mine"}}));
}

// Our archives are never encrypted; asking for it is an error, not a
// silently unencrypted archive.
void TestZipManager::passwordRefused()
{
    QTemporaryDir tmp;
    QVERIFY(writeBytes(tmp.filePath("p/manifest.json"), "{}"));
    ZipManager packer;
    QSignalSpy packError(&packer, &ZipManager::packageError);
    packer.addFile(tmp.filePath("p/manifest.json"));
    // A non-empty password must fail the pack and leave no archive.
    packer.package(tmp.filePath("p.zip"), "secret", 9);
    QVERIFY(packError.wait(5000));
    QVERIFY(!QFileInfo::exists(tmp.filePath("p.zip")));

    const QString archive = tmp.filePath("a.zip");
    QVERIFY(writeArchive(archive, {{"manifest.json", "{}"}}));
    ZipManager unpacker;
    QSignalSpy unpackError(&unpacker, &ZipManager::unPackageError);
    // The password is also refused when unpacking, even though the archive itself is plain.
    unpacker.unPackage(archive, tmp.filePath("out"), "secret", false);
    QVERIFY(unpackError.wait(5000));
    QVERIFY(!QFileInfo::exists(tmp.filePath("out")));
}

void TestZipManager::packingMissingEntry()
{
    QTemporaryDir tmp;
    ZipManager job;
    QSignalSpy failed(&job, &ZipManager::packageError);
    QSignalSpy finished(&job, &ZipManager::packageFinish);
    // The only added file does not exist, so the pack must fail without creating out.zip.
    job.addFile(tmp.filePath("missing.json"));
    job.package(tmp.filePath("out.zip"), QString(), 9);
    QVERIFY(failed.wait(5000));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!QFileInfo::exists(tmp.filePath("out.zip")));
}

void TestZipManager::deletedJobSendsNothing()
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("a.zip");
    // 4 MiB of data gives the job enough work to still be busy when it is deleted.
    QVERIFY(writeArchive(archive, {{"big.bin", binaryBlock(4 << 20)}}));
    int signalsSeen = 0;
    QObject receiver;
    auto *job = new ZipManager;
    connect(job, &ZipManager::unPackageFinish, &receiver, [&] { ++signalsSeen; });
    connect(job, &ZipManager::unPackageError, &receiver, [&] { ++signalsSeen; });
    connect(job, &ZipManager::unPackageProgress, &receiver, [&] { ++signalsSeen; });
    job->unPackage(archive, tmp.filePath("out"), QString(), false);
    delete job;
    // The job's thread is over once it is deleted: whatever it had sent is
    // already queued and must be dropped.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(signalsSeen, 0);
}

void TestZipManager::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "manifest.json" << true;
    QTest::newRow("nested") << "profiles/A.ovProfile/manifest.json" << true;
    // A trailing slash marks a folder entry and is accepted.
    QTest::newRow("folder") << "Images/" << true;
    // Dots inside a name are not a parent component.
    QTest::newRow("dots in a name") << "a..b/c...json" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << "a/../../b" << false;
    // ".." as the final component is refused just like one in the middle.
    QTest::newRow("parent at the end") << "a/.." << false;
    QTest::newRow("absolute") << "/etc/x" << false;
    // A drive prefix without a slash is still refused.
    QTest::newRow("drive") << "c:x" << false;
    QTest::newRow("backslash") << "a\\b" << false;
}

void TestZipManager::entryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    // isSafeEntryName is static, so no job or archive is needed.
    QCOMPARE(ZipManager::isSafeEntryName(name), safe);
}

void TestZipManager::oversizedArchivesRefused_data()
{
    QTest::addColumn<QString>("kind");
    // The error column is matched as a substring of the first argument of unPackageError.
    QTest::addColumn<QString>("error"); // part of the error text

    QTest::newRow("510 KiB that unpack to 512 MiB") << "bomb" << "compression ratio";
    QTest::newRow("ratio of a small entry") << "ratio" << "compression ratio";
    // 268435456 bytes is 256 MiB; 300 entries of 1 MiB go over it.
    QTest::newRow("entries of 1 MiB, 300 MiB in all") << "total" << "more than 268435456 bytes";
    QTest::newRow("declared sizes lie") << "lie" << "big.png";
    // The test writes 10001 entries, because its loop runs while i <= 10000.
    QTest::newRow("too many entries") << "entries" << "more than 10000 entries";
}

// Refused before or while writing; either way nothing stays behind.
void TestZipManager::oversizedArchivesRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("big.orvaneProfile");
    if (kind == "bomb") {
        QVERIFY(writeZeroBomb(archive, 1, 512));
        // Checks that the bomb really is small on disk, so the refusal rests on the ratio and not
        // on the archive's size.
        QVERIFY(QFileInfo(archive).size() <= 510 * 1024);
    } else if (kind == "ratio") {
        // 2 MiB of zeros in one entry: small in absolute size, yet still over the ratio limit.
        QVERIFY(writeZeroBomb(archive, 1, 2));
    } else if (kind == "total") {
        // Entries of 1 MiB each stay below the ratio check: the total does it.
        QVERIFY(writeZeroBomb(archive, 300, 1));
    } else if (kind == "lie") {
        // 8 MiB of data that claims to be 1000 bytes. QuaZip stops reading at
        // the declared size and the check sum fails; the count of written
        // bytes would stop it otherwise.
        QVERIFY(writeArchive(archive, {{"Images/big.png", binaryBlock(8 << 20)}}));
        // Leaves 8 MiB of data behind headers that claim 1000 bytes.
        QVERIFY(declareSize(archive, 1000));
    } else {
        QList<Entry> entries;
        for (int i = 0; i <= 10000; ++i)
            entries.append({QString("Images/%1.png").arg(i), QByteArray()});
        // Empty entries at level 0 keep the archive small; only the count should trigger the
        // refusal.
        QVERIFY(writeArchive(archive, entries, 0));
    }

    ZipManager job;
    QSignalSpy failed(&job, &ZipManager::unPackageError);
    QSignalSpy finished(&job, &ZipManager::unPackageFinish);
    job.unPackage(archive, tmp.filePath("N.ovProfile"), QString(), false);
    // A longer timeout, since the bomb and lie rows may read a lot before they fail.
    QVERIFY(failed.wait(10000));
    QCOMPARE(finished.count(), 0);
    QVERIFY2(failed.first().at(0).toString().contains(error),
             qPrintable(failed.first().at(0).toString()));
    // Only the archive may remain; neither the destination nor any partly written file is left.
    QCOMPARE(treeBytes(tmp.path()).keys(), QStringList{"big.orvaneProfile"});
}

void TestZipManager::hiddenEntriesLeftOut()
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath("P.ovProfile");
    QVERIFY(writeBytes(source + "/.top", "hidden"));
    QVERIFY(writeBytes(source + "/manifest.json", "{}"));
    QVERIFY(writeBytes(source + "/profiles/.hidden", "hidden"));
    QVERIFY(writeBytes(source + "/profiles/.cache/inner.json", "hidden folder"));
    QVERIFY(writeBytes(source + "/profiles/C.ovProfile/manifest.json", "{}"));

    ZipManager job;
    // With hidden packing off, .top is dropped even though it was added directly, and so are
    // .hidden and the .cache folder with its contents.
    job.setPackHidden(false);
    QSignalSpy packed(&job, &ZipManager::packageFinish);
    job.addFile(source + "/.top");
    job.addFile(source + "/manifest.json");
    job.addDir(source + "/profiles");
    const QString archive = tmp.filePath("p.zip");
    job.package(archive, QString(), 9);
    QVERIFY(packed.wait(5000));
    QStringList entries = archiveEntries(archive);
    entries.sort();
    // Folder entries are listed with a trailing slash.
    QCOMPARE(entries, (QStringList{"manifest.json", "profiles/", "profiles/C.ovProfile/",
                                   "profiles/C.ovProfile/manifest.json"}));
}

// The old archive stays until a new one is complete, and a failed run leaves
// no partial file beside it.
void TestZipManager::failedPackKeepsOldArchive()
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("out.zip");
    QVERIFY(writeArchive(archive, {{"manifest.json", "old"}}));
    const QByteArray old = readBytes(archive);
    QVERIFY(writeBytes(tmp.filePath("p/manifest.json"), "{}"));
    QVERIFY(writeBytes(tmp.filePath("p/big.png"), binaryBlock(256 * 1024)));

    ZipManager job;
    QSignalSpy failed(&job, &ZipManager::packageError);
    job.addFile(tmp.filePath("p/manifest.json"));
    job.addFile(tmp.filePath("p/big.png"));
    {
        // The limit is held only while packing, so it is gone before the checks run. Level 0 keeps
        // the 256 KiB file from shrinking below 64 KiB.
        FileSizeLimit limit(64 * 1024);
        job.package(archive, QString(), 0);
        QVERIFY(failed.wait(5000));
    }
    QCOMPARE(readBytes(archive), old);
    // No temporary or partial file is left beside the old archive.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"out.zip"});

    ZipManager missing;
    QSignalSpy missingFailed(&missing, &ZipManager::packageError);
    missing.addFile(tmp.filePath("p/none.json"));
    // A pack that fails before writing anything also leaves the old archive byte for byte.
    missing.package(archive, QString(), 9);
    QVERIFY(missingFailed.wait(5000));
    QCOMPARE(readBytes(archive), old);
}

void TestZipManager::packedArchivePermissions_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<bool>("existed"); // a file was at the target already
    QTest::addColumn<int>("expected"); // mode bits of the archive

    // Creation mode 0666 masked by 022 gives 0644, and masked by 077 gives 0600.
    QTest::newRow("new, umask 022") << 022 << false << 0644;
    QTest::newRow("new, umask 077") << 077 << false << 0600;
    // Here expected is also the mode given to the existing file, 0640, which must survive the
    // replacement.
    QTest::newRow("replaced keeps its mode") << 022 << true << 0640;
}

// A new archive gets what any file the user creates gets, neither the
// private mode of a temporary file nor more than the umask allows; a
// replaced one keeps its own.
void TestZipManager::packedArchivePermissions()
{
    QFETCH(int, umask);
    QFETCH(bool, existed);
    QFETCH(int, expected);
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("out.zip");
    QVERIFY(writeBytes(tmp.filePath("p/manifest.json"), "{}"));
    if (existed) {
        QVERIFY(writeBytes(archive, "old"));
        QVERIFY(::chmod(QFile::encodeName(archive).constData(), mode_t(expected)) == 0);
    }

    // umask is process-wide, so it is changed only around the pack and restored before any QVERIFY
    // can return early.
    const mode_t saved = ::umask(mode_t(umask));
    ZipManager job;
    QSignalSpy packed(&job, &ZipManager::packageFinish);
    job.addFile(tmp.filePath("p/manifest.json"));
    job.package(archive, QString(), 9);
    const bool done = packed.wait(5000);
    ::umask(saved);
    QVERIFY(done);
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(archive).constData(), &status) == 0);
    // 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the file type
    // bits.
    QCOMPARE(int(status.st_mode & 07777), expected);
}

// A plugin or icon pack archive is named by the one folder it holds; an
// archive of any other shape is refused before anything is written.
void TestZipManager::namedByTopFolder_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("name"); // empty: refused

    QTest::newRow("one folder") << QList<Entry>{{"x.ovPlugin/", ""},
                                                {"x.ovPlugin/manifest.json", "{}"},
                                                {"x.ovPlugin/bin/run", "#!"}}
                                << "x.ovPlugin";
    // The leading "./" is ignored, and the folder exists only through its file's path.
    QTest::newRow("folder implied by its files")
        << QList<Entry>{{"./p.ovIconPack/icons.json", "[]"}} << "p.ovIconPack";
    QTest::newRow("a file at the top")
        << QList<Entry>{{"x.ovPlugin/manifest.json", "{}"}, {"readme.txt", "x"}} << "";
    QTest::newRow("two top folders")
        << QList<Entry>{{"x.ovPlugin/manifest.json", "{}"}, {"y.ovPlugin/manifest.json", "{}"}}
        << "";
    // A single file with a folder-like name is not a folder.
    QTest::newRow("only a file") << QList<Entry>{{"x.ovPlugin", "{}"}} << "";
}

void TestZipManager::namedByTopFolder()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, name);
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("download.zip");
    QVERIFY(writeArchive(archive, entries));

    ZipManager job;
    job.setNameByTopFolder(true);
    QSignalSpy finished(&job, &ZipManager::unPackageFinish);
    QSignalSpy failed(&job, &ZipManager::unPackageError);
    job.unPackage(archive, tmp.filePath("out"), QString(), false);
    // Waits for either outcome, because the rows differ in which signal comes.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 5000);
    if (name.isEmpty()) {
        QCOMPARE(failed.count(), 1);
        QVERIFY(!QFileInfo::exists(tmp.filePath("out")));
        return;
    }
    // The destination is the folder the top folder is unpacked into, and the second argument is
    // the top folder's name.
    QCOMPARE(finished.first().at(0).toString(), tmp.filePath("out"));
    QCOMPARE(finished.first().at(1).toString(), name);
    // The top folder ends up as a folder of that name inside the destination.
    QVERIFY(QFileInfo(tmp.filePath("out/" + name)).isDir());
}

// Runs with QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestZipManager)
#include "tst_zipmanager.moc"
