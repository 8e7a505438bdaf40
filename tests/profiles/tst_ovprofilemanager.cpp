/*
 * A Qt Test suite for the profile manager singleton. It covers the record cache keyed by profile
 * name and path, reading manifests with the upgrade of legacy state keys, listing main profiles,
 * making action identifiers, and the slots that insert, remove or update actions and write
 * manifests. Each test starts from a fresh data tree built in init, and cleanup releases the
 * singleton so no cached record reaches the next test. The helpers build a profile folder on disk
 * whose manifest holds given bytes and return the matching record, which tests add to the cache
 * before they call a slot. Files are then checked byte for byte, and by inode, to tell whether a
 * write happened.
 */
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include "OVCommon/src/ovdatatypes.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// The two multi-action type identifiers; collectedActionIds shows that the items of both types
// count as identifiers in use.
const QString kRoutine = "com.nevric.orvane.multiactions.routine";
const QString kRandom = "com.nevric.orvane.multiactions.random";

// Every profile folder these tests create lives directly under this root.
QString profileRoot()
{
    return Utilities::getOrvaneProfilePath();
}

// Joins the root and a folder name in native separator form; cacheKey shows the cache treats
// either separator form of a path as the same key.
QString folderPath(const QString &folderName)
{
    return QDir::toNativeSeparators(profileRoot() + "/" + folderName);
}

// Invalid JSON or a non-object top level gives an empty object, so test data written with this
// must be valid object literals.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A rewrite goes through a temporary file renamed over the manifest, so a
// new inode tells that the file was written.
quint64 inodeOf(const QString &path)
{
    // Zero-initialised so nothing stale is read; a failed stat reports inode 0, so a missing file
    // reads as 0.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return quint64(info.st_ino);
}

// A profile folder under the root whose manifest holds exactly `content`;
// the record is what a loader would cache for it.
ProfileData makeProfile(const QString &folderName, const QByteArray &content)
{
    // mkpath also creates any missing parent folders.
    const QString path = folderPath(folderName);
    QDir().mkpath(path);
    const QString manifestPath = QDir::toNativeSeparators(path + "/manifest.json");
    // QTest::qFail records the failure but does not return from this helper, so a record is still
    // built.
    if (!writeBytes(manifestPath, content))
        QTest::qFail("manifest not written", __FILE__, __LINE__);
    // Invalid content gives an empty document here, which slotsRefuseProfileWithoutDocument relies
    // on to cache a profile without a manifest.
    return ProfileData(folderName, path, manifestPath, QJsonDocument::fromJson(content));
}

ProfileData makeProfile(const QString &folderName, const QJsonObject &manifest)
{
    // Written compact, so a later rewrite to the indented form changes both the bytes and the
    // inode.
    return makeProfile(folderName, QJsonDocument(manifest).toJson(QJsonDocument::Compact));
}

// The position key is the first constructor argument, a comma, then the second, so keyAction(2, 1,
// ...) lands at "2,1". The shared default id is replaced with fresh ones where identifiers are
// counted.
ActionData keyAction(int column, int row, const QString &name, const QString &actionId = "id")
{
    ActionData action(column, row);
    action.ActionID = actionId;
    action.Name = name;
    action.UUID = "com.nevric.orvane.hotkey";
    action.Controller = "Keypad";
    return action;
}

QJsonObject actionsOf(const QJsonDocument &document)
{
    // A document without "Actions" gives an empty object, so callers can compare its keys
    // directly.
    return document.object().value("Actions").toObject();
}

} // namespace

class TestOVProfileManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cacheKey_data();
    void cacheKey();
    void cacheMissGivesEmptyRecord();
    void cacheKeepsOrderAcrossRemovals();
    void folderProfileData();

    void saveProfileWritesIndentedJson();
    void readProfileUpgradesLegacyStateKeys_data();
    void readProfileUpgradesLegacyStateKeys();
    void readProfileLeavesMultiActionItemsAndCurrentManifests();
    void readProfileFailures_data();
    void readProfileFailures();

    void mainProfileNamesOldestFirst();
    void currentMainProfileFromSettings();

    void uniqueActionIdFormat();
    void collectedActionIds();

    void insertAction_data();
    void insertAction();
    void insertButtonActionGoesToButtonProfile();
    void slotsRefuseProfileWithoutDocument();
    void manifestWriteFailure_data();
    void manifestWriteFailure();
    void removeAction();
    void updateActionTmpDataChangesCacheOnly();
    void concurrentInsertsKeepEveryAction();

    void prepareActionJsonObject();

private:
    // The singleton is released in cleanup, so the first call in each test gets an instance with
    // an empty cache.
    OVProfileManager *manager() { return OVProfileManager::instance(); }
};

