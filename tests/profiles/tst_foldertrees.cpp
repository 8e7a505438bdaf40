/*
 * Tests how the profile manager deletes, pastes and renames trees of child profiles linked by
 * folder keys. Each test writes manifests and images under the main profile's profiles folder and
 * caches each record with addTemporaryProfileData, as the loader would. init saves kMain as
 * kDevice's current profile, and cleanup releases the manager and clears the data folder. The
 * checks compare byte maps of folders from treeBytes, look entries up with getProfileData, and
 * follow folder keys through the written manifests. Cycles, deep chains, names that leave the
 * folder and file-size limits must all fail and leave disk and cache as they were, apart from the
 * reserved empty folder of a new name.
 */
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>


#include "OVCommon/src/ovdatatypes.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

const QString kDevice = "TamblinDidaVur";
// Marks a folder key; its Settings.ProfileUUID names the child folder it opens.
const QString kOpenChild = "com.nevric.orvane.profile.openchild";
// Folder names of two main profiles; kOtherMain is a paste destination and a target that escaping
// names aim at.
const QString kMain = "MAINMAIN-0000-0000-0000-000000000001.ovProfile";
const QString kOtherMain = "MAINMAIN-0000-0000-0000-000000000002.ovProfile";

using Tree = QMap<QString, QByteArray>;

// Padded to three digits: childName(1) gives CHILD001-0000-0000-0000-000000000000.ovProfile, so
// the prefix CHILD00 covers children 1 to 9.
QString childName(int number)
{
    return QStringLiteral("CHILD%1-0000-0000-0000-000000000000.ovProfile")
        .arg(number, 3, 10, QLatin1Char('0'));
}

// Same pattern with the CHAIN prefix, for the chains of up to 70 children.
QString chainName(int number)
{
    return QStringLiteral("CHAIN%1-0000-0000-0000-000000000000.ovProfile")
        .arg(number, 3, 10, QLatin1Char('0'));
}

QString mainPath(const QString &main = kMain)
{
    // Native separators, because the manager's recorded paths are compared with these strings in
    // the profilePath and manifestPath checks.
    return QDir::toNativeSeparators(Utilities::getOrvaneProfilePath() + "/" + main);
}

QString profilesFolder(const QString &main = kMain)
{
    return QDir::toNativeSeparators(mainPath(main) + "/profiles");
}

// The children of a main profile all sit directly in its profiles folder, however deep the folder
// keys nest them.
QString childPath(const QString &child, const QString &main = kMain)
{
    return QDir::toNativeSeparators(profilesFolder(main) + "/" + child);
}

QString manifestOf(const QString &folder)
{
    return QDir::toNativeSeparators(folder + "/manifest.json");
}

// The whole profile root, with the caller's reserved folder `reserved`
// required to be there and empty, and then left out.
Tree treeBesides(const QString &reserved)
{
    // Keys are paths relative to the profile root. The reserved folder's entry must read back as
    // <dir> and is taken out, and any entry below it adds a marker key, so the comparison with the
    // earlier tree fails.
    Tree tree = treeBytes(Utilities::getOrvaneProfilePath());
    const QString relative =
        QDir(Utilities::getOrvaneProfilePath()).relativeFilePath(childPath(reserved));
    if (tree.take(relative) != QByteArray("<dir>"))
        tree.insert("<reserved folder missing>", QByteArray());
    // keys() returns a separate list, so inserting markers does not disturb the loop.
    for (const QString &path : tree.keys()) {
        if (path.startsWith(relative + "/"))
            tree.insert("<reserved folder not empty>", QByteArray());
    }
    return tree;
}

QJsonObject state()
{
    // Every key's single state names the same image, which addProfile writes into each profile's
    // Images folder.
    return {{"Image", "PICTURE0000000000000000000.png"}, {"Title", "t"}, {"ShowTitle", true}};
}

QJsonObject plainKey(const QString &id)
{
    // id becomes the ActionID, the identifier a paste or rename must replace in the copy.
    return {{"ActionID", id},
            {"Name", "Hotkey"},
            {"Settings", QJsonObject{{"Keys", "F1"}}},
            {"State", 0},
            {"States", QJsonArray{state()}},
            {"UUID", "com.nevric.orvane.hotkey"}};
}

QJsonObject folderKey(const QString &id, const QString &child)
{
    return {{"ActionID", id},
            {"Name", "Folder"},
            {"Settings", QJsonObject{{"ProfileUUID", child}}},
            {"State", 0},
            {"States", QJsonArray{state()}},
            {"UUID", kOpenChild}};
}

// The items carry their own ActionIDs, which actionIds collects and keyIds leaves out; renames
// expect the items to keep theirs.
QJsonObject multiKey(const QString &id, const QStringList &itemIds)
{
    QJsonArray items;
    for (const QString &itemId : itemIds)
        items.append(QJsonObject{{"ActionID", itemId}, {"Name", "Step"}, {"UUID", "x.y"}});
    return {{"ActionID", id},
            {"Actions", items},
            {"Name", "Multi"},
            {"Settings", QJsonObject()},
            {"State", 0},
            {"States", QJsonArray{state()}},
            {"UUID", "com.nevric.orvane.multiactions.routine"}};
}

// A back key has no ActionID and an empty ProfileUUID; a pasted copy still gets an identifier for
// it, which the paste count of eight includes.
QJsonObject backKey()
{
    return {{"Name", "Open Folder"},
            {"Settings", QJsonObject{{"ProfileUUID", ""}}},
            {"State", 0},
            {"States", QJsonArray{state()}},
            {"UUID", "com.nevric.orvane.profile.backtoparent"}};
}

