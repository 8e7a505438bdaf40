/*
 * Tests how the profile store creates page and folder child profiles inside a main profile and
 * keeps the "Pages" member of its manifest. init gives every test an empty data folder holding one
 * fresh main profile. cleanup releases the store before clearing the folder. Refused requests are
 * checked by comparing a snapshot of the folder tree taken before the call with the tree after it.
 * Created children are checked by reading their manifest file back and comparing it with the
 * document the store returns.
 */
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include "OVCommon/src/ovdatatypes.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// Device string the main profile is made for; folderChild expects its back key at "0,2".
const QString kDevice = "TamblinDidaVur";

// Expected manifest of a page or folder child: the given device goes into DeviceUUID, beside a
// fixed model, an empty name and version 1.0.
QJsonObject childManifestWith(const QString &device, const QJsonObject &actions)
{
    return QJsonObject{{"Actions", actions},
                       {"DeviceModel", "31KQE7702"},
                       {"DeviceUUID", device},
                       {"Name", ""},
                       {"Version", "1.0"}};
}

} // namespace

class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageRefused_data();
    void pageRefused();
    void newPage();

    void folderChild_data();
    void folderChild();
    void folderChildRefused_data();
    void folderChildRefused();
    void foldersOfAChildLieBesideIt();

    void getProfilePages();
    void saveProfilePagesReplacesOnlyPages();
    void saveProfilePagesOfUnknownProfile();
    void queuedPagesReachTheDiskOnRelease();

private:
    // Asks instance() on each call, so nothing holds a pointer across the release() in cleanup.
    OVProfileManager *manager() { return OVProfileManager::instance(); }
    // Main profile made by init, so every test starts with exactly one.
    ProfileData m_main;
};

void TestPages::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    // folderChild copies this image into each child, so it must exist before any test runs.
    QVERIFY2(QFileInfo::exists(OVProfileManager::backToParentImagePath()),
             qPrintable(OVProfileManager::backToParentImagePath()));
}

void TestPages::init()
{
    clearDataFolder();
    QVERIFY(QDir().mkpath(Utilities::getAppDataLocation()));
    // The empty second argument is the name; the test only needs the profileName the store picks.
    m_main = manager()->createProfile(kDevice, QString());
    QVERIFY(!m_main.profileName.isEmpty());
}

void TestPages::cleanup()
{
    // Released before the folder is cleared, so writes the store still has queued land first and
    // are then wiped, not left to arrive after the wipe.
    OVProfileManager::release();
    clearDataFolder();
}

// ---- Pages ----

void TestPages::pageRefused_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("main");
    // An empty log column means the refusal must print nothing at all.
    QTest::addColumn<QString>("log");

    QTest::newRow("unsupported model") << "UnknownDevice" << "main" << QString();
    QTest::newRow("empty main name") << kDevice << "" << QString();
    // A name without the profile ending and one that climbs out of the data folder log the same
    // line.
    QTest::newRow("no ending") << kDevice << "NoEnding" << "The main profile folder is empty";
    QTest::newRow("leaves the root") << kDevice << "../../x.ovProfile" << "The main profile folder is empty";
}

void TestPages::pageRefused()
{
    QFETCH(QString, device);
    QFETCH(QString, main);
    QFETCH(QString, log);
    // The "main" row stands for the main profile, whose name is only known after init.
    if (main == "main")
        main = m_main.profileName;

    const QStringList before = treeOf(Utilities::getAppDataLocation());
    ProfileData page;
    {
        // Only what is printed while capture is in scope is compared, so lines from init do not
        // count.
        LogCapture capture;
        page = manager()->createPageProfile(device, main);
        QCOMPARE(LogCapture::lines, log.isEmpty() ? QStringList() : QStringList{log});
    }
    QVERIFY(page.profileName.isEmpty());
    // A refused page leaves no folder or file behind.
    QCOMPARE(treeOf(Utilities::getAppDataLocation()), before);
}

void TestPages::newPage()
{
    const QByteArray mainBefore = readBytes(m_main.manifestPath);
    const ProfileData page = manager()->createPageProfile(kDevice, m_main.profileName);

    // Pages sit in the main profile's "profiles" folder, named by their own profileName.
    const QString folder = m_main.profilePath + "/profiles/" + page.profileName;
    QCOMPARE(page.profilePath, folder);
    QCOMPARE(page.manifestPath, folder + "/manifest.json");
    // Unlike a folder child, a page gets no Images folder, only its manifest.
    QCOMPARE(treeOf(folder), QStringList{"manifest.json"});
    const QByteArray bytes = readBytes(page.manifestPath);
    QCOMPARE(QJsonDocument::fromJson(bytes).object(), childManifestWith(kDevice, {}));
    // The file must be exactly Qt's indented form of its own document.
    QCOMPARE(bytes, QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Indented));
    // Adding a page does not rewrite the main manifest.
    QCOMPARE(readBytes(m_main.manifestPath), mainBefore);

    // Only the names, paths and document are set.
    QVERIFY(page.DeviceUUID.isEmpty() && page.DeviceModel.isEmpty() && page.Name.isEmpty());
    QCOMPARE(manager()->getProfileData(page.profileName, folder).manifest, page.manifest);
    // Not a main profile, not listed.
    QCOMPARE(manager()->getAllMainOVProfileNames(), QStringList{m_main.profileName});
    // The page adds no entry to the device's list; the one entry there is the main profile.
    QCOMPARE(manager()->getManifestProfileNameList().value(kDevice).size(), 1);
}

