// The action library's catalogue and filter: the built-in categories from
// the build tree's plugin folders, the model lists of built-in actions,
// installed plugins (real folders read by the real plugin manager, the real
// store cache file), slot kind, mode and search, and bad manifests.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include "actiontreefixture.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace ActionTreeFixture;

namespace {

// Prefix shared by the built-in plugin folder names and action ids.
const QString kPrefix = QStringLiteral("com.nevric.orvane.");
const QString kDevice = QStringLiteral("TamblinDidaVur");

// Example: "page" becomes "com.nevric.orvane.page.ovPlugin".
QStringList builtIn(const QStringList &shortNames)
{
    QStringList names;
    for (const QString &name : shortNames)
        names << kPrefix + name + ".ovPlugin";
    return names;
}

// Folder names of a category's rows, in row order. removeDuplicates keeps each first occurrence,
// so this is the order in which the plugins' rows begin.
QStringList pluginsIn(const QTreeWidgetItem *category)
{
    QStringList names;
    for (int j = 0; j < category->childCount(); ++j)
        names << category->child(j)->data(0, OVActionTreeWidget::PluginNameRole).toString();
    names.removeDuplicates();
    return names;
}

// A missing row gives "<no row>", so a comparison fails with a readable value instead of
// dereferencing null.
QStringList modelsOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, OVActionTreeWidget::SupportedModelsRole).toStringList()
                : QStringList{"<no row>"};
}

// Display names of the visible rows. A null or hidden category gives an empty list.
QStringList shownIn(const QTreeWidgetItem *category)
{
    QStringList names;
    for (int j = 0; category && j < category->childCount(); ++j) {
        if (!category->isHidden() && !category->child(j)->isHidden())
            names << category->child(j)->data(0, OVActionTreeWidget::DisplayNameRole).toString();
    }
    return names;
}

QList<bool> hiddenFlags(const QTreeWidgetItem *category)
{
    QList<bool> flags;
    for (int j = 0; j < category->childCount(); ++j)
        flags << category->child(j)->isHidden();
    return flags;
}

} // namespace

class TestOVActionTreeWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void builtInCategoriesInOrder_data();
    void builtInCategoriesInOrder();
    void builtInTextsFollowTheLanguage();
    void builtInModelLists_data();
    void builtInModelLists();
    void styleFollowsEditionAndDevice_data();
    void styleFollowsEditionAndDevice();
    void obsCategoryFollowsStoreCache_data();
    void obsCategoryFollowsStoreCache();
    void filterBySlotKindAndMode_data();
    void filterBySlotKindAndMode();
    void searchKeepsTitleMatchesAndExpands();
    void installedPluginModels_data();
    void installedPluginModels();
    void installedCategoriesAndDisplayedPlugins();
    void installedTextsAreTranslated();
    void badManifestsLogOnceAndStayBounded_data();
    void badManifestsLogOnceAndStayBounded();
};

void TestOVActionTreeWidget::initTestCase()
{
    QVERIFY2(ActionTreeFixture::init(), "run through ctest (private home)");
}

void TestOVActionTreeWidget::cleanupTestCase()
{
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestOVActionTreeWidget::init()
{
    resetInstalled();
    Utilities::saveCurrentDevice(kDevice);
}

void TestOVActionTreeWidget::cleanup()
{
    // Every test that sets an edition does so through this override, and it is set back to empty
    // after each test.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
}

void TestOVActionTreeWidget::builtInCategoriesInOrder_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("productPlugins");
    const QStringList three{"profile.openchild", "profile.rotate", "page"};
    // The first category takes the edition's product name. Only Cadmira adds the brightness plugin
    // to it.
    QTest::newRow("Cadmira") << "Cadmira_Zizi" << "Cadmira Zizi"
                             << builtIn(three + QStringList{"device.brightness"});
    QTest::newRow("KRAVON_DECK without brightness") << "KRAVON_DECK" << "KRAVON DECK" << builtIn(three);
}