QJsonObject manifestWith(const QJsonObject &actions)
{
    return {{"Actions", actions},
            {"DeviceModel", "31KQE7702"},
            {"DeviceUUID", kDevice},
            {"Name", ""},
            {"Version", "1.0"}};
}

// Writes the profile's manifest (and an image) and caches it as the loader
// would.
void addProfile(const QString &name, const QString &folder, const QJsonObject &manifest)
{
    // The same bytes are written and parsed for the cache record, so the cached manifest equals
    // the one on disk.
    const QByteArray content = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    QVERIFY(writeBytes(manifestOf(folder), content));
    // The image bytes include the profile's name, so each profile's image differs and a copy check
    // can tell which tree it came from.
    QVERIFY(writeBytes(folder + "/Images/PICTURE0000000000000000000.png",
                       "png bytes of " + name.toUtf8()));
    ProfileData record(name, folder, manifestOf(folder), QJsonDocument::fromJson(content));
    record.DeviceUUID = kDevice;
    OVProfileManager::instance()->addTemporaryProfileData(record);
}

void addMain(const QString &main, const QJsonObject &actions = {})
{
    // The profiles folder is made even for a main profile without children, since children are
    // written there.
    QVERIFY(QDir().mkpath(profilesFolder(main)));
    addProfile(main, mainPath(main), manifestWith(actions));
}

void addChild(const QString &child, const QJsonObject &actions, const QString &main = kMain)
{
    addProfile(child, childPath(child, main), manifestWith(actions));
}

bool cached(const QString &name, const QString &folder)
{
    // An entry counts as cached when the lookup returns a non-empty profileName.
    return !OVProfileManager::instance()->getProfileData(name, folder).profileName.isEmpty();
}

QJsonObject cachedManifest(const QString &name, const QString &folder)
{
    return OVProfileManager::instance()->getProfileData(name, folder).manifest.object();
}

// Every identifier of a manifest's actions and multi-action items.
QStringList actionIds(const QJsonObject &manifest)
{
    QStringList ids;
    const QJsonObject actions = manifest.value("Actions").toObject();
    for (const QJsonValue &action : actions) {
        ids.append(action.toObject().value("ActionID").toString());
        for (const QJsonValue &item : action.toObject().value("Actions").toArray())
            ids.append(item.toObject().value("ActionID").toString());
    }
    return ids;
}

// The manifest with identifiers and child names blanked: what a paste must
// leave unchanged.
QJsonObject withoutIdentifiers(QJsonObject manifest)
{
    QJsonObject actions = manifest.value("Actions").toObject();
    for (const QString &position : actions.keys()) {
        QJsonObject action = actions.value(position).toObject();
        action.remove("ActionID");
        if (action.value("UUID").toString() == kOpenChild)
            action.insert("Settings", QJsonObject{{"ProfileUUID", "-"}});
        if (action.contains("Actions")) {
            QJsonArray items;
            for (const QJsonValue &item : action.value("Actions").toArray()) {
                QJsonObject object = item.toObject();
                object.remove("ActionID");
                items.append(object);
            }
            action.insert("Actions", items);
        }
        actions.insert(position, action);
    }
    manifest.insert("Actions", actions);
    return manifest;
}

QString folderKeyChild(const QJsonObject &manifest, const QString &position)
{
    // Returns an empty string when the position holds no key or the key has no ProfileUUID, since
    // each missing step yields an empty value.
    return manifest.value("Actions")
        .toObject()
        .value(position)
        .toObject()
        .value("Settings")
        .toObject()
        .value("ProfileUUID")
        .toString();
}

// Fixed new name for the rename tests that need no reserved folder.
const QString kRenamed = "RENAMED0-0000-0000-0000-000000000001.ovProfile";

// The identifiers of a manifest's actions, without their multi-action items.
QStringList keyIds(const QJsonObject &manifest)
{
    QStringList ids;
    for (const QJsonValue &action : manifest.value("Actions").toObject())
        ids.append(action.toObject().value("ActionID").toString());
    return ids;
}

QStringList itemIds(const QJsonObject &manifest, const QString &position)
{
    QStringList ids;
    const QJsonObject action = manifest.value("Actions").toObject().value(position).toObject();
    for (const QJsonValue &item : action.value("Actions").toArray())
        ids.append(item.toObject().value("ActionID").toString());
    return ids;
}

// The manifest is dropped because its rewritten copy differs in identifiers; all other files must
// be plain copies.
Tree withoutManifest(const QString &folder)
{
    Tree tree = treeBytes(folder);
    tree.remove("manifest.json");
    return tree;
}

} // namespace

class TestFolderTrees : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteRemovesWholeTree();
    void deleteEndsOnCycle();
    void deleteMissingChildChangesNothing();
    void deleteNeverLeavesTheProfile_data();
    void deleteNeverLeavesTheProfile();

    void pasteCopiesTreeWithNewIdentifiers_data();
    void pasteCopiesTreeWithNewIdentifiers();
    void pasteFailureRemovesTheCopy_data();
    void pasteFailureRemovesTheCopy();
    void pasteWriteFailureRemovesTheCopy_data();
    void pasteWriteFailureRemovesTheCopy();
    void pasteRefusesEmptyArguments_data();
    void pasteRefusesEmptyArguments();

    void renameImportedChildRenewsTree_data();
    void renameImportedChildRenewsTree();
    void renameImportedChildRefusesBadNames_data();
    void renameImportedChildRefusesBadNames();
    void renameImportedChildFailureLeavesOldTree_data();
    void renameImportedChildFailureLeavesOldTree();

