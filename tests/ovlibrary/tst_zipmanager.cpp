/*
 * Tests ZipManager, which packs files and folders into an archive and unpacks one into a folder on
 * the job's own thread, reporting through signals that reach the test only when its event loop
 * runs. Archives for the unpack tests come from writeArchive, some with hostile entry names or
 * symbolic links, and results are compared with treeBytes, which maps each relative path, folders
 * included, to its bytes. Each test makes a fresh QTemporaryDir, starts one job and waits on a
 * QSignalSpy, so no state is shared between tests. Rollback of failed runs, refused passwords, a
 * job deleted mid-run and the isSafeEntryName rule are covered too.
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


#include "zipmanager.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// The same bytes every run, and varied, so comparisons are repeatable and a misplaced byte shows.
// Example: i = 7 gives 7 * 131 + 1 = 918, and 918 & 0xff = 150.
QByteArray binaryBlock(int size)
{
    QByteArray block(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        block[i] = char((i * 131 + i / 7) & 0xff);
    return block;
}

// Waits, without running the event loop, until `path` is gone; the job's
// thread has then done its work.
bool waitUntilRemoved(const QString &path)
{
    // Yields instead of processing events, so signals the job sent stay queued;
    // signalsFollowTheCall relies on that. Gives up after 5 seconds.
    QDeadlineTimer deadline(5000);
    while (QFileInfo::exists(path) && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    return !QFileInfo::exists(path);
}

} // namespace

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
};

void TestZipManager::roundTrip()
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath("source.ovProfile");
    QVERIFY(writeBytes(source + "/manifest.json", "{\"Name\": \"Work\"}"));
    QVERIFY(writeBytes(source + "/Images/key.png", binaryBlock(300000)));
    QVERIFY(writeBytes(source + "/profiles/C.ovProfile/manifest.json", "{}"));
    QVERIFY(writeBytes(source + QString::fromUtf8("/profiles/C.ovProfile/Images/图.png"), "x"));
    // A hidden file inside a packed folder is expected to be packed too.
    QVERIFY(writeBytes(source + "/profiles/.hidden", "inside a folder: packed"));
    QVERIFY(QDir().mkpath(source + "/Empty"));
    QVERIFY(writeBytes(tmp.filePath("secret.txt"), "outside"));
    // A link from inside the tree to a file outside it; the test expects it to be reported and
    // left out.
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
    packer.package(archive, QString(), 9);
    QVERIFY(packed.wait(5000));
    QCOMPARE(packError.count(), 0);
    QCOMPARE(packed.first().at(0).toString(), archive);
    // Exactly one packageInfo, naming link.txt: the link was reported and not packed, which is why
    // it is removed from the expected tree.
    QCOMPARE(info.count(), 1);
    QVERIFY(info.first().at(0).toString().contains("link.txt"));

    ZipManager unpacker;
    QSignalSpy finished(&unpacker, &ZipManager::unPackageFinish);
    QSignalSpy failed(&unpacker, &ZipManager::unPackageError);
    const QString destination = tmp.filePath("N.ovProfile");
    unpacker.unPackage(archive, destination, QString(), false);
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(finished.first().at(0).toString(), destination);
    // The second argument is the archive's name without .zip; a.zip gives a in
    // signalsFollowTheCall.
    QCOMPARE(finished.first().at(1).toString(), QString("source.ovProfile"));
    // With false as the last argument the archive stays; with true, as in signalsFollowTheCall, it
    // is removed once the work is done.
    QVERIFY(QFileInfo::exists(archive));

    // treeBytes also lists folders, so the Empty folder must come back as well.
    QMap<QString, QByteArray> expected = treeBytes(source);
    expected.remove("Images/link.txt");
    QCOMPARE(treeBytes(destination), expected);
}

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
    // The archive is gone, yet no signal has arrived: it waits in the queue until finished.wait
    // runs the event loop.
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().at(1).toString(), QString("a"));

    ZipManager broken;
    QSignalSpy error(&broken, &ZipManager::unPackageError);
    const QString notZip = tmp.filePath("b.zip");
    QVERIFY(writeBytes(notZip, "not an archive"));
    broken.unPackage(notZip, tmp.filePath("out2"), QString(), true);
    QVERIFY(waitUntilRemoved(notZip));
    QCOMPARE(error.count(), 0);
    QVERIFY(error.wait(5000));
    // A file that is no archive must leave no destination folder behind.
    QVERIFY(!QFileInfo::exists(tmp.filePath("out2")));
}

void TestZipManager::hostileArchives_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("outside"); // relative to the temporary folder

    // A good entry first: what it wrote must be taken back.
    const Entry good{"manifest.json", "{}"};
    QTest::newRow("parent folder") << QList<Entry>{good, {"../escape.txt", "x"}} << "escape.txt";
    QTest::newRow("inner parent folder")
        << QList<Entry>{good, {"Images/../../escape.txt", "x"}} << "escape.txt";
    // @ABS@ becomes the temporary folder's path below, turning the name absolute.
    QTest::newRow("absolute") << QList<Entry>{good, {"@ABS@/escape.txt", "x"}} << "escape.txt";
    QTest::newRow("drive letter") << QList<Entry>{good, {"C:/escape.txt", "x"}} << "escape.txt";
    QTest::newRow("backslash")
        << QList<Entry>{good, {"..\\escape.txt", "x"}} << "escape.txt";
    // The mode 0120777 is a symbolic link type with all permission bits; the entry's content is
    // the link target.
    QTest::newRow("symbolic link")
        << QList<Entry>{good, {"Images/link.png", "@ABS@/victim/secret", 0120777}}
        << "victim/secret";
    // Makes a link to the victim folder, then an entry written through that link.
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
    const QString destination = tmp.filePath("dest/N.ovProfile");
    job.unPackage(archive, destination, QString(), false);
    QVERIFY(failed.wait(5000));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!QFileInfo::exists(tmp.filePath(outside)));
    // Not even the dest parent folder may remain, though the good entry needed it.
    QVERIFY(!QFileInfo::exists(tmp.filePath("dest")));
    // Only the archive and the empty victim folder may be left in the temporary folder.
    QCOMPARE(treeBytes(tmp.path()).keys(), (QStringList{"hostile.orvaneProfile", "victim"}));
}

// A run that fails half-way takes back what it created, and only that.
void TestZipManager::failedRunKeepsWhatWasThere()
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("damaged.zip");
    const QByteArray marker = "0123456789-the-second-entry-0123456789";
    // The last argument 0 stores entries as they are, so the marker appears unchanged in the
    // archive's bytes.
    QVERIFY(writeArchive(archive, {{"Images/a.png", "first"}, {"manifest.json", marker}}, 0));
    // Damage the stored second entry: its checksum no longer matches.
    QByteArray bytes = readBytes(archive);
    const qsizetype at = bytes.indexOf(marker);
    QVERIFY(at > 0);
    // One changed byte in the data: the entry still reads, but its checksum fails.
    bytes[at] = 'X';
    QVERIFY(writeBytes(archive, bytes));

    const QString destination = tmp.filePath("N.ovProfile");
    // A file already in the destination; the failed run must keep it while removing the
    // Images/a.png it wrote.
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
    packer.package(tmp.filePath("p.zip"), "secret", 9);
    QVERIFY(packError.wait(5000));
    // Refused before writing: no archive file may exist.
    QVERIFY(!QFileInfo::exists(tmp.filePath("p.zip")));

    const QString archive = tmp.filePath("a.zip");
    QVERIFY(writeArchive(archive, {{"manifest.json", "{}"}}));
    ZipManager unpacker;
    QSignalSpy unpackError(&unpacker, &ZipManager::unPackageError);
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
    job.addFile(tmp.filePath("missing.json"));
    // The only file to pack does not exist, so packing must fail and leave no partial archive.
    job.package(tmp.filePath("out.zip"), QString(), 9);
    QVERIFY(failed.wait(5000));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!QFileInfo::exists(tmp.filePath("out.zip")));
}

void TestZipManager::deletedJobSendsNothing()
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("a.zip");
    // 4 << 20 is 4 MiB, big enough that the job is still working when it is deleted.
    QVERIFY(writeArchive(archive, {{"big.bin", binaryBlock(4 << 20)}}));
    int signalsSeen = 0;
    QObject receiver;
    auto *job = new ZipManager;
    // receiver is the connection context; every lambda counts any signal at all.
    connect(job, &ZipManager::unPackageFinish, &receiver, [&] { ++signalsSeen; });
    connect(job, &ZipManager::unPackageError, &receiver, [&] { ++signalsSeen; });
    connect(job, &ZipManager::unPackageProgress, &receiver, [&] { ++signalsSeen; });
    job->unPackage(archive, tmp.filePath("out"), QString(), false);
    // Deleted right after the start, while the archive is still being unpacked.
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
    QTest::newRow("folder") << "Images/" << true;
    // Two or more dots inside a name are no parent segment.
    QTest::newRow("dots in a name") << "a..b/c...json" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << "a/../../b" << false;
    // A trailing .. is refused just like one in the middle.
    QTest::newRow("parent at the end") << "a/.." << false;
    QTest::newRow("absolute") << "/etc/x" << false;
    // A drive letter without a slash still counts as unsafe.
    QTest::newRow("drive") << "c:x" << false;
    QTest::newRow("backslash") << "a\\b" << false;
}

void TestZipManager::entryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(ZipManager::isSafeEntryName(name), safe);
}

QTEST_GUILESS_MAIN(TestZipManager)
#include "tst_zipmanager.moc"
