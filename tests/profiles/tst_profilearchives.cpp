/*
 * Exercises export and import of profile archives through the OVProfileManager singleton, checking
 * what appears in the profile root and which signals fire. init empties the data folder and
 * cleanup releases the singleton, so no cached profile or list survives into the next test;
 * roundTrip also releases in the middle to act as a later start. makeSource builds a main profile
 * with a page, a folder child, two actions, an image and hidden files, and exportSource packs it
 * and waits for sigExportProfile before the archive is inspected. Imports finish after
 * importProfile returns, so tests poll with QTRY_ macros until the manifest list or the root
 * folders settle. The root snapshot helpers let every test compare the root before and after.
 */
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>


#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovdatatypes.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// Saved as the current device in init and used for every created profile; roundTrip switches to
// another device to check that no import signal is sent.
const QString kDevice = "TamblinDidaVur";
const QString kAppIdentifier = "com.example.editor";

// Every snapshot helper below reads this one folder, so all before and after comparisons refer to
// the same place.
QString root()
{
    return Utilities::getOrvaneProfilePath();
}

// Native separators give the same form the tests expect in profilePath, so QCOMPARE against
// imported.profilePath holds on every platform.
QString mainPath(const QString &name)
{
    return QDir::toNativeSeparators(root() + "/" + name);
}

// A set ignores listing order, so comparing two snapshots shows exactly which folders an import
// added or left behind.
QSet<QString> rootFolders()
{
    const QStringList names = QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// An import copies the archive into the root first, so an empty list here shows that the copy was
// removed again.
QStringList rootArchives()
{
    return QDir(root()).entryList({"*.zip"}, QDir::Files);
}

// QJsonObject iterates its keys in sorted order, so two manifests with the same key positions
// yield the same ID list whatever order they were inserted in.
QStringList actionIDs(const QJsonObject &manifest)
{
    QStringList ids;
    const QJsonObject actions = manifest.value("Actions").toObject();
    for (auto it = actions.begin(); it != actions.end(); ++it)
        ids.append(it.value().toObject().value("ActionID").toString());
    return ids;
}

// The "O", "N" and "P" place holders of a page-list row.
QJsonValue expand(const QJsonValue &value, const QString &newName)
{
    // Recurses through arrays and objects so that every placeholder is replaced; with newName
    // "N.ovProfile", {"Current": "O", "Pages": ["N", "P"]} becomes {"Current": "O.ovProfile",
    // "Pages": ["N.ovProfile", "P.ovProfile"]}.
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(expand(item, newName));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = expand(it.value(), newName);
        return object;
    }
    // A leaf that is not a string gives an empty text and falls through unchanged; only exact
    // matches are replaced, so "Q.ovProfile" or "../x.ovProfile" pass as they stand.
    const QString text = value.toString();
    if (text == "O")
        return "O.ovProfile";
    if (text == "N")
        return newName;
    if (text == "P")
        return "P.ovProfile";
    return value;
}

// page and child are folder names below the main profile, kept so tests can look the children up
// again inside an imported copy.
struct Source
{
    ProfileData main;
    QString page;
    QString child;
};

} // namespace

class TestProfileArchives : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void refusedFiles_data();
    void refusedFiles();
    void failedCopyLeavesNothing();
    void badArchivesLeaveNothing_data();
    void badArchivesLeaveNothing();
    void exportReplacesOldFiles();
    void exportRefused();
    void concurrentExports_data();
    void concurrentExports();
    void failedExportKeepsOldTarget();
    void importedPages_data();
    void importedPages();

private:
    // Always asks for the current instance, so no pointer is kept across
    // OVProfileManager::release.
    OVProfileManager *manager() { return OVProfileManager::instance(); }
    // A main profile with a page, a folder child, keys, an image and a
    // hidden file, named "Work" and bound to an application.
    Source makeSource();
    // Returns target only when the export started, the signal arrived within five seconds and it
    // carried exactly target and true; any other outcome gives an empty string, which callers test
    // with isEmpty.
    QString exportSource(const Source &source, const QString &target);
};

void TestProfileArchives::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    LanguageUtilities::instance(nullptr)->initLanguage("Cadmira");
}