void TestOVActionTreeWidget::builtInCategoriesInOrder()
{
    QFETCH(QString, buildId);
    QFETCH(QString, product);
    QFETCH(QStringList, productPlugins);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    const auto tree = newTree();

    // One product category, then seven fixed ones: 8 in all. Installed plugins start at index 8.
    QCOMPARE(categoryNames(*tree),
             (QStringList{product, "System", "Soundboard", "System Controls", "Multi Action",
                          "OBS Studio", "Network", "Plain Text"}));
    const QList<QStringList> plugins{
        productPlugins,
        builtIn({"system.website", "system.hotkey", "mouse.event", "system.open", "system.text",
                 "system.password"}),
        builtIn({"soundboard"}), builtIn({"touchbar"}), builtIn({"multiactions"}),
        builtIn({"obsstudio"}), builtIn({"network"}), builtIn({"plain.text"})};
    for (int i = 0; i < plugins.size(); ++i)
        QCOMPARE(pluginsIn(tree->topLevelItem(i)), plugins.at(i));

    // The brightness row is missing exactly when the edition is KRAVON_DECK.
    QVERIFY(!rowOf(*tree, kPrefix + "device.brightness") == (buildId == "KRAVON_DECK"));
    // None of these three plugins gets a row.
    for (const char *skipped : {"quicktool.mail", "quicktool.music", "quicktool.homepage"})
        QVERIFY2(!rowOf(*tree, kPrefix + skipped), skipped);

    // Built-in rows carry what a drag and the inspector need.
    const QTreeWidgetItem *website = rowOf(*tree, kPrefix + "system.website");
    QCOMPARE(website->data(0, OVActionTreeWidget::PluginsFolderRole).toString(),
             Utilities::builtInPluginsFolder());
    // The icon path is stored without an extension, so ".png" is added before checking that the
    // file exists.
    QVERIFY(QFile::exists(website->data(0, OVActionTreeWidget::IconPathRole).toString() + ".png"));
    QCOMPARE(website->data(0, OVActionTreeWidget::PluginManifestRole).toJsonObject()
                 .value("PrivateAPI"), QJsonValue(true));
    // Rows are 40 high and categories 50, both 260 wide. Categories start out with ExpandedRole
    // false.
    QCOMPARE(website->data(0, Qt::SizeHintRole).toSize(), QSize(260, 40));
    QCOMPARE(tree->topLevelItem(0)->data(0, Qt::SizeHintRole).toSize(), QSize(260, 50));
    QCOMPARE(tree->topLevelItem(0)->data(0, OVActionTreeWidget::ExpandedRole), QVariant(false));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QString icon = tree->topLevelItem(i)->data(0, OVActionTreeWidget::IconPathRole).toString();
        QVERIFY2(QFile::exists(icon), qPrintable(icon));
    }
}

void TestOVActionTreeWidget::builtInTextsFollowTheLanguage()
{
    Utilities::saveLanguage(0); // Chinese: the plugins' "zh_CN.json"
    const auto tree = newTree();
    // Set to 1 once the tree exists. The tree keeps the Chinese texts it read while being built.
    Utilities::saveLanguage(1);
    // The product name and "OBS Studio" stay untranslated.
    QCOMPARE(categoryNames(*tree),
             (QStringList{"Cadmira Zizi", "系统", "音效板", "系统控制", "多重操作", "OBS Studio",
                          "网络", "纯文本"}));
    const QTreeWidgetItem *website = rowOf(*tree, kPrefix + "system.website");
    QCOMPARE(website->data(0, OVActionTreeWidget::DisplayNameRole).toString(), "网站");
    QCOMPARE(website->data(0, Qt::ToolTipRole).toString(), "打开网址");
}

