// Merging a cache file into the store cache: entries of the same name are
// replaced, others kept; a bad file changes nothing. The records of store
// installs and removals per module, whether an uninstall deletes a plugin's
// folder, and which store names may be joined to a folder.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

using namespace TestSupport;

namespace {

// The cache every merge row starts from; the rows that must change nothing expect exactly this
// object back.
const QByteArray kCache =
    R"({"Plugins":{"a.ovPlugin":{"Devices":["UQ6"]},"b.ovPlugin":{"Devices":["HB47"]}},"Other":{"k":1}})";

} // namespace

class TestOVStoreCacheHandler : public QObject
{
    Q_OBJECT

private slots:
    // init empties the data folder before every row, so rows that write no cache file find none.
    void initTestCase() { QVERIFY2(initTestHome(), "run through ctest (private home)"); }
    void init() { clearDataFolder(); }

    void mergeStoreCacheData_data();
    void mergeStoreCacheData();
    void downloadedRecords_data();
    void downloadedRecords();
    void updateStoreCacheData_data();
    void updateStoreCacheData();
    void isDeletePluginDir_data();
    void isDeletePluginDir();
    void uninstalledPluginListsNoModel();
    void isStoreItemName_data();
    void isStoreItemName();
    void isPluginInstall_data();
    void isPluginInstall();
    void isPluginExist();
};

void TestOVStoreCacheHandler::mergeStoreCacheData_data()
{
    QTest::addColumn<QByteArray>("records"); // empty: no file at all
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QByteArray>("expected");

    // Worked merge: b.ovPlugin is replaced by the file's entry, c.ovPlugin is added, and
    // a.ovPlugin and the Other section stay as they were.
    QTest::newRow("entries replaced by name, others kept")
        << QByteArray(R"({"Plugins":{"b.ovPlugin":{"Devices":["UQ6"]},"c.ovPlugin":{"Devices":[]}}})")
        << true
        << QByteArray(R"({"Other":{"k":1},"Plugins":{"a.ovPlugin":{"Devices":["UQ6"]},)"
                      R"("b.ovPlugin":{"Devices":["UQ6"]},"c.ovPlugin":{"Devices":[]}}})");
    // The file's Other is an array, so it takes the place of the cache's object instead of being
    // merged into it; Plugins is left alone.
    QTest::newRow("a section that is no object replaces the cache's")
        << QByteArray(R"({"Other":[1]})") << true
        << QByteArray(R"({"Other":[1],"Plugins":{"a.ovPlugin":{"Devices":["UQ6"]},)"
                      R"("b.ovPlugin":{"Devices":["HB47"]}}})");
    // Each of these rows makes the merge return false and leaves kCache as it was.
    QTest::newRow("missing file") << QByteArray() << false << kCache;
    QTest::newRow("not JSON") << QByteArray("{\"Plugins\":") << false << kCache;
    QTest::newRow("an array") << QByteArray("[]") << false << kCache;
    // The file is valid JSON, so only its size can make it fail: 4 MiB of padding plus the
    // wrapping characters is just over 4 MiB.
    QTest::newRow("over 4 MiB")
        << "{\"Pad\":\"" + QByteArray(4 * 1024 * 1024, 'x') + "\"}" << false << kCache;
}

void TestOVStoreCacheHandler::mergeStoreCacheData()
{
    QFETCH(QByteArray, records);
    QFETCH(bool, merged);
    QFETCH(QByteArray, expected);
    // The cache is written afresh for every row, so a row never sees what an earlier one merged.
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), kCache));
    // A path in a new, empty folder: when nothing is written to it, the file does not exist.
    QTemporaryDir folder;
    const QString path = folder.filePath("cache.json");
    if (!records.isEmpty())
        QVERIFY(writeBytes(path, records));

    QCOMPARE(OVStoreCacheHandler::mergeStoreCacheData(path), merged);

    // Compared as parsed objects, so neither the key order nor the spacing of the expected bytes
    // matters.
    QCOMPARE(readObject(OVStoreCacheHandler::cacheFilePath()),
             QJsonDocument::fromJson(expected).object());
}

