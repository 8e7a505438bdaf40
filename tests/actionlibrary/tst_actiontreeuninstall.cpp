// Uninstalling, hiding, showing and loading plugins in the action library:
// the right-click menu and its question (answered through the message
// box's seam), rows and folders removed, the store cache's model lists,
// and the folders and names that are refused.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

#include <functional>

#include "actiontreefixture.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace ActionTreeFixture;

namespace {

const QString kDevice = QStringLiteral("TamblinDidaVur");

// Folder of installed plugins. Every uninstall, hide, show and load call here passes it, and every
// recorded signal is expected to carry it as its path.
QString installed()
{
    return Utilities::getOrvanePluginsPath();
}

// A plugin of two keypad actions, in `category` (none: the shared one).
QString installTwoActions(const QString &name, const QString &category)
{
    // Returns the plugin's folder, "<name>.ovPlugin" under the installed folder, with the two
    // action ids "com.example.<name>.one" and "com.example.<name>.two". An empty category makes
    // the plugin land in the shared "Custom" category.
    return install(name + ".ovPlugin",
                   manifest("Plugin " + name, category,
                            {action("com.example." + name + ".one"),
                             action("com.example." + name + ".two")}));
}

// Every signal of the tree that tells the main window about plugins, in order.
struct Recorder
{
    // Each lambda uses the tree as its context object, so the connections go away with the tree.
    explicit Recorder(OVActionTreeWidget *tree)
    {
        // Each connected signal appends one line to events, in the order the signals arrive. The
        // tests compare whole lists, so an extra, missing or reordered signal fails them.
        QObject::connect(tree, &OVActionTreeWidget::sigClickUninstallPlugin, tree,
                         [this](const QString &name, const QString &path) {
                             events << "click " + name + " " + path;
                         });
        QObject::connect(tree, &OVActionTreeWidget::sigUpdateOrvaneStoreDownloadedData, tree,
                         [this](const QString &module, const QString &name) {
                             events << "store " + module + " " + name;
                         });
        QObject::connect(tree, &OVActionTreeWidget::sigUninstallPlugin, tree,
                         [this](const QString &name, const QString &path, bool deleteKey) {
                             // deleteKey is written as "true" or "false". Uninstall is expected to
                             // send true and hide to send false.
                             events << QStringLiteral("uninstall %1 %2 %3")
                                           .arg(name, path, deleteKey ? "true" : "false");
                         });
        QObject::connect(tree, &OVActionTreeWidget::sigInstallPlugin, tree,
                         [this](const QString &name, const QString &path) {
                             events << "install " + name + " " + path;
                         });
    }
    QStringList events;
};

// Opens the row's context menu; `act` sees the open menu, which is closed
// after it. Returns whether a menu opened.
bool withContextMenu(OVActionTreeWidget &tree, QTreeWidgetItem *row,
                     const std::function<void(QMenu *)> &act)
{
    // Read only after showRightClickMenu returns. It counts as opened only if the timer found the
    // popup while that call was still running.
    bool opened = false;
    // A timer of this scope: nothing that refers to its locals outlives it.
    QTimer poll;
    // Polls every 10 ms. If no popup ever shows, the timer finds nothing, opened stays false, and
    // the timer dies with this scope.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Stopped before act runs, so act runs once even if it spins the event loop and the
            // timer fires again.
            poll.stop();
            opened = true;
            act(menu);
            // Closing the menu is what lets showRightClickMenu return to the test.
            menu->close();
        }
    });
    poll.start();
    tree.showRightClickMenu(row, QPoint(10, 10));
    return opened;
}

} // namespace

class TestActionTreeUninstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void contextMenuOnlyForInstalledPlugins();
    void questionAnswerDecidesTheSignal_data();
    void questionAnswerDecidesTheSignal();
    void uninstallRemovesEveryRowAndOnlyItsFolder();
    void uninstallRemovesOwnCategory();
    void uninstallRefusesBadNamesAndBuiltIns();
    void uninstallKeepsFolderBehindLink();
    void hideRefreshesModelsAndAlwaysRefilters();
    void showRefiltersExistingRowsWithoutAddingThem();
    void showLoadsPluginWithoutRows();
    void loadPluginRefuses_data();
    void loadPluginRefuses();
};