private:
    OVProfileManager *manager() { return OVProfileManager::instance(); }
};

void TestFolderTrees::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestFolderTrees::init()
{
    QVERIFY(makeDataFolders());
    Utilities::saveCurrentDevice(kDevice);
    // The two-argument paste works from this saved current profile; one refusal row clears it
    // again.
    QVERIFY(Utilities::saveDeviceConfig(kDevice, kMain, mainPath()));
}

void TestFolderTrees::cleanup()
{
    OVProfileManager::release();
    clearDataFolder();
}

// ---- Deletion ----

void TestFolderTrees::deleteRemovesWholeTree()
{
    // 1 opens 2 and 3, 2 opens 4; 5 is a page that must stay.
    addMain(kMain, {{"0,0", folderKey("m", childName(1))}});
    // Child 1 opens 2 and 3 and has a plain key; 3 holds only a back key, which leads to no child.
    addChild(childName(1), {{"0,0", folderKey("a", childName(2))},
                            {"1,0", folderKey("b", childName(3))},
                            {"2,0", plainKey("c")}});
    addChild(childName(2), {{"0,0", folderKey("d", childName(4))}});
    addChild(childName(3), {{"0,0", backKey()}});
    addChild(childName(4), {{"0,0", plainKey("e")}});
    addChild(childName(5), {{"0,0", plainKey("f")}});
    const Tree mainBefore = treeBytes(mainPath());

    // Child 4 is reached only through 2, so its removal shows the delete follows keys to any
    // depth; 5 is reached by no key and stays.
    QVERIFY(manager()->deleteFolderActionProfile(childName(1), kMain));

    for (int number = 1; number <= 4; ++number) {
        QVERIFY2(!QFileInfo::exists(childPath(childName(number))), qPrintable(childName(number)));
        QVERIFY(!cached(childName(number), childPath(childName(number))));
    }
    QVERIFY(cached(childName(5), childPath(childName(5))));
    QVERIFY(cached(kMain, mainPath()));
    // The main profile keeps its own files, its key and the page.
    Tree mainAfter = treeBytes(mainPath());
    for (auto it = mainBefore.cbegin(); it != mainBefore.cend(); ++it) {
        // Entries of children 1 to 9 are skipped, because 1 to 4 must be gone; child 5 still
        // matches the contains test and is compared, since it must stay.
        if (!it.key().startsWith("profiles/CHILD00") || it.key().contains(childName(5)))
            QCOMPARE(mainAfter.value(it.key()), it.value());
    }

    // A page is deleted the same way.
    QVERIFY(manager()->deletePageProfile(childName(5), kMain));
    // The page has no folder keys, so only its own folder and cache entry go.
    QVERIFY(!QFileInfo::exists(childPath(childName(5))));
    QVERIFY(!cached(childName(5), childPath(childName(5))));
}

void TestFolderTrees::deleteEndsOnCycle()
{
    addMain(kMain);
    addChild(childName(1), {{"0,0", folderKey("a", childName(2))}});
    // Child 2 opens 1 and itself, so the keys form a loop; the delete still returns and removes
    // both.
    addChild(childName(2), {{"0,0", folderKey("b", childName(1))},
                            {"1,0", folderKey("c", childName(2))}});

    QVERIFY(manager()->deleteFolderActionProfile(childName(1), kMain));
    QVERIFY(!QFileInfo::exists(childPath(childName(1))));
    QVERIFY(!QFileInfo::exists(childPath(childName(2))));
    QVERIFY(QFileInfo::exists(manifestOf(mainPath())));
}

void TestFolderTrees::deleteMissingChildChangesNothing()
{
    addMain(kMain);
    addChild(childName(1), {{"0,0", plainKey("a")}});
    const Tree before = treeBytes(Utilities::getOrvaneProfilePath());

    // An unknown child, an empty main name and an empty child name each return false.
    QVERIFY(!manager()->deleteFolderActionProfile(childName(9), kMain));
    QVERIFY(!manager()->deletePageProfile(childName(1), ""));
    QVERIFY(!manager()->deletePageProfile("", kMain));

    // The whole root is byte-identical, so a refused call removes nothing at all.
    QCOMPARE(treeBytes(Utilities::getOrvaneProfilePath()), before);
    QVERIFY(cached(childName(1), childPath(childName(1))));
}

void TestFolderTrees::deleteNeverLeavesTheProfile_data()
{
    QTest::addColumn<QString>("childName");
    QTest::addColumn<QString>("victim");

    const QString root = Utilities::getOrvaneProfilePath();
    // Child names resolve under profilesFolder(), two levels below the root, so ../../victim lands
    // in the root itself.
    QTest::newRow("up into the profile root") << "../../victim" << root + "/victim";
    // Three levels up reaches the folder above the profile root.
    QTest::newRow("up out of the profile root") << "../../../victim" << root + "/../victim";
    QTest::newRow("up to another main profile")
        << "../../" + kOtherMain << root + "/" + kOtherMain;
    // .. resolves to the main profile folder, so deleting it would take the profiles folder, and
    // the keep.txt placed in it, along with it.
    QTest::newRow("main profile's own profiles folder") << ".." << profilesFolder();
    QTest::newRow("absolute path") << root + "/victim" << root + "/victim";
    // A valid-looking prefix followed by ../ segments; child 8's folder is created, so the prefix
    // names a real folder.
    QTest::newRow("nested separator") << childName(8) + "/../../../victim"
                                      << root + "/victim";
}