void TestOVActionTreeWidget::builtInModelLists_data()
{
    QTest::addColumn<QString>("uuid");
    // When exact is empty, the expected list is the whole catalogue minus removed.
    QTest::addColumn<QStringList>("removed"); // from every model of the catalogue
    QTest::addColumn<QStringList>("exact");   // or exactly these
    const QStringList none;
    QTest::newRow("knob hotkey: all") << "com.talvex.orvane.knob.hotkey" << none << none;
    QTest::newRow("touch bar: all") << kPrefix + "touchbar.mute" << none << none;
    QTest::newRow("super hotkey") << kPrefix + "super.hotkey" << QStringList{"Orvane[Q51]"} << none;
    QTest::newRow("system super hotkey")
        << kPrefix + "system.super.hotkey" << QStringList{"Orvane[Q51]"} << none;
    QTest::newRow("vmix") << kPrefix + "vmix.shortcut" << QStringList{"WZR-ONE"} << none;
    const QStringList youtubeExcluded{
        "Orvane[Q51S]", "ZenloProV2", "L6202L", "UW-371", "WZR-ONE", "NT280",
        "KivoDeviceVision01", "JRMQ51S-ARA", "PQN-L6203L", "VDR620", "VDR620E", "VDR620R",
        "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27"};
    QTest::newRow("youtube chat") << kPrefix + "youtube.chatmessage" << youtubeExcluded << none;
    QTest::newRow("youtube viewers") << kPrefix + "youtube.viewers" << youtubeExcluded << none;
    const QStringList groupB{"Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3", "GW340", "KEBA",
                             "ZP6IN2", "JRMQ64_QZT"};
    // Each of the four browser keys is limited to the same eight models.
    for (const char *browser : {"back", "forward", "refresh", "collect"})
        QTest::newRow(browser) << kPrefix + "hotkey.browser." + browser << none << groupB;
    QTest::newRow("udp") << kPrefix + "network.udp" << none << QStringList{"Orvane[Q54]"};
    QTest::newRow("plain text") << kPrefix + "plain.text" << none << QStringList{"Orvane[Q58]"};
    QTest::newRow("brightness") << kPrefix + "device.brightness" << none
                                << Utilities::getSupportAdjustBrightnessDevices();
    // Group B plus eight more, 16 models. Q29, though in the catalogue, is not among them.
    QTest::newRow("quick control: B, C, D but Q29")
        << kPrefix + "quickcontrol.microphone" << none
        << groupB + QStringList{"Orvane[Q09K]", "UW-482", "Orvane[Q57K]", "Hesk-YV2",
                                "ZenloProKB", "Hesk-YV4", "Hesk-YV7", "SAMBREX"};
}

void TestOVActionTreeWidget::builtInModelLists()
{
    QFETCH(QString, uuid);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, exact);
    const auto tree = newTree();
    const QStringList all = modelsOf(rowOf(*tree, kPrefix + "system.website"));
    // 47 distinct models. Orvane[Q58] is outside the catalogue; the plain text action lists it
    // alone.
    QCOMPARE(all.size(), 47);
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 47);
    QVERIFY(!all.contains("Orvane[Q58]"));
    QVERIFY(all.contains("Orvane[Q51]") && all.contains("SAMBREX") && all.contains("Q29"));

    QStringList expected = exact;
    if (exact.isEmpty()) {
        expected = all;
        for (const QString &model : removed) {
            // A removed model must be in the catalogue, so a mistyped name cannot pass unnoticed.
            // For example, super hotkey expects 46 models.
            QVERIFY2(all.contains(model), qPrintable(model));
            expected.removeAll(model);
        }
    }
    QCOMPARE(modelsOf(rowOf(*tree, uuid)), expected);
}

void TestOVActionTreeWidget::styleFollowsEditionAndDevice_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("resource");
    QTest::newRow("Cadmira") << "Cadmira_Zizi" << kDevice << ":/qss/ActionTreeWidget_Cadmira.qss";
    QTest::newRow("KRAVON_DECK") << "KRAVON_DECK" << kDevice << ":/qss/ActionTreeWidget_KRAVON_DECK.qss";
    QTest::newRow("other edition") << "ORVANE" << kDevice << ":/qss/ActionTreeWidget.qss";
    // With L6202L no resource file is used. The sheet is built inline whatever the edition.
    QTest::newRow("L6202L whatever the edition") << "KRAVON_DECK" << "L6202L" << QString();
}