void TestActionTreeUninstall::initTestCase()
{
    // The fixture must set up its private home first; otherwise nothing below can run.
    QVERIFY2(ActionTreeFixture::init(), "run through ctest (private home)");
}

void TestActionTreeUninstall::cleanupTestCase()
{
    // Drops the plugin singletons once all tests have run.
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestActionTreeUninstall::init()
{
    // Each test starts with the fixture's installed plugins reset and kDevice as the current
    // device.
    resetInstalled();
    Utilities::saveCurrentDevice(kDevice);
}

void TestActionTreeUninstall::cleanup()
{
    // The responder lambdas capture test locals by reference. Clearing the responder keeps a later
    // message box from calling into a finished test.
    CustomMessageBox::setResponder({});
}

void TestActionTreeUninstall::contextMenuOnlyForInstalledPlugins()
{
    // An installed plugin that claims to be built-in gets a menu all the same.
    QJsonObject claims = manifest("Claims", "Tools", {action("com.example.claims")});
    // The built-in website row also has PrivateAPI true. So whether a menu appears depends on the
    // plugin being installed, not on this flag.
    claims.insert("PrivateAPI", true);
    install("claims.ovPlugin", claims);
    const auto tree = newTree();

    // Neither a built-in row nor a category row opens a menu.
    QVERIFY(!withContextMenu(*tree, rowOf(*tree, "com.nevric.orvane.system.website"),
                             [](QMenu *) {}));
    QVERIFY(!withContextMenu(*tree, tree->topLevelItem(0), [](QMenu *) {}));

    QStringList texts;
    QList<bool> enabled;
    QVERIFY(withContextMenu(*tree, rowOf(*tree, "com.example.claims"), [&](QMenu *menu) {
        for (QAction *entry : menu->actions()) {
            // The title entry is a QWidgetAction holding a QLabel, so its text comes from the
            // label. Plain entries give their own text.
            auto *label = qobject_cast<QWidgetAction *>(entry)
                ? qobject_cast<QLabel *>(qobject_cast<QWidgetAction *>(entry)->defaultWidget())
                : nullptr;
            texts << (label ? label->text() : entry->text());
            enabled << entry->isEnabled();
        }
    }));
    // Two entries: a disabled title made of name and version, then an enabled "Uninstall...".
    QCOMPARE(texts, (QStringList{"Claims 1.2", "Uninstall..."}));
    QCOMPARE(enabled, (QList<bool>{false, true}));
}

void TestActionTreeUninstall::questionAnswerDecidesTheSignal_data()
{
    // Stored as an int and turned back into a StandardButton inside the responder.
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    QTest::newRow("Ok") << int(QMessageBox::Ok);
}

void TestActionTreeUninstall::questionAnswerDecidesTheSignal()
{
    QFETCH(int, answer);
    const QString folder = installTwoActions("asked", "Tools");
    const auto tree = newTree();
    Recorder recorder(tree.get());
    QStringList asked;
    // Stands in for the dialog. It records the icon kind, title and text, and returns the answer
    // from the data row.
    CustomMessageBox::setResponder([&](QMessageBox::Icon icon, const QString &title,
                                       const QString &text) {
        asked << (icon == QMessageBox::Warning ? "warning" : "other") << title << text;
        return QMessageBox::StandardButton(answer);
    });
    // Entry 1 is "Uninstall...", as the menu test above shows.
    QVERIFY(withContextMenu(*tree, rowOf(*tree, "com.example.asked.one"),
                            [](QMenu *menu) { menu->actions().at(1)->trigger(); }));

    QCOMPARE(asked, (QStringList{"warning", "Uninstall Plugin",
                                 QString::fromUtf8("Confirm To Uninstall The Plugin “Plugin asked”?")}));
    // Only Ok sends the click signal, with the folder name and the installed folder. Cancel sends
    // nothing at all.
    const QStringList expected = answer == QMessageBox::Ok
        ? QStringList{"click asked.ovPlugin " + installed()}
        : QStringList();
    QCOMPARE(recorder.events, expected);
    // The question removes nothing itself.
    QCOMPARE(rowsOf(*tree, "asked.ovPlugin").size(), 2);
    QVERIFY(QFileInfo(folder).isDir());
}

void TestActionTreeUninstall::uninstallRemovesEveryRowAndOnlyItsFolder()
{
    const QString first = installTwoActions("first", QString());
    const QString second = installTwoActions("second", QString());
    const auto tree = newTree();
    // Loaded again, the first plugin's rows follow the second's as well.
    tree->loadPlugin("first.ovPlugin", installed());
    QTreeWidgetItem *custom = categoryNamed(*tree, "Custom");
    QCOMPARE(uuidsIn(custom).size(), 6);
    Recorder recorder(tree.get());

    // All four rows of first go, as does its folder on disk. The second plugin's folder stays.
    tree->requestUninstallPlugin("first.ovPlugin", installed());
    QCOMPARE(rowsOf(*tree, "first.ovPlugin").size(), 0);
    QCOMPARE(uuidsIn(categoryNamed(*tree, "Custom")),
             (QStringList{"com.example.second.one", "com.example.second.two"}));
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(QFileInfo(second + "/manifest.json").isFile());
    // The store update, with module "plugins", comes before the uninstall signal, and the
    // uninstall carries deleteKey true.
    QCOMPARE(recorder.events, (QStringList{"store plugins first.ovPlugin",
                                           "uninstall first.ovPlugin " + installed() + " true"}));
    QVERIFY(OVPluginManager::instance()->getThirdPartyPluginData("first.ovPlugin").isEmpty());
    QVERIFY(!OVPluginManager::instance()->getThirdPartyPluginData("second.ovPlugin").isEmpty());

    tree->requestUninstallPlugin("second.ovPlugin", installed());
    // Removing the last plugin in Custom removes the category itself, which leaves the 8 built-in
    // categories.
    QVERIFY(!categoryNamed(*tree, "Custom"));
    QCOMPARE(tree->topLevelItemCount(), 8);
}

void TestActionTreeUninstall::uninstallRemovesOwnCategory()
{
    installTwoActions("own", "Tools");
    installTwoActions("other", "Tools");
    const auto tree = newTree();
    // Two plugins naming the same category get one top-level item each, from index 8 on, after the
    // 8 built-in ones.
    QCOMPARE(categoryNames(*tree).mid(8), (QStringList{"Tools", "Tools"}));
    tree->requestUninstallPlugin("other.ovPlugin", installed());
    // Only the uninstalled plugin's own "Tools" item goes. The one at index 8 still holds the
    // other plugin's rows.
    QCOMPARE(categoryNames(*tree).mid(8), QStringList{"Tools"});
    QCOMPARE(uuidsIn(tree->topLevelItem(8)),
             (QStringList{"com.example.own.one", "com.example.own.two"}));
}

void TestActionTreeUninstall::uninstallRefusesBadNamesAndBuiltIns()
{
    const QString plain = installTwoActions("plain", "Tools");
    // A folder beside the installed-plugins folder, reached through "..".
    const QString outside = QDir::cleanPath(installed() + "/../x.ovPlugin");
    QVERIFY(QDir().mkpath(outside));
    const auto tree = newTree();
    const int rows = rowsOf(*tree, "plain.ovPlugin").size();
    const QString builtInName = "com.nevric.orvane.system.website.ovPlugin";
    Recorder recorder(tree.get());

    // Refused in turn: a name without the ".ovPlugin" suffix, a name leading up with "..", a path
    // that climbs out through a real plugin folder, and a built-in plugin in the built-in folder.
    tree->requestUninstallPlugin("plain", installed());
    tree->requestUninstallPlugin("../x.ovPlugin", installed());
    tree->requestUninstallPlugin("plain.ovPlugin/../../x.ovPlugin", installed());
    tree->requestUninstallPlugin(builtInName, Utilities::builtInPluginsFolder());

    // Every folder survives, every row stays and no signal is sent.
    QVERIFY(QFileInfo(outside).isDir());
    QVERIFY(QFileInfo(plain).isDir());
    QVERIFY(QFileInfo(Utilities::builtInPluginsFolder() + "/" + builtInName).isDir());
    QCOMPARE(rowsOf(*tree, "plain.ovPlugin").size(), rows);
    QVERIFY(rowOf(*tree, "com.nevric.orvane.system.website"));
    QCOMPARE(recorder.events, QStringList());
    // Removes the folder made beside the installed-plugins folder.
    QDir(outside).removeRecursively();
}

void TestActionTreeUninstall::uninstallKeepsFolderBehindLink()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("linked.ovPlugin");
    QVERIFY(TestSupport::writeBytes(
        target + "/manifest.json",
        QJsonDocument(manifest("Linked", "Tools", {action("com.example.linked")})).toJson()));
    // The installed entry is a link to a folder inside a temporary directory that the test owns.
    QVERIFY(QFile::link(target, installed() + "/linked.ovPlugin"));
    const auto tree = newTree();
    QVERIFY(rowOf(*tree, "com.example.linked"));
    Recorder recorder(tree.get());

    tree->requestUninstallPlugin("linked.ovPlugin", installed());
    // Uninstalling through the link leaves the target's manifest in place.
    QVERIFY(QFileInfo(target + "/manifest.json").isFile());
    // Not deleted: the key's keychain entry and store record stay.
    QCOMPARE(recorder.events, QStringList());
}