void TestFolderTrees::deleteNeverLeavesTheProfile()
{
    QFETCH(QString, childName);
    QFETCH(QString, victim);

    addMain(kMain);
    addMain(kOtherMain);
    // The file that must survive sits wherever the row's name would lead.
    QVERIFY(writeBytes(victim + "/keep.txt", "keep"));
    // ::childName is the helper; the fetched childName shadows it inside this slot.
    addChild(::childName(1), {{"0,0", folderKey("a", childName)}});
    QVERIFY(QDir().mkpath(childPath(::childName(8))));
    const QString victimFile = QDir::toNativeSeparators(victim + "/keep.txt");

    // Named by a stored folder key, and named by the caller.
    QVERIFY(manager()->deleteFolderActionProfile(::childName(1), kMain));
    // Child 1 is still removed, although its key's escaping target is skipped.
    QVERIFY(!QFileInfo::exists(childPath(::childName(1))));
    // The same escaping name passed directly as the child is refused.
    QVERIFY(!manager()->deleteFolderActionProfile(childName, kMain));
    // Passed as the main profile, the escaping name is refused too, even for the existing child 8.
    QVERIFY(!manager()->deletePageProfile(::childName(8), childName));

    QCOMPARE(readBytes(victimFile), QByteArray("keep"));
    QVERIFY(QFileInfo::exists(manifestOf(mainPath())));
    QVERIFY(QFileInfo::exists(manifestOf(mainPath(kOtherMain))));
}

// ---- Paste ----

void TestFolderTrees::pasteCopiesTreeWithNewIdentifiers_data()
{
    // Form 4 uses the four-argument call with explicit main profile paths; form 2 uses the
    // two-argument call, which takes the saved current profile.
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("destinationMain");

    QTest::newRow("within the main profile") << 4 << kMain;
    QTest::newRow("current main profile, two arguments") << 2 << kMain;
    QTest::newRow("into another main profile") << 4 << kOtherMain;
}

void TestFolderTrees::pasteCopiesTreeWithNewIdentifiers()
{
    QFETCH(int, form);
    QFETCH(QString, destinationMain);

    // 1 holds a plain key, a multi-action of two items and a folder key to 2,
    // which holds a back key and a folder key to 3.
    addMain(kMain, {{"0,0", folderKey("main-key", childName(1))}});
    addMain(kOtherMain);
    addChild(childName(1), {{"0,0", plainKey("id-plain")},
                            {"1,0", multiKey("id-multi", {"item-a", "item-b"})},
                            {"2,0", folderKey("id-folder", childName(2))}});
    QVERIFY(writeBytes(childPath(childName(1)) + "/Images/extra/nested.bin",
                       QByteArray("\x00\x01\x02", 3)));
    // Child 2's back key at 0,2 sorts before its folder key at 1,0; the copy must rewrite both.
    addChild(childName(2), {{"0,2", backKey()}, {"1,0", folderKey("id-deeper", childName(3))}});
    addChild(childName(3), {{"0,0", plainKey("id-deepest")}});

    const Tree sourceBefore = treeBytes(profilesFolder());
    QStringList sourceIds;
    for (int number = 1; number <= 3; ++number)
        sourceIds += actionIds(cachedManifest(childName(number), childPath(childName(number))));
    const QString newName = OVProfileManager::getNewOVProfileName(destinationMain);
    QVERIFY(!newName.isEmpty());

    const bool pasted = form == 2
        ? manager()->pasteFolderActionOVProfile(childName(1), newName)
        : manager()->pasteFolderActionOVProfile(mainPath(), childName(1),
                                                mainPath(destinationMain), newName);
    QVERIFY(pasted);

    // The source tree is byte for byte what it was, in the cache too.
    Tree sourceAfter = treeBytes(profilesFolder());
    // Only entries that existed before are compared, so copies added to the same profiles folder
    // when pasting within kMain do not disturb the check.
    for (auto it = sourceBefore.cbegin(); it != sourceBefore.cend(); ++it)
        QCOMPARE(sourceAfter.value(it.key()), it.value());
    QStringList sourceIdsAfter;
    for (int number = 1; number <= 3; ++number)
        sourceIdsAfter += actionIds(cachedManifest(childName(number), childPath(childName(number))));
    QCOMPARE(sourceIdsAfter, sourceIds);

    // Follow the copy: 1' -> 2' -> 3', all new folders next to each other.
    QStringList copies{newName};
    QStringList copyIds;
    for (int level = 0; level < 3; ++level) {
        const QString name = copies.last();
        const QString folder = childPath(name, destinationMain);
        const QString sourceFolder = childPath(childName(level + 1));
        // A copy reusing a source child's folder name would show up among the snapshot's keys.
        QVERIFY2(!sourceBefore.contains(name), qPrintable(name));
        const QJsonObject written = QJsonDocument::fromJson(readBytes(manifestOf(folder))).object();
        const ProfileData record = manager()->getProfileData(name, folder);
        QCOMPARE(record.manifest.object(), written);
        QCOMPARE(record.manifestPath, manifestOf(folder));
        QCOMPARE(record.DeviceUUID, kDevice);
        QCOMPARE(withoutIdentifiers(written),
                 withoutIdentifiers(cachedManifest(childName(level + 1), sourceFolder)));
        // Every file but the manifest is a plain copy.
        Tree copied = treeBytes(folder);
        Tree original = treeBytes(sourceFolder);
        copied.remove("manifest.json");
        original.remove("manifest.json");
        QCOMPARE(copied, original);
        copyIds += actionIds(written);
        // Child 1 holds its folder key at 2,0 and child 2 at 1,0, so these positions lead from
        // each copy to the next.
        const QString position = level == 0 ? "2,0" : "1,0";
        if (level < 2)
            copies.append(folderKeyChild(written, position));
    }
    QCOMPARE(copies.size(), 3);
    // Three distinct names, so each level of the copy is its own new folder.
    QCOMPARE(QSet<QString>(copies.cbegin(), copies.cend()).size(), 3);

    // 5 + 2 + 1 identifiers, the back key's included: all new and distinct.
    QCOMPARE(copyIds.size(), 8);
    const QSet<QString> unique(copyIds.cbegin(), copyIds.cend());
    QCOMPARE(unique.size(), 8);
    for (const QString &id : copyIds) {
        QVERIFY(!id.isEmpty());
        QVERIFY2(!sourceIds.contains(id), qPrintable(id));
    }

    // Nothing new lands in the other profile's folder.
    if (destinationMain != kMain) {
        // The source folder keeps exactly its old entries, so every copy went to the other main
        // profile.
        QCOMPARE(sourceAfter.keys(), sourceBefore.keys());
    } else {
        const QDir children(profilesFolder());
        // Three source children and three copies make six folders.
        QCOMPARE(children.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 6);
    }
}