namespace {

// Default plugins sit in the Plugins object with their models; per-module arrays hold the records
// of store installs and removals, with one plugin record lacking models and operation, one entry
// that is no object, and a sounds section that is no array.
const QByteArray kRecords = R"({
  "Plugins": {"kept.ovPlugin": {"Devices": ["UQ6"]}},
  "plugins": [
    {"title": "Any", "fileName": "any.ovPlugin", "localFile": "/p/any", "serverFile": "s1"},
    {"title": "Mine", "fileName": "mine.ovPlugin", "device": ["UQ6", "HB47"], "operation": "install"},
    {"title": "Theirs", "fileName": "theirs.ovPlugin", "device": ["HB47"], "operation": "install"},
    {"title": "Gone", "fileName": "gone.ovPlugin", "operation": "uninstall"},
    "not a record"
  ],
  "icons": [
    {"title": "Pack", "fileName": "p.ovIconPack", "operation": "install"},
    {"title": "Old", "fileName": "o.ovIconPack", "operation": "uninstall"}
  ],
  "music": [{"title": "Song", "fileName": "song"}],
  "sounds": {"not": "an array"}
})";

// An entry that is no object gives an empty name here, so such an entry surfacing in the results
// would show as an empty string.
QStringList fileNames(const QJsonArray &records)
{
    QStringList names;
    for (const QJsonValue &record : records)
        names << record.toObject().value("fileName").toString();
    return names;
}

QJsonArray recordsOf(const QString &module)
{
    // Reads the cache file as it is now, after any update, not as kRecords was.
    return readObject(OVStoreCacheHandler::cacheFilePath()).value(module).toArray();
}

} // namespace

void TestOVStoreCacheHandler::downloadedRecords_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("expected");

    // Worked: for UQ6, any.ovPlugin (no model list, no operation) and mine.ovPlugin (lists UQ6,
    // installed) count; theirs.ovPlugin lists only HB47, gone.ovPlugin is uninstalled, and the
    // plain string is no record.
    QTest::newRow("plugins of UQ6") << "plugins" << "UQ6" << QStringList{"any.ovPlugin", "mine.ovPlugin"};
    QTest::newRow("plugins of HB47")
        << "plugins" << "HB47" << QStringList{"any.ovPlugin", "mine.ovPlugin", "theirs.ovPlugin"};
    // A model named by no record still gets the record that names no model.
    QTest::newRow("plugins of a model no record names") << "plugins" << "Z-618" << QStringList{"any.ovPlugin"};
    QTest::newRow("icons") << "icons" << "" << QStringList{"p.ovIconPack"};
    QTest::newRow("music") << "music" << "" << QStringList{"song"};
    // A module section that is no array yields nothing rather than failing.
    QTest::newRow("sounds that are no array") << "sounds" << "" << QStringList{};
}

void TestOVStoreCacheHandler::downloadedRecords()
{
    QFETCH(QString, module);
    QFETCH(QString, device);
    QFETCH(QStringList, expected);
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), kRecords));
    // Only plugins are filtered by model; the other three are asked with an empty string.
    const QJsonArray records =
        module == "plugins" ? OVStoreCacheHandler::getDownloadedPluginsData(device)
        : module == "icons" ? OVStoreCacheHandler::getDownloadedIconsData(QString())
        : module == "music" ? OVStoreCacheHandler::getDownloadedMusicData(QString())
                            : OVStoreCacheHandler::getDownloadedSoundsData(QString());
    QCOMPARE(fileNames(records), expected);
    if (module == "plugins")
        QCOMPARE(records.first().toObject().value("localFile").toString(), QString("/p/any"));
}

void TestOVStoreCacheHandler::updateStoreCacheData_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("record"); // title, fileName, localFile, serverFile, operation
    QTest::addColumn<bool>("written");

    // A record that already exists is updated where it stands; one that does not is appended.
    QTest::newRow("uninstall of a known plugin")
        << "plugins" << QStringList{"Mine", "mine.ovPlugin", "", "", "uninstall"} << true;
    QTest::newRow("uninstall without a record: empty title")
        << "plugins" << QStringList{"", "new.ovPlugin", "", "", "uninstall"} << true;
    QTest::newRow("install of an icon pack")
        << "icons" << QStringList{"Blue", "b.ovIconPack", "/i/b.ovIconPack", "u", "install"} << true;
    // videos is no section of the store, so nothing is written and the call reports false.
    QTest::newRow("a module the store lacks")
        << "videos" << QStringList{"V", "v", "", "", "install"} << false;
}