void TestActionTreeUninstall::hideRefreshesModelsAndAlwaysRefilters()
{
    installTwoActions("hidden", "Tools");
    const auto tree = newTree();
    // With the Keypad filter and no cache entry, the Tools category starts out visible.
    tree->setCurrentController("Keypad");
    QVERIFY(shownCategories(*tree).contains("Tools"));
    Recorder recorder(tree.get());

    // The cache lists the plugin only for Orvane[Q64], not for the current device.
    QVERIFY(writeStoreCache({{"hidden.ovPlugin", {"Orvane[Q64]"}}}));
    // Hiding rereads the plugin's model list onto each row and onto its category. The filter then
    // hides them, because kDevice is not in the list.
    tree->requestHidePlugin("hidden.ovPlugin", installed());
    for (QTreeWidgetItem *row : rowsOf(*tree, "hidden.ovPlugin")) {
        QCOMPARE(row->data(0, OVActionTreeWidget::SupportedModelsRole).toStringList(),
                 QStringList{"Orvane[Q64]"});
        QVERIFY(row->isHidden());
    }
    QCOMPARE(categoryNamed(*tree, "Tools")->data(0, OVActionTreeWidget::SupportedModelsRole)
                 .toStringList(),
             QStringList{"Orvane[Q64]"});
    QVERIFY(!shownCategories(*tree).contains("Tools"));

    // A name without the suffix changes no row, but the filter still runs.
    QTreeWidgetItem *row = rowsOf(*tree, "hidden.ovPlugin").first();
    // Made visible by hand, so the next call shows whether the filter runs again.
    row->setHidden(false);
    tree->requestHidePlugin("hidden", installed());
    QVERIFY(row->isHidden());
    // The name without the suffix still sends sigUninstallPlugin. Both calls carry deleteKey
    // false.
    QCOMPARE(recorder.events,
             (QStringList{"uninstall hidden.ovPlugin " + installed() + " false",
                          "uninstall hidden " + installed() + " false"}));
}