// ---- Folder children ----

void TestPages::folderChild_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("position");

    // Each row gives the coordinates where the back key is expected for that device string.
    QTest::newRow("TamblinDidaVur") << kDevice << "0,2";
    QTest::newRow("Orvane[Q51V2]") << "Orvane[Q51V2]" << "0,2";
    QTest::newRow("Orvane[Q51S]") << "Orvane[Q51S]" << "2,2";
    QTest::newRow("Hesk-YV7") << "Hesk-YV7" << "2,0";
    QTest::newRow("VDR470") << "VDR470" << "2,4";
    QTest::newRow("Orvane[Q51]") << "Orvane[Q51]" << "0,0";
    QTest::newRow("Hesk-YV2") << "Hesk-YV2" << "0,0";
    // The lowercase spelling gets the "0,0" default, so this row shows the device lookup depends
    // on case.
    QTest::newRow("case differs") << "tamblindidavur" << "0,0";
}

void TestPages::folderChild()
{
    QFETCH(QString, device);
    QFETCH(QString, position);

    const ProfileData child = manager()->createFolderActionProfile(device, m_main.profileName);
    const QString folder = m_main.profilePath + "/profiles/" + child.profileName;
    QCOMPARE(child.profilePath, folder);

    const QJsonObject manifest = readObject(child.manifestPath);
    const QJsonObject back = manifest.value("Actions").toObject().value(position).toObject();
    const QString image = back.value("States").toArray().first().toObject().value("Image").toString();
    // The copied image gets a generated name of 27 capitals or digits plus ".png".
    QVERIFY2(QRegularExpression("^[A-Z0-9]{27}\\.png$").match(image).hasMatch(), qPrintable(image));

    // The whole state is compared, so any field added or dropped fails the test.
    const QJsonObject state{{"Image", image},
                            {"MultiActionImage", ""},
                            {"Name", ""},
                            {"Title", ""},
                            {"ShowTitle", true},
                            {"TitleColor", ""},
                            {"TitleAlignment", ""},
                            {"FontFamily", ""},
                            {"FontStyle", ""},
                            {"FontSize", "8"},
                            {"FontUnderline", false}};
    const QJsonObject expectedBack{{"Name", "Open Folder"},
                                   {"Settings", QJsonObject{{"ProfileUUID", ""}}},
                                   {"State", 0},
                                   {"States", QJsonArray{state}},
                                   {"UUID", "com.nevric.orvane.profile.backtoparent"}};
    // The back key is the child's only action.
    QCOMPARE(manifest, childManifestWith(device, QJsonObject{{position, expectedBack}}));
    QCOMPARE(child.manifest.object(), manifest);

    // The key's image is a copy of the built-in one.
    QCOMPARE(treeOf(folder), (QStringList{"Images", "Images/" + image, "manifest.json"}));
    const QByteArray builtIn = readBytes(OVProfileManager::backToParentImagePath());
    QVERIFY(!builtIn.isEmpty());
    // The copy must match the built-in file byte for byte.
    QCOMPARE(readBytes(folder + "/Images/" + image), builtIn);
    QCOMPARE(manager()->getProfileData(child.profileName, folder).manifest, child.manifest);
}

void TestPages::folderChildRefused_data()
{
    QTest::addColumn<QString>("main");

    // Each row must log exactly this critical line, or ignoreMessage fails the test.
    QTest::newRow("empty") << "";
    QTest::newRow("no ending") << "NoEnding";
    QTest::newRow("leaves the root") << "../x.ovProfile";
}

void TestPages::folderChildRefused()
{
    QFETCH(QString, main);
    const QStringList before = treeOf(Utilities::getAppDataLocation());
    QTest::ignoreMessage(QtCriticalMsg, "The profile folder path is empty");
    QVERIFY(manager()->createFolderActionProfile(kDevice, main).profileName.isEmpty());
    QCOMPARE(treeOf(Utilities::getAppDataLocation()), before);
}