void TestProfileArchives::init()
{
    // Every test gets a fresh data folder and English texts; the device is reset because roundTrip
    // changes it.
    clearDataFolder();
    QVERIFY(makeDataFolders());
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
    Utilities::saveCurrentDevice(kDevice);
}

void TestProfileArchives::cleanup()
{
    // Release comes before the folder is cleared, so the next test cannot see cached data for
    // deleted folders.
    OVProfileManager::release();
    clearDataFolder();
}

Source TestProfileArchives::makeSource()
{
    Source source;
    source.main = manager()->createProfile(kDevice, QString());
    const ProfileData page = manager()->createPageProfile(kDevice, source.main.profileName);
    const ProfileData child =
        manager()->createFolderActionProfile(kDevice, source.main.profileName);
    source.page = page.profileName;
    source.child = child.profileName;

    QJsonObject manifest = source.main.manifest.object();
    manifest.insert("Name", "Work");
    manifest.insert("AppIdentifier", kAppIdentifier);
    // Pages lists the main folder first and names it current; on import both must follow the new
    // folder name.
    const QJsonArray pages{source.main.profileName, source.page};
    manifest.insert("Pages", QJsonObject{{"Current", source.main.profileName}, {"Pages", pages}});
    const QJsonObject website{{"ActionID", "aaaa-1"},
                              {"UUID", "com.nevric.orvane.system.website"},
                              {"Settings", QJsonObject{{"path", "https://example.org"}}}};
    // This key opens the folder child by its folder name, which roundTrip checks is kept on
    // import.
    const QJsonObject folderKey{{"ActionID", "aaaa-2"},
                                {"UUID", "com.nevric.orvane.profile.openchild"},
                                {"Settings", QJsonObject{{"ProfileUUID", source.child}}}};
    manifest.insert("Actions", QJsonObject{{"0,0", website}, {"4,2", folderKey}});
    source.main.manifest.setObject(manifest);
    source.main.Name = "Work";
    // Saved before the extra files are written, so the manifest on disk holds the new name and
    // actions when the export reads it.
    manager()->saveProfileData(source.main);
    writeBytes(source.main.profilePath + "/Images/key.png", "png bytes");
    // Hidden entries at any depth stay home.
    writeBytes(source.main.profilePath + "/.notes", "not for export");
    writeBytes(source.main.profilePath + "/Images/.thumbnails/key.png", "not for export");
    writeBytes(page.profilePath + "/.notes", "not for export");
    return source;
}

QString TestProfileArchives::exportSource(const Source &source, const QString &target)
{
    // The spy exists before exportProfile runs, so an early signal is not missed; wait spins the
    // event loop for up to five seconds.
    QSignalSpy exported(manager(), &OVProfileManager::sigExportProfile);
    if (!manager()->exportProfile(source.main.profilePath, target) || !exported.wait(5000))
        return QString();
    return exported.first() == QVariantList{target, true} ? target : QString();
}

// ---- Round trip ----

void TestProfileArchives::roundTrip_data()
{
    QTest::addColumn<QString>("suffix");
    // nameTaken registers a profile named Work beforehand, forcing a rename; currentDevice decides
    // whether sigImportProfile should fire.
    QTest::addColumn<bool>("nameTaken");
    QTest::addColumn<QString>("currentDevice");

    QTest::newRow("name taken, current device") << "orvaneProfile" << true << kDevice;
    QTest::newRow("name free, other suffix, other device")
        << "kravondeckProfile" << false << "Hesk-YV2";
}