void TestActionTreeUninstall::showRefiltersExistingRowsWithoutAddingThem()
{
    installTwoActions("shown", "Tools");
    // Listed for Orvane[Q64] only, so on Keypad the Tools category starts out hidden.
    QVERIFY(writeStoreCache({{"shown.ovPlugin", {"Orvane[Q64]"}}}));
    const auto tree = newTree();
    tree->setCurrentController("Keypad");
    QVERIFY(!shownCategories(*tree).contains("Tools"));
    Recorder recorder(tree.get());

    // The cache now lists the current device, so a refilter should show the plugin.
    QVERIFY(writeStoreCache({{"shown.ovPlugin", {kDevice}}}));
    tree->requestShowPlugin("shown.ovPlugin", installed());
    // Showing twice must not add rows or a second Tools category.
    tree->requestShowPlugin("shown.ovPlugin", installed());
    // No row suits a knob: still only refiltered.
    tree->setCurrentController("Knob");
    tree->requestShowPlugin("shown.ovPlugin", installed());

    QCOMPARE(rowsOf(*tree, "shown.ovPlugin").size(), 2);
    QCOMPARE(categoryNames(*tree).count("Tools"), 1);
    QCOMPARE(categoryNamed(*tree, "Tools")->data(0, OVActionTreeWidget::SupportedModelsRole)
                 .toStringList(),
             QStringList{kDevice});
    // Each of the three show calls sends exactly one install signal.
    QCOMPARE(recorder.events.size(), 3);
    QVERIFY(recorder.events.count("install shown.ovPlugin " + installed()) == 3);
    tree->setCurrentController("Keypad");
    // Back on Keypad, the new model list lets Tools show.
    QVERIFY(shownCategories(*tree).contains("Tools"));
}

