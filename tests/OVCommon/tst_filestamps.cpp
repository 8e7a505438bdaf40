/*
 * Checks that OVFileStamps, which hands out stamps for files and folders and counts the folders it
 * watches, agrees with a fresh Utilities::fileVersionStamp right after each kind of change. The
 * changes are: a file rewritten, replaced by a rename, removed or created; a file added, removed
 * or renamed in a folder; a folder removed and made again; a change made before a Batch is built.
 * Paths it does not watch (relative, resource and missing ones) must be read again on every call.
 * Each test uses its own temporary folder and its own OVFileStamps.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "OVCommon/src/ovfilestamps.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

// A kept stamp must never hide a change made before the call: each change
// below is made, then the kept stamp is compared with a fresh look.
class TestFileStamps : public QObject
{
    Q_OBJECT

private slots:
    void changeIsSeenAtOnce_data();
    void changeIsSeenAtOnce();
    void folderMadeAgainIsLookedAtAgain();
    void batchSeesWhatChangedBeforeIt();
    void pathsNotWatchedAreLookedAtEveryTime();
};

void TestFileStamps::changeIsSeenAtOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("ofFolder");
    QTest::newRow("file rewritten") << "rewrite" << false;
    QTest::newRow("file replaced by a rename") << "replace" << false;
    QTest::newRow("file removed") << "remove" << false;
    QTest::newRow("file made where none was") << "create" << false;
    QTest::newRow("folder: file added") << "create" << true;
    QTest::newRow("folder: file removed") << "remove" << true;
    QTest::newRow("folder: file renamed") << "rename" << true;
}

void TestFileStamps::changeIsSeenAtOnce()
{
    QFETCH(QString, change);
    QFETCH(bool, ofFolder);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Images";
    const QString file = folder + "/key.png";
    QVERIFY(QDir().mkpath(folder));
    // For "create" the file must not exist when the first stamp is taken.
    if (change != "create")
        QVERIFY(TestSupport::writeBytes(file, "first"));
    OVFileStamps stamps;
    // kept reads through OVFileStamps, and looked is the same path given to the fresh Utilities
    // stamp.
    const auto kept = [&] { return ofFolder ? stamps.folderStamp(folder) : stamps.fileStamp(file); };
    const QString looked = ofFolder ? folder : file;
    const QByteArray before = kept();
    // A second call with nothing changed must return the same stamp.
    QCOMPARE(kept(), before);
    // The first stamp of "Images" or of a file in it makes exactly one watched folder.
    QCOMPARE(stamps.watchedFolders(), 1);

    if (change == "rewrite" || change == "create") {
        // "second, longer" differs from "first" in length as well as in bytes.
        QVERIFY(TestSupport::writeBytes(file, "second, longer"));
    } else if (change == "replace") {
        // Puts a different file at the same path: write a new one, remove the old, rename the new
        // into place.
        QVERIFY(TestSupport::writeBytes(folder + "/new.tmp", "second, longer"));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(folder + "/new.tmp", file));
    } else if (change == "remove") {
        QVERIFY(QFile::remove(file));
    } else if (change == "rename") {
        QVERIFY(QFile::rename(file, folder + "/other.png"));
    }
    const QByteArray after = kept();
    QCOMPARE(after, Utilities::fileVersionStamp(looked));
    // Only file stamps must differ from before; a folder stamp must just match the fresh one.
    if (!ofFolder)
        QVERIFY(after != before);
}

void TestFileStamps::folderMadeAgainIsLookedAtAgain()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/page";
    const QString file = folder + "/key.png";
    QVERIFY(TestSupport::writeBytes(file, "first"));
    OVFileStamps stamps;
    // Takes the first stamp, then removes the whole folder. The stamp must read "missing", then
    // follow the new file once the folder is made again.
    stamps.fileStamp(file);
    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(stamps.fileStamp(file), QByteArray("missing"));
    QVERIFY(TestSupport::writeBytes(file, "second, longer"));
    QCOMPARE(stamps.fileStamp(file), Utilities::fileVersionStamp(file));
    QVERIFY(stamps.fileStamp(file) != QByteArray("missing"));
}

void TestFileStamps::batchSeesWhatChangedBeforeIt()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/key.png";
    QVERIFY(TestSupport::writeBytes(file, "first"));
    OVFileStamps stamps;
    const QByteArray before = stamps.fileStamp(file);
    QVERIFY(TestSupport::writeBytes(file, "second, longer"));
    // The Batch is built after the rewrite; stamps taken while it exists must still show that
    // change.
    const OVFileStamps::Batch batch;
    QCOMPARE(stamps.fileStamp(file), Utilities::fileVersionStamp(file));
    QVERIFY(stamps.fileStamp(file) != before);
}

void TestFileStamps::pathsNotWatchedAreLookedAtEveryTime()
{
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeBytes(dir.path() + "/key.png", "first"));
    // Makes "key.png" a relative path to an existing file.
    QVERIFY(QDir::setCurrent(dir.path()));
    OVFileStamps stamps;
    QCOMPARE(stamps.fileStamp("key.png"), Utilities::fileVersionStamp("key.png"));
    // A resource path gives an empty stamp and a missing folder gives "missing". None of the three
    // paths adds a watched folder.
    QCOMPARE(stamps.fileStamp(":/missing.png"), QByteArray());
    QCOMPARE(stamps.folderStamp(dir.path() + "/none"), QByteArray("missing"));
    QCOMPARE(stamps.watchedFolders(), 0);
    QVERIFY(TestSupport::writeBytes(dir.path() + "/key.png", "second, longer"));
    // After a rewrite the relative path's stamp still matches a fresh look.
    QCOMPARE(stamps.fileStamp("key.png"), Utilities::fileVersionStamp("key.png"));
}

QTEST_GUILESS_MAIN(TestFileStamps)
#include "tst_filestamps.moc"