void TestProfileArchives::roundTrip()
{
    QFETCH(QString, suffix);
    QFETCH(bool, nameTaken);
    QFETCH(QString, currentDevice);
    QTemporaryDir tmp;
    const Source source = makeSource();
    // The archive takes the row's suffix, so both accepted suffixes are imported.
    const QString archive = exportSource(source, tmp.filePath("Work." + suffix));
    QVERIFY(!archive.isEmpty());
    QVERIFY(!archiveEntries(archive).contains(".notes"));

    // A later start: only what the row registers is known.
    OVProfileManager::release();
    // Only in the taken row does the fresh manager know a profile named Work; the checks below
    // then expect the "(copy)" name and no application binding.
    if (nameTaken) {
        manager()->insertManifestProfileName(ProfileInformation{source.main.profileName,
                                                                source.main.profilePath, kDevice,
                                                                "Work", QString(), QString()});
    }
    Utilities::saveCurrentDevice(currentDevice);
    QList<ProfileInformation> signalled;
    connect(manager(), &OVProfileManager::sigImportProfile, this,
            [&](const QString &device, const ProfileInformation &information) {
                // QCOMPARE inside the lambda returns only from the lambda, but QTest still records
                // the failure.
                QCOMPARE(device, information.deviceUUID);
                signalled.append(information);
            });
    const QSet<QString> before = rootFolders();

    QVERIFY(manager()->importProfile(archive));
    // The work finishes after importProfile returns, so the count is polled; the taken row expects
    // 2, the registered Work plus the import.
    const int expectedCount = nameTaken ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(manager()->getManifestProfileNameList().value(kDevice).size(),
                              expectedCount, 5000);
    // last() is the import, since it was added after any entry registered beforehand.
    const ProfileInformation imported =
        manager()->getManifestProfileNameList().value(kDevice).last();
    QVERIFY(!before.contains(imported.profileName));
    // Exactly one new top-level folder: the children travel inside it rather than into the root.
    QCOMPARE(rootFolders(), before + QSet<QString>{imported.profileName});
    QCOMPARE(imported.profilePath, mainPath(imported.profileName));
    QVERIFY(imported.appIdentifier.isEmpty());
    // The signal comes only when the current device is the archive's device, yet in both rows the
    // profile is listed under kDevice.
    QCOMPARE(signalled.size(), currentDevice == kDevice ? 1 : 0);
    if (!signalled.isEmpty())
        QCOMPARE(signalled.first().profileName, imported.profileName);

    const QJsonObject manifest = readManifest(imported.profilePath);
    QCOMPARE(imported.name, nameTaken ? QString("Work (copy)") : QString("Work"));
    QCOMPARE(manifest.value("Name").toString(), imported.name);
    QCOMPARE(manifest.value("AppIdentifier").toString(), nameTaken ? QString() : kAppIdentifier);
    // Current and the first page take the new folder name, while the page keeps its own folder
    // name.
    QCOMPARE(manifest.value("Pages").toObject(),
             (QJsonObject{{"Current", imported.profileName},
                          {"Pages", QJsonArray{imported.profileName, source.page}}}));
    QCOMPARE(actionIDs(manifest), actionIDs(source.main.manifest.object()));
    QCOMPARE(manager()->getProfileData(imported.profileName, imported.profilePath).Name,
             imported.name);

    // Children keep their folder names and are cached; the hidden file stayed home.
    for (const QString &child : {source.page, source.child}) {
        const QString childPath = OVProfileManager::childFolderPath(imported.profilePath, child);
        // childFolderPath places each child inside the imported folder; its manifest shows it came
        // through, and getProfileData finds it in the cache.
        QVERIFY(QFileInfo::exists(childPath + "/manifest.json"));
        QVERIFY(!manager()->getProfileData(child, childPath).profileName.isEmpty());
    }
    QCOMPARE(readBytes(imported.profilePath + "/Images/key.png"), QByteArray("png bytes"));
    QVERIFY(!QFileInfo::exists(imported.profilePath + "/.notes"));
    // The archive copy made in the root is gone after a successful import.
    QVERIFY(rootArchives().isEmpty());
}

// ---- Refused and failed imports ----

void TestProfileArchives::refusedFiles_data()
{
    QTest::addColumn<QString>("fileName"); // empty: an empty path
    // create makes a real archive by exporting, so a refusal must come from the name alone and not
    // from the content.
    QTest::addColumn<bool>("create");
    QTest::newRow("empty path") << "" << false;
    QTest::newRow("missing file") << "gone.orvaneProfile" << false;
    // Suffix checks are exact: another letter case, a plain zip or text after the suffix are all
    // refused.
    QTest::newRow("suffix in other case") << "x.OrvaneProfile" << true;
    QTest::newRow("plain zip") << "x.zip" << true;
    QTest::newRow("suffix inside the name") << "x.orvaneProfile.bak" << true;
}