void TestFolderTrees::pasteFailureRemovesTheCopy_data()
{
    QTest::addColumn<QString>("badKeyChild");
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<QString>("chainEnd");

    // Child 1's third key opens `badKeyChild`; each child of `chain` holds a
    // folder key to the next, the last one to `chainEnd` (none when empty).
    QStringList deep;
    // Seventy linked children; the row expects the paste to refuse a chain this deep.
    for (int number = 0; number < 70; ++number)
        deep.append(chainName(number));
    const QString root = Utilities::getOrvaneProfilePath();
    // Example: chain {2} ending at 1 gives child 2 a key back to child 1, which closes a loop with
    // child 1's key to 2.
    QTest::newRow("cycle of two") << childName(2) << QStringList{childName(2)} << childName(1);
    QTest::newRow("key opens its own profile") << childName(1) << QStringList() << "";
    // chain 0 opens 1, 1 opens 2 and 2 opens 0 again, a loop that starts below the pasted child.
    QTest::newRow("cycle below the pasted child")
        << chainName(0) << QStringList{chainName(0), chainName(1), chainName(2)} << chainName(0);
    QTest::newRow("chain deeper than any folder tree") << chainName(0) << deep << "";
    QTest::newRow("child name leaves the folder") << "../../victim" << QStringList() << "";
    QTest::newRow("child name is a path") << root + "/victim" << QStringList() << "";
    QTest::newRow("child missing") << childName(9) << QStringList() << "";
    // The test creates child 8 as an empty folder, so only its manifest is missing.
    QTest::newRow("child folder without manifest") << childName(8) << QStringList() << "";
    // An empty ProfileUUID on a key that, unlike a back key, carries the folder-key UUID.
    QTest::newRow("folder key without child") << "" << QStringList() << "";
}

void TestFolderTrees::pasteFailureRemovesTheCopy()
{
    QFETCH(QString, badKeyChild);
    QFETCH(QStringList, chain);
    QFETCH(QString, chainEnd);

    // A folder with a manifest at the profile root, where the path-shaped names lead; it is part
    // of the snapshot, so any change to it fails the comparison.
    const QString victim = Utilities::getOrvaneProfilePath() + "/victim";
    QVERIFY(writeBytes(manifestOf(victim), QJsonDocument(manifestWith({})).toJson()));
    addMain(kMain);
    // The first keys paste fine, so the failure comes after nested copies
    // exist.
    addChild(childName(1), {{"0,0", plainKey("p")},
                            {"1,0", folderKey("ok", childName(7))},
                            {"2,0", folderKey("bad", badKeyChild)}});
    addChild(childName(7), {{"0,0", folderKey("ok2", childName(6))}});
    addChild(childName(6), {{"0,0", plainKey("q")}});
    QVERIFY(QDir().mkpath(childPath(childName(8))));
    for (int index = 0; index < chain.size(); ++index) {
        // Each chain child opens the next one, and the last opens chainEnd, or holds a plain key
        // when that is empty.
        const QString next = index + 1 < chain.size() ? chain.at(index + 1) : chainEnd;
        const QString id = QString::number(index);
        addChild(chain.at(index), {{"0,0", next.isEmpty() ? plainKey(id) : folderKey(id, next)}});
    }
    const Tree before = treeBytes(Utilities::getOrvaneProfilePath());
    const QString newName = OVProfileManager::getNewOVProfileName(kMain);
    QVERIFY(!newName.isEmpty());

    QVERIFY(!manager()->pasteFolderActionOVProfile(mainPath(), childName(1), mainPath(), newName));

    // Only the caller's empty folder is new; the source and the victim are
    // byte for byte what they were.
    QCOMPARE(treeBesides(newName), before);
    // The new name must be absent from the cache too, while child 1's entry stays.
    QVERIFY(!cached(newName, childPath(newName)));
    QVERIFY(cached(childName(1), childPath(childName(1))));
}

