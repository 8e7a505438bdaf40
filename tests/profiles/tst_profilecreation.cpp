/*
 * Checks how OVProfileManager creates main, page, button and theme profiles on disk and what it
 * lists and caches afterwards. Before each test only the application data folder exists, so the
 * profile root must be made on demand; cleanup releases the singleton so no cached list leaks into
 * the next test. Manifests are read back from disk and compared with the returned ProfileData, the
 * manifest name list and getProfileData. Static helpers that turn names taken from manifests into
 * paths are checked against names that would leave the profile folder.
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

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovdatatypes.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

const QString kDevice = "TamblinDidaVur";
// Upper-case alphanumeric groups of 8-4-4-4-12 characters followed by the exact .ovProfile ending;
// main and page folder names must both match.
const QRegularExpression kFolderNameForm(
    "^[A-Z0-9]{8}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{12}\\.ovProfile$");

QString profileRoot()
{
    return Utilities::getOrvaneProfilePath();
}

} // namespace

class TestProfileCreation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createProfile_data();
    void createProfile();
    void createProfileUnsupportedModelMakesNothing();
    void createProfileWithoutDataFolder();
    void secondProfileTakesNextName();

    void newPageFolderName();
    void customImagesName();

    void btnProfileCreatedOnceThenRead();
    void themeSetters();

    void childFolderNames_data();
    void childFolderNames();

private:
    OVProfileManager *manager() { return OVProfileManager::instance(); }
};

void TestProfileCreation::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage("Cadmira");
    language->setLanguageString("en");
}

void TestProfileCreation::init()
{
    clearDataFolder();
    // The data folder exists at run time; the profile root is made on demand.
    QVERIFY(QDir().mkpath(Utilities::getAppDataLocation()));
}

void TestProfileCreation::cleanup()
{
    OVProfileManager::release();
    clearDataFolder();
}

// ---- Main profiles ----

void TestProfileCreation::createProfile_data()
{
    // extraMembers lists manifest members that a model adds beyond the common six; name is the
    // expected default Name.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("extraMembers");
    QTest::addColumn<QString>("name");

    QTest::newRow("TamblinDidaVur") << kDevice << QString() << QStringList() << "Default Scene";
    QTest::newRow("with serial number") << "Orvane[Q51]" << "SN-0042" << QStringList()
                                        << "Default Scene";
    // The English table has no theme texts: the default text applies.
    QTest::newRow("themes") << "Orvane[Q58]" << QString()
                            << QStringList{"ThemeBackground", "ThemeBackgroundCover",
                                           "ThemeBackgroundRotateAngle"}
                            << "默认主题";
    QTest::newRow("pages from the start") << "Orvane-Q73" << QString() << QStringList{"Pages"}
                                          << "Default Scene";
}

void TestProfileCreation::createProfile()
{
    QFETCH(QString, device);
    QFETCH(QString, serial);
    QFETCH(QStringList, extraMembers);
    QFETCH(QString, name);

    const ProfileData profile = manager()->createProfile(device, serial);

    // QVERIFY2 prints the folder name when it does not match.
    QVERIFY2(kFolderNameForm.match(profile.profileName).hasMatch(),
             qPrintable(profile.profileName));
    const QString folder = QDir::toNativeSeparators(profileRoot() + "/" + profile.profileName);
    QCOMPARE(profile.profilePath, folder);
    QCOMPARE(profile.manifestPath, folder + "/manifest.json");
    // A new main profile holds only an Images folder, a profiles folder and the manifest.
    QCOMPARE(treeOf(folder), (QStringList{"Images", "manifest.json", "profiles"}));

    // Sorted because QJsonObject::keys returns its keys in sorted order.
    QStringList members{"Actions", "DeviceModel", "DeviceSerialNumber", "DeviceUUID", "Name",
                        "Version"};
    members += extraMembers;
    members.sort();
    const QByteArray bytes = readBytes(profile.manifestPath);
    const QJsonObject manifest = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(manifest.keys(), members);
    // Equal bytes after re-serialising show the manifest is written in the Indented format.
    QCOMPARE(bytes, QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    QCOMPARE(manifest.value("Actions"), QJsonValue(QJsonObject()));
    // Every device in these rows writes the same model string.
    QCOMPARE(manifest.value("DeviceModel").toString(), "31KQE7702");
    QCOMPARE(manifest.value("DeviceSerialNumber").toString(), serial);
    QCOMPARE(manifest.value("DeviceUUID").toString(), device);
    QCOMPARE(manifest.value("Name").toString(), name);
    QCOMPARE(manifest.value("Version").toString(), "1.0");
    if (extraMembers.contains("ThemeBackground")) {
        QCOMPARE(manifest.value("ThemeBackground"), QJsonValue(QString()));
        QCOMPARE(manifest.value("ThemeBackgroundCover"), QJsonValue(QString()));
        QCOMPARE(manifest.value("ThemeBackgroundRotateAngle"), QJsonValue(0));
    }
    if (extraMembers.contains("Pages")) {
        // A new profile with pages starts with itself as its only page and as the current one.
        const QJsonObject pages{{"Current", profile.profileName},
                                {"Pages", QJsonArray{profile.profileName}}};
        QCOMPARE(manifest.value("Pages"), QJsonValue(pages));
    }

    QCOMPARE(profile.manifest.object(), manifest);
    QCOMPARE(profile.DeviceModel, "31KQE7702");
    QCOMPARE(profile.DeviceUUID, device);
    QCOMPARE(profile.DeviceSerialNumber, serial);
    QCOMPARE(profile.Name, name);
    QCOMPARE(profile.Version, "1.0");

    // Listed for its device without a binding, and cached.
    const QList<ProfileInformation> list = manager()->getManifestProfileNameList().value(device);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().profileName, profile.profileName);
    QCOMPARE(list.first().profilePath, folder);
    QCOMPARE(list.first().name, name);
    QVERIFY(list.first().appIdentifier.isEmpty());
    QCOMPARE(manager()->getProfileData(profile.profileName, folder).manifest, profile.manifest);
    QCOMPARE(manager()->getAllMainOVProfileNames(), QStringList{profile.profileName});
}

void TestProfileCreation::createProfileUnsupportedModelMakesNothing()
{
    ProfileData profile;
    {
        LogCapture capture;
        // Lines are cleared after capture starts, so only messages from this call count, and none
        // are expected for an unknown model.
        LogCapture::lines.clear();
        profile = manager()->createProfile("UnknownDevice", QString());
        QVERIFY2(LogCapture::lines.isEmpty(), qPrintable(LogCapture::lines.join('\n')));
    }
    QVERIFY(profile.profileName.isEmpty());
    QVERIFY(profile.profilePath.isEmpty());
    // Nothing is written, not even the profile root, by either create call.
    QCOMPARE(treeOf(Utilities::getAppDataLocation()), QStringList());
    QVERIFY(manager()->getManifestProfileNameList().isEmpty());
    QVERIFY(manager()->createBtnProfile("UnknownDevice", QString()).profileName.isEmpty());
    QCOMPARE(treeOf(Utilities::getAppDataLocation()), QStringList());
}

void TestProfileCreation::createProfileWithoutDataFolder()
{
    // A file where the data folder should be: the profile root cannot be made.
    clearDataFolder();
    // An empty file at the data folder path blocks any attempt to make the root beneath it.
    QFile blocker(Utilities::getAppDataLocation());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QTest::ignoreMessage(QtCriticalMsg, qPrintable("Cannot create the folder: " + profileRoot()));
    const ProfileData profile = manager()->createProfile(kDevice, QString());
    QVERIFY(profile.profileName.isEmpty());
    QVERIFY(manager()->getManifestProfileNameList().isEmpty());
    // Removing the file frees the data folder path again for cleanup.
    QVERIFY(QFile::remove(Utilities::getAppDataLocation()));
}

void TestProfileCreation::secondProfileTakesNextName()
{
    const ProfileData first = manager()->createProfile(kDevice, QString());
    const ProfileData second = manager()->createProfile(kDevice, QString());
    QVERIFY(first.profileName != second.profileName);
    // The second profile gets a new folder and the next default name.
    QCOMPARE(second.Name, "Scene 1");
    QCOMPARE(manager()->getManifestProfileNameList().value(kDevice).size(), 2);
}

// ---- Folder and image names ----

void TestProfileCreation::newPageFolderName()
{
    const ProfileData main = manager()->createProfile(kDevice, QString());
    // The page folder is made under the main profile's profiles folder, never in the root.
    const QString name = OVProfileManager::getNewOVProfileName(main.profileName);
    QVERIFY2(kFolderNameForm.match(name).hasMatch(), qPrintable(name));
    QVERIFY(QFileInfo(main.profilePath + "/profiles/" + name).isDir());
    QVERIFY(!QFileInfo::exists(profileRoot() + "/" + name));

    // A main folder name that leaves the root makes nothing.
    const QStringList before = treeOf(Utilities::getAppDataLocation());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Cannot create the profile folder: "));
    QVERIFY(OVProfileManager::getNewOVProfileName("../escape.ovProfile").isEmpty());
    QCOMPARE(treeOf(Utilities::getAppDataLocation()), before);
}

void TestProfileCreation::customImagesName()
{
    const ProfileData main = manager()->createProfile(kDevice, QString());
    const QString child = OVProfileManager::getNewOVProfileName(main.profileName);
    const QString childPath = main.profilePath + "/profiles/" + child;

    // No Images folder: a name all the same, and still no folder.
    const QString name = OVProfileManager::getCustomImagesName(childPath, "png");
    // 27 upper-case alphanumeric characters followed by the given extension.
    QVERIFY2(QRegularExpression("^[A-Z0-9]{27}\\.png$").match(name).hasMatch(), qPrintable(name));
    QVERIFY(!QFileInfo::exists(childPath + "/Images"));

    // Never a name that is taken.
    QVERIFY(QDir().mkpath(main.profilePath + "/Images"));
    QStringList taken;
    // Each round creates the file it was given, so a later name repeating an earlier one would be
    // caught.
    for (int i = 0; i < 20; ++i) {
        const QString next = OVProfileManager::getCustomImagesName(main.profilePath, "jpg");
        QVERIFY(!taken.contains(next));
        QFile file(main.profilePath + "/Images/" + next);
        QVERIFY(file.open(QIODevice::WriteOnly));
        taken.append(next);
    }
}

// ---- Button profile ----

void TestProfileCreation::btnProfileCreatedOnceThenRead()
{
    // The button profile folder is btn_ plus the device; model btn, device and name stay empty.
    const ProfileData first = manager()->createBtnProfile(kDevice, "SN-1");
    const QString folder = QDir::toNativeSeparators(profileRoot() + "/btn_" + kDevice);
    QCOMPARE(first.profileName, "btn_" + kDevice);
    QCOMPARE(first.profilePath, folder);
    QCOMPARE(first.DeviceModel, "btn");
    QVERIFY(first.DeviceUUID.isEmpty());
    QVERIFY(first.Name.isEmpty());
    const QJsonObject expected{
        {"Actions", QJsonObject()}, {"DeviceModel", "btn"}, {"DeviceUUID", ""}};
    const QByteArray bytes = readBytes(folder + "/manifest.json");
    QCOMPARE(QJsonDocument::fromJson(bytes).object(), expected);
    QCOMPARE(treeOf(folder), QStringList{"manifest.json"});
    // Listed under no device, and never taken for a main profile.
    QCOMPARE(manager()->getManifestProfileNameList().keys(), QStringList{QString()});
    QVERIFY(manager()->getAllMainOVProfileNames().isEmpty());

    // A second call finds the manifest, logs this critical message and returns the manifest
    // unchanged, with still one entry under the empty key.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("The file already exists: " + folder + "/manifest.json"));
    const ProfileData second = manager()->createBtnProfile(kDevice, "SN-1");
    QCOMPARE(second.DeviceModel, "btn");
    QCOMPARE(second.manifest.object(), expected);
    QCOMPARE(readBytes(folder + "/manifest.json"), bytes);
    QCOMPARE(manager()->getManifestProfileNameList().value(QString()).size(), 1);
}

void TestProfileCreation::themeSetters()
{
    // Only the themes model adds the theme members that the setters write.
    const ProfileData theme = manager()->createProfile("Orvane[Q58]", QString());
    manager()->saveThemeBackground("bg.png", theme.profileName, theme.profilePath);
    manager()->saveThemeBackgroundCover("cover.png", theme.profileName, theme.profilePath);
    manager()->saveThemeRotateAngle(90, theme.profileName, theme.profilePath);

    const QJsonObject manifest = readObject(theme.manifestPath);
    QCOMPARE(manifest.value("ThemeBackground").toString(), "bg.png");
    QCOMPARE(manifest.value("ThemeBackgroundCover").toString(), "cover.png");
    QCOMPARE(manifest.value("ThemeBackgroundRotateAngle"), QJsonValue(90));
    // The setters change only their own members; Name keeps its default text.
    QCOMPARE(manifest.value("Name").toString(), "默认主题");
    const ProfileData cached = manager()->getProfileData(theme.profileName, theme.profilePath);
    QCOMPARE(cached.manifest.object(), manifest);
    QCOMPARE(cached.ThemeBackground, "bg.png");
    QCOMPARE(cached.ThemeBackgroundCover, "cover.png");
    QCOMPARE(cached.ThemeBackgroundRotateAngle, 90);

    // A manifest that cannot be parsed is not replaced by the one member.
    QFile file(theme.manifestPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ broken");
    file.close();
    // The setter must leave the broken file untouched.
    manager()->saveThemeBackground("other.png", theme.profileName, theme.profilePath);
    QCOMPARE(readBytes(theme.manifestPath), QByteArray("{ broken"));
}

// ---- Child folder names taken from manifests ----

void TestProfileCreation::childFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    // Only a single path part with the exact-case .ovProfile ending is accepted.
    QTest::newRow("page") << "0A1B2C3D-AAAA-BBBB-CCCC-0123456789AB.ovProfile" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no ending") << "page" << false;
    QTest::newRow("ending in other case") << "page.ovprofile" << false;
    QTest::newRow("parent") << "../../victim" << false;
    QTest::newRow("parent with ending") << "../../victim.ovProfile" << false;
    QTest::newRow("nested") << "a/b.ovProfile" << false;
    QTest::newRow("backslash") << "..\\b.ovProfile" << false;
    QTest::newRow("absolute") << "/tmp/x.ovProfile" << false;
    QTest::newRow("drive") << "C:x.ovProfile" << false;
}

void TestProfileCreation::childFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);

    QCOMPARE(OVProfileManager::isSafeChildFolderName(name), safe);
    const QString main = QDir::toNativeSeparators(profileRoot() + "/M.ovProfile");
    // Rejected names that are not empty are expected to log a warning from childFolderPath; the
    // empty name is expected to log nothing.
    if (!safe && !name.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leaves its profile"));
    const QString path = OVProfileManager::childFolderPath(main, name);
    // Rejected names give an empty child path, and mainProfileFolderPath is empty exactly when the
    // name is rejected.
    QCOMPARE(path, safe ? main + "/profiles/" + name : QString());
    QCOMPARE(OVProfileManager::mainProfileFolderPath(name).isEmpty(), !safe);
}

QTEST_MAIN(TestProfileCreation)
#include "tst_profilecreation.moc"
