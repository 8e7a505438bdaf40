// The Plugins page: the built-in OBS Studio switch on a real store cache,
// and plugin folders and archives imported into the real plugins folder
// and read by the real plugin manager.
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "OVCommon/src/utilities.h"
#include "actiontreefixture.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "settings/ovsetting.h"
#include "testsupport.h"

using namespace TestSupport;

namespace {

// Upper bound in milliseconds for each wait on an asynchronous archive import and on the cleanup
// that follows it.
constexpr int kWait = 10000;
// Folder name that the built-in OBS Studio record carries in the store cache and in
// sigUpdateActionList.
const QString kObs = QStringLiteral("com.nevric.orvane.obsstudio.ovPlugin");

// Returns the raw cache file, or an empty array when it cannot be opened, so tests can tell a
// missing file from an unchanged one byte for byte.
QByteArray cacheBytes()
{
    QFile file(OVStoreCacheHandler::cacheFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the cache file; absent or unparsable content yields an empty object, which matches no
// expected record set.
QJsonObject cache()
{
    return QJsonDocument::fromJson(cacheBytes()).object();
}

// Builds the record the OBS switch writes: a fixed title and fileName, both file fields empty, and
// "device" listing the models the switch is on for, in the order they were switched on.
QJsonObject obsRecord(const QJsonArray &models)
{
    return QJsonObject{{"title", "OBS Studio"}, {"fileName", kObs}, {"localFile", ""},
                       {"serverFile", ""}, {"device", models}};
}

// Manifest for a plugin with a single action, written as the manifest.json of a folder or of an
// archive.
QByteArray pluginManifest()
{
    return QJsonDocument(ActionTreeFixture::manifest(
                             "Clock", "Clock", {ActionTreeFixture::action("com.example.clock.show")}))
        .toJson();
}

// Reloads the plugin manager from disk before listing, so the names reflect what an import left in
// the plugins folder and not an earlier load.
QStringList installedPlugins()
{
    OVPluginManager *manager = OVPluginManager::instance();
    manager->loadPlugins();
    QStringList names;
    for (const auto &plugin : manager->getThirdPartyPluginsData())
        names << plugin.first;
    return names;
}

} // namespace

class TestOVSettingPlugins : public QObject
{
    Q_OBJECT

private slots:
    // Stops every test early unless the fixture set up a private home, since these tests write to
    // the real cache and the real plugins folder.
    void initTestCase() { QVERIFY2(ActionTreeFixture::init(), "run through ctest (private home)"); }
    void init();
    void cleanup();
    void obsSwitchEditsItsRecord();
    void obsSwitchKeepsTheRestOfTheCache();
    void obsSwitchLeavesAnUnreadableCacheAlone();
    void importsAPluginFolder();
    void sameNameAsksFirst();
    void otherPathsAreIgnored();
    void importsAPluginArchive();
    void refusesHostileArchives_data();
    void refusesHostileArchives();

private:
    // Switches the current device to the model and redraws the page, so the returned check box
    // shows that model's state.
    QCheckBox *obsBox(const QString &model);
    QString pluginsFolder() const { return Utilities::getOrvanePluginsPath(); }

    // Rebuilt in init and destroyed in cleanup, so each test gets a fresh page.
    std::unique_ptr<OVSetting> m_settings;
    // Holds the folders and archives to import; it is shared across tests and data rows, so the
    // archive test removes its archive before writing it.
    QTemporaryDir m_source;
    // Texts of every message box the page raised, in order, as recorded by the responder set in
    // init.
    QStringList m_boxes;
    // Answer the responder gives to every message box; a test sets No to refuse an overwrite.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

void TestOVSettingPlugins::init()
{
    // Clears the installed plugins and the cache before the page is built, so the page starts with
    // no OBS record.
    ActionTreeFixture::resetInstalled();
    m_boxes.clear();
    m_answer = QMessageBox::Yes;
    // Stands in for interactive message boxes: each text is recorded and answered with m_answer,
    // so no test blocks on a dialog.
    CustomMessageBox::setResponder([this](QMessageBox::Icon, const QString &, const QString &text) {
        m_boxes << text;
        return m_answer;
    });
    m_settings = std::make_unique<OVSetting>();
}

void TestOVSettingPlugins::cleanup()
{
    m_settings.reset();
    CustomMessageBox::setResponder({});
    // Removes what the test installed, so the next test starts with an empty plugins folder and no
    // cache.
    ActionTreeFixture::resetInstalled();
}

QCheckBox *TestOVSettingPlugins::obsBox(const QString &model)
{
    // Saved before updateDisplay, so the page and isPluginEnabled read the same current device.
    Utilities::saveCurrentDevice(model);
    m_settings->updateDisplay(model);
    return m_settings->findChild<QCheckBox *>("OBSPluginBox");
}

void TestOVSettingPlugins::obsSwitchEditsItsRecord()
{
    QSignalSpy updates(m_settings.get(), &OVSetting::sigUpdateActionList);
    QCheckBox *box = obsBox("Orvane[Q09K]");
    QVERIFY(!box->isChecked());

    // The click creates the cache file holding just this one record.
    box->click(); // no cache file yet
    QCOMPARE(cache(), QJsonObject({{"plugins", QJsonArray{obsRecord({"Orvane[Q09K]"})}}}));
    // The file is written indented, not compact, as its first bytes show.
    QVERIFY(cacheBytes().startsWith("{\n    \"plugins\"")); // indented
    // The arguments are the folder name, the built-in plugins folder and the new state; takeFirst
    // removes the signal from the spy, which lowers the later counts by one.
    QCOMPARE(updates.takeFirst(),
             (QVariantList{kObs, Utilities::builtInPluginsFolder(), true}));
    // A freshly redrawn page shows the box checked, so the state survives a redraw.
    QVERIFY(obsBox("Orvane[Q09K]")->isChecked());

    // A second model is added to the same record's device list rather than getting a record of its
    // own.
    obsBox("UW-482")->click();
    QCOMPARE(cache(), QJsonObject({{"plugins", QJsonArray{obsRecord({"Orvane[Q09K]", "UW-482"})}}}));
    // Listed already: the same record, written again.
    QVERIFY(QMetaObject::invokeMethod(m_settings.get(), "clickEnableOBSPluginCheckBox", Q_ARG(bool, true)));
    QCOMPARE(cache(), QJsonObject({{"plugins", QJsonArray{obsRecord({"Orvane[Q09K]", "UW-482"})}}}));
    // Since takeFirst removed the first signal, 2 means that the second model's click and the
    // repeated enable each emitted once, even though the repeated enable left the cache unchanged.
    QCOMPARE(updates.size(), 2);

    box = obsBox("Orvane[Q09K]");
    box->click(); // off
    // Switching off removes only this model from the list.
    QCOMPARE(cache(), QJsonObject({{"plugins", QJsonArray{obsRecord({"UW-482"})}}}));
    QCOMPARE(updates.last().at(2).toBool(), false);
    // Checked for the current device, which obsBox last set to Orvane[Q09K].
    QVERIFY(!OVStoreCacheHandler::isPluginEnabled("OBS Studio", kObs, Utilities::getCurrentDevice()));
    // Not listed: unchanged.
    QVERIFY(QMetaObject::invokeMethod(m_settings.get(), "clickEnableOBSPluginCheckBox", Q_ARG(bool, false)));
    QCOMPARE(cache(), QJsonObject({{"plugins", QJsonArray{obsRecord({"UW-482"})}}}));

    obsBox("UW-482")->click(); // the last model off: the record goes
    // The plugins array stays in the file, empty, rather than the key being dropped.
    QCOMPARE(cache(), QJsonObject({{"plugins", QJsonArray()}}));
    // Counting from the removed first signal: the second model on, the repeated enable, the off
    // click, the repeated disable and the last off each emitted once.
    QCOMPARE(updates.size(), 5);
}

// A record known by its title keeps its own folder name; everything else
// in the file stays as it was.
void TestOVSettingPlugins::obsSwitchKeepsTheRestOfTheCache()
{
    // The record of another plugin, which must come back unchanged.
    const QJsonObject other{{"title", "Tool"}, {"fileName", "com.example.tool.ovPlugin"}};
    // Same title as the built-in record but a different fileName; the record is matched by title,
    // so this fileName is kept.
    const QJsonObject renamed{{"title", "OBS Studio"}, {"fileName", "obs.ovPlugin"}};
    // An uppercase Plugins key beside the lowercase plugins array; the edit must leave it and
    // icons untouched.
    const QJsonObject store{{"com.example.tool.ovPlugin", QJsonObject{{"Devices", QJsonArray{"UQ6"}}}}};
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(),
                       QJsonDocument(QJsonObject{{"Plugins", store},
                                                 {"plugins", QJsonArray{other, renamed}},
                                                 {"icons", QJsonArray{}}})
                           .toJson()));
    obsBox("Orvane[Q09K]")->click();

    // Expected result: the renamed record, at the same position in the array, with only a device
    // list added.
    QJsonObject edited = renamed;
    edited.insert("device", QJsonArray{"Orvane[Q09K]"});
    QCOMPARE(cache(), QJsonObject({{"Plugins", store},
                                   {"plugins", QJsonArray{other, edited}},
                                   {"icons", QJsonArray{}}}));
    // The record is found even though its fileName differs from kObs.
    QVERIFY(OVStoreCacheHandler::isPluginEnabled("OBS Studio", kObs, Utilities::getCurrentDevice()));
}

void TestOVSettingPlugins::obsSwitchLeavesAnUnreadableCacheAlone()
{
    // Content that does not parse as JSON.
    const QByteArray broken = "{\"plugins\": [ not json";
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), broken));
    QSignalSpy updates(m_settings.get(), &OVSetting::sigUpdateActionList);
    obsBox("Orvane[Q09K]")->click();
    // The unreadable file is not overwritten and no signal is emitted, so the page reports no
    // switch that it did not store.
    QCOMPARE(cacheBytes(), broken);
    QCOMPARE(updates.size(), 0);
}

