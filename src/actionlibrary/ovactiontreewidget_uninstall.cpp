// Uninstalling, hiding and showing an installed plugin's rows.
#include "actionlibrary/ovactiontreewidget.h"

#include "ovlibrary/ui/custommessagebox.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovdatatypes.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "OVCommon/src/utilities.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace {

// Style for the right-click menu. The QLabel rule greys the disabled title line that shows the
// plugin's name and version.
const QString kMenuStyle = QStringLiteral(
    "QMenu { background-color: rgb(71, 71, 71); padding: 4px; } "
    "QMenu::spearator { height: 2px; } "
    "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); "
    "padding: 6px 6px 6px 6px; }QMenu::item:selected { background-color: rgb(0, 120, 255); }"
    "QMenu::item QLabel { color: rgb(120, 120, 120); background-color: rgb(71, 71, 71); "
    "padding: 6px 6px 6px 3px; }");

// Looks up a translated string by key, passing the default text decoded as UTF-8.
QString translation(const char *key, const char *defaultText)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(
        QString::fromLatin1(key), QString::fromUtf8(defaultText), QString());
}

} // namespace

// Rebuilds a plugin description from a row's stored manifest. The name and folder are then set
// from their own roles, over whatever the manifest gave.
PluginData OVActionTreeWidget::pluginDataOf(const QTreeWidgetItem *row)
{
    PluginData plugin(row->data(0, PluginManifestRole).toJsonObject());
    plugin.pluginName = row->data(0, PluginNameRole).toString();
    plugin.pluginDirPath = row->data(0, PluginsFolderRole).toString();
    return plugin;
}

// A row counts as built-in only when its manifest has PrivateAPI and its folder, normalized the
// same way as in the loader, is the built-in plugins folder. Such rows get no right-click menu.
bool OVActionTreeWidget::isBuiltInRow(const QTreeWidgetItem *row)
{
    const PluginData plugin = pluginDataOf(row);
    return plugin.PrivateAPI
        && QDir::cleanPath(QDir::fromNativeSeparators(plugin.pluginDirPath))
        == QDir::cleanPath(QDir::fromNativeSeparators(Utilities::builtInPluginsFolder()));
}

// Matches by exact name and by folder after separator conversion only. Trailing slashes and "."
// segments still make two folders differ, so "a/b/" does not match "a/b".
bool OVActionTreeWidget::rowBelongsTo(const QTreeWidgetItem *row, const QString &ovPluginName,
                                      const QString &ovPluginPath)
{
    return row->data(0, PluginNameRole).toString() == ovPluginName
        && QDir::toNativeSeparators(row->data(0, PluginsFolderRole).toString())
        == QDir::toNativeSeparators(ovPluginPath);
}

void OVActionTreeWidget::showRightClickMenu(QTreeWidgetItem *item, const QPoint &globalPos)
{
    // Category rows, null items and built-in rows get no menu.
    if (!item || item->data(0, IsCategoryRole).toBool() || isBuiltInRow(item))
        return;
    const PluginData plugin = pluginDataOf(item);
    auto *menu = new QMenu;
    menu->clear();
    menu->setStyleSheet(kMenuStyle);
    auto *title = new QWidgetAction(menu);
    title->setDefaultWidget(new QLabel(plugin.Name + " " + plugin.Version, menu));
    title->setEnabled(false);
    menu->addAction(title);
    auto *uninstall = new QAction(translation("Uninstall", "卸载..."), menu);
    // The plugin is captured by value, so the lambda does not read the row, which uninstalling may
    // delete.
    connect(uninstall, &QAction::triggered, this,
            [this, plugin] { displayConfirmationUninstallPluginWindow(plugin); });
    menu->addAction(uninstall);
    // exec blocks until the menu closes, and a chosen Uninstall runs inside it. Deleting the menu
    // afterwards also deletes its child actions and the title label.
    menu->exec(globalPos);
    delete menu;
}

// Asks for confirmation, and only Ok emits sigClickUninstallPlugin. The text shows the manifest's
// Name, while the signal carries the row's folder name and plugins folder.
void OVActionTreeWidget::displayConfirmationUninstallPluginWindow(const PluginData &pluginData)
{
    const QString text =
        translation("UninstallInfo", "确定要卸载插件“%1”？").arg(pluginData.Name);
    const auto answer = CustomMessageBox::showWarning(
        LanguageUtilities::instance(nullptr), nullptr, translation("UninstallTitle", "卸载插件"),
        text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Ok)
        emit sigClickUninstallPlugin(pluginData.pluginName, pluginData.pluginDirPath);
}

// Deletes the plugin's folder only when it lies directly in the installed
// plugins folder, links resolved. True when the folder is gone.
bool OVActionTreeWidget::deleteInstalledPluginFolder(const QString &pluginsFolder,
                                                     const QString &pluginName) const
{
    const QString path = QDir::toNativeSeparators(pluginsFolder + "/" + pluginName);
    const QString installed = QFileInfo(Utilities::getOrvanePluginsPath()).canonicalFilePath();
    const QFileInfo folder(path);
    // A folder that is already gone counts as deleted.
    if (!folder.exists())
        return true;
    // Canonical paths resolve links and ".." segments. For example, plugins folder "/p" and name
    // "../x" give a canonical path under "/", whose parent is not "/p", so it is refused. An empty
    // installed path means the installed folder itself could not be resolved.
    if (installed.isEmpty() || folder.isSymLink()
        || QFileInfo(folder.canonicalFilePath()).path() != installed) {
        qWarning().noquote() << "Plugin folder outside the installed plugins not deleted:" << path;
        return false;
    }
    // Success needs both the helper's result and the path really being gone.
    if (!Utilities::deleteFileOrFolder(path) || QFileInfo::exists(path)) {
        qWarning().noquote() << "Plugin folder could not be deleted:" << path;
        return false;
    }
    return true;
}