void TestOVProfileManager::initTestCase()
{
    // Everything below writes under the test home, so the suite stops at once if that home cannot
    // be set up.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOVProfileManager::init()
{
    // Clearing first and then recreating the folders gives each test an empty data tree with its
    // folders in place.
    clearDataFolder();
    QVERIFY(makeDataFolders());
}

void TestOVProfileManager::cleanup()
{
    // Without this, cached records and cached manifests from one test would answer lookups in the
    // next.
    OVProfileManager::release();
}

// ---- Cache ----

void TestOVProfileManager::cacheKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sameKey");

    // This path uses '/' separators; the next row turns it into the native form, so on systems
    // where native is '/' both rows test the same key.
    const QString path = profileRoot() + "/A.ovProfile";
    QTest::newRow("same name and path") << "A.ovProfile" << path << true;
    QTest::newRow("path in the other separator form")
        << "A.ovProfile" << QDir::toNativeSeparators(QDir::fromNativeSeparators(path)) << true;
    // Differences in case make a second key, so key matching is case sensitive for both the name
    // and the path.
    QTest::newRow("name differs in case") << "a.ovProfile" << path << false;
    QTest::newRow("path differs in case") << "A.ovProfile" << path.toUpper() << false;
    QTest::newRow("other folder") << "B.ovProfile" << profileRoot() + "/B.ovProfile" << false;
}

// A record with the same key replaces the cached one; any other key adds a
// second record.
void TestOVProfileManager::cacheKey()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(bool, sameKey);

    // The cached record uses the '/' form, so the separator row checks that both forms meet on one
    // key.
    const QString cachedPath = QDir::fromNativeSeparators(profileRoot() + "/A.ovProfile");
    ProfileData cached("A.ovProfile", cachedPath);
    cached.Name = "old";
    manager()->addTemporaryProfileData(cached);
    ProfileData other(name, path);
    other.Name = "new";
    manager()->addTemporaryProfileData(other);

    // With sameKey true the second add replaced the "old" record, so the lookup gives "new";
    // otherwise both records exist side by side.
    QCOMPARE(manager()->getProfileData("A.ovProfile", cachedPath).Name,
             sameKey ? QString("new") : QString("old"));
    QCOMPARE(manager()->getProfileData(name, path).Name, QString("new"));
    // When the keys match, this removes the only record, so the second removal finds nothing and
    // returns false.
    QVERIFY(manager()->removeTemporaryProfileData(cached));
    QCOMPARE(manager()->removeTemporaryProfileData(name, path), !sameKey);
}

void TestOVProfileManager::cacheMissGivesEmptyRecord()
{
    // The miss must log this critical message; QTest fails the test if an ignored message is never
    // emitted.
    QTest::ignoreMessage(QtCriticalMsg, "Can not find profile");
    const ProfileData missing = manager()->getProfileData("X.ovProfile", folderPath("X.ovProfile"));
    QVERIFY(missing.profileName.isEmpty());
    QVERIFY(missing.profilePath.isEmpty());
    QVERIFY(missing.manifest.isEmpty());
    // A miss returns a default record: empty strings, an empty document and a zero angle.
    QCOMPARE(missing.ThemeBackgroundRotateAngle, 0);
    QVERIFY(!manager()->removeTemporaryProfileData("X.ovProfile", folderPath("X.ovProfile")));
}

// Removing records from the middle leaves every other one findable, and the
// first of several matches is still the earliest cached one.
void TestOVProfileManager::cacheKeepsOrderAcrossRemovals()
{
    const QString main = folderPath("M.ovProfile");
    // Every record i lies under main's profiles folder and has a folder key at "0,0" that opens
    // C.ovProfile, so all six match a folder lookup for C under main.
    auto record = [&](int i) {
        const QString name = QString("P%1.ovProfile").arg(i);
        const QString path = main + "/profiles/" + name;
        const QJsonObject opener{{"UUID", "com.nevric.orvane.profile.openchild"},
                                 {"Settings", QJsonObject{{"ProfileUUID", "C.ovProfile"}}}};
        ProfileData profile(name, path, path + "/manifest.json",
                            QJsonDocument(QJsonObject{{"Actions", QJsonObject{{"0,0", opener}}}}));
        profile.Name = QString::number(i);
        return profile;
    };
    for (int i = 0; i < 6; ++i)
        manager()->addTemporaryProfileData(record(i));
    // After these two removals, records 1, 2, 4 and 5 remain, in the order they were added.
    QVERIFY(manager()->removeTemporaryProfileData(record(0)));
    QVERIFY(manager()->removeTemporaryProfileData(record(3)));
    for (int i : {1, 2, 4, 5})
        QCOMPARE(manager()->getProfileData(record(i).profileName, record(i).profilePath).Name,
                 QString::number(i));
    // Record 1 is now the earliest remaining match, so the folder lookup returns the first match
    // in cache order.
    QCOMPARE(manager()->getFolderProfileData("C.ovProfile", main).Name, QString("1"));

    // Added again, a record goes to the end.
    manager()->addTemporaryProfileData(record(0));
    // Record 0 was added again after 5, so once 1 and 2 are gone the order is 4, 5, 0 and the
    // first match is 4.
    QVERIFY(manager()->removeTemporaryProfileData(record(1)));
    QVERIFY(manager()->removeTemporaryProfileData(record(2)));
    QCOMPARE(manager()->getFolderProfileData("C.ovProfile", main).Name, QString("4"));
    QCOMPARE(manager()->getProfileData(record(0).profileName, record(0).profilePath).Name,
             QString("0"));
}

