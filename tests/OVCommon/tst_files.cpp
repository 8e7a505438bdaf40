/*
 * Tests the file helpers in Utilities for copying files and folder trees, for deleting files,
 * folders and links, and for judging whether a folder has entries. Each test works in its own new
 * temporary folder. init creates that folder before every test function and data row, and path()
 * turns relative names into paths inside it. writeFile makes parent folders as needed. readFile
 * turns an unreadable file into "<missing>", so one QCOMPARE checks both whether a file exists and
 * what it holds. Data-driven tests pair a _data function with columns that the test reads with
 * QFETCH.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

// Makes missing parent folders before opening, so tests can name nested paths such as
// "from/sub/inner.txt" directly. A failed open records the failure and returns from this helper
// only; the calling test keeps running.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Returns the marker "<missing>" when the file can't be opened, so a file's absence is compared in
// the same way as its content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void copyFile_data();
    void copyFile();
    void copyTree();
    void copyTreeOverwrite_data();
    void copyTreeOverwrite();
    void copyTreeFromMissingFolder();
    void copyTreeSkipsLinkedFolders();
    void failedCopiesKeepOldFiles();
    void copyReplacesLinkNotItsTarget();
    void deleteByKind_data();
    void deleteByKind();
    void deleteLinkKeepsTarget_data();
    void deleteLinkKeepsTarget();
    void deleteDirRemovesReadOnlyAndHidden();
    void deleteDirRemovesEmptyParents();
    void deleteDirLeavesLinkedFolder();
    void judgeDir();

private:
    // Valid only after init has made m_dir for the current test or row.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    // init replaces this before every test function and data row, so no row sees files left by
    // another.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFiles::initTestCase()
{
    // Test mode points QStandardPaths at test-only locations, so helpers that look up standard
    // folders stay away from the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
}

void TestFiles::init()
{
    // A new folder each time; assigning it releases the previous row's folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFiles::copyFile_data()
{
    // "expected" is the return value of copyFileToPath, and "targetAfter" is the target's content
    // afterwards, or "<missing>" when no target file exists.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QByteArray>("targetAfter");

    // "src.txt" holds "new", "old.txt" holds "old".
    QTest::newRow("new target") << "src.txt" << "copy.txt" << false << true << QByteArray("new");
    // Copying a file onto itself with overwrite set reports success and must not truncate it.
    QTest::newRow("same path, overwrite") << "src.txt" << "src.txt" << true << true
                                          << QByteArray("new");
    QTest::newRow("missing source") << "none.txt" << "copy.txt" << true << false
                                    << QByteArray("<missing>");
    QTest::newRow("existing target kept") << "src.txt" << "old.txt" << false << false
                                          << QByteArray("old");
    QTest::newRow("existing target replaced") << "src.txt" << "old.txt" << true << true
                                              << QByteArray("new");
    // The target's folder "nofolder" is not created for a single-file copy, so it fails and
    // nothing is written.
    QTest::newRow("missing target folder") << "src.txt" << "nofolder/copy.txt" << true << false
                                           << QByteArray("<missing>");
}

void TestFiles::copyFile()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, overwrite);
    QFETCH(bool, expected);
    QFETCH(QByteArray, targetAfter);

    writeFile(path("src.txt"), "new");
    writeFile(path("old.txt"), "old");

    QCOMPARE(Utilities::copyFileToPath(path(source), path(target), overwrite), expected);
    QCOMPARE(readFile(path(target)), targetAfter);
    // The source must keep "new" in every row, including the row where source and target are the
    // same path.
    QCOMPARE(readFile(path("src.txt")), QByteArray("new"));
}

void TestFiles::copyTree()
{
    writeFile(path("from/top.txt"), "top");
    writeFile(path("from/.hidden"), "hidden");
    writeFile(path("from/sub/inner.txt"), "inner");
    QDir().mkpath(path("from/empty"));

    // Neither "a" nor "a/b" exists yet; the tree copy creates them. The checks below show that it
    // copies the subfolders, including the empty one, and leaves out hidden files such as
    // ".hidden".
    QVERIFY(Utilities::copyDirectoryFiles(path("from"), path("a/b/to"), false));

    QCOMPARE(readFile(path("a/b/to/top.txt")), QByteArray("top"));
    QCOMPARE(readFile(path("a/b/to/sub/inner.txt")), QByteArray("inner"));
    QVERIFY(QFileInfo(path("a/b/to/empty")).isDir());
    QVERIFY(!QFileInfo::exists(path("a/b/to/.hidden")));
}

void TestFiles::copyTreeOverwrite_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("kept") << false << QByteArray("old");
    QTest::newRow("replaced") << true << QByteArray("new");
}

void TestFiles::copyTreeOverwrite()
{
    QFETCH(bool, overwrite);
    QFETCH(QByteArray, expected);

    writeFile(path("from/sub/file.txt"), "new");
    writeFile(path("from/other.txt"), "other");
    writeFile(path("to/sub/file.txt"), "old");

    // A file that is not copied does not make the tree copy fail.
    QVERIFY(Utilities::copyDirectoryFiles(path("from"), path("to"), overwrite));
    // With overwrite off, the existing "to/sub/file.txt" keeps "old", yet other.txt is still
    // copied and the call still returns true.
    QCOMPARE(readFile(path("to/sub/file.txt")), expected);
    QCOMPARE(readFile(path("to/other.txt")), QByteArray("other"));
}

void TestFiles::copyTreeFromMissingFolder()
{
    // A missing source fails and leaves no target. An empty source succeeds and still creates the
    // target folder.
    QVERIFY(!Utilities::copyDirectoryFiles(path("none"), path("to"), true));
    QVERIFY(!QFileInfo::exists(path("to")));

    QDir().mkpath(path("empty"));
    QVERIFY(Utilities::copyDirectoryFiles(path("empty"), path("to"), true));
    QVERIFY(QFileInfo(path("to")).isDir());
}

void TestFiles::copyTreeSkipsLinkedFolders()
{
    writeFile(path("from/top.txt"), "top");
    writeFile(path("elsewhere/secret.txt"), "secret");
    // "loop" points back at its own folder, so following it would recurse with no end. "out" leads
    // outside the tree. Neither is followed or copied.
    QVERIFY(QFile::link(path("from"), path("from/loop")));
    QVERIFY(QFile::link(path("elsewhere"), path("from/out")));

    QVERIFY(Utilities::copyDirectoryFiles(path("from"), path("to"), false));
    QCOMPARE(readFile(path("to/top.txt")), QByteArray("top"));
    QVERIFY(!QFileInfo::exists(path("to/loop")));
    QVERIFY(!QFileInfo::exists(path("to/out/secret.txt")));
}

// A write that fails half-way (here a file-size limit, as on a full disk)
// fails the copy, leaves the old target whole and no temporary file behind;
// a tree copy reports it.
void TestFiles::failedCopiesKeepOldFiles()
{
    // 64 KiB of data against the 16 KiB limit below, so the write stops part way.
    const QByteArray big(64 * 1024, 'n');
    writeFile(path("big.txt"), big);
    writeFile(path("to/old.txt"), "old");
    writeFile(path("from/a.txt"), "a");
    writeFile(path("from/sub/old.txt"), big);
    writeFile(path("tree/sub/old.txt"), "old");

    bool copied = true;
    bool treeCopied = true;
    {
        // The limit object lives only inside this block. Both results are saved here and checked
        // afterwards, so readFile and entryList run outside that block.
        TestSupport::FileSizeLimit limit(16 * 1024);
        copied = Utilities::copyFileToPath(path("big.txt"), path("to/old.txt"), true);
        // "from/a.txt" is small enough to fit, but "from/sub/old.txt" is 64 KiB, so the tree copy
        // as a whole has to return false.
        treeCopied = Utilities::copyDirectoryFiles(path("from"), path("tree"), true);
    }
    QVERIFY(!copied);
    QCOMPARE(readFile(path("to/old.txt")), QByteArray("old"));
    // Hidden entries are listed too, so a leftover temporary file of any name would show up next
    // to "old.txt".
    QCOMPARE(QDir(path("to")).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
    QVERIFY(!treeCopied);
    QCOMPARE(readFile(path("tree/sub/old.txt")), QByteArray("old"));
    QCOMPARE(QDir(path("tree/sub")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"old.txt"});
}

void TestFiles::copyReplacesLinkNotItsTarget()
{
    writeFile(path("src.txt"), "new");
    writeFile(path("elsewhere/secret.txt"), "secret");
    // link.txt is a symbolic link to a file outside; copying onto it must replace the link itself.
    QVERIFY(QFile::link(path("elsewhere/secret.txt"), path("link.txt")));

    QVERIFY(Utilities::copyFileToPath(path("src.txt"), path("link.txt"), true));
    QVERIFY(!QFileInfo(path("link.txt")).isSymLink());
    QCOMPARE(readFile(path("link.txt")), QByteArray("new"));
    QCOMPARE(readFile(path("elsewhere/secret.txt")), QByteArray("secret"));
}

void TestFiles::deleteByKind_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("expected");

    // "file.txt" is a file, "tree" a folder with a hidden file and a subfolder.
    for (const char *function : {"deleteFileOrFolder", "deleteFile", "deleteFolder"}) {
        // Each function succeeds only on the kind it handles: deleteFileOrFolder on both,
        // deleteFile only on the file, deleteFolder only on the folder. A missing path or an empty
        // path fails for all three, which gives 12 rows.
        const bool any = QByteArray(function) == "deleteFileOrFolder";
        const bool file = QByteArray(function) == "deleteFile";
        QTest::addRow("%s file", function) << function << "file.txt" << (any || file);
        QTest::addRow("%s folder", function) << function << "tree" << (any || !file);
        QTest::addRow("%s missing", function) << function << "none" << false;
        QTest::addRow("%s empty path", function) << function << QString() << false;
    }
}

void TestFiles::deleteByKind()
{
    QFETCH(QString, function);
    QFETCH(QString, target);
    QFETCH(bool, expected);

    writeFile(path("file.txt"), "x");
    writeFile(path("tree/.hidden"), "x");
    writeFile(path("tree/sub/inner.txt"), "x");
    // The empty-path rows pass an empty QString, not path(""), which would name the temporary
    // folder itself.
    const QString full = target.isEmpty() ? QString() : path(target);

    bool result = false;
    if (function == "deleteFileOrFolder")
        result = Utilities::deleteFileOrFolder(full);
    else if (function == "deleteFile")
        result = Utilities::deleteFile(full);
    else
        result = Utilities::deleteFolder(full);

    QCOMPARE(result, expected);
    // An item goes only when the call succeeded on it. The last check makes sure no row, the
    // empty-path ones in particular, removed the temporary folder.
    QCOMPARE(QFileInfo::exists(path("file.txt")), !(expected && target == "file.txt"));
    QCOMPARE(QFileInfo::exists(path("tree")), !(expected && target == "tree"));
    QVERIFY(QFileInfo::exists(m_dir->path()));
}

void TestFiles::deleteLinkKeepsTarget_data()
{
    QTest::addColumn<QString>("function");
    QTest::newRow("deleteFileOrFolder") << "deleteFileOrFolder";
    QTest::newRow("deleteFolder") << "deleteFolder";
    QTest::newRow("deleteDir") << "deleteDir";
}

// Removing a link to a folder must not empty the folder it points to.
void TestFiles::deleteLinkKeepsTarget()
{
    QFETCH(QString, function);

    writeFile(path("real/keep.txt"), "keep");
    QVERIFY(QFile::link(path("real"), path("link")));

    if (function == "deleteFileOrFolder")
        QVERIFY(Utilities::deleteFileOrFolder(path("link")));
    else if (function == "deleteFolder")
        QVERIFY(Utilities::deleteFolder(path("link")));
    else
        Utilities::deleteDir(path("link"));

    // The link is gone, while "real/keep.txt" below must still hold its content.
    QVERIFY(!QFileInfo(path("link")).isSymLink());
    QCOMPARE(readFile(path("real/keep.txt")), QByteArray("keep"));
}

void TestFiles::deleteDirRemovesReadOnlyAndHidden()
{
    writeFile(path("keep.txt"), "x");
    writeFile(path("import/readonly.txt"), "x");
    writeFile(path("import/.hidden"), "x");
    writeFile(path("import/sub/readonly.txt"), "x");
    // Read bits only, with no write permission, so the deletion has to cope with files it can't
    // write.
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    QVERIFY(QFile::setPermissions(path("import/readonly.txt"), readOnly));
    QVERIFY(QFile::setPermissions(path("import/sub/readonly.txt"), readOnly));

    Utilities::deleteDir(path("import"));

    QVERIFY(!QFileInfo::exists(path("import")));
    QVERIFY(QFileInfo::exists(path("keep.txt")));
}

// The folder goes, and with it every parent that it leaves empty.
void TestFiles::deleteDirRemovesEmptyParents()
{
    writeFile(path("keep.txt"), "x");
    writeFile(path("a/b/import/file.txt"), "x");

    // "b" holds only "import" and "a" holds only "b", so both go too. The temporary folder still
    // has keep.txt, so it stays.
    Utilities::deleteDir(path("a/b/import"));

    QVERIFY(!QFileInfo::exists(path("a")));
    QVERIFY(QFileInfo::exists(path("keep.txt")));

    // An empty path deletes nothing.
    Utilities::deleteDir(QString());
    QVERIFY(QFileInfo::exists(path("keep.txt")));
}

void TestFiles::deleteDirLeavesLinkedFolder()
{
    writeFile(path("outside/keep.txt"), "keep");
    writeFile(path("import/file.txt"), "x");
    // A link inside the folder being deleted: removing "import" must not empty "outside".
    QVERIFY(QFile::link(path("outside"), path("import/link")));

    Utilities::deleteDir(path("import"));

    QVERIFY(!QFileInfo::exists(path("import")));
    QCOMPARE(readFile(path("outside/keep.txt")), QByteArray("keep"));
}

void TestFiles::judgeDir()
{
    QDir().mkpath(path("empty"));
    // false for a folder with no entries, true for one whose only entry is a hidden file.
    QVERIFY(!Utilities::judgeDir(QDir(path("empty"))));

    writeFile(path("hidden/.only"), "x");
    QVERIFY(Utilities::judgeDir(QDir(path("hidden"))));
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