void TestOVActionTreeWidget::styleFollowsEditionAndDevice()
{
    QFETCH(QString, buildId);
    QFETCH(QString, device);
    QFETCH(QString, resource);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    Utilities::saveCurrentDevice(device);
    const auto tree = newTree();
    if (resource.isEmpty()) {
        QVERIFY(tree->styleSheet().startsWith("QTreeWidget {color: rgb(230, 230, 230);"));
    } else {
        QFile file(resource);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole sheet must equal the resource file's text.
        QCOMPARE(tree->styleSheet(), QString::fromUtf8(file.readAll()));
    }
}

void TestOVActionTreeWidget::obsCategoryFollowsStoreCache_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("modeKeypads");
    const QString obs = kPrefix + "obsstudio.ovPlugin";
    const QJsonArray current{kDevice};
    // Without a matching record, OBS lists 45 models. A record found by title or by fileName, and
    // listing the current device, adds Orvane[Q09K] and UW-482, for 47.
    QTest::newRow("no record") << QJsonObject() << false;
    QTest::newRow("on for the current model")
        << QJsonObject{{"title", "OBS Studio"}, {"fileName", obs}, {"device", current}} << true;
    QTest::newRow("known by its title") << QJsonObject{{"title", "OBS Studio"}, {"device", current}} << true;
    QTest::newRow("known by its folder")
        << QJsonObject{{"title", "Other"}, {"fileName", obs}, {"device", current}} << true;
    QTest::newRow("on for another model")
        << QJsonObject{{"title", "OBS Studio"}, {"device", QJsonArray{"UW-482"}}} << false;
    QTest::newRow("no models") << QJsonObject{{"title", "OBS Studio"}} << false;
}

void TestOVActionTreeWidget::obsCategoryFollowsStoreCache()
{
    QFETCH(QJsonObject, record);
    QFETCH(bool, modeKeypads);
    // An empty record means an empty "plugins" array, not an array holding {}.
    const QJsonArray records = record.isEmpty() ? QJsonArray() : QJsonArray{record};
    QVERIFY(TestSupport::writeBytes(OVStoreCacheHandler::cacheFilePath(),
                                    QJsonDocument(QJsonObject{{"plugins", records}}).toJson()));
    const auto tree = newTree();
    const QStringList models = modelsOf(categoryNamed(*tree, "OBS Studio"));
    QCOMPARE(models.contains("Orvane[Q09K]"), modeKeypads);
    QCOMPARE(models.contains("UW-482"), modeKeypads);
    QCOMPARE(models.size(), modeKeypads ? 47 : 45);
}

void TestOVActionTreeWidget::filterBySlotKindAndMode_data()
{
    QTest::addColumn<QString>("slotKind");
    QTest::addColumn<bool>("multiAction");
    QTest::addColumn<QStringList>("shown");
    // An action with no Controllers counts as Keypad. In normal mode "notinmulti" shows and
    // "onlymulti" does not. "invisible" never shows.
    QTest::newRow("key") << "Keypad" << false << QStringList{"keypad", "keypadknob", "notinmulti"};
    QTest::newRow("knob") << "Knob" << false << QStringList{"knob", "keypadknob"};
    QTest::newRow("information") << "Information" << false << QStringList{"info"};
    // Multi-action mode swaps the two: "notinmulti" is hidden and "onlymulti" is shown.
    QTest::newRow("key, multi-action") << "Keypad" << true << QStringList{"keypad", "keypadknob", "onlymulti"};
    QTest::newRow("knob, multi-action") << "Knob" << true << QStringList{"knob", "keypadknob"};
    // An empty slot kind hides every category.
    QTest::newRow("no slot kind") << "" << false << QStringList();
}