void TestOVSettingPlugins::importsAPluginFolder()
{
    // The source folder's name is kept at the destination.
    const QString source = m_source.filePath("Clock.ovPlugin");
    QVERIFY(writeBytes(source + "/manifest.json", pluginManifest()));
    QVERIFY(writeBytes(source + "/images/icon.png", "png"));
    QSignalSpy loads(m_settings.get(), &OVSetting::sigLoadPlugin);

    // A trailing slash is accepted, and the folder name is still taken as Clock.ovPlugin.
    m_settings->importPlugin(source + "/");

    const QString destination = pluginsFolder() + "/Clock.ovPlugin";
    // The nested images folder is copied as well.
    QVERIFY(QFile::exists(destination + "/images/icon.png"));
    QCOMPARE(loads.size(), 1);
    // The signal carries the folder name and the plugins folder the copy now lives in.
    QCOMPARE(loads.first(), (QVariantList{"Clock.ovPlugin", pluginsFolder()}));
    // The new record has an empty title, the path of the local copy and operation install, with no
    // device list.
    QCOMPARE(cache().value("plugins").toArray(),
             (QJsonArray{QJsonObject{{"title", ""}, {"fileName", "Clock.ovPlugin"},
                                     {"localFile", destination}, {"serverFile", ""},
                                     {"operation", "install"}}}));
    // Nothing is asked when no plugin of that name is installed yet.
    QVERIFY(m_boxes.isEmpty());
    // The real plugin manager, reloaded from disk, lists the copy.
    QVERIFY(installedPlugins().contains("Clock.ovPlugin"));
}

