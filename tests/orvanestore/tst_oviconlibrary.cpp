// The icon library window: application-modal, loads the user's icon packs
// in name order, adds only pack folder names, removes a pack (and its
// folder) only when name and folder both match, and asks to be released
// when closed.
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "orvanestore/oviconlibrary.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

namespace {

QString userPack(const QString &name)
{
    return QDir::toNativeSeparators(Utilities::getOrvaneIconsPath() + "/" + name);
}

bool makePack(const QString &name)
{
    return TestSupport::writeBytes(userPack(name) + "/manifest.json", "{}");
}

} // namespace

class TestOVIconLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)"); }
    void init();
    void loadsTheUserPacks();
    void addsOnlyPackFolderNames_data();
    void addsOnlyPackFolderNames();
    void removalMatchesNameAndFolder();
    void closingAsksForRelease();
};

void TestOVIconLibrary::init()
{
    TestSupport::clearDataFolder();
    QVERIFY(makePack("b.ovIconPack"));
    QVERIFY(makePack("A.ovIconPack"));
    QVERIFY(makePack("notapack"));
}

void TestOVIconLibrary::loadsTheUserPacks()
{
    const OVIconLibrary library(nullptr);
    QVERIFY(library.testAttribute(Qt::WA_ShowModal));
    QCOMPARE(library.loadedPacks(), (QStringList{userPack("A.ovIconPack"), userPack("b.ovIconPack")}));
}

void TestOVIconLibrary::addsOnlyPackFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("added");
    QTest::newRow("pack") << "new.ovIconPack" << true;
    QTest::newRow("no pack suffix") << "new" << false;
    QTest::newRow("up a folder") << "../new.ovIconPack" << false;
    QTest::newRow("a path") << "x/new.ovIconPack" << false;
}

void TestOVIconLibrary::addsOnlyPackFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, added);
    OVIconLibrary library(nullptr);
    library.loadIconPack(name, Utilities::getOrvaneIconsPath(), false);
    QCOMPARE(library.loadedPacks().size(), added ? 3 : 2);
    if (added)
        QCOMPARE(library.loadedPacks().last(), userPack(name));
}

void TestOVIconLibrary::removalMatchesNameAndFolder()
{
    OVIconLibrary library(nullptr);
    QSignalSpy uninstalled(&library, &OVIconLibrary::sigUninstallIconLibrary);
    library.requestUninstallIconPack("A.ovIconPack", "/elsewhere");
    library.requestUninstallIconPack("../A.ovIconPack", Utilities::getOrvaneIconsPath());
    QCOMPARE(library.loadedPacks().size(), 2);
    QVERIFY(QFileInfo(userPack("A.ovIconPack")).isDir());

    library.requestUninstallIconPack("A.ovIconPack", Utilities::getOrvaneIconsPath());
    QCOMPARE(library.loadedPacks(), QStringList{userPack("b.ovIconPack")});
    QVERIFY(!QFileInfo::exists(userPack("A.ovIconPack")));
    QVERIFY(QFileInfo(userPack("b.ovIconPack")).isDir());
    QCOMPARE(uninstalled.count(), 0);
}

void TestOVIconLibrary::closingAsksForRelease()
{
    OVIconLibrary library(nullptr);
    QSignalSpy release(&library, &OVIconLibrary::sigReleaseIconLibrary);
    library.show();
    library.close();
    QCOMPARE(release.count(), 1);
}

QTEST_MAIN(TestOVIconLibrary)
#include "tst_oviconlibrary.moc"
