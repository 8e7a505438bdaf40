#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class OVActionTreeWidget;
class QTreeWidgetItem;

// The action library on real parts: the build tree's built-in plugins,
// installed plugin folders in the private data folder read by the real
// plugin manager, and the real store cache file.
namespace ActionTreeFixture {

// The private data folder emptied, English texts, the plugin manager on the
// built-in and installed plugins folders. False outside ctest's private home.
bool init();
// Removes every installed plugin and the store cache.
void resetInstalled();

QJsonObject action(const QString &uuid, const QJsonObject &extra = {});
// A manifest named `name` (version "1.2") with these actions; an empty
// category names none.
QJsonObject manifest(const QString &name, const QString &category, const QList<QJsonObject> &actions);
// Writes the folder <installed plugins>/<folder> with its manifest.json
// (raw bytes) and the given language files; the folder's path.
QString installRaw(const QString &folder, const QByteArray &manifestJson,
                   const QList<QPair<QString, QJsonObject>> &languageFiles = {});
QString install(const QString &folder, const QJsonObject &manifest);
// Lists `models` for each plugin folder in the store cache.
bool writeStoreCache(const QList<QPair<QString, QStringList>> &plugins);
bool writeStoreCacheRecords(const QJsonObject &pluginRecords);

// The plugin manager reads the folders again, then a new tree is built.
std::unique_ptr<OVActionTreeWidget> newTree();

QStringList categoryNames(const OVActionTreeWidget &tree);
// Names of the action rows not hidden, and of their categories, in order.
QStringList shownActions(const OVActionTreeWidget &tree);
QStringList shownCategories(const OVActionTreeWidget &tree);
QList<QTreeWidgetItem *> rowsOf(const OVActionTreeWidget &tree, const QString &pluginName);
QTreeWidgetItem *rowOf(const OVActionTreeWidget &tree, const QString &uuid);
QTreeWidgetItem *categoryNamed(const OVActionTreeWidget &tree, const QString &name);
// The action identifiers of a category's rows, in order.
QStringList uuidsIn(const QTreeWidgetItem *category);

} // namespace ActionTreeFixture