// The back key of a folder child finds the profile whose folder key opens it,
// but only under the given main profile.
void TestOVProfileManager::folderProfileData()
{
    const QString main = folderPath("M.ovProfile");
    const QString other = folderPath("O.ovProfile");
    // The folder key sits at "1,0" behind an action of another type, so the lookup must look past
    // the first action to find it.
    auto folderKeyProfile = [](const QString &name, const QString &path, const QString &child) {
        QJsonObject settings{{"ProfileUUID", child}};
        QJsonObject actions{{"0,0", QJsonObject{{"UUID", "x"}}},
                            {"1,0", QJsonObject{{"UUID", "com.nevric.orvane.profile.openchild"},
                                                {"Settings", settings}}}};
        return ProfileData(name, path, path + "/manifest.json",
                           QJsonDocument(QJsonObject{{"Actions", actions}}));
    };
    // O's path is the other main path itself, while P sits under main's profiles folder; the
    // lookups show both placements match, each only under its own main.
    manager()->addTemporaryProfileData(
        folderKeyProfile("O.ovProfile", other, "C.ovProfile")); // same child, other main
    manager()->addTemporaryProfileData(
        folderKeyProfile("P.ovProfile", main + "/profiles/P.ovProfile", "C.ovProfile"));

    // O was cached first and opens the same child, yet it is skipped because it is not under main.
    QCOMPARE(manager()->getFolderProfileData("C.ovProfile", main).profileName,
             QString("P.ovProfile"));
    QCOMPARE(manager()->getFolderProfileData("C.ovProfile", other).profileName,
             QString("O.ovProfile"));

    QTest::ignoreMessage(QtCriticalMsg, "Can not find profile");
    QVERIFY(manager()->getFolderProfileData("D.ovProfile", main).profileName.isEmpty());
    QTest::ignoreMessage(QtCriticalMsg, "Can not find profile");
    // An empty child name also misses and logs the same message.
    QVERIFY(manager()->getFolderProfileData(QString(), main).profileName.isEmpty());
}

// ---- Manifest files ----

