// State image names and the files they name: the one resolver every reader
// and deleter goes through. Names come from imported profiles and plugins,
// so names that leave their folder are tried against real files outside it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "keyslot/ovstateimagepath.h"
#include "testsupport.h"

using Kind = OVStateImagePath::Kind;

class TestStateImagePaths : public QObject
{
    Q_OBJECT

private slots:
    void kindOfName_data();
    void kindOfName();
    void pluginFileStaysInItsFolder_data();
    void pluginFileStaysInItsFolder();
    void removesOnlyRegularPageFiles_data();
    void removesOnlyRegularPageFiles();
};

void TestStateImagePaths::kindOfName_data()
{
    QTest::addColumn<QString>("name");
    // The kind is kept as an int, so the check casts the result of kindOf the same way before
    // comparing.
    QTest::addColumn<int>("kind");
    QTest::newRow("empty") << "" << int(Kind::NoFile);
    // A bare file name with no folder part is the only kind that names a file in the page's Images
    // folder.
    QTest::newRow("custom image") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0.png" << int(Kind::FileName);
    QTest::newRow("data URI") << "data:image/png;base64,iVBORw0" << int(Kind::DataUri);
    // The data: prefix is recognised in any case.
    QTest::newRow("data URI in capitals") << "DATA:IMAGE/PNG;base64,iVBORw0" << int(Kind::DataUri);
    QTest::newRow("plugin image") << "Images/icon" << int(Kind::RelativePath);
    // Judged after resolving the dots: Images/../icon ends as icon inside the folder and stays a
    // relative path, while Images/../../victim.png ends one level above the folder.
    QTest::newRow("inner dots staying inside") << "Images/../icon" << int(Kind::RelativePath);
    // Any name that climbs above its folder, and any absolute path, is classed as naming no file
    // at all.
    QTest::newRow("parent of parent") << "../../victim.png" << int(Kind::NoFile);
    QTest::newRow("inner dots leaving") << "Images/../../victim.png" << int(Kind::NoFile);
    QTest::newRow("dot dot") << ".." << int(Kind::NoFile);
    QTest::newRow("absolute") << "/etc/passwd" << int(Kind::NoFile);
}

void TestStateImagePaths::kindOfName()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    // pageImageFile gives a path only for the FileName kind, joined under /page/Images, and an
    // empty string for every other row, such as an empty name, a data URI or Images/icon.
    QCOMPARE(int(OVStateImagePath::kindOf(name)), kind);
    const QString pageFile = OVStateImagePath::pageImageFile("/page", name);
    QCOMPARE(pageFile.isEmpty(), kind != int(Kind::FileName));
    if (!pageFile.isEmpty())
        QCOMPARE(pageFile, "/page/Images/" + name);
}

void TestStateImagePaths::pluginFileStaysInItsFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to the plugin folder; "" names no file
    QTest::newRow("image in a sub-folder") << "Images/icon" << "Images/icon";
    QTest::newRow("plain name") << "icon.png" << "icon.png";
    // The result comes back cleaned, so Images/../icon.png gives folder + /icon.png; the name is
    // accepted although icon.png is never written.
    QTest::newRow("dots staying inside") << "Images/../icon.png" << "icon.png";
    QTest::newRow("leaving the folder") << "../other.ovPlugin/icon.png" << "";
    // Images/outside.png is a symbolic link the test makes: its text stays inside the folder but
    // its target does not, so it is refused.
    QTest::newRow("link out of the folder") << "Images/outside.png" << "";
    QTest::newRow("absolute") << "/etc/passwd" << "";
    QTest::newRow("data URI") << "data:image/png;base64,AAAA" << "";
}

void TestStateImagePaths::pluginFileStaysInItsFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Each row gets a fresh temporary folder, removed when dir leaves scope, so one row's files
    // and links never reach the next.
    QTemporaryDir dir;
    const QString folder = dir.filePath("test.ovPlugin");
    QVERIFY(TestSupport::writeBytes(folder + "/Images/icon", "png"));
    QVERIFY(TestSupport::writeBytes(dir.filePath("outside.png"), "secret"));
    // QFile::link takes the target first: the link sits in Images and points at a file beside the
    // plugin folder.
    QVERIFY(QFile::link(dir.filePath("outside.png"), folder + "/Images/outside.png"));

    const QString resolved = OVStateImagePath::pluginFile(folder, name);
    QCOMPARE(resolved, expected.isEmpty() ? QString() : folder + "/" + expected);
}

void TestStateImagePaths::removesOnlyRegularPageFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("regular file") << "own.png" << true;
    QTest::newRow("link to a file outside") << "link.png" << false;
    QTest::newRow("leaving the folder") << "../outside.png" << false;
    QTest::newRow("missing") << "none.png" << false;
}

// A page's folder holds its own pictures; a link in it or a name that
// leaves it must never take a file elsewhere with it.
void TestStateImagePaths::removesOnlyRegularPageFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString page = dir.filePath("page.ovProfile");
    // outside.png lies in the page folder, one level above Images, which is where ../outside.png
    // resolved from Images points.
    const QString outside = dir.filePath("page.ovProfile/outside.png");
    QVERIFY(TestSupport::writeBytes(page + "/Images/own.png", "png"));
    QVERIFY(TestSupport::writeBytes(outside, "secret"));
    QVERIFY(QFile::link(outside, page + "/Images/link.png"));

    // removePageImage returns true only when it deleted a regular file inside Images; a link, a
    // name leaving the folder and a missing file all give false.
    QCOMPARE(OVStateImagePath::removePageImage(page, name), removed);
    // Only the own.png row may remove own.png.
    QCOMPARE(QFileInfo::exists(page + "/Images/own.png"), name != "own.png");
    // On every row the link's target survives, and the link itself is left in place rather than
    // followed or unlinked.
    QVERIFY(QFileInfo::exists(outside));
    QVERIFY(QFileInfo(page + "/Images/link.png").isSymLink());
}

QTEST_MAIN(TestStateImagePaths)
#include "tst_stateimagepaths.moc"