void TestOVSettingPlugins::sameNameAsksFirst()
{
    // An installed plugin of the same name, holding a file that the source lacks.
    const QString destination = pluginsFolder() + "/Clock.ovPlugin";
    QVERIFY(writeBytes(destination + "/manifest.json", "old"));
    QVERIFY(writeBytes(destination + "/old-only.txt", "kept"));
    const QString source = m_source.filePath("Clock.ovPlugin");
    QVERIFY(writeBytes(source + "/manifest.json", pluginManifest()));
    QSignalSpy loads(m_settings.get(), &OVSetting::sigLoadPlugin);

    // Answering No leaves everything as it was: nothing is loaded, no cache file is written and
    // the old manifest stays.
    m_answer = QMessageBox::No;
    m_settings->importPlugin(source);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(loads.size(), 0);
    QCOMPARE(cacheBytes(), QByteArray());
    QFile old(destination + "/manifest.json");
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    // Closed so the same QFile can be reopened after the second import to read the new content.
    old.close();

    m_answer = QMessageBox::Yes;
    m_settings->importPlugin(source);
    QCOMPARE(loads.size(), 1);
    QVERIFY(QFile::exists(destination + "/old-only.txt")); // copied over, not replaced
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The installed manifest is overwritten with the source's.
    QCOMPARE(old.readAll(), pluginManifest());
}