void TestFolderTrees::pasteWriteFailureRemovesTheCopy_data()
{
    // A per-file size limit in bytes that holds only for the paste call.
    QTest::addColumn<int>("sizeLimit");
    // No rewritten manifest can be written, so no copy may stay with the
    // source's identifiers.
    QTest::newRow("manifest") << 16;
    // The manifests fit, a key image of the nested child does not: the tree
    // copy reports it and the paste is undone.
    QTest::newRow("image") << 48 * 1024;
}

void TestFolderTrees::pasteWriteFailureRemovesTheCopy()
{
    QFETCH(int, sizeLimit);
    addMain(kMain);
    addChild(childName(1), {{"0,0", folderKey("a", childName(2))}, {"1,0", plainKey("b")}});
    addChild(childName(2), {{"0,0", folderKey("c", childName(3))}});
    addChild(childName(3), {{"0,0", plainKey("d")}});
    // A 64 KiB image in child 3, two levels below the pasted child, exceeds the 48 KiB limit while
    // the small manifests stay under it.
    QVERIFY(writeBytes(childPath(childName(3)) + "/Images/key.png", QByteArray(64 * 1024, 'p')));
    const Tree before = treeBytes(Utilities::getOrvaneProfilePath());
    const QString newName = OVProfileManager::getNewOVProfileName(kMain);
    QVERIFY(!newName.isEmpty());

    bool pasted = true;
    {
        // Scoped to the paste call, so the snapshot and the checks run without the limit.
        FileSizeLimit limit{rlim_t(sizeLimit)};
        pasted = manager()->pasteFolderActionOVProfile(mainPath(), childName(1), mainPath(),
                                                       newName);
    }
    QVERIFY(!pasted);
    QCOMPARE(treeBesides(newName), before);
    QVERIFY(!cached(newName, childPath(newName)));
}

void TestFolderTrees::pasteRefusesEmptyArguments_data()
{
    QTest::addColumn<int>("emptyArgument");
    // Values 0 to 3 empty the source main path, child name, destination main path and new name in
    // turn.
    for (int argument = 0; argument < 4; ++argument)
        QTest::addRow("argument %d empty", argument + 1) << argument;
    QTest::newRow("two arguments, source empty") << 4;
    QTest::newRow("two arguments, new name empty") << 5;
    // Clears the saved current profile, which the two-argument form needs.
    QTest::newRow("two arguments, no current profile") << 6;
}

void TestFolderTrees::pasteRefusesEmptyArguments()
{
    QFETCH(int, emptyArgument);

    addMain(kMain);
    addChild(childName(1), {{"0,0", folderKey("a", childName(2))}});
    addChild(childName(2), {{"0,0", plainKey("b")}});
    const QString newName = OVProfileManager::getNewOVProfileName(kMain);
    const Tree before = treeBytes(Utilities::getOrvaneProfilePath());

    QStringList arguments{mainPath(), childName(1), mainPath(), newName};
    bool pasted = true;
    // Values 4 and 5 empty the source or the new name of the two-argument call instead.
    if (emptyArgument < 4) {
        arguments[emptyArgument].clear();
        pasted = manager()->pasteFolderActionOVProfile(arguments[0], arguments[1], arguments[2],
                                                       arguments[3]);
    } else if (emptyArgument == 6) {
        // Saves an empty profile name and path for kDevice, so the two-argument call finds no
        // current main profile.
        QVERIFY(Utilities::saveDeviceConfig(kDevice, "", ""));
        pasted = manager()->pasteFolderActionOVProfile(childName(1), newName);
    } else {
        pasted = manager()->pasteFolderActionOVProfile(emptyArgument == 4 ? "" : childName(1),
                                                       emptyArgument == 5 ? "" : newName);
    }

    QVERIFY(!pasted);
    QCOMPARE(treeBytes(Utilities::getOrvaneProfilePath()), before);
}

// ---- Renaming a child of an imported profile ----

void TestFolderTrees::renameImportedChildRenewsTree_data()
{
    QTest::addColumn<QString>("lastKeyChild");
    // 1 to 3: the new name of that child; 0: the key keeps its name; 4: a
    // new folder holding what the child without manifest held.
    QTest::addColumn<int>("lastKeyRenamed");
    QTest::addColumn<bool>("reserved");

    // Child 9 does not exist, so the last key keeps naming it.
    QTest::newRow("missing child keeps its name") << childName(9) << 0 << false;
    // The new name comes from getNewOVProfileName, which the paste tests show leaves an empty
    // folder under that name; here the rename must fill it.
    QTest::newRow("into a reserved folder") << childName(9) << 0 << true;
    // Child 3's key points back at child 1, so it must follow child 1 to its new name.
    QTest::newRow("back to the renamed child") << childName(1) << 1 << false;
    QTest::newRow("to a child already renamed") << childName(2) << 2 << false;
    QTest::newRow("to its own profile") << childName(3) << 3 << false;
    // Child 8 holds only an image; its files move to a new folder, whose name the key then holds.
    QTest::newRow("child without manifest moved") << childName(8) << 4 << false;
    // The escaping name is kept as written, and the victim folder it points at stays untouched.
    QTest::newRow("name leaving the folder kept") << "../../victim.ovProfile" << 0 << false;
    QTest::newRow("folder key without child") << "" << 0 << false;
}