void TestOVProfileManager::saveProfileWritesIndentedJson()
{
    // The manifest starts as an empty object, so any content after saving comes from saveProfile.
    const ProfileData profile = makeProfile("S.ovProfile", QByteArray("{}"));
    const QJsonObject manifest{{"Actions", QJsonObject{{"0,0", QJsonObject{{"Name", "n"}}}}},
                               {"Name", "Scene"}};

    QVERIFY(manager()->saveProfile(profile.manifestPath, manifest));
    const QByteArray written = readBytes(profile.manifestPath);
    // The bytes must equal Qt's indented form exactly; the next check pins four spaces per nesting
    // level.
    QCOMPARE(written, QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    QVERIFY(written.contains("\n    \"Actions\": {\n        \"0,0\": {\n            \"Name\""));

    // Saving a record also makes it the program's current view.
    ProfileData changed = profile;
    changed.manifest = QJsonDocument(QJsonObject{{"Name", "Other"}});
    // saveProfileData writes the record's manifest to its manifestPath and also replaces the
    // cached record's manifest.
    QVERIFY(manager()->saveProfileData(changed));
    QCOMPARE(parse(readBytes(profile.manifestPath)), changed.manifest.object());
    QCOMPARE(manager()->getProfileData(profile.profileName, profile.profilePath).manifest,
             changed.manifest);
}

void TestOVProfileManager::readProfileUpgradesLegacyStateKeys_data()
{
    QTest::addColumn<QJsonObject>("legacy");
    QTest::addColumn<QJsonObject>("upgraded");

    // Text in FSize is converted to a number and overwrites an existing FontSize (9 becomes 14);
    // FFamily is renamed and unrelated keys stay.
    QTest::newRow("FSize text replaces FontSize")
        << parse(R"({"FSize":"14","FontSize":9,"FFamily":"Arial","Title":"t"})")
        << parse(R"({"FontSize":14,"FontFamily":"Arial","Title":"t"})");
    QTest::newRow("FSize number") << parse(R"({"FSize":12})") << parse(R"({"FontSize":12})");
    // Text that is not a number, including empty text, gives FontSize 0.
    QTest::newRow("FSize text no number") << parse(R"({"FSize":"big"})")
                                          << parse(R"({"FontSize":0})");
    QTest::newRow("FSize empty text") << parse(R"({"FSize":""})") << parse(R"({"FontSize":0})");
    // Only whole numbers convert: 12.5 gives 0, not 12.
    QTest::newRow("FSize fraction") << parse(R"({"FSize":12.5})") << parse(R"({"FontSize":0})");
    // A non-string FFamily becomes an empty FontFamily, while FStyle is renamed with its value
    // kept.
    QTest::newRow("FFamily and FStyle") << parse(R"({"FFamily":3,"FStyle":"Bold"})")
                                        << parse(R"({"FontFamily":"","FontStyle":"Bold"})");
    QTest::newRow("FUnderline true") << parse(R"({"FUnderline":true})")
                                     << parse(R"({"FontUnderline":true})");
    // Only a JSON boolean keeps its value in FontUnderline; the text "true" gives false.
    QTest::newRow("FUnderline text") << parse(R"({"FUnderline":"true"})")
                                     << parse(R"({"FontUnderline":false})");

    // The text rows show that "true" in any case, "1" and "yes" mean shown, while other text is
    // not. JSON numbers count as shown when non-zero, and null counts as not shown.
    const QList<QPair<QByteArray, bool>> titleShow = {
        {R"("true")", true}, {R"("TRUE")", true}, {R"("1")", true},  {R"("yes")", true},
        {R"("false")", false}, {R"("0")", false}, {R"("")", false}, {"true", true},
        {"false", false},     {"0", false},       {"2", true},      {"null", false}};
    // Each row is named after its raw JSON text, so names stay distinct. The expected object holds
    // only ShowTitle, so TitleShow itself is removed.
    for (const auto &[value, shown] : titleShow) {
        QTest::addRow("TitleShow %s", value.constData())
            << parse(R"({"TitleShow":)" + value + "}")
            << QJsonObject{{"ShowTitle", shown}};
    }
}

// The file is rewritten once, indented; the next read finds nothing to do
// and leaves it alone.
void TestOVProfileManager::readProfileUpgradesLegacyStateKeys()
{
    QFETCH(QJsonObject, legacy);
    QFETCH(QJsonObject, upgraded);

    // A second state without legacy keys must come back exactly as it was.
    const QJsonObject untouchedState{{"Title", "second"}};
    const QJsonObject action{{"UUID", "u"}, {"States", QJsonArray{legacy, untouchedState}}};
    const ProfileData profile =
        makeProfile("L.ovProfile", QJsonObject{{"Actions", QJsonObject{{"0,0", action}}},
                                               {"Name", "N"}});
    const quint64 before = inodeOf(profile.manifestPath);

    const QJsonDocument document = OVProfileManager::readProfile(profile.manifestPath);
    const QJsonArray states = actionsOf(document).value("0,0").toObject().value("States").toArray();
    QCOMPARE(states.at(0).toObject(), upgraded);
    QCOMPARE(states.at(1).toObject(), untouchedState);
    QCOMPARE(document.object().value("Name").toString(), QString("N"));

    const QByteArray rewritten = readBytes(profile.manifestPath);
    QCOMPARE(rewritten, document.toJson(QJsonDocument::Indented));
    const quint64 afterFirst = inodeOf(profile.manifestPath);
    // A changed inode proves the first read wrote the file.
    QVERIFY(afterFirst != before);

    // The second read returns the same document and leaves both the bytes and the inode as they
    // were, so nothing was written.
    QCOMPARE(OVProfileManager::readProfile(profile.manifestPath), document);
    QCOMPARE(readBytes(profile.manifestPath), rewritten);
    QCOMPARE(inodeOf(profile.manifestPath), afterFirst);
}

void TestOVProfileManager::readProfileLeavesMultiActionItemsAndCurrentManifests()
{
    // The multi-action's own state is upgraded, its items are not.
    const QJsonObject item{{"ActionID", "i"}, {"States", QJsonArray{parse(R"({"FSize":"9"})")}}};
    const QJsonObject multi{{"UUID", kRoutine},
                            {"Actions", QJsonArray{item}},
                            {"States", QJsonArray{parse(R"({"FSize":"10"})")}}};
    const ProfileData legacy =
        makeProfile("M.ovProfile", QJsonObject{{"Actions", QJsonObject{{"0,0", multi}}}});
    const QJsonObject read =
        actionsOf(OVProfileManager::readProfile(legacy.manifestPath)).value("0,0").toObject();
    QCOMPARE(read.value("States").toArray().at(0).toObject(), parse(R"({"FontSize":10})"));
    QCOMPARE(read.value("Actions").toArray().at(0).toObject(), item);

    // Without legacy keys not even the compact form is rewritten.
    const QByteArray compact =
        R"({"Actions":{"0,0":{"States":[{"FontSize":"8","ShowTitle":true}],"UUID":"u"}}})";
    const ProfileData current = makeProfile("C.ovProfile", compact);
    const quint64 inode = inodeOf(current.manifestPath);
    QCOMPARE(OVProfileManager::readProfile(current.manifestPath).object(), parse(compact));
    QCOMPARE(readBytes(current.manifestPath), compact);
    QCOMPARE(inodeOf(current.manifestPath), inode);
}

void TestOVProfileManager::readProfileFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logText");

    // Each expected log line is this fixed text followed by the path.
    QTest::newRow("missing") << "missing" << QStringLiteral("The file does not exist: ");
    QTest::newRow("a folder") << "folder" << QStringLiteral("Cannot open the file: ");
    // Invalid JSON sets up no expected message, so no ignoreMessage is registered for that row.
    QTest::newRow("not JSON") << "invalid" << QString();
}

