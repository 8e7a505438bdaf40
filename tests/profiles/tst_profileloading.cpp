/*
 * Tests how the profile manager loads main profiles and their child pages from disk, repairs a
 * manifest's page list, switches and picks the current profile, and deletes profiles, with the
 * manager's cache checked beside the files. Main profiles lie directly under the profile root;
 * child pages lie in the main profile's "profiles" folder and are linked from folder keys whose
 * settings name the child. Several tests plant manifests where names holding ".." would lead, and
 * check that loading, repair and deletion leave them untouched. Rows write M, A and B, which
 * expand turns into folder names before the JSON is written; isCached probes the cache with the
 * manager's log silenced.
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

// Device id saved as current in init and written into mainManifest.
const QString kDevice = "TamblinDidaVur";
const QString kMain = "M.ovProfile";
// A and B serve as child pages of M; some tests also use A as a second main profile.
const QString kPageA = "A.ovProfile";
const QString kPageB = "B.ovProfile";

QString root()
{
    return Utilities::getOrvaneProfilePath();
}

QString mainPath(const QString &name = kMain)
{
    return QDir::toNativeSeparators(root() + "/" + name);
}

QString childPath(const QString &child, const QString &main = kMain)
{
    return QDir::toNativeSeparators(mainPath(main) + "/profiles/" + child);
}

// A serial number is written, yet loadsMainProfileAndChildren expects the loaded field to stay
// empty.
QJsonObject mainManifest(const QString &name = "Work")
{
    return QJsonObject{{"Actions", QJsonObject()},
                       {"DeviceModel", "31KQE7702"},
                       {"DeviceSerialNumber", "SN-7"},
                       {"DeviceUUID", kDevice},
                       {"Name", name},
                       {"ThemeBackground", "bg.png"},
                       {"ThemeBackgroundRotateAngle", 180},
                       {"Version", "1.0"}};
}

// An action whose settings name a child folder, linking the main profile to that page.
QJsonObject folderKey(const QString &child)
{
    return QJsonObject{{"UUID", "com.nevric.orvane.profile.openchild"},
                       {"Settings", QJsonObject{{"ProfileUUID", child}}}};
}

// The "M", "A", "B" and "../../victim" place holders of a table row.
QJsonValue expand(const QJsonValue &value)
{
    // Arrays and objects are walked recursively, so placeholders are replaced at any depth.
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(expand(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = expand(it.value());
        return object;
    }
    // Only the exact strings M, A and B are mapped; every other value, ".." names included, is
    // returned unchanged.
    const QString text = value.toString();
    if (text == "M")
        return kMain;
    if (text == "A")
        return kPageA;
    if (text == "B")
        return kPageB;
    return value;
}

QJsonObject pagesFrom(const QByteArray &json)
{
    return expand(QJsonDocument::fromJson(json).object()).toObject();
}

// Discards every message while installed.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// A lookup that may miss, without the miss's log line.
bool isCached(const QString &name, const QString &path)
{
    // The previous handler is put back right after the lookup, so only this miss goes unlogged.
    const QtMessageHandler previous = qInstallMessageHandler(dropMessage);
    const bool cached =
        !OVProfileManager::instance()->getProfileData(name, path).profileName.isEmpty();
    qInstallMessageHandler(previous);
    return cached;
}

} // namespace

class TestProfileLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unrecognisedNames_data();
    void unrecognisedNames();
    void loadsMainProfileAndChildren();
    void manifestMissing();

    void pagesRepair_data();
    void pagesRepair();
    void unsafeNamesTouchNothingOutside();

    void sceneNameLocalised_data();
    void sceneNameLocalised();

    void switchProfile_data();
    void switchProfile();
    void currentProfileData_data();
    void currentProfileData();
    void unsupportedCurrentDevice();

    void deleteProfile();
    void deleteProfileRefused_data();
    void deleteProfileRefused();

private:
    OVProfileManager *manager() { return OVProfileManager::instance(); }
};

void TestProfileLoading::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    LanguageUtilities::instance(nullptr)->initLanguage("Cadmira");
}

void TestProfileLoading::init()
{
    clearDataFolder();
    QVERIFY(makeDataFolders());
    // Set per test, because sceneNameLocalised changes the language for each row.
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
    Utilities::saveCurrentDevice(kDevice);
}

void TestProfileLoading::cleanup()
{
    OVProfileManager::release();
    // The wipe also removes manifests planted outside profile folders.
    clearDataFolder();
}

// ---- Loading ----

void TestProfileLoading::unrecognisedNames_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("child"); // null: load the main profile
    // "child leaves the profile": M.ovProfile/profiles/../../x.ovProfile resolves to x.ovProfile
    // directly under the root.
    QTest::addColumn<QString>("target"); // where the name leads, relative to the root

    QTest::newRow("main without ending") << "x" << QString() << "x";
    QTest::newRow("empty main") << "" << QString() << "";
    QTest::newRow("main leaves the root") << "../x.ovProfile" << QString() << "../x.ovProfile";
    QTest::newRow("child without ending") << kMain << "x" << kMain + "/profiles/x";
    QTest::newRow("child leaves the profile") << kMain << "../../x.ovProfile" << "x.ovProfile";
}

void TestProfileLoading::unrecognisedNames()
{
    QFETCH(QString, main);
    QFETCH(QString, child);
    QFETCH(QString, target);
    // A manifest where the bad name leads must not be read.
    const QString targetPath = QDir::toNativeSeparators(root() + "/" + target);
    // A valid manifest waits at the target, so a loader that followed the name would succeed; the
    // empty result proves it did not.
    writeManifest(targetPath, mainManifest());

    QTest::ignoreMessage(QtCriticalMsg, "The current profile is not recognised");
    // Every child row also expects a warning about leaving the profile.
    if (!child.isNull())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leaves its profile"));
    const ProfileData profile = child.isNull() ? manager()->loadProfile(main)
                                               : manager()->loadFolderActionProfile(main, child);
    QVERIFY(profile.profileName.isEmpty());
    QVERIFY(profile.manifest.isEmpty());
    // Child rows are cached by the child's name, so that is the key checked.
    QVERIFY(!isCached(child.isNull() ? main : child, targetPath));
}

void TestProfileLoading::loadsMainProfileAndChildren()
{
    QJsonObject manifest = mainManifest();
    // Only B is linked from an action, yet A is cached as well: every child folder with a manifest
    // is loaded.
    manifest.insert("Actions", QJsonObject{{"1,1", folderKey(kPageB)}});
    writeManifest(mainPath(), manifest);
    writeManifest(childPath(kPageA), QJsonObject{{"Actions", QJsonObject()}});
    writeManifest(childPath(kPageB), QJsonObject{{"Actions", QJsonObject()}});
    // A folder with no manifest and one without the .ovProfile ending must both be skipped.
    QVERIFY(QDir().mkpath(childPath("NoManifest.ovProfile")));
    QVERIFY(QDir().mkpath(childPath("other")));
    // Saved bytes prove loading does not rewrite a manifest that needs no repair.
    const QByteArray before = readBytes(mainPath() + "/manifest.json");

    const ProfileData profile = manager()->loadProfile(kMain);
    QCOMPARE(profile.profileName, kMain);
    QCOMPARE(profile.profilePath, mainPath());
    QCOMPARE(profile.manifestPath, mainPath() + "/manifest.json");
    QCOMPARE(profile.manifest.object(), manifest);
    QCOMPARE(profile.DeviceModel, "31KQE7702");
    QCOMPARE(profile.DeviceUUID, kDevice);
    QCOMPARE(profile.Name, "Work");
    QCOMPARE(profile.Version, "1.0");
    QCOMPARE(profile.ThemeBackground, "bg.png");
    // A cover absent from the manifest loads as an empty string.
    QCOMPARE(profile.ThemeBackgroundCover, QString());
    QCOMPARE(profile.ThemeBackgroundRotateAngle, 180);
    QVERIFY(profile.DeviceSerialNumber.isEmpty());
    QCOMPARE(readBytes(mainPath() + "/manifest.json"), before);

    QCOMPARE(manager()->getProfileData(kMain, mainPath()).Name, "Work");
    const ProfileData page = manager()->getProfileData(kPageA, childPath(kPageA));
    QCOMPARE(page.manifestPath, childPath(kPageA) + "/manifest.json");
    // The child manifest has only actions, so its device id is empty.
    QVERIFY(page.DeviceUUID.isEmpty());
    // Looking up B with the main path returns the record of the main profile M.
    QCOMPARE(manager()->getFolderProfileData(kPageB, mainPath()).profileName, kMain);
    QVERIFY(!isCached("NoManifest.ovProfile", childPath("NoManifest.ovProfile")));
    QVERIFY(!isCached("other", childPath("other")));
}

void TestProfileLoading::manifestMissing()
{
    // The main folder exists only because the child was written inside it; it has no manifest of
    // its own.
    writeManifest(childPath(kPageA), QJsonObject{{"Actions", QJsonObject()}});
    const ProfileData profile = manager()->loadProfile(kMain);
    QCOMPARE(profile.profilePath, mainPath());
    QCOMPARE(profile.manifestPath, mainPath() + "/manifest.json");
    // The returned record still carries both paths, but the main profile is not cached while its
    // child is.
    QVERIFY(profile.manifest.isEmpty());
    QVERIFY(!isCached(kMain, mainPath()));
    QVERIFY(isCached(kPageA, childPath(kPageA)));
}

void TestProfileLoading::pagesRepair_data()
{
    QTest::addColumn<QByteArray>("pages");    // the manifest's "Pages"; empty: no member
    QTest::addColumn<QByteArray>("repaired"); // empty: left alone

    // Rows show the repair: an empty or unlisted current becomes M and M takes the list's first
    // slot, so "A","B" becomes "M","B"; an empty list becomes just M.
    QTest::newRow("empty current") << QByteArray(R"({"Current":"","Pages":["A","B"]})")
                                   << QByteArray(R"({"Current":"M","Pages":["M","B"]})");
    QTest::newRow("empty list") << QByteArray(R"({"Current":"A","Pages":[]})")
                                << QByteArray(R"({"Current":"M","Pages":["M"]})");
    QTest::newRow("both empty") << QByteArray(R"({"Current":"","Pages":[]})")
                                << QByteArray(R"({"Current":"M","Pages":["M"]})");
    QTest::newRow("current not listed") << QByteArray(R"({"Current":"A","Pages":["M","B"]})")
                                        << QByteArray(R"({"Current":"M","Pages":["M","B"]})");
    QTest::newRow("current listed") << QByteArray(R"({"Current":"B","Pages":["M","B"]})")
                                    << QByteArray();
    QTest::newRow("no member") << QByteArray() << QByteArray();
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray();
    // Names holding ".." are dropped from the list; when one is the current page, current falls
    // back to M.
    QTest::newRow("unsafe current")
        << QByteArray(R"({"Current":"../../victim","Pages":["M","../../victim"]})")
        << QByteArray(R"({"Current":"M","Pages":["M"]})");
    QTest::newRow("unsafe page")
        << QByteArray(R"({"Current":"B","Pages":["M","../../victim.ovProfile","B"]})")
        << QByteArray(R"({"Current":"B","Pages":["M","B"]})");
}

void TestProfileLoading::pagesRepair()
{
    QFETCH(QByteArray, pages);
    QFETCH(QByteArray, repaired);

    QJsonObject manifest = mainManifest();
    if (!pages.isEmpty())
        manifest.insert("Pages", pagesFrom(pages));
    writeManifest(mainPath(), manifest);
    const QByteArray before = readBytes(mainPath() + "/manifest.json");

    // One warning is expected per "victim" in the row: the "unsafe current" row holds it twice, so
    // two warnings.
    for (int i = pages.count("victim"); i > 0; --i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("victim"));
    const ProfileData profile = manager()->loadProfile(kMain);

    if (repaired.isEmpty()) {
        // Rows left alone must keep the file byte for byte.
        QCOMPARE(readBytes(mainPath() + "/manifest.json"), before);
        QCOMPARE(profile.manifest.object(), manifest);
        return;
    }
    manifest.insert("Pages", pagesFrom(repaired));
    QCOMPARE(readManifest(mainPath()), manifest);
    QCOMPARE(profile.manifest.object(), manifest);
    QCOMPARE(manager()->getProfileData(kMain, mainPath()).manifest.object(), manifest);
    // The repaired pages are also what getProfilePages returns from the cache.
    QCOMPARE(OVProfileManager::getProfilePages(kMain, mainPath()), pagesFrom(repaired));
}

void TestProfileLoading::unsafeNamesTouchNothingOutside()
{
    // Victims where "../../victim" leads from the profile's profiles folder,
    // and one level further up.
    const QStringList victims{root() + "/victim", root() + "/victim.ovProfile",
                              Utilities::getAppDataLocation() + "/victim.ovProfile"};
    for (const QString &victim : victims)
        writeManifest(victim, QJsonObject{{"Keep", true}});

    QJsonObject manifest = mainManifest();
    // Three keys name children that climb out of the profiles folder to each planted manifest.
    manifest.insert("Actions", QJsonObject{{"0,0", folderKey("../../victim")},
                                           {"0,1", folderKey("../../victim.ovProfile")},
                                           {"0,2", folderKey("../../../victim.ovProfile")}});
    manifest.insert("Pages", QJsonObject{{"Current", "../../victim"},
                                         {"Pages", QJsonArray{kMain, "../../victim"}}});
    writeManifest(mainPath(), manifest);
    writeManifest(childPath(kPageA), QJsonObject{{"Actions", QJsonObject()}});

    // Exactly two warnings are expected, one for each ".." name in Pages.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("victim"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("victim"));
    manager()->loadProfile(kMain);
    const QJsonObject pages = OVProfileManager::getProfilePages(kMain, mainPath());
    QCOMPARE(pages, (QJsonObject{{"Current", kMain}, {"Pages", QJsonArray{kMain}}}));
    // Deletion must remove the main profile's folder and nothing the ".." names lead to.
    QVERIFY(manager()->deleteProfile(kMain));

    QVERIFY(!QFileInfo::exists(mainPath()));
    for (const QString &victim : victims)
        QCOMPARE(readManifest(victim), (QJsonObject{{"Keep", true}}));
}

void TestProfileLoading::sceneNameLocalised_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // Rows pair a language with a stored name; the stored default name is replaced with the
    // current language's text, while a name of the user's own is kept.
    QTest::newRow("default scene in English") << "en" << "默认场景" << "Default Scene";
    QTest::newRow("default scene in German") << "de" << "Default Scene" << "Standardszene";
    QTest::newRow("message board") << "en" << "信息看板" << "Info Board";
    QTest::newRow("back to Chinese") << "zh_CN" << "Default Scene" << "默认场景";
    // zh_HK reads the zh_CN table: the Chinese name stays.
    QTest::newRow("language without its own file") << "zh_HK" << "默认场景" << "默认场景";
    QTest::newRow("already current") << "en" << "Default Scene" << "Default Scene";
    QTest::newRow("own name") << "en" << "Work" << "Work";
}

void TestProfileLoading::sceneNameLocalised()
{
    QFETCH(QString, language);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // The language must be set before loading, since the name is localised during load.
    LanguageUtilities::instance(nullptr)->setLanguageString(language);
    writeManifest(mainPath(), mainManifest(stored));
    const QByteArray before = readBytes(mainPath() + "/manifest.json");

    const ProfileData profile = manager()->loadProfile(kMain);
    QCOMPARE(profile.Name, expected);
    QCOMPARE(manager()->getProfileData(kMain, mainPath()).Name, expected);
    // The localised name is written back to the manifest as well as returned and cached.
    QCOMPARE(readManifest(mainPath()).value("Name").toString(), expected);
    // When nothing changes the file must keep its bytes.
    if (expected == stored)
        QCOMPARE(readBytes(mainPath() + "/manifest.json"), before);

    // Loaded again, it is left alone.
    const QByteArray localised = readBytes(mainPath() + "/manifest.json");
    // Releasing the manager forces the second load to read the file again.
    OVProfileManager::release();
    QCOMPARE(manager()->loadProfile(kMain).Name, expected);
    QCOMPARE(readBytes(mainPath() + "/manifest.json"), localised);
}

// ---- Switching ----

void TestProfileLoading::switchProfile_data()
{
    // The cached profile's device id; a row with another device must not be kept.
    QTest::addColumn<QString>("cachedFor");    // device of the cached profile; empty: not cached
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("keeps");

    QTest::newRow("own profile") << kDevice << true << true;
    QTest::newRow("another device's profile") << "Orvane[Q51]" << true << false;
    QTest::newRow("folder gone") << kDevice << false << false;
}

void TestProfileLoading::switchProfile()
{
    QFETCH(QString, cachedFor);
    QFETCH(bool, folderExists);
    QFETCH(bool, keeps);

    QJsonObject manifest = mainManifest();
    manifest.insert("DeviceUUID", cachedFor);
    writeManifest(mainPath(), manifest);
    manager()->loadProfile(kMain);
    // The folder is removed after loading, so the cache still holds a profile the disk has lost.
    if (!folderExists)
        QVERIFY(QDir(mainPath()).removeRecursively());

    QString name = kMain;
    QString path = mainPath();
    // name and path are in-out arguments, replaced when the manager picks another profile.
    const ProfileData profile = manager()->switchProfile(kDevice, name, path);
    QString savedName;
    QString savedPath;
    Utilities::getDeviceConfig(kDevice, savedName, savedPath);
    // A kept profile is returned as is and nothing is saved to the device's config.
    if (keeps) {
        QCOMPARE(profile.profileName, kMain);
        QCOMPARE(name, kMain);
        QCOMPARE(manager()->getAllMainOVProfileNames(), QStringList{kMain});
        QVERIFY(savedName.isEmpty());
        return;
    }
    // Otherwise a different profile is returned for kDevice, passed back through name and path,
    // saved as the device config and present on disk.
    QVERIFY(profile.profileName != kMain);
    QCOMPARE(profile.DeviceUUID, kDevice);
    QCOMPARE(name, profile.profileName);
    QCOMPARE(path, profile.profilePath);
    QCOMPARE(savedName, name);
    QCOMPARE(savedPath, path);
    QVERIFY(QFileInfo::exists(path + "/manifest.json"));
}

void TestProfileLoading::currentProfileData_data()
{
    QTest::addColumn<bool>("savedExists");
    QTest::addColumn<bool>("listed");

    QTest::newRow("saved profile exists") << true << false;
    QTest::newRow("saved gone, first listed taken") << false << true;
    QTest::newRow("saved gone, none listed: created") << false << false;
}

void TestProfileLoading::currentProfileData()
{
    QFETCH(bool, savedExists);
    QFETCH(bool, listed);

    writeManifest(mainPath(), mainManifest("Saved"));
    // A second main profile, "Listed", which only the listed row puts in the list.
    writeManifest(mainPath(kPageA), mainManifest("Listed"));
    Utilities::saveDeviceConfig(kDevice, kMain, mainPath());
    if (!savedExists)
        QVERIFY(QDir(mainPath()).removeRecursively());
    if (listed)
        manager()->insertManifestProfileName(
            ProfileInformation{kPageA, mainPath(kPageA), kDevice, "Listed", "", ""});

    const QJsonDocument document = manager()->loadCurrentProfileData();
    QString name;
    QString path;
    Utilities::getDeviceConfig(kDevice, name, path);
    // Three outcomes: the saved profile, else the first listed one, else a newly made "Default
    // Scene".
    if (savedExists) {
        QCOMPARE(document.object().value("Name").toString(), "Saved");
        QCOMPARE(name, kMain);
        // Only read: the cache is left alone.
        QVERIFY(!isCached(kMain, mainPath()));
    } else if (listed) {
        QCOMPARE(document.object().value("Name").toString(), "Listed");
        QCOMPARE(name, kPageA);
        QCOMPARE(path, mainPath(kPageA));
    } else {
        QCOMPARE(document.object().value("Name").toString(), "Default Scene");
        // A new profile gets its own .ovProfile folder, becomes the first list entry, and its
        // manifest on disk equals the returned document.
        QVERIFY(name != kMain && name.endsWith(".ovProfile"));
        QCOMPARE(manager()->getManifestProfileNameList().value(kDevice).first().profileName, name);
        QCOMPARE(readManifest(path), document.object());
    }
}

void TestProfileLoading::unsupportedCurrentDevice()
{
    // An id with no known device type is replaced on load by kDevice, the device saved in init.
    Utilities::saveCurrentDevice("UnknownDevice");
    const QJsonDocument document = manager()->loadCurrentProfileData();
    QCOMPARE(Utilities::getCurrentDevice(), kDevice);
    QCOMPARE(document.object().value("DeviceUUID").toString(), kDevice);
    // The current main profile is the first one listed for kDevice.
    QCOMPARE(manager()->getCurrentMainOVProfileName(),
             manager()->getManifestProfileNameList().value(kDevice).first().profileName);
}

// ---- Deleting ----

void TestProfileLoading::deleteProfile()
{
    writeManifest(mainPath(), mainManifest());
    writeManifest(childPath(kPageA), QJsonObject{{"Actions", QJsonObject()}});
    writeManifest(childPath(kPageB), QJsonObject{{"Actions", QJsonObject()}});
    // A is both a child page of M and a separate main profile, so deletion must tell the two cache
    // entries apart.
    writeManifest(mainPath(kPageA), mainManifest("Other"));
    manager()->loadProfile(kMain);
    manager()->loadProfile(kPageA);

    // Deleting M drops M and its child pages from disk and cache.
    QVERIFY(manager()->deleteProfile(kMain));
    QVERIFY(!QFileInfo::exists(mainPath()));
    QVERIFY(!isCached(kMain, mainPath()));
    QVERIFY(!isCached(kPageA, childPath(kPageA)));
    QVERIFY(!isCached(kPageB, childPath(kPageB)));
    // The other main profile stays, on disk and in the cache.
    QVERIFY(isCached(kPageA, mainPath(kPageA)));
    QCOMPARE(manager()->getAllMainOVProfileNames(), QStringList{kPageA});
}

void TestProfileLoading::deleteProfileRefused_data()
{
    QTest::addColumn<QString>("name");

    // Each row must be refused; "../victim.ovProfile" leads from the root to the planted manifest
    // under app data.
    QTest::newRow("empty") << "";
    QTest::newRow("missing folder") << "Gone.ovProfile";
    QTest::newRow("leaves the root") << "../victim.ovProfile";
}

void TestProfileLoading::deleteProfileRefused()
{
    QFETCH(QString, name);
    const QString victim = Utilities::getAppDataLocation() + "/victim.ovProfile";
    writeManifest(victim, QJsonObject{{"Keep", true}});
    if (name.startsWith(".."))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("victim"));
    QVERIFY(!manager()->deleteProfile(name));
    // The planted manifest outside the root must still exist after the refusal.
    QVERIFY(QFileInfo::exists(victim + "/manifest.json"));
}

QTEST_MAIN(TestProfileLoading)
#include "tst_profileloading.moc"