void TestActionTreeUninstall::showLoadsPluginWithoutRows()
{
    // Built before the plugin is installed, so the tree has no rows for it yet.
    const auto tree = newTree();
    tree->setCurrentController("Keypad");
    installTwoActions("late", "Late Tools");
    Recorder recorder(tree.get());

    // Showing a plugin with no rows loads it: 2 rows, its category shown, one install signal, and
    // data in the plugin manager.
    tree->requestShowPlugin("late.ovPlugin", installed());
    QCOMPARE(rowsOf(*tree, "late.ovPlugin").size(), 2);
    QVERIFY(shownCategories(*tree).contains("Late Tools"));
    QCOMPARE(recorder.events, QStringList{"install late.ovPlugin " + installed()});
    QVERIFY(!OVPluginManager::instance()->getThirdPartyPluginData("late.ovPlugin").isEmpty());

    // A second show finds the rows and adds none.
    tree->requestShowPlugin("late.ovPlugin", installed());
    QCOMPARE(rowsOf(*tree, "late.ovPlugin").size(), 2);
}

void TestActionTreeUninstall::loadPluginRefuses_data()
{
    QTest::addColumn<QString>("name");
    // "elsewhere" is a temporary directory, not a plugin folder.
    QTest::addColumn<QString>("where"); // "installed", "parent" or "elsewhere"
    QTest::addColumn<QByteArray>("manifest");
    const QByteArray good =
        QJsonDocument(manifest("Refused", "Refused", {action("com.example.refused")})).toJson();
    // Writes the manifest beside the installed folder. It is cleaned up at the end of the test.
    QTest::newRow("parent through ..") << "../refused.ovPlugin" << "installed" << good;
    QTest::newRow("no suffix") << "refused" << "installed" << good;
    QTest::newRow("outside the plugin folders") << "refused.ovPlugin" << "elsewhere" << good;
    QTest::newRow("missing folder") << "missing.ovPlugin" << "installed" << good;
    // Cut off after the array opens, so it does not parse.
    QTest::newRow("not JSON") << "refused.ovPlugin" << "installed" << QByteArray("{\"Actions\": [");
    QTest::newRow("empty object") << "refused.ovPlugin" << "installed" << QByteArray("{}");
}

void TestActionTreeUninstall::loadPluginRefuses()
{
    QFETCH(QString, name);
    QFETCH(QString, where);
    QFETCH(QByteArray, manifest);
    QTemporaryDir elsewhere;
    const auto tree = newTree();
    const int categories = tree->topLevelItemCount();
    // Rows other than "elsewhere" write under the installed folder.
    const QString folder = where == "elsewhere" ? elsewhere.path() : installed();
    // Written where the name leads, unless the folder is to be missing.
    if (!name.startsWith("missing"))
        QVERIFY(TestSupport::writeBytes(folder + "/" + name + "/manifest.json", manifest));
    Recorder recorder(tree.get());

    tree->loadPlugin(name, folder);
    // A refused load adds no category, no row and no signal.
    QCOMPARE(tree->topLevelItemCount(), categories);
    QVERIFY(!rowOf(*tree, "com.example.refused"));
    QCOMPARE(recorder.events, QStringList());
    // Only the ".." row creates this folder. Removing it when it is absent does no harm.
    QDir(QDir::cleanPath(installed() + "/../refused.ovPlugin")).removeRecursively();
}

QTEST_MAIN(TestActionTreeUninstall)
#include "tst_actiontreeuninstall.moc"