void TestProfileArchives::refusedFiles()
{
    QFETCH(QString, fileName);
    QFETCH(bool, create);
    QTemporaryDir tmp;
    const Source source = makeSource();
    // An empty fileName gives an empty path, not the temporary folder itself.
    const QString path = fileName.isEmpty() ? QString() : tmp.filePath(fileName);
    if (create)
        QVERIFY(!exportSource(source, path).isEmpty());
    const QSet<QString> before = rootFolders();
    if (fileName.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, "The path of the profile to import is empty");
    // The refusal is immediate: importProfile returns false and the root stays as it was.
    QVERIFY(!manager()->importProfile(path));
    QCOMPARE(rootFolders(), before);
    QVERIFY(rootArchives().isEmpty());
}

// The archive cannot be copied into the profile root (a file-size limit, as
// on a full disk): the import fails at once and leaves nothing.
void TestProfileArchives::failedCopyLeavesNothing()
{
    QTemporaryDir tmp;
    const Source source = makeSource();
    const QString archive = exportSource(source, tmp.filePath("Work.orvaneProfile"));
    QVERIFY(!archive.isEmpty());
    const QSet<QString> before = rootFolders();
    bool imported = true;
    {
        // FileSizeLimit caps file writes at half the archive size until the closing brace, so the
        // copy into the root fails and the limit is lifted before the checks.
        FileSizeLimit limit(rlim_t(QFileInfo(archive).size() / 2));
        imported = manager()->importProfile(archive);
    }
    QVERIFY(!imported);
    QCOMPARE(rootFolders(), before);
    // Hidden files count too, so no partial copy may remain under a dot name.
    QVERIFY(QDir(root()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestProfileArchives::badArchivesLeaveNothing_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    // A valid manifest, so the first two rows fail only because of their extra entry.
    const Entry manifest{"manifest.json", QJsonDocument(QJsonObject{{"DeviceUUID", kDevice},
                                                                    {"Name", "Bad"}})
                                              .toJson()};
    QTest::newRow("entry leaves the folder") << QList<Entry>{manifest, {"../escape.txt", "x"}};
    QTest::newRow("symbolic link")
        << QList<Entry>{manifest, {"Images/a.png", "/etc/passwd", 0120777}};
    QTest::newRow("no manifest") << QList<Entry>{{"Images/a.png", "png"}};
    QTest::newRow("manifest is no JSON") << QList<Entry>{{"manifest.json", "not json"}};
    // An empty list makes the test write plain bytes instead of an archive.
    QTest::newRow("not an archive") << QList<Entry>();
}

void TestProfileArchives::badArchivesLeaveNothing()
{
    QFETCH(QList<Entry>, entries);
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("bad.orvaneProfile");
    if (entries.isEmpty())
        QVERIFY(writeBytes(archive, "no zip at all"));
    else
        QVERIFY(writeArchive(archive, entries));
    int signalled = 0;
    connect(manager(), &OVProfileManager::sigImportProfile, this, [&] { ++signalled; });
    const QSet<QString> before = rootFolders();

    // These files pass the immediate checks, so importProfile returns true and the failure shows
    // only later.
    QVERIFY(manager()->importProfile(archive));
    // The new folder exists until the job is over, then goes.
    QVERIFY(rootFolders() != before);
    // Once the job fails, the new folder must disappear within five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rootFolders(), before, 5000);
    QVERIFY(rootArchives().isEmpty());
    QVERIFY(!QFileInfo::exists(root() + "/escape.txt"));
    QVERIFY(manager()->getManifestProfileNameList().value(kDevice).isEmpty());
    QCOMPARE(signalled, 0);
    // The archive that was imported from stays where it was.
    QVERIFY(QFileInfo::exists(archive));
}

// ---- Export ----

void TestProfileArchives::exportReplacesOldFiles()
{
    QTemporaryDir tmp;
    const Source source = makeSource();
    const QString target = tmp.filePath("Work.orvaneProfile");
    // A stale target and a stale packing file beside the profile folder both exist; the export
    // must overwrite the first and remove the second.
    QVERIFY(writeBytes(target, "an older file"));
    QVERIFY(writeBytes(source.main.profilePath + ".zip", "left over by a failed export"));

    QVERIFY(!exportSource(source, target).isEmpty());
    QStringList entries = archiveEntries(target);
    entries.sort();
    // Folder entries end in a slash, so each child folder and its Images folder appear as entries
    // of their own.
    const QString page = "profiles/" + source.page + "/";
    const QString child = "profiles/" + source.child + "/";
    QStringList expected{"Images/", "Images/key.png", "manifest.json", "profiles/", child,
                         child + "Images/", child + "manifest.json", page, page + "manifest.json"};
    // The folder child's back key brings its own image.
    for (const QString &entry : std::as_const(entries)) {
        if (entry.startsWith(child + "Images/") && entry.endsWith(".png"))
            expected.append(entry);
    }
    expected.sort();
    QCOMPARE(entries, expected);
    // The packing file beside the profile folder is gone after the export.
    QVERIFY(!QFileInfo::exists(source.main.profilePath + ".zip"));
}

void TestProfileArchives::exportRefused()
{
    QTemporaryDir tmp;
    const Source source = makeSource();
    // A missing source folder and an empty target are both refused at once, and neither leaves a
    // packing file.
    QVERIFY(!manager()->exportProfile(mainPath("Missing.ovProfile"),
                                      tmp.filePath("x.orvaneProfile")));
    QVERIFY(!manager()->exportProfile(source.main.profilePath, QString()));
    QVERIFY(!QFileInfo::exists(source.main.profilePath + ".zip"));
}

void TestProfileArchives::concurrentExports_data()
{
    QTest::addColumn<bool>("sameTarget");
    QTest::newRow("two targets") << false;
    QTest::newRow("one target") << true;
}

// Each export packs into a file of its own: both report success and leave
// whole archives, and no partial file stays beside them.
void TestProfileArchives::concurrentExports()
{
    QFETCH(bool, sameTarget);
    QTemporaryDir tmp;
    const Source source = makeSource();
    const QStringList targets{tmp.filePath("a.orvaneProfile"),
                              tmp.filePath(sameTarget ? "a.orvaneProfile" : "b.orvaneProfile")};
    // Both exports start before either finishes; with sameTarget they write to the same file.
    QSignalSpy exported(manager(), &OVProfileManager::sigExportProfile);
    for (const QString &target : targets)
        QVERIFY(manager()->exportProfile(source.main.profilePath, target));
    QTRY_COMPARE_WITH_TIMEOUT(exported.count(), 2, 5000);

    // A third export, made after both have finished, supplies the reference entry list.
    QStringList expected = archiveEntries(exportSource(source, tmp.filePath("ref.zip")));
    expected.sort();
    QVERIFY(!expected.isEmpty());
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(exported.at(i).at(1).toBool(), true);
        QStringList entries = archiveEntries(targets.at(i));
        entries.sort();
        QCOMPARE(entries, expected);
    }
    QStringList files = QDir(tmp.path()).entryList(QDir::Files);
    files.removeAll("ref.zip");
    // Besides the reference only the targets remain: one file when both share a name, so no
    // partial file was left.
    QCOMPARE(files.size(), sameTarget ? 1 : 2);
}

// A pack that fails (here: a file-size limit) reports failure with a log
// line and leaves the file already at the target as it was.
void TestProfileArchives::failedExportKeepsOldTarget()
{
    QTemporaryDir tmp;
    const Source source = makeSource();
    // Random bytes do not deflate: the archive outgrows the limit.
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()),
                                          noise.size() / 4);
    QVERIFY(writeBytes(source.main.profilePath + "/Images/big.png", noise));
    const QString target = tmp.filePath("Work.orvaneProfile");
    QVERIFY(writeBytes(target, "an older file"));

    LogCapture log;
    QSignalSpy exported(manager(), &OVProfileManager::sigExportProfile);
    {
        // 64 KiB is far below the incompressible image, so packing fails; the limit also covers
        // the wait, because packing runs while the event loop spins.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(manager()->exportProfile(source.main.profilePath, target));
        QVERIFY(exported.wait(5000));
    }
    QCOMPARE(exported.first(), (QVariantList{target, false}));
    QVERIFY(!LogCapture::lines.isEmpty());
    QCOMPARE(readBytes(target), QByteArray("an older file"));
    // Only the old target is left in the folder, with no partial archive next to it.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"Work.orvaneProfile"});
}