void TestFolderTrees::renameImportedChildRenewsTree()
{
    QFETCH(QString, lastKeyChild);
    QFETCH(int, lastKeyRenamed);
    QFETCH(bool, reserved);

    // 1 holds a plain key, a multi-action, a back key and two keys to 2;
    // 2 opens 3, whose key opens `lastKeyChild`. 5 is a page that stays; 8
    // has no manifest.
    const QString victim = Utilities::getOrvaneProfilePath() + "/victim.ovProfile";
    QVERIFY(writeBytes(manifestOf(victim), QJsonDocument(manifestWith({})).toJson()));
    addMain(kMain, {{"0,0", folderKey("main-key", childName(1))}});
    addChild(childName(1), {{"0,0", plainKey("id-plain")},
                            {"1,0", multiKey("id-multi", {"item-a", "item-b"})},
                            {"2,0", folderKey("id-folder", childName(2))},
                            {"3,0", folderKey("id-again", childName(2))},
                            {"0,2", backKey()}});
    QVERIFY(writeBytes(childPath(childName(1)) + "/Images/extra/nested.bin",
                       QByteArray("\x00\x01\x02", 3)));
    addChild(childName(2), {{"0,0", folderKey("id-deeper", childName(3))}});
    addChild(childName(3), {{"0,0", folderKey("id-last", lastKeyChild)}});
    addChild(childName(5), {{"0,0", plainKey("id-page")}});
    QVERIFY(writeBytes(childPath(childName(8)) + "/Images/only.png", "only"));

    const QString root = Utilities::getOrvaneProfilePath();
    const QStringList rootBefore = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QByteArray mainManifest = readBytes(manifestOf(mainPath()));
    const Tree victimBefore = treeBytes(victim);
    const Tree pageBefore = treeBytes(childPath(childName(5)));
    // Manifests, other files and key identifiers of children 1 to 3, kept in order so index number
    // - 1 matches child number.
    QList<QJsonObject> oldManifests;
    QList<Tree> oldFiles;
    QStringList oldIds;
    for (int number = 1; number <= 3; ++number) {
        oldManifests.append(readManifest(childPath(childName(number))));
        oldFiles.append(withoutManifest(childPath(childName(number))));
        oldIds += keyIds(oldManifests.last());
    }
    const QString newName = reserved ? OVProfileManager::getNewOVProfileName(kMain) : kRenamed;
    QVERIFY(!newName.isEmpty());

    // The main manifest's key to child 1 is expected to stay byte for byte, which the last checks
    // confirm.
    const ProfileData renamed =
        manager()->loadImportedFolderActionProfile(kMain, childName(1), newName);

    QCOMPARE(renamed.profileName, newName);
    QCOMPARE(renamed.profilePath, childPath(newName));
    QCOMPARE(renamed.manifestPath, manifestOf(childPath(newName)));
    QCOMPARE(renamed.manifest.object(), readManifest(renamed.profilePath));

    // Follow the new tree: 1' -> 2' (by both keys) -> 3'.
    QStringList names{QString(), newName};
    const QJsonObject first = readManifest(childPath(newName));
    // Both keys to child 2 must name the same new folder, so child 2 is renamed once, not copied
    // twice.
    QCOMPARE(folderKeyChild(first, "3,0"), folderKeyChild(first, "2,0"));
    names.append(folderKeyChild(first, "2,0"));
    names.append(folderKeyChild(readManifest(childPath(names.at(2))), "0,0"));
    QStringList newIds;
    for (int number = 1; number <= 3; ++number) {
        const QString name = names.at(number);
        const QString folder = childPath(name);
        // Each old folder and cache entry is gone: the rename moves the tree rather than copying
        // it.
        QVERIFY2(!QFileInfo::exists(childPath(childName(number))), qPrintable(childName(number)));
        QVERIFY(!cached(childName(number), childPath(childName(number))));
        const QJsonObject written = readManifest(folder);
        QCOMPARE(cachedManifest(name, folder), written);
        QCOMPARE(withoutIdentifiers(written), withoutIdentifiers(oldManifests.at(number - 1)));
        QCOMPARE(withoutManifest(folder), oldFiles.at(number - 1));
        newIds += keyIds(written);
    }
    const QString last = folderKeyChild(readManifest(childPath(names.at(3))), "0,0");
    // The moved folder must hold exactly child 8's image, under a name isSafeChildFolderName
    // accepts and no renamed child uses.
    if (lastKeyRenamed == 4) {
        QVERIFY(!names.contains(last) && OVProfileManager::isSafeChildFolderName(last));
        QVERIFY(!QFileInfo::exists(childPath(childName(8))));
        QCOMPARE(treeOf(childPath(last)), (QStringList{"Images", "Images/only.png"}));
    } else {
        // Example: lastKeyRenamed 2 expects the key to name names.at(2), child 2's new name; 0
        // expects lastKeyChild unchanged.
        QCOMPARE(last, lastKeyRenamed ? names.at(lastKeyRenamed) : lastKeyChild);
    }

    // Every key, the back key too, has a new identifier; items keep theirs.
    QCOMPARE(newIds.size(), 7);
    QCOMPARE(QSet<QString>(newIds.cbegin(), newIds.cend()).size(), 7);
    for (const QString &id : newIds)
        QVERIFY2(!id.isEmpty() && !oldIds.contains(id), qPrintable(id));
    QCOMPARE(itemIds(first, "1,0"), (QStringList{"item-a", "item-b"}));

    // Nothing else moved: no folder in the profile root, three renamed
    // children beside the page and 8, the main profile and the victim
    // unchanged.
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), rootBefore);
    // The three renamed children, page 5, and child 8 or its moved folder make five.
    QCOMPARE(QDir(profilesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 5);
    QCOMPARE(treeBytes(childPath(childName(5))), pageBefore);
    QCOMPARE(readBytes(manifestOf(mainPath())), mainManifest);
    QCOMPARE(treeBytes(victim), victimBefore);
}