void TestOVProfileManager::readProfileFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, logText);

    // The manifest path lies inside a profile folder that exists in every row, so only the
    // manifest itself differs.
    const QString path = folderPath("F.ovProfile/manifest.json");
    QDir().mkpath(folderPath("F.ovProfile"));
    const QByteArray invalid = R"({"Actions": {"0,0": {"States": [{"FSize": "9"}]}})";
    // A folder at the manifest path exists but cannot be opened as a file.
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    if (kind == "invalid")
        QVERIFY(writeBytes(path, invalid));
    if (!logText.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(logText + path));

    // Every failure gives an empty document. The unparsable file keeps its bytes even though it
    // holds a legacy FSize key.
    QVERIFY(OVProfileManager::readProfile(path).isEmpty());
    if (kind == "missing")
        QVERIFY(!QFileInfo::exists(path));
    if (kind == "invalid")
        QCOMPARE(readBytes(path), invalid);
}

// ---- Main profiles ----

void TestOVProfileManager::mainProfileNamesOldestFirst()
{
    // With no root folder at all, the list is empty rather than an error.
    QDir(profileRoot()).removeRecursively();
    QVERIFY(manager()->getAllMainOVProfileNames().isEmpty());
    QVERIFY(QDir().mkpath(profileRoot()));

    // zeta is made first, and its birth time is the reference the later folders must pass.
    QVERIFY(QDir().mkdir(folderPath("zeta.ovProfile")));
    const QDateTime zetaBorn = QFileInfo(folderPath("zeta.ovProfile")).birthTime();
    // Without birth times the order by age cannot be checked, so the test is skipped.
    if (!zetaBorn.isValid())
        QSKIP("this file system keeps no birth time");
    // Wait for the file system clock to move on, so the next folders are
    // born strictly later.
    const QString probe = folderPath("probe");
    // For up to two seconds, this creates and removes a probe folder until its birth time is later
    // than zeta's.
    QDeadlineTimer deadline(2000);
    bool later = false;
    while (!later && !deadline.hasExpired()) {
        QDir().mkdir(probe);
        later = QFileInfo(probe).birthTime() > zetaBorn;
        QDir().rmdir(probe);
    }
    QVERIFY(later);

    QVERIFY(QDir().mkdir(folderPath("beta.ovProfile")));
    QVERIFY(QDir().mkdir(folderPath("Alpha.ovProfile")));
    // None of the next four entries is in the expected list: the listing keeps only visible
    // directories whose names end in .ovProfile, so a hidden folder, folders without that suffix
    // and a plain file are all left out.
    QVERIFY(QDir().mkdir(folderPath(".hidden.ovProfile")));
    QVERIFY(QDir().mkdir(folderPath("btn_TamblinDidaVur")));
    QVERIFY(QDir().mkdir(folderPath("notes")));
    QVERIFY(writeBytes(folderPath("file.ovProfile"), "{}"));

    // Born at the same time, two folders keep their case-insensitive name
    // order; otherwise the older one comes first.
    const bool sameBirth = QFileInfo(folderPath("beta.ovProfile")).birthTime()
        == QFileInfo(folderPath("Alpha.ovProfile")).birthTime();
    // Worked case: if beta and Alpha share a birth time, case-insensitive order puts Alpha first;
    // otherwise beta, made first, comes before Alpha.
    const QStringList expected = sameBirth
        ? QStringList{"zeta.ovProfile", "Alpha.ovProfile", "beta.ovProfile"}
        : QStringList{"zeta.ovProfile", "beta.ovProfile", "Alpha.ovProfile"};
    QCOMPARE(manager()->getAllMainOVProfileNames(), expected);
}

void TestOVProfileManager::currentMainProfileFromSettings()
{
    const QString path = folderPath("Cur.ovProfile");
    // The manager reads the current main profile's name and path back from these stored device
    // settings.
    Utilities::saveCurrentDevice("TamblinDidaVur");
    QVERIFY(Utilities::saveDeviceConfig("TamblinDidaVur", "Cur.ovProfile", path));
    QCOMPARE(manager()->getCurrentMainOVProfileName(), QString("Cur.ovProfile"));
    QCOMPARE(manager()->getCurrentMainOVProfilePath(), path);
}

// ---- Action identifiers ----

void TestOVProfileManager::uniqueActionIdFormat()
{
    // Five lowercase alphanumeric groups of 8, 4, 4, 4 and 12 characters joined by hyphens.
    const QRegularExpression form(
        "^[a-z0-9]{8}-[a-z0-9]{4}-[a-z0-9]{4}-[a-z0-9]{4}-[a-z0-9]{12}$");
    QSet<QString> drawn;
    for (int i = 0; i < 200; ++i) {
        const QString id = manager()->getTheUniqueActionID();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        drawn.insert(id);
    }
    // All 200 draws must be distinct.
    QCOMPARE(drawn.size(), 200);
}