void TestOVActionTreeWidget::filterBySlotKindAndMode()
{
    QFETCH(QString, slotKind);
    QFETCH(bool, multiAction);
    QFETCH(QStringList, shown);
    const QString p = "com.example.filter.";
    install("filter.ovPlugin",
            manifest("Filter", "Filter Test",
                     {action(p + "keypad"),
                      action(p + "knob", {{"Controllers", QJsonArray{"Knob"}}}),
                      action(p + "keypadknob", {{"Controllers", QJsonArray{"Keypad", "Knob"}}}),
                      action(p + "info", {{"Controllers", QJsonArray{"Information"}}}),
                      action(p + "notinmulti", {{"SupportedInMultiActions", false}}),
                      action(p + "onlymulti", {{"OnlySupportedInMultiActions", true}}),
                      action(p + "invisible", {{"VisibleInActionsList", false}})}));
    const auto tree = newTree();
    // Before any pass only rows listed as invisible are hidden.
    QCOMPARE(shownIn(categoryNamed(*tree, "Filter Test")).size(), 6);

    tree->setCurrentController(slotKind);
    if (multiAction)
        tree->onMulticationsSetup();
    QCOMPARE(shownIn(categoryNamed(*tree, "Filter Test")), shown);
    if (slotKind.isEmpty())
        QCOMPARE(shownCategories(*tree), QStringList()); // built-in ones too
    if (multiAction) {
        // Back in normal mode, "onlymulti" is hidden again.
        tree->onNormalSetup();
        QVERIFY(!shownIn(categoryNamed(*tree, "Filter Test")).contains("onlymulti"));
    }
}

void TestOVActionTreeWidget::searchKeepsTitleMatchesAndExpands()
{
    const auto tree = newTree();
    tree->setCurrentController("Keypad");
    QTreeWidgetItem *system = categoryNamed(*tree, "System");
    QTreeWidgetItem *product = tree->topLevelItem(0);
    const QList<bool> systemBefore = hiddenFlags(system);
    QVERIFY(systemBefore.contains(true)); // the browser keys are not for this model

    // A title match keeps the rows as they were, names that do not match too.
    tree->onSearchContentChanged("System");
    QCOMPARE(hiddenFlags(system), systemBefore);
    QVERIFY(shownIn(system).contains("Website"));
    QVERIFY(shownCategories(*tree).contains("System Controls"));

    // Otherwise only matching names show, and their category opens.
    QVERIFY(!product->isExpanded());
    tree->onSearchContentChanged("Page");
    // Only the four page rows of the product category show. Every other category is hidden.
    QCOMPARE(shownIn(product), (QStringList{"Previous Page", "Next Page", "Go to Page",
                                            "Page Indicator"}));
    QVERIFY(product->isExpanded());
    // ExpandedRole follows the expansion that the search caused.
    QCOMPARE(product->data(0, OVActionTreeWidget::ExpandedRole), QVariant(true));
    QCOMPARE(shownCategories(*tree), QStringList{"Cadmira Zizi"});

    tree->onSearchContentChanged("page"); // case-sensitive
    QCOMPARE(shownCategories(*tree), QStringList());

    tree->onCancelSearch();
    // Cancelling keeps the category open and gives back every row's hidden flag from before the
    // search.
    QVERIFY(product->isExpanded());
    QVERIFY(shownIn(product).contains("Create Folder"));
    QCOMPARE(hiddenFlags(system), systemBefore);
}

void TestOVActionTreeWidget::installedPluginModels_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("shown");
    // kDevice is a catalogue model. An empty list in the cache shows "anymodel" for every model,
    // even unknown ones and Orvane[Q58].
    QTest::newRow("catalogue model") << kDevice << QStringList{"anymodel"};
    QTest::newRow("listed model") << "Orvane[Q64]" << QStringList{"anymodel", "q64only"};
    QTest::newRow("outside the catalogue") << "Orvane[Q58]" << QStringList{"anymodel"};
    QTest::newRow("unknown model") << "NoSuchModel" << QStringList{"anymodel"};
}

void TestOVActionTreeWidget::installedPluginModels()
{
    QFETCH(QString, model);
    QFETCH(QStringList, shown);
    install("any.ovPlugin", manifest("Any", "Installed", {action("com.example.anymodel")}));
    install("q64.ovPlugin", manifest("Q64", "Installed", {action("com.example.q64only")}));
    // The cache gives "any" no models and "q64" only Orvane[Q64].
    QVERIFY(writeStoreCache({{"any.ovPlugin", {}}, {"q64.ovPlugin", {"Orvane[Q64]"}}}));
    const auto tree = newTree();
    tree->setCurrentController("Keypad");
    // Filters against the model passed in.
    tree->updatePluginsDisplay(model);
    QStringList installed;
    for (const QString &name : shownActions(*tree)) {
        if (name == "anymodel" || name == "q64only")
            installed << name;
    }
    QCOMPARE(installed, shown);
    // The row's model list comes from the store cache, whichever model is shown.
    QCOMPARE(modelsOf(rowOf(*tree, "com.example.q64only")), QStringList{"Orvane[Q64]"});
}