void TestFolderTrees::renameImportedChildRefusesBadNames_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("oldChild");
    QTest::addColumn<QString>("newChild");
    // True rows expect the refusal to log that the current profile is not recognised; false rows
    // must be refused without that line.
    QTest::addColumn<bool>("unknownName");

    const QString one = childName(1);
    QTest::newRow("main name empty") << "" << one << kRenamed << true;
    QTest::newRow("main name without ending") << "MAINMAIN" << one << kRenamed << true;
    QTest::newRow("main name is a path") << "../" + kMain << one << kRenamed << true;
    QTest::newRow("old name empty") << kMain << "" << kRenamed << true;
    QTest::newRow("old name leaves the folder") << kMain << "../../" + kOtherMain << kRenamed
                                                << true;
    QTest::newRow("new name empty") << kMain << one << "" << true;
    QTest::newRow("new name without ending") << kMain << one << "RENAMED0" << true;
    QTest::newRow("new name leaves the folder") << kMain << one << "../../x.ovProfile" << true;
    // Well-formed names refused because of what is on disk: a missing child, the same name, or a
    // name already in use.
    QTest::newRow("old child missing") << kMain << childName(9) << kRenamed << false;
    QTest::newRow("new name is the old one") << kMain << one << one << false;
    QTest::newRow("new name taken by another child") << kMain << one << childName(2) << false;
}

void TestFolderTrees::renameImportedChildRefusesBadNames()
{
    QFETCH(QString, main);
    QFETCH(QString, oldChild);
    QFETCH(QString, newChild);
    QFETCH(bool, unknownName);

    addMain(kMain);
    addMain(kOtherMain);
    addChild(childName(1), {{"0,0", folderKey("a", childName(2))}});
    addChild(childName(2), {{"0,0", plainKey("b")}});
    const Tree before = treeBytes(Utilities::getOrvaneProfilePath());

    ProfileData renamed;
    {
        // The capture covers only this call, so the log check sees just its lines.
        LogCapture capture;
        renamed = manager()->loadImportedFolderActionProfile(main, oldChild, newChild);
        QCOMPARE(LogCapture::lines.contains(QStringLiteral("The current profile is not recognised")), unknownName);
    }
    // A refused rename returns an empty record and leaves the tree and both cache entries as they
    // were.
    QVERIFY(renamed.profileName.isEmpty());
    QCOMPARE(treeBytes(Utilities::getOrvaneProfilePath()), before);
    QVERIFY(cached(childName(1), childPath(childName(1))));
    QVERIFY(cached(childName(2), childPath(childName(2))));
}

void TestFolderTrees::renameImportedChildFailureLeavesOldTree_data()
{
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<int>("chainLength");

    // -1: every file copies, no rewritten manifest (longer identifiers) fits.
    QTest::newRow("manifest cannot be written") << -1 << 0;
    QTest::newRow("image cannot be copied") << 48 * 1024 << 0;
    // A limit of 0 means none at all; the refusal here comes from the 70-link chain below child 3.
    QTest::newRow("chain deeper than any folder tree") << 0 << 70;
}

void TestFolderTrees::renameImportedChildFailureLeavesOldTree()
{
    QFETCH(int, sizeLimit);
    QFETCH(int, chainLength);

    addMain(kMain);
    addChild(childName(1), {{"0,0", folderKey("a", childName(2))}, {"1,0", plainKey("b")}});
    addChild(childName(2), {{"0,0", folderKey("c", childName(3))}});
    // With a chain, child 3's key leads to CHAIN000, so the tree runs on far below child 3.
    addChild(childName(3), {{"0,0", chainLength ? folderKey("d", chainName(0)) : plainKey("d")}});
    for (int index = 0; index < chainLength; ++index) {
        const QString id = QString::number(index);
        addChild(chainName(index), {{"0,0", index + 1 < chainLength
                                                ? folderKey(id, chainName(index + 1))
                                                : plainKey(id)}});
    }
    if (sizeLimit > 0) {
        QVERIFY(writeBytes(childPath(childName(3)) + "/Images/key.png",
                           QByteArray(64 * 1024, 'p')));
    }
    const Tree before = treeBytes(Utilities::getOrvaneProfilePath());
    int largestFile = 0;
    for (const QByteArray &content : before)
        largestFile = qMax(largestFile, int(content.size()));
    // Example: a largest file of 600 bytes gives a limit of 608, so every file copies, but a
    // manifest grown by longer identifiers cannot be written.
    if (sizeLimit < 0)
        sizeLimit = largestFile + 8;

    ProfileData renamed;
    {
        // Zero maps to RLIM_INFINITY, so the chain row runs without a limit.
        FileSizeLimit limit{sizeLimit ? rlim_t(sizeLimit) : RLIM_INFINITY};
        renamed = manager()->loadImportedFolderActionProfile(kMain, childName(1), kRenamed);
    }
    QVERIFY(renamed.profileName.isEmpty());
    // A failed rename must leave the exact old tree, keep the old children cached and cache
    // nothing under the new name.
    QCOMPARE(treeBytes(Utilities::getOrvaneProfilePath()), before);
    QVERIFY(!cached(kRenamed, childPath(kRenamed)));
    for (int number = 1; number <= 3; ++number)
        QVERIFY(cached(childName(number), childPath(childName(number))));
}

QTEST_MAIN(TestFolderTrees)
#include "tst_foldertrees.moc"