// Identifiers of actions and of the items of both multi-action types are in
// use; items of other action types are not.
void TestOVProfileManager::collectedActionIds()
{
    // The second item has no ActionID and adds nothing to the set.
    const QJsonObject routine{{"ActionID", "m1"},
                              {"UUID", kRoutine},
                              {"Actions", QJsonArray{QJsonObject{{"ActionID", "i1"}},
                                                     QJsonObject{{"Name", "no id"}}}}};
    const QJsonObject random{{"ActionID", "m2"},
                             {"UUID", kRandom},
                             {"Actions", QJsonArray{QJsonObject{{"ActionID", "i2"}}}}};
    // This action has an Actions array too, but its item id is not collected because its UUID is
    // not a multi-action type.
    const QJsonObject plain{{"ActionID", "a1"},
                            {"UUID", "com.nevric.orvane.hotkey"},
                            {"Actions", QJsonArray{QJsonObject{{"ActionID", "ignored"}}}}};
    // An action without an ActionID adds nothing.
    const QJsonObject noId{{"UUID", "com.nevric.orvane.hotkey"}};
    // manifestPath is empty; collecting identifiers needs only the cached documents.
    const ProfileData first("A.ovProfile", folderPath("A.ovProfile"), QString(),
                            QJsonDocument(QJsonObject{
                                {"Actions", QJsonObject{{"0,0", routine}, {"1,0", plain}}}}));
    const ProfileData second("B.ovProfile", folderPath("B.ovProfile"), QString(),
                             QJsonDocument(QJsonObject{
                                 {"Actions", QJsonObject{{"0,0", random}, {"2,0", noId}}}}));
    const QSet<QString> expected{"m1", "i1", "m2", "i2", "a1"};
    QCOMPARE(OVProfileManager::collectActionIDs({first, second}), expected);

    // Once these records are cached, twenty fresh identifiers are checked against every identifier
    // in use.
    manager()->addTemporaryProfileData(first);
    manager()->addTemporaryProfileData(second);
    for (int i = 0; i < 20; ++i)
        QVERIFY(!expected.contains(manager()->getTheUniqueActionID()));
}

// ---- Slots ----

void TestOVProfileManager::insertAction_data()
{
    QTest::addColumn<QJsonObject>("manifest");
    QTest::addColumn<QStringList>("positions");

    const QJsonObject old{{"Name", "old"}, {"UUID", "u"}};
    // The new action is added beside the old one; QJsonObject keeps its keys sorted, so the list
    // reads "0,0", "2,1".
    QTest::newRow("free position")
        << QJsonObject{{"Actions", QJsonObject{{"0,0", old}}}, {"Name", "S"}}
        << QStringList{"0,0", "2,1"};
    // An action already at the position is replaced, leaving a single key.
    QTest::newRow("occupied position")
        << QJsonObject{{"Actions", QJsonObject{{"2,1", old}}}, {"Name", "S"}}
        << QStringList{"2,1"};
    // A manifest without Actions gets the object created, and its other keys remain.
    QTest::newRow("no Actions yet") << QJsonObject{{"Name", "S"}} << QStringList{"2,1"};
}

void TestOVProfileManager::insertAction()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QStringList, positions);

    const ProfileData profile = makeProfile("I.ovProfile", manifest);
    manager()->addTemporaryProfileData(profile);
    const ActionData action = keyAction(2, 1, "new");

    QVERIFY(manager()->onInsertAction(profile.profileName, profile.profilePath, action));

    const QJsonDocument onDisk = QJsonDocument::fromJson(readBytes(profile.manifestPath));
    // The slot writes the manifest indented, as saveProfile does.
    QCOMPARE(readBytes(profile.manifestPath), onDisk.toJson(QJsonDocument::Indented));
    QCOMPARE(actionsOf(onDisk).keys(), positions);
    QCOMPARE(actionsOf(onDisk).value("2,1").toObject(), Utilities::getActionDataObject(action));
    QCOMPARE(onDisk.object().value("Name").toString(), QString("S"));
    // After a successful insert, the cached manifest equals the file on disk.
    QCOMPARE(manager()->getProfileData(profile.profileName, profile.profilePath).manifest, onDisk);
}

// A scene button's action lands in the button profile its Icon names,
// whatever profile the caller had shown.
void TestOVProfileManager::insertButtonActionGoesToButtonProfile()
{
    const QJsonObject empty{{"Actions", QJsonObject()}};
    const ProfileData shown = makeProfile("Shown.ovProfile", empty);
    const ProfileData buttons = makeProfile("btn_TamblinDidaVur", empty);
    manager()->addTemporaryProfileData(shown);
    manager()->addTemporaryProfileData(buttons);
    ActionData action = keyAction(1, 0, "scene button");
    // Controller "btn" together with an Icon that names a button profile folder redirects the
    // insert to that profile.
    action.Controller = "btn";
    action.Icon = "btn_TamblinDidaVur";

    QVERIFY(manager()->onInsertAction(shown.profileName, shown.profilePath, action));
    QCOMPARE(actionsOf(OVProfileManager::readProfile(buttons.manifestPath)).keys(),
             QStringList{"1,0"});
    // The profile the caller passed stays empty.
    QVERIFY(actionsOf(OVProfileManager::readProfile(shown.manifestPath)).isEmpty());
}