// ---- Page list of an imported profile ----

void TestProfileArchives::importedPages_data()
{
    QTest::addColumn<QByteArray>("pages"); // null: no "Pages" member
    QTest::addColumn<QByteArray>("expected");

    // After expand, O is an old page name, N the folder the profile is loaded from and P another
    // page; when O was current, or current is empty or not listed, N becomes current.
    QTest::newRow("current was the old name")
        << QByteArray(R"({"Current": "O", "Pages": ["O", "P"]})")
        << QByteArray(R"({"Current": "N", "Pages": ["N", "P"]})");
    QTest::newRow("current names another page")
        << QByteArray(R"({"Current": "P", "Pages": ["O", "P"]})")
        << QByteArray(R"({"Current": "P", "Pages": ["N", "P"]})");
    QTest::newRow("empty current")
        << QByteArray(R"({"Current": "", "Pages": ["O", "P"]})")
        << QByteArray(R"({"Current": "N", "Pages": ["N", "P"]})");
    QTest::newRow("current not listed")
        << QByteArray(R"({"Current": "Q.ovProfile", "Pages": ["O", "P"]})")
        << QByteArray(R"({"Current": "N", "Pages": ["N", "P"]})");
    // An empty page array is kept as it is, and current is not changed either.
    QTest::newRow("empty page array")
        << QByteArray(R"({"Current": "O", "Pages": []})")
        << QByteArray(R"({"Current": "O", "Pages": []})");
    QTest::newRow("no pages") << QByteArray() << QByteArray();
    // A page with .. is dropped and logged, while the other pages stay in order.
    QTest::newRow("page leaving the profile")
        << QByteArray(R"({"Current": "O", "Pages": ["O", "../../x.ovProfile", "P"]})")
        << QByteArray(R"({"Current": "N", "Pages": ["N", "P"]})");
    // A current page that leaves the profile is dropped as well, and current falls back to N.
    QTest::newRow("current leaving the profile")
        << QByteArray(R"({"Current": "../x.ovProfile", "Pages": ["O", "../x.ovProfile"]})")
        << QByteArray(R"({"Current": "N", "Pages": ["N"]})");
}