// Works on the first category that holds rows of the plugin without PrivateAPI. It removes those
// rows, tells the manager, and deletes the folder. The category goes too, unless it is the custom
// one with rows left. The store and uninstall signals are emitted only when the folder is gone.
void OVActionTreeWidget::requestUninstallPlugin(const QString &ovPluginName,
                                                const QString &ovPluginPath)
{
    if (!OVPluginManager::isPluginFolderName(ovPluginName))
        return;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = topLevelItem(i);
        QString removedName;
        QString removedFolder;
        for (int j = 0; j < category->childCount();) {
            QTreeWidgetItem *row = category->child(j);
            // Rows with PrivateAPI are never removed here, even when name and folder match.
            if (!rowBelongsTo(row, ovPluginName, ovPluginPath) || pluginDataOf(row).PrivateAPI) {
                ++j;
                continue;
            }
            removedName = row->data(0, PluginNameRole).toString();
            removedFolder = row->data(0, PluginsFolderRole).toString();
            delete category->takeChild(j);
            // takeChild shifts later rows down, so the scan restarts at 0. Each restart follows
            // one removal, so the loop ends once no row matches.
            j = 0;
        }
        if (removedName.isEmpty())
            continue;

        OVPluginManager::instance(nullptr, nullptr)->onUninstallPlugin(removedName, removedFolder);
        const bool folderGone = deleteInstalledPluginFolder(removedFolder, removedName);
        // Any category other than the custom one is removed along with every row still in it. The
        // custom category goes only when it is empty.
        if (category->data(0, DisplayNameRole).toString() != customTitle()
            || category->childCount() == 0)
            delete takeTopLevelItem(indexOfTopLevelItem(category));
        // If the folder remains, the rows and the manager's entry are already gone, but no signal
        // is sent.
        if (!folderGone)
            return;
        emit sigUpdateOrvaneStoreDownloadedData(QStringLiteral("plugins"), removedName);
        emit sigUninstallPlugin(removedName, removedFolder, true);
        return;
    }
}

// Gives every row of the plugin the store cache's model list. With
// `onlySuitingRows`, only a row that the current slot kind and mode offer
// marks its category as found. Stops after the found category, whose own
// list is set too unless it is the shared custom one.
void OVActionTreeWidget::refreshPluginModels(const QString &ovPluginName,
                                             const QString &ovPluginPath, bool onlySuitingRows,
                                             bool *anyRow)
{
    const QString custom = customTitle();
    // Read once: every row of the plugin gets the same list.
    const QStringList models = OVStoreCacheHandler::getDeviceArrayByPluginName(ovPluginName);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = topLevelItem(i);
        bool found = false;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem *row = category->child(j);
            if (!rowBelongsTo(row, ovPluginName, ovPluginPath))
                continue;
            *anyRow = true;
            row->setData(0, SupportedModelsRole, models);
            if (!onlySuitingRows || suitsSlotKindAndMode(row))
                found = true;
        }
        if (!found)
            continue;
        // The custom category keeps its own list, since other plugins share it.
        if (category->data(0, DisplayNameRole).toString() != custom)
            category->setData(0, SupportedModelsRole, models);
        return;
    }
}

// Hiding keeps the rows. Only names ending in .ovPlugin get a fresh model list from the store
// cache, and the refilter then decides what is seen. The false in the signal marks a hide rather
// than an uninstall.
void OVActionTreeWidget::requestHidePlugin(const QString &ovPluginName,
                                           const QString &ovPluginPath)
{
    bool anyRow = false;
    if (ovPluginName.endsWith(QLatin1String(".ovPlugin")))
        refreshPluginModels(ovPluginName, ovPluginPath, false, &anyRow);
    updatePluginsDisplay(Utilities::getCurrentDevice());
    emit sigUninstallPlugin(ovPluginName, ovPluginPath, false);
}

void OVActionTreeWidget::requestShowPlugin(const QString &ovPluginName,
                                           const QString &ovPluginPath)
{
    bool anyRow = false;
    if (ovPluginName.endsWith(QLatin1String(".ovPlugin"))) {
        // Only rows that suit the current slot kind and mode mark their category as found, so the
        // custom category's list is left alone unless such a row is in it.
        refreshPluginModels(ovPluginName, ovPluginPath, true, &anyRow);
        // Rows that exist are only refiltered; loading again would add them twice.
        if (!anyRow) {
            // loadPlugin refilters and emits sigInstallPlugin itself on success, hence the early
            // return.
            loadPlugin(ovPluginName, ovPluginPath);
            return;
        }
    }
    updatePluginsDisplay(Utilities::getCurrentDevice());
    emit sigInstallPlugin(ovPluginName, ovPluginPath);
}

void OVActionTreeWidget::onUpdateActionList(const QString &pluginName, const QString &pluginPath,
                                            bool isEnable)
{
    if (isEnable)
        requestShowPlugin(pluginName, pluginPath);
    else
        requestHidePlugin(pluginName, pluginPath);
}