// A profile whose manifest could not be read is cached with an empty
// document; no slot writes over it.
void TestOVProfileManager::slotsRefuseProfileWithoutDocument()
{
    // Truncated JSON, so makeProfile records an empty document.
    const QByteArray broken = "{\"Actions\": ";
    ProfileData profile = makeProfile("E.ovProfile", broken);
    QVERIFY(profile.manifest.isEmpty());
    manager()->addTemporaryProfileData(profile);
    const ActionData action = keyAction(0, 0, "n");

    // The insert and update slots prefix their message with the slot name; the remove slot logs
    // the bare text.
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable("onInsertAction " + QStringLiteral("The profile data is empty")));
    QVERIFY(!manager()->onInsertAction(profile.profileName, profile.profilePath, action));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("The profile data is empty")));
    QVERIFY(!manager()->onRemoveAction(profile.profileName, profile.profilePath, 0, 0));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("onUpdateActionTmpData "
                                                   + QStringLiteral("The profile data is empty")));
    QVERIFY(!manager()->onUpdateActionTmpData(profile.profileName, profile.profilePath, action));
    // The broken file is left byte for byte as it was.
    QCOMPARE(readBytes(profile.manifestPath), broken);
}

void TestOVProfileManager::manifestWriteFailure_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("obstacle");

    QTest::newRow("insert, file size limit") << "insert" << "size limit";
    QTest::newRow("insert, manifest path is a folder") << "insert" << "folder";
    QTest::newRow("remove, file size limit") << "remove" << "size limit";
}

// A write that cannot complete is reported, leaves the old manifest whole
// and leaves the cache as it was.
void TestOVProfileManager::manifestWriteFailure()
{
    QFETCH(QString, slot);
    QFETCH(QString, obstacle);

    const QJsonObject manifest{
        {"Actions", QJsonObject{{"0,0", Utilities::getActionDataObject(keyAction(0, 0, "a"))},
                                {"1,0", Utilities::getActionDataObject(keyAction(1, 0, "b"))}}},
        {"Name", "W"}};
    ProfileData profile = makeProfile("W.ovProfile", manifest);
    // The record's manifestPath becomes a directory inside the profile folder, so writing there
    // fails while the real manifest.json stays in place.
    if (obstacle == "folder") {
        profile.manifestPath = folderPath("W.ovProfile/sub");
        QVERIFY(QDir().mkpath(profile.manifestPath));
    }
    manager()->addTemporaryProfileData(profile);
    const QByteArray oldBytes = readBytes(folderPath("W.ovProfile/manifest.json"));

    bool result = true;
    // Either message is accepted, since the slot may fail when opening the file or while writing
    // it.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Cannot (open|write) the file: ")));
    {
        // Scoped so the 16-byte limit, far smaller than this manifest, holds only during the slot
        // call; RLIM_INFINITY sets no limit for the folder case.
        FileSizeLimit limit(obstacle == "size limit" ? 16 : RLIM_INFINITY);
        result = slot == "insert"
            ? manager()->onInsertAction(profile.profileName, profile.profilePath,
                                        keyAction(2, 0, "c"))
            : manager()->onRemoveAction(profile.profileName, profile.profilePath, 0, 0);
    }

    // The failed write is reported as false, the old manifest keeps its bytes and the cached
    // manifest is unchanged.
    QVERIFY(!result);
    QCOMPARE(readBytes(folderPath("W.ovProfile/manifest.json")), oldBytes);
    QCOMPARE(manager()->getProfileData(profile.profileName, profile.profilePath).manifest,
             profile.manifest);
    // Only manifest.json may remain, so a failed write must not leave a temporary file behind.
    QStringList leftOver = QDir(folderPath("W.ovProfile")).entryList(QDir::Files);
    QCOMPARE(leftOver, QStringList{"manifest.json"});
    if (obstacle == "folder")
        QVERIFY(QFileInfo(profile.manifestPath).isDir());
}

void TestOVProfileManager::removeAction()
{
    const QJsonObject manifest{
        {"Actions", QJsonObject{{"0,0", QJsonObject{{"UUID", "a"}}},
                                {"1,2", QJsonObject{{"UUID", "b"}}}}}};
    const ProfileData profile = makeProfile("R.ovProfile", manifest);
    manager()->addTemporaryProfileData(profile);

    // Nothing at the position: true, and the file is not even rewritten.
    const quint64 inode = inodeOf(profile.manifestPath);
    // Removing from an empty position still returns true, and the unchanged inode shows the file
    // was not rewritten.
    QVERIFY(manager()->onRemoveAction(profile.profileName, profile.profilePath, 2, 1));
    QCOMPARE(inodeOf(profile.manifestPath), inode);

    // Removing "1,2" leaves only "0,0", both on disk and in the cache.
    QVERIFY(manager()->onRemoveAction(profile.profileName, profile.profilePath, 1, 2));
    const QJsonDocument onDisk = QJsonDocument::fromJson(readBytes(profile.manifestPath));
    QCOMPARE(actionsOf(onDisk).keys(), QStringList{"0,0"});
    QCOMPARE(manager()->getProfileData(profile.profileName, profile.profilePath).manifest, onDisk);
}