void TestOVActionTreeWidget::installedCategoriesAndDisplayedPlugins()
{
    for (const QString &name : QStringList{"a", "b"})
        install(name + ".ovPlugin", manifest(name, QString(),
                                             {action("com.example." + name + "1"),
                                              action("com.example." + name + "2")}));
    // Plugins naming a category get one item each, at indexes 9 and 10.
    for (const QString &name : QStringList{"c", "d"}) {
        QJsonObject m = manifest(name, "Tools", {action("com.example." + name + "1"),
                                                 action("com.example." + name + "2")});
        m.insert("CategoryIcon", "cat");
        install(name + ".ovPlugin", m);
    }
    const auto tree = newTree();
    QCOMPARE(categoryNames(*tree).mid(8), (QStringList{"Custom", "Tools", "Tools"}));
    const QString installed = Utilities::getOrvanePluginsPath();
    const QTreeWidgetItem *custom = tree->topLevelItem(8);
    QCOMPARE(uuidsIn(custom), (QStringList{"com.example.a1", "com.example.a2", "com.example.b1",
                                           "com.example.b2"}));
    // Custom uses a built-in resource icon and all 47 catalogue models.
    QCOMPARE(custom->data(0, OVActionTreeWidget::IconPathRole).toString(),
             ":/images/CategoryIcon/customplugin.png");
    QCOMPARE(modelsOf(custom).size(), 47);
    // A CategoryIcon is taken as a path inside the plugin's folder, with no extension added.
    QCOMPARE(tree->topLevelItem(10)->data(0, OVActionTreeWidget::IconPathRole).toString(),
             installed + "/d.ovPlugin/cat");
    QCOMPARE(uuidsIn(tree->topLevelItem(10)), (QStringList{"com.example.d1", "com.example.d2"}));

    // Returns one entry per displayed plugin, each with pluginName and pluginPath.
    const QJsonArray shown = tree->setCurrentController("Keypad");
    QStringList names;
    for (const QJsonValue &value : shown)
        names << value.toObject().value("pluginName").toString();
    // No plugin is listed twice, even though c and d have separate categories.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QCOMPARE(names.first(), kPrefix + "profile.openchild.ovPlugin");
    QCOMPARE(shown.first().toObject().value("pluginPath").toString(),
             Utilities::builtInPluginsFolder());
    // Built-in plugins come first, from the built-in folder. The installed ones follow in category
    // order a, b, c, d, from the installed folder.
    QCOMPARE(names.mid(names.size() - 4), (QStringList{"a.ovPlugin", "b.ovPlugin", "c.ovPlugin",
                                                       "d.ovPlugin"}));
    QCOMPARE(shown.last().toObject().value("pluginPath").toString(), installed);
}

void TestOVActionTreeWidget::installedTextsAreTranslated()
{
    const QJsonObject english{
        {"Category", "Translated Tools"},
        {"com.example.t1", QJsonObject{{"Name", "Translated One"}, {"Tooltip", "Translated tip"}}}};
    // Only t's en.json translates its category and t1. The zh_CN.json value does not appear here.
    installRaw("t.ovPlugin",
               QJsonDocument(manifest("T", "Tools", {action("com.example.t1"),
                                                     action("com.example.t2")}))
                   .toJson(),
               {{"en.json", english}, {"zh_CN.json", QJsonObject{{"Category", "Other"}}}});
    installRaw("u.ovPlugin", QJsonDocument(manifest("U", QString(), {action("com.example.u1")})).toJson(),
               {{"en.json", QJsonObject{{"com.example.u1", QJsonObject{{"Name", "U One"}}}}}});
    const auto tree = newTree();
    QCOMPARE(categoryNames(*tree).mid(8), (QStringList{"Translated Tools", "Custom"}));
    const QTreeWidgetItem *one = rowOf(*tree, "com.example.t1");
    QCOMPARE(one->data(0, OVActionTreeWidget::DisplayNameRole).toString(), "Translated One");
    QCOMPARE(one->data(0, Qt::ToolTipRole).toString(), "Translated tip");
    const QTreeWidgetItem *two = rowOf(*tree, "com.example.t2");
    // t2 has no translation, so it keeps the name and tooltip from its manifest.
    QCOMPARE(two->data(0, OVActionTreeWidget::DisplayNameRole).toString(), "t2");
    QCOMPARE(two->data(0, Qt::ToolTipRole).toString(), "tip com.example.t2");
    QCOMPARE(rowOf(*tree, "com.example.u1")->data(0, OVActionTreeWidget::DisplayNameRole).toString(),
             "U One");
    // u has no category in its manifest, so both the tree and the plugin manager report "Custom".
    QCOMPARE(OVPluginManager::instance()->getPluginCategory("u.ovPlugin",
                                                            Utilities::getOrvanePluginsPath()),
             "Custom");
}