void TestOVStoreCacheHandler::updateStoreCacheData()
{
    QFETCH(QString, module);
    QFETCH(QStringList, record);
    QFETCH(bool, written);
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), kRecords));
    const QJsonObject before = readObject(OVStoreCacheHandler::cacheFilePath());

    QCOMPARE(OVStoreCacheHandler::updateStoreCacheData(module, record[0], record[1], record[2],
                                                       record[3], record[4]),
             written);

    QJsonObject after = readObject(OVStoreCacheHandler::cacheFilePath());
    if (!written) {
        QCOMPARE(after, before);
        return;
    }
    const QJsonArray records = recordsOf(module);
    const QStringList names = fileNames(records);
    // Exactly one record of that file name, so the update leaves no duplicate.
    QCOMPARE(names.count(record[1]), 1);
    const QJsonObject stored = records.at(names.indexOf(record[1])).toObject();
    QCOMPARE(stored.value("title").toString(), record[0]);
    QCOMPARE(stored.value("localFile").toString(), record[2]);
    QCOMPARE(stored.value("serverFile").toString(), record[3]);
    QCOMPARE(stored.value("operation").toString(), record[4]);
    // A known record keeps its place and its models; the other sections stay.
    const QJsonArray old = before.value(module).toArray();
    const QStringList oldNames = fileNames(old);
    if (oldNames.contains(record[1])) {
        // Same order as before, and the device list the record had is kept even though the update
        // gives none.
        QCOMPARE(names, oldNames);
        QCOMPARE(stored.value("device"), old.at(oldNames.indexOf(record[1])).toObject().value("device"));
    } else {
        // A new record goes at the end of its section.
        QCOMPARE(names, oldNames + QStringList{record[1]});
    }
    // Removing the module from both copies leaves everything else, which must be equal.
    after.remove(module);
    QJsonObject unchanged = before;
    unchanged.remove(module);
    QCOMPARE(after, unchanged);
    if (module == "plugins") // an uninstalled plugin no longer counts as downloaded
        QCOMPARE(fileNames(OVStoreCacheHandler::getDownloadedPluginsData("UQ6")).contains(record[1]),
                 record[4] == "install");
}

void TestOVStoreCacheHandler::isDeletePluginDir_data()
{
    QTest::addColumn<QByteArray>("cache");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("deletes");

    // untitled lists a default plugin by its models only; titled gives the same folder a Title.
    const QByteArray untitled = R"({"Plugins":{"x.ovPlugin":{"Devices":["UQ6"]}}})";
    const QByteArray titled = R"({"Plugins":{"x.ovPlugin":{"Title":"X Tool"}}})";
    // kRecords lists no x.ovPlugin under Plugins, so the folder is not a default one and is
    // deleted.
    QTest::newRow("installed from the store or imported") << kRecords << "X Tool" << true;
    QTest::newRow("no cache at all") << QByteArray() << "" << true;
    // Worked across the rows: a folder listed under Plugins is kept unless its entry has a Title
    // and a different non-empty title is asked about, as Y Tool is against X Tool.
    QTest::newRow("default plugin, no title") << untitled << "" << false;
    QTest::newRow("default plugin, any title") << untitled << "X Tool" << false;
    QTest::newRow("default plugin, its title") << titled << "X Tool" << false;
    QTest::newRow("default plugin, no record title given") << titled << "" << false;
    QTest::newRow("another plugin of that folder name") << titled << "Y Tool" << true;
}

void TestOVStoreCacheHandler::isDeletePluginDir()
{
    QFETCH(QByteArray, cache);
    QFETCH(QString, title);
    QFETCH(bool, deletes);
    // Without a cache file the folder counts as no default plugin.
    if (!cache.isEmpty())
        QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), cache));
    QCOMPARE(OVStoreCacheHandler::isDeletePluginDir(title, "x.ovPlugin"), deletes);
}

// A default plugin is only hidden on uninstall: no model offers it until the
// store installs it again.
void TestOVStoreCacheHandler::uninstalledPluginListsNoModel()
{
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), kRecords));
    // kept.ovPlugin is listed under Plugins for UQ6 and has no record in the plugins array before
    // this.
    QCOMPARE(OVStoreCacheHandler::getDeviceArrayByPluginName("kept.ovPlugin"), QStringList{"UQ6"});
    QVERIFY(OVStoreCacheHandler::updateStoreCacheData("plugins", "", "kept.ovPlugin", "", "", "uninstall"));
    QVERIFY(OVStoreCacheHandler::getDeviceArrayByPluginName("kept.ovPlugin").isEmpty());
    // The install record brings back the models from the Plugins section; the record itself
    // carries none.
    QVERIFY(OVStoreCacheHandler::updateStoreCacheData("plugins", "Kept", "kept.ovPlugin", "", "u", "install"));
    QCOMPARE(OVStoreCacheHandler::getDeviceArrayByPluginName("kept.ovPlugin"), QStringList{"UQ6"});
}