void TestPages::foldersOfAChildLieBesideIt()
{
    const ProfileData child = manager()->createFolderActionProfile(kDevice, m_main.profileName);
    // Both calls name the main profile, so both folders land in its "profiles" folder.
    const ProfileData grandChild =
        manager()->createFolderActionProfile(kDevice, m_main.profileName);
    QCOMPARE(QFileInfo(grandChild.profilePath).absolutePath(),
             QFileInfo(child.profilePath).absolutePath());
    // Two directories show the second call made a new folder and did not reuse the first.
    QCOMPARE(QDir(m_main.profilePath + "/profiles").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             2);
}

// ---- The "Pages" member ----

void TestPages::getProfilePages()
{
    // A main profile with no "Pages" member gives an empty object.
    QCOMPARE(OVProfileManager::getProfilePages(m_main.profileName, m_main.profilePath),
             QJsonObject());

    QTest::ignoreMessage(QtCriticalMsg, "Can not find profile");
    QCOMPARE(OVProfileManager::getProfilePages("Nope.ovProfile", m_main.profilePath),
             QJsonObject());

    // Names that would lead out of the profile are not handed on.
    const QString page = OVProfileManager::getNewOVProfileName(m_main.profileName);
    ProfileData cached = m_main;
    QJsonObject manifest = cached.manifest.object();
    manifest.insert("Pages", QJsonObject{{"Current", "../../victim.ovProfile"},
                                         {"Pages", QJsonArray{m_main.profileName, "../../victim",
                                                              page}}});
    cached.manifest.setObject(manifest);
    // The edited manifest reaches the store only through addTemporaryProfileData; the file is not
    // rewritten.
    manager()->addTemporaryProfileData(cached);
    // One warning for "Current" and one for the array entry; "Current" is dropped outright, so the
    // result has no such key.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("victim"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("victim"));
    QCOMPARE(OVProfileManager::getProfilePages(m_main.profileName, m_main.profilePath),
             (QJsonObject{{"Pages", QJsonArray{m_main.profileName, page}}}));
}

void TestPages::saveProfilePagesReplacesOnlyPages()
{
    const ProfileData page = manager()->createPageProfile(kDevice, m_main.profileName);
    // "Extra" is here to show that the second save replaces the whole "Pages" object, not single
    // keys.
    const QJsonObject first{{"Current", m_main.profileName},
                            {"Pages", QJsonArray{m_main.profileName, page.profileName}},
                            {"Extra", 1}};
    OVProfileManager::saveProfilePages(first, m_main.profileName, m_main.profilePath);
    const QJsonObject second{{"Current", page.profileName},
                             {"Pages", QJsonArray{m_main.profileName, page.profileName}}};
    OVProfileManager::saveProfilePages(second, m_main.profileName, m_main.profilePath);

    QJsonObject expected = m_main.manifest.object();
    expected.insert("Pages", second);
    // The cache has it at once; the file once the queued write is flushed.
    QCOMPARE(manager()->getProfileData(m_main.profileName, m_main.profilePath).manifest.object(),
             expected);
    // Only after this flush may the file be compared.
    manager()->flushManifestWrites();
    QCOMPARE(readObject(m_main.manifestPath), expected);
    QCOMPARE(manager()->getProfileData(m_main.profileName, m_main.profilePath).manifest.object(),
             expected);
    // Reading back returns the second object unchanged.
    QCOMPARE(OVProfileManager::getProfilePages(m_main.profileName, m_main.profilePath), second);
}

// What quitting does last: nothing queued may be lost.
void TestPages::queuedPagesReachTheDiskOnRelease()
{
    const QJsonObject pages{{"Current", m_main.profileName},
                            {"Pages", QJsonArray{m_main.profileName}}};
    OVProfileManager::saveProfilePages(pages, m_main.profileName, m_main.profilePath);
    // release() alone, with no flush, must write the queued pages.
    OVProfileManager::release();
    QCOMPARE(readObject(m_main.manifestPath).value("Pages").toObject(), pages);
}

void TestPages::saveProfilePagesOfUnknownProfile()
{
    const QStringList before = treeOf(Utilities::getAppDataLocation());
    QTest::ignoreMessage(QtCriticalMsg, "Can not find profile");
    // The path points inside the main profile, yet with no such profile known, nothing is written
    // there.
    OVProfileManager::saveProfilePages(QJsonObject{{"Current", "A.ovProfile"}}, "A.ovProfile",
                                       m_main.profilePath + "/A.ovProfile");
    QCOMPARE(treeOf(Utilities::getAppDataLocation()), before);
    QTest::ignoreMessage(QtCriticalMsg, "Can not find profile");
    // The failed save must not leave the profile in the cache either.
    QVERIFY(manager()->getProfileData("A.ovProfile", m_main.profilePath + "/A.ovProfile")
                .profileName.isEmpty());
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