void TestOVActionTreeWidget::badManifestsLogOnceAndStayBounded_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("category"); // empty: none added
    QTest::addColumn<int>("rows");
    // Unparseable JSON adds no category at all.
    QTest::newRow("not JSON") << QByteArray("{\"Name\": \"broken\", \"Actions\": [") << QString() << 0;
    // Each key has the wrong type. The category falls back to Custom, with no rows.
    QTest::newRow("wrong types")
        << QByteArray(R"({"Name": 5, "Category": 7, "CategoryIcon": [], "Actions": "many"})")
        << "Custom" << 0;
    // A category with no rows is added but stays hidden.
    QTest::newRow("no actions") << QByteArray(R"({"Name": "empty", "Category": "Bad"})") << "Bad" << 0;
    // Only the object entry becomes a row, even though its Controllers is a string.
    QTest::newRow("entries not objects")
        << QByteArray(R"({"Category": "Bad", "Actions": [1, "two", null, {"UUID": "com.bad.ok", "Controllers": "Keypad"}]})")
        << "Bad" << 1;
    QJsonArray many;
    for (int i = 0; i < 5000; ++i)
        many.append(QJsonObject{{"UUID", QStringLiteral("com.bad.action%1").arg(i)},
                                {"Name", QStringLiteral("Action %1").arg(i)}});
    // 5000 entries are cut to 1000 rows.
    QTest::newRow("five thousand actions")
        << QJsonDocument(QJsonObject{{"Category", "Bad"}, {"Actions", many}}).toJson() << "Bad"
        << 1000;
}

void TestOVActionTreeWidget::badManifestsLogOnceAndStayBounded()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, category);
    QFETCH(int, rows);
    installRaw("bad.ovPlugin", manifest);
    TestSupport::LogCapture log;
    QElapsedTimer clock;
    clock.start();
    const auto tree = newTree();
    tree->setCurrentController("Keypad");
    tree->onSearchContentChanged("Action 9");
    tree->onCancelSearch();
    // The time limit covers building, filtering, searching and cancelling together.
    QVERIFY2(clock.elapsed() < 10000, "a large manifest keeps the library responsive");

    // The 8 built-in categories, plus one when the manifest yields a category.
    QCOMPARE(tree->topLevelItemCount(), category.isEmpty() ? 8 : 9);
    if (!category.isEmpty()) {
        QCOMPARE(categoryNames(*tree).last(), category);
        QCOMPARE(tree->topLevelItem(8)->childCount(), rows);
        // The category is hidden exactly when it has no rows.
        QCOMPARE(tree->topLevelItem(8)->isHidden(), rows == 0);
    }
    int lines = 0;
    // Counts log lines naming both the folder and "manifest". One bad manifest gives exactly one
    // line, however many entries in it are bad.
    for (const QString &line : std::as_const(TestSupport::LogCapture::lines))
        lines += line.contains("bad.ovPlugin") && line.contains("manifest");
    QCOMPARE(lines, 1);
}

QTEST_MAIN(TestOVActionTreeWidget)
#include "tst_ovactiontreewidget.moc"