void TestOVStoreCacheHandler::isStoreItemName_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    // Accepted names have the module's suffix after a non-empty stem and hold no slash, backslash
    // or NUL; . and .. are refused as whole names.
    QTest::newRow("plugin") << "plugins" << "com.example.tool.ovPlugin" << true;
    QTest::newRow("plugin without suffix") << "plugins" << "com.example.tool" << false;
    // The stem is empty, so the suffix alone is no name.
    QTest::newRow("plugin: only the suffix") << "plugins" << ".ovPlugin" << false;
    QTest::newRow("plugin: up a folder") << "plugins" << "../x.ovPlugin" << false;
    QTest::newRow("plugin: a path") << "plugins" << "a/x.ovPlugin" << false;
    QTest::newRow("plugin: backslash") << "plugins" << "a\\x.ovPlugin" << false;
    QTest::newRow("icon pack") << "icons" << "Blue.ovIconPack" << true;
    QTest::newRow("icon pack: plugin name") << "icons" << "Blue.ovPlugin" << false;
    QTest::newRow("icon pack: absolute") << "icons" << "/tmp/Blue.ovIconPack" << false;
    // Worked: "...ovIconPack" is ".." followed by ".ovIconPack", a stem that names the parent
    // folder.
    QTest::newRow("icon pack: dots") << "icons" << "...ovIconPack" << false;
    // Sounds need no suffix, so a plain name is enough.
    QTest::newRow("sound") << "sounds" << "beep" << true;
    QTest::newRow("sound: up a folder") << "sounds" << ".." << false;
    QTest::newRow("sound: this folder") << "sounds" << "." << false;
    QTest::newRow("empty") << "music" << "" << false;
    QTest::newRow("NUL") << "music" << QString("a") + QChar(0) + "b" << false;
}

void TestOVStoreCacheHandler::isStoreItemName()
{
    QFETCH(QString, module);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(OVStoreCacheHandler::isStoreItemName(module, name), accepted);
}

void TestOVStoreCacheHandler::isPluginInstall_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("installed");

    // any.ovPlugin has no operation at all, which counts as installed.
    QTest::newRow("record without operation") << "Any" << "any.ovPlugin" << true;
    QTest::newRow("installed") << "Mine" << "mine.ovPlugin" << true;
    // An empty title matches a record of any title.
    QTest::newRow("no title asked") << "" << "mine.ovPlugin" << true;
    // The folder has a record, but under another title.
    QTest::newRow("another title") << "Other" << "mine.ovPlugin" << false;
    QTest::newRow("uninstalled") << "Gone" << "gone.ovPlugin" << false;
    // A folder only listed under Plugins, with no install record, is not installed from the store.
    QTest::newRow("only a default plugin") << "" << "kept.ovPlugin" << false;
    QTest::newRow("no record") << "Mine" << "none.ovPlugin" << false;
}

void TestOVStoreCacheHandler::isPluginInstall()
{
    QFETCH(QString, title);
    QFETCH(QString, folder);
    QFETCH(bool, installed);
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), kRecords));
    QCOMPARE(OVStoreCacheHandler::isPluginInstall(title, folder), installed);
}

void TestOVStoreCacheHandler::isPluginExist()
{
    const QString plugins = Utilities::getOrvanePluginsPath();
    // A real folder with the suffix, a plain file with the suffix, and a real folder just outside
    // the plugins folder.
    QVERIFY(QDir().mkpath(plugins + "/x.ovPlugin"));
    QVERIFY(writeBytes(plugins + "/file.ovPlugin", "not a folder"));
    // The folder beside the plugins folder exists, so the ../ case below is refused for leaving
    // the folder and not for being missing.
    QVERIFY(QDir().mkpath(plugins + "/../outside.ovPlugin"));
    QVERIFY(OVStoreCacheHandler::isPluginExist(plugins, "x.ovPlugin"));
    // A file of that name is not a plugin.
    QVERIFY(!OVStoreCacheHandler::isPluginExist(plugins, "file.ovPlugin"));
    QVERIFY(!OVStoreCacheHandler::isPluginExist(plugins, "y.ovPlugin"));
    QVERIFY(!OVStoreCacheHandler::isPluginExist(plugins, "../outside.ovPlugin"));
}

QTEST_GUILESS_MAIN(TestOVStoreCacheHandler)
#include "tst_ovstorecachehandler.moc"
