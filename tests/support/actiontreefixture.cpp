/*
 * Sets up an action library on the real plugin manager, store cache and tree widget inside the
 * private test home. init() runs once: it empties the data folder, selects English and points the
 * plugin manager at the built-in and installed plugin folders. Tests then write plugin folders
 * with install/installRaw and cache records with writeStoreCache, and only afterwards call
 * newTree(), which reloads the plugins before building the tree; files written later are not seen
 * until the next newTree(). The query helpers read rows and categories back through the tree's
 * item data roles, and resetInstalled() clears plugins and cache between cases.
 */
#include "actiontreefixture.h"

#include "OVCommon/src/language/languageutilities.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace ActionTreeFixture {

bool init()
{
    if (!TestSupport::initTestHome())
        return false;
    // The folder is cleared before makeDataFolders, so files left by an earlier run are gone
    // before the fresh folders are made.
    TestSupport::clearDataFolder();
    if (!TestSupport::makeDataFolders() || !QDir().mkpath(Utilities::getOrvanePluginsPath()))
        return false;
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage("Cadmira");
    language->setLanguageString("en");
    Utilities::saveLanguage(1); // English: plugins' "en.json"
    // The folders are set only after the installed plugins path has been created above.
    OVPluginManager::instance()->setPluginFolders(Utilities::builtInPluginsFolder(),
                                                  Utilities::getOrvanePluginsPath());
    return true;
}

void resetInstalled()
{
    // The folder is removed whole and then recreated empty, so later installs have a place to
    // write; the cache file goes too.
    QDir(Utilities::getOrvanePluginsPath()).removeRecursively();
    QDir().mkpath(Utilities::getOrvanePluginsPath());
    QFile::remove(OVStoreCacheHandler::cacheFilePath());
}

QJsonObject action(const QString &uuid, const QJsonObject &extra)
{
    // The default Name is the last dot-separated part of the UUID, e.g. "com.example.stubborn"
    // gives "stubborn", and the Tooltip is "tip " plus the UUID; keys in extra replace these
    // defaults because insert overwrites.
    QJsonObject entry{{"UUID", uuid}, {"Name", uuid.section('.', -1)}, {"Icon", "icon"},
                      {"Tooltip", "tip " + uuid}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

QJsonObject manifest(const QString &name, const QString &category, const QList<QJsonObject> &actions)
{
    QJsonArray entries;
    for (const QJsonObject &entry : actions)
        entries.append(entry);
    QJsonObject manifest{{"Name", name}, {"Version", "1.2"}, {"Actions", entries}};
    // An empty category leaves the key out entirely rather than storing "".
    if (!category.isEmpty())
        manifest.insert("Category", category);
    return manifest;
}

QString installRaw(const QString &folder, const QByteArray &manifestJson,
                   const QList<QPair<QString, QJsonObject>> &languageFiles)
{
    const QString path = Utilities::getOrvanePluginsPath() + "/" + folder;
    // Any failed write returns an empty path, which callers can test with isEmpty().
    if (!TestSupport::writeBytes(path + "/manifest.json", manifestJson))
        return QString();
    // Each language file is written under the plugin folder by the given file name, holding the
    // given JSON object.
    for (const auto &[file, texts] : languageFiles) {
        if (!TestSupport::writeBytes(path + "/" + file, QJsonDocument(texts).toJson()))
            return QString();
    }
    return path;
}

QString install(const QString &folder, const QJsonObject &manifest)
{
    // Writes the serialized manifest with no language files.
    return installRaw(folder, QJsonDocument(manifest).toJson());
}

bool writeStoreCacheRecords(const QJsonObject &pluginRecords)
{
    // The records are wrapped as {"Plugins": records}.
    return TestSupport::writeBytes(OVStoreCacheHandler::cacheFilePath(),
                                   QJsonDocument(QJsonObject{{"Plugins", pluginRecords}}).toJson());
}

bool writeStoreCache(const QList<QPair<QString, QStringList>> &plugins)
{
    QJsonObject records;
    for (const auto &[name, models] : plugins)
        records.insert(name, QJsonObject{{"Devices", QJsonArray::fromStringList(models)}});
    return writeStoreCacheRecords(records);
}

std::unique_ptr<OVActionTreeWidget> newTree()
{
    // The plugins are reloaded first, so the tree is built from the folders as they are at this
    // moment.
    OVPluginManager::instance()->loadPlugins();
    return std::make_unique<OVActionTreeWidget>();
}

QStringList categoryNames(const OVActionTreeWidget &tree)
{
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        names << tree.topLevelItem(i)->data(0, OVActionTreeWidget::DisplayNameRole).toString();
    return names;
}

QStringList shownActions(const OVActionTreeWidget &tree)
{
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *category = tree.topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            // A row counts only when both it and its category are visible, so a hidden category
            // hides all of its rows.
            if (!category->isHidden() && !category->child(j)->isHidden())
                names << category->child(j)->data(0, OVActionTreeWidget::DisplayNameRole).toString();
        }
    }
    return names;
}

QStringList shownCategories(const OVActionTreeWidget &tree)
{
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (!tree.topLevelItem(i)->isHidden())
            names << tree.topLevelItem(i)->data(0, OVActionTreeWidget::DisplayNameRole).toString();
    }
    return names;
}

QList<QTreeWidgetItem *> rowsOf(const OVActionTreeWidget &tree, const QString &pluginName)
{
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = tree.topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            // Rows are matched on PluginNameRole across every category, in tree order.
            if (category->child(j)->data(0, OVActionTreeWidget::PluginNameRole) == pluginName)
                rows << category->child(j);
        }
    }
    return rows;
}

QTreeWidgetItem *rowOf(const OVActionTreeWidget &tree, const QString &uuid)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = tree.topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            // The first row, in tree order, whose ActionJsonRole object has this UUID is returned,
            // or nullptr when none has it.
            const QJsonObject entry =
                category->child(j)->data(0, OVActionTreeWidget::ActionJsonRole).toJsonObject();
            if (entry.value("UUID").toString() == uuid)
                return category->child(j);
        }
    }
    return nullptr;
}

QTreeWidgetItem *categoryNamed(const OVActionTreeWidget &tree, const QString &name)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        // Returns the first top-level item with this display name, hidden or not.
        if (tree.topLevelItem(i)->data(0, OVActionTreeWidget::DisplayNameRole) == name)
            return tree.topLevelItem(i);
    }
    return nullptr;
}

QStringList uuidsIn(const QTreeWidgetItem *category)
{
    QStringList uuids;
    // A null category yields an empty list.
    for (int j = 0; category && j < category->childCount(); ++j)
        uuids << category->child(j)
                     ->data(0, OVActionTreeWidget::ActionJsonRole)
                     .toJsonObject()
                     .value("UUID")
                     .toString();
    return uuids;
}

} // namespace ActionTreeFixture