void TestOVProfileManager::updateActionTmpDataChangesCacheOnly()
{
    const ProfileData profile =
        makeProfile("T.ovProfile", QJsonObject{{"Actions", QJsonObject()}});
    manager()->addTemporaryProfileData(profile);
    const QByteArray bytes = readBytes(profile.manifestPath);
    ActionData action = keyAction(3, 0, "t");
    // These two fields appear in the cached object on top of what getActionDataObject gives, as
    // the expected object below shows.
    action.setTitleString = "plugin title";
    action.setImageString = "data:image/png;base64,AA==";

    QVERIFY(manager()->onUpdateActionTmpData(profile.profileName, profile.profilePath, action));

    QJsonObject expected = Utilities::getActionDataObject(action);
    expected.insert("setTitleString", action.setTitleString);
    expected.insert("setImageString", action.setImageString);
    const ProfileData cached = manager()->getProfileData(profile.profileName, profile.profilePath);
    QCOMPARE(actionsOf(cached.manifest).value("3,0").toObject(), expected);
    // The file keeps its bytes, so this slot touches only the cache.
    QCOMPARE(readBytes(profile.manifestPath), bytes);
}

// The GUI thread and the multi-action worker write the same profile; each
// read-change-write must see the other's result.
void TestOVProfileManager::concurrentInsertsKeepEveryAction()
{
    const ProfileData profile =
        makeProfile("Busy.ovProfile", QJsonObject{{"Actions", QJsonObject()}});
    manager()->addTemporaryProfileData(profile);
    // Two rows of 30 columns each give 60 distinct position keys.
    constexpr int kColumns = 30;
    // The call comes before && ok so every insert runs even after one fails; each row's actions
    // get fresh identifiers.
    auto fillRow = [profile](int row) {
        OVProfileManager *m = OVProfileManager::instance();
        bool ok = true;
        for (int column = 0; column < kColumns; ++column) {
            const ActionData action = keyAction(column, row, "k", m->getTheUniqueActionID());
            ok = m->onInsertAction(profile.profileName, profile.profilePath, action) && ok;
        }
        return ok;
    };
    manager(); // created on this thread before the worker starts
    bool workerOk = false;
    // The worker fills row 1 while this thread fills row 0, so the inserts into the one profile
    // interleave.
    QThread *worker = QThread::create([&] { workerOk = fillRow(1); });
    worker->start();
    const bool guiOk = fillRow(0);
    // The wait is capped at 60 seconds so a hang fails the test instead of blocking it.
    QVERIFY(worker->wait(QDeadlineTimer(60000)));
    delete worker;
    QVERIFY(guiOk && workerOk);

    const QJsonDocument onDisk = QJsonDocument::fromJson(readBytes(profile.manifestPath));
    // Sixty actions on disk means no insert overwrote another's result.
    QCOMPARE(actionsOf(onDisk).size(), 2 * kColumns);
    QCOMPARE(manager()->getProfileData(profile.profileName, profile.profilePath).manifest, onDisk);
    const ProfileData written(profile.profileName, profile.profilePath, profile.manifestPath,
                              onDisk);
    // The identifiers are counted as well, so every action kept its own fresh id.
    QCOMPARE(OVProfileManager::collectActionIDs({written}).size(), 2 * kColumns);
}

void TestOVProfileManager::prepareActionJsonObject()
{
    // The font size is passed as the number 8 and appears as the text "8" in the built state.
    const StatesData state("back.png", "", "Back", "Up", false, "#ffffff", "bottom", "Arial",
                           "Bold", 8, true);
    // The two ProfileUUID entries clash; the expected object shows the later value, "P.ovProfile",
    // is the one kept.
    const QList<SettingsData> settings{{"ProfileUUID", "first"}, {"Depth", 2},
                                       {"ProfileUUID", "P.ovProfile"}};
    const QJsonObject object = manager()->prepareActionJsonObject(
        "Back", settings, 0, state, "com.nevric.orvane.profile.backtoparent");

    const QJsonObject expectedState{{"Image", "back.png"},     {"MultiActionImage", ""},
                                    {"Name", "Back"},          {"Title", "Up"},
                                    {"ShowTitle", false},      {"TitleColor", "#ffffff"},
                                    {"TitleAlignment", "bottom"}, {"FontFamily", "Arial"},
                                    {"FontStyle", "Bold"},     {"FontSize", "8"},
                                    {"FontUnderline", true}};
    const QJsonObject expected{
        {"Name", "Back"},
        {"Settings", QJsonObject{{"ProfileUUID", "P.ovProfile"}, {"Depth", 2}}},
        {"State", 0},
        {"States", QJsonArray{expectedState}},
        {"UUID", "com.nevric.orvane.profile.backtoparent"}};
    // The built object holds exactly these five keys, with the single state wrapped in the States
    // array.
    QCOMPARE(object, expected);
}

QTEST_MAIN(TestOVProfileManager)
#include "tst_ovprofilemanager.moc"