void TestOVSettingPlugins::otherPathsAreIgnored()
{
    // Each name is a folder holding a valid manifest, but the name differs in letter case or in
    // suffix from a plugin folder; none is imported, nothing is asked and the plugins folder stays
    // empty.
    const QStringList names{"Clock.OVPLUGIN", "a.zip", "Clock.ovPlugin.tar"};
    for (const QString &name : names)
        QVERIFY(writeBytes(m_source.filePath(name + "/manifest.json"), pluginManifest()));
    QSignalSpy loads(m_settings.get(), &OVSetting::sigLoadPlugin);
    for (const QString &name : names)
        m_settings->importPlugin(m_source.filePath(name));
    QCOMPARE(loads.size(), 0);
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(QDir(pluginsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // The page itself refuses drops: importing from it is switched off.
    Utilities::saveCurrentDevice("Orvane[Q09K]");
    // Shown and switched to the Plugins page, so the event reaches a page that is on screen.
    m_settings->show();
    m_settings->pageButton(OVSetting::PluginsPage)->click();
    QMimeData data;
    // The drop names the folder through a file URL given as plain text.
    data.setText("file://" + m_source.filePath("Clock.OVPLUGIN"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Accepted beforehand, so only the page's own handler can turn it into ignored; the check
    // below then proves the page refused it.
    enter.accept();
    QApplication::sendEvent(m_settings->page(OVSetting::PluginsPage), &enter);
    QVERIFY(!enter.isAccepted());
}

void TestOVSettingPlugins::importsAPluginArchive()
{
    const QString archive = m_source.filePath("Clock.ovPlugin.zip");
    // One plugin folder with a manifest and a nested image.
    QVERIFY(writeArchive(archive, {{"Clock.ovPlugin/manifest.json", pluginManifest()},
                                   {"Clock.ovPlugin/images/icon.png", "png"}}));
    QSignalSpy loads(m_settings.get(), &OVSetting::sigLoadPlugin);

    m_settings->importPlugin(archive);

    // Extraction finishes later, so the test waits for the signal instead of checking at once.
    QVERIFY(loads.wait(kWait));
    QCOMPARE(loads.first(), (QVariantList{"Clock.ovPlugin", pluginsFolder()}));
    const QString destination = pluginsFolder() + "/Clock.ovPlugin";
    QVERIFY(QFile::exists(destination + "/images/icon.png"));
    // The record points at the extracted folder, not at the archive.
    QCOMPARE(cache().value("plugins").toArray().at(0).toObject().value("localFile").toString(),
             destination);
    // Hidden entries are listed too, so a hidden leftover would also fail; the comparison is
    // retried until only the plugin folder remains.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(pluginsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                              QStringList{"Clock.ovPlugin"}, kWait); // the staging folder is gone
    QVERIFY(installedPlugins().contains("Clock.ovPlugin"));
}

void TestOVSettingPlugins::refusesHostileArchives_data()
{
    // Each row lists the entries written into the archive, and every row must be refused.
    QTest::addColumn<QList<Entry>>("entries");
    const QByteArray manifest = pluginManifest();
    // One valid plugin folder, plus an entry whose path leads out of the folder it is extracted
    // into.
    QTest::newRow("climbs out") << QList<Entry>{{"Clock.ovPlugin/manifest.json", manifest}, {"../x", "x"}};
    // A name rooted at the file system root; the test checks afterwards that nothing appeared
    // there.
    QTest::newRow("absolute name") << QList<Entry>{{"/tmp/evil.ovPlugin/manifest.json", manifest}};
    // Besides the valid manifest, an entry whose third field the row names a link, pointing at a
    // path outside the archive.
    QTest::newRow("link") << QList<Entry>{{"Clock.ovPlugin/manifest.json", manifest},
                                          {"Clock.ovPlugin/link", "/etc/passwd", 0120777}};
    // A plugin folder without manifest.json.
    QTest::newRow("no manifest") << QList<Entry>{{"Clock.ovPlugin/readme.txt", "hi"}};
    // Two plugin folders in one archive.
    QTest::newRow("two folders") << QList<Entry>{{"Clock.ovPlugin/manifest.json", manifest},
                                                 {"Other.ovPlugin/manifest.json", manifest}};
    // A manifest inside a folder whose name lacks the plugin suffix.
    QTest::newRow("not a plugin folder") << QList<Entry>{{"Clock/manifest.json", manifest}};
    // An archive with no entries at all.
    QTest::newRow("empty") << QList<Entry>{};
}

void TestOVSettingPlugins::refusesHostileArchives()
{
    QFETCH(QList<Entry>, entries);
    const QString archive = m_source.filePath("Clock.ovPlugin.zip");
    // A leftover archive from an earlier row is removed before this row's archive is written.
    QFile::remove(archive);
    QVERIFY(writeArchive(archive, entries));
    // A known, valid cache to compare byte for byte after the refusal.
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), "{\"plugins\": []}\n"));
    const QByteArray before = cacheBytes();
    QSignalSpy loads(m_settings.get(), &OVSetting::sigLoadPlugin);

    m_settings->importPlugin(archive);

    // The refusal arrives asynchronously as one message box, so the count is retried until that
    // box appears.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, kWait);
    QCOMPARE(m_boxes.first(), "This plugin cannot be installed");
    QCOMPARE(loads.size(), 0);
    // The refusal leaves the cache bytes unchanged and the plugins folder empty, including any
    // hidden leftovers.
    QCOMPARE(cacheBytes(), before);
    QTRY_VERIFY_WITH_TIMEOUT(QDir(pluginsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(),
                             kWait);
    // Nothing was created at the path the absolute-name row points to.
    QVERIFY(!QFile::exists("/tmp/evil.ovPlugin"));
}

QTEST_MAIN(TestOVSettingPlugins)
#include "tst_ovsettingplugins.moc"