void TestProfileArchives::importedPages()
{
    QFETCH(QByteArray, pages);
    QFETCH(QByteArray, expected);
    // The manifest is written straight into the root under N.ovProfile, as if just extracted; the
    // null row has no Pages member.
    const QString name = "N.ovProfile";
    QJsonObject manifest{{"DeviceUUID", kDevice}, {"Name", "Work"}};
    if (!pages.isNull())
        manifest.insert("Pages", expand(QJsonDocument::fromJson(pages).object(), name));
    writeManifest(mainPath(name), manifest);
    // Only rows with .. expect the warning.
    if (pages.contains(".."))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unsafe page ignored"));

    // loadImportedProfile rewrites Pages on disk; the stored manifest is read back and must match
    // both the expected rows and the cached data.
    const ProfileData profile = manager()->loadImportedProfile(name);
    QCOMPARE(profile.profilePath, mainPath(name));
    QCOMPARE(profile.DeviceUUID, kDevice);
    const QJsonObject stored = readManifest(mainPath(name));
    QCOMPARE(stored.contains("Pages"), !expected.isNull());
    if (!expected.isNull())
        QCOMPARE(stored.value("Pages"), expand(QJsonDocument::fromJson(expected).object(), name));
    QCOMPARE(manager()->getProfileData(name, mainPath(name)).manifest.object(), stored);
}

QTEST_GUILESS_MAIN(TestProfileArchives)
#include "tst_profilearchives.moc"
