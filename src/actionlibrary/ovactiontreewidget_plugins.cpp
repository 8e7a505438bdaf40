// Installed plugins in the action library, and the filter that shows and
// hides its rows.
#include "actionlibrary/ovactiontreewidget.h"

#include "OVCommon/src/ovdatatypes.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "OVCommon/src/utilities.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// A plugin offers at most this many actions; the library stays usable
// whatever its manifest lists.
constexpr int kMaxActionsPerPlugin = 1000;

// Normalizes a path so that two spellings of one folder compare equal. It converts to forward
// slashes and drops redundant separators and "." segments. For example, "C:\x\.\p\" and "C:/x/p"
// both become "C:/x/p".
QString samePath(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// Plugins are loaded only from the installed or the built-in plugins folder.
bool isPluginsFolder(const QString &folder)
{
    const QString wanted = samePath(folder);
    // The empty check is on the raw argument. An empty folder is rejected even when a configured
    // plugins path is itself empty, since cleanPath of "" is "" and would otherwise match.
    return !folder.isEmpty()
        && (wanted == samePath(Utilities::getOrvanePluginsPath())
            || wanted == samePath(Utilities::builtInPluginsFolder()));
}

} // namespace

// Adds rows for each third-party plugin the manager reports, taking all of them as living in the
// installed plugins folder. Entries whose name is not a plugin folder name, or whose manifest is
// empty, are skipped without a warning.
void OVActionTreeWidget::loadThirdPartyPlugins()
{
    const QString folder = Utilities::getOrvanePluginsPath();
    const auto plugins = OVPluginManager::instance(nullptr, nullptr)->getThirdPartyPluginsData();
    for (const auto &[name, manifest] : plugins) {
        if (OVPluginManager::isPluginFolderName(name) && !manifest.isEmpty())
            loadThirdPartyPluginActions(manifest, folder, name);
    }
}

// Finds the top-level category whose display name equals customTitle(). That category holds
// plugins whose manifest and language texts give no category. Returns null when no such category
// exists yet.
QTreeWidgetItem *OVActionTreeWidget::customCategory() const
{
    const QString title = customTitle();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->data(0, DisplayNameRole).toString() == title)
            return topLevelItem(i);
    }
    return nullptr;
}

void OVActionTreeWidget::loadThirdPartyPluginActions(const QJsonObject &pluginManifest,
                                                     const QString &pluginsFolder,
                                                     const QString &pluginName)
{
    // Copied because PrivateAPI may be removed from it below. The stripped copy, not the caller's
    // manifest, is what every row of this plugin receives.
    QJsonObject manifest = pluginManifest;
    // Only the built-in plugins folder makes a plugin built-in.
    if (samePath(pluginsFolder) != samePath(Utilities::builtInPluginsFolder()))
        manifest.remove(QStringLiteral("PrivateAPI"));
    // The language texts come from the plugin's own folder. A non-empty translated Category wins
    // over the manifest's Category.
    const QJsonObject texts = readLanguageTexts(pluginsFolder, pluginName);
    QString categoryText = manifest.value("Category").toString();
    if (!texts.value("Category").toString().isEmpty())
        categoryText = texts.value("Category").toString();

    OVPluginManager *manager = OVPluginManager::instance(nullptr, nullptr);
    // The store cache is read once for the plugin: every row gets the same list.
    const QStringList models = OVStoreCacheHandler::getDeviceArrayByPluginName(pluginName);
    // A named category always gets a new top-level item, with an icon from the plugin's folder and
    // this plugin's model list. An unnamed one joins the existing custom category. If there is
    // none yet, a new one is made with the built-in custom icon and m_allModels rather than this
    // plugin's list.
    QTreeWidgetItem *category = categoryText.isEmpty() ? customCategory() : nullptr;
    if (!categoryText.isEmpty()) {
        category = newCategory(QDir::toNativeSeparators(pluginsFolder + "/" + pluginName + "/"
                                                        + manifest.value("CategoryIcon").toString()),
                               manager->getPluginCategory(pluginName, pluginsFolder), models);
    } else if (!category) {
        category = newCategory(QStringLiteral(":/images/CategoryIcon/customplugin.png"),
                               manager->getPluginCategory(pluginName, pluginsFolder), m_allModels);
    }

    // Problems are collected and logged as one warning. None of them stops the rows that can be
    // made from being added.
    QStringList problems;
    const QJsonValue actions = manifest.value("Actions");
    // A missing or non-array Actions turns into an empty array through toArray, so the category is
    // left with no rows from this plugin.
    if (!actions.isArray())
        problems << QStringLiteral("no \"Actions\" list");
    const QJsonArray entries = actions.toArray();
    if (entries.size() > kMaxActionsPerPlugin)
        problems << QStringLiteral("%1 actions, only the first %2 are offered")
                        .arg(entries.size())
                        .arg(kMaxActionsPerPlugin);
    int notObjects = 0;
    // Example: a manifest with 1200 entries, 3 of which among the first 1000 are not objects, gets
    // 997 rows. The warning then reports both the cap and the 3 skipped entries.
    for (qsizetype i = 0; i < qMin<qsizetype>(entries.size(), kMaxActionsPerPlugin); ++i) {
        if (!entries.at(i).isObject()) {
            ++notObjects;
            continue;
        }
        // Every row gets the same manifest, language texts and model list; only the action object
        // differs.
        newAction(category, entries.at(i).toObject(), manifest, pluginsFolder, pluginName, texts,
                  models);
    }
    if (notObjects > 0)
        problems << QStringLiteral("%1 action entries that are not objects, skipped").arg(notObjects);
    if (!problems.isEmpty())
        qWarning().noquote() << "Plugin" << pluginName << "manifest has" << problems.join("; ");
}

// Loads one plugin on demand. It checks the name, that the folder exists, and that it is one of
// the two plugin folders before asking the manager. On success it adds the rows, refilters for the
// current device and emits sigInstallPlugin with the given name and folder.
void OVActionTreeWidget::loadPlugin(const QString &pluginName, const QString &pluginsFolder)
{
    if (!OVPluginManager::isPluginFolderName(pluginName))
        return;
    const QString path = QDir::toNativeSeparators(pluginsFolder + "/" + pluginName);
    if (!QFileInfo::exists(path))
        return;
    if (!isPluginsFolder(pluginsFolder)) {
        qWarning().noquote() << "Plugin outside the plugin folders not loaded:" << path;
        return;
    }
    // The rows are labelled with the name the manager returns, while the signal below carries the
    // caller's pluginName.
    const auto [name, manifest] = OVPluginManager::instance(nullptr, nullptr)->loadPlugin(path);
    // The manager has told why it returned no manifest.
    if (manifest.isEmpty())
        return;
    loadThirdPartyPluginActions(manifest, pluginsFolder, name);
    updatePluginsDisplay(Utilities::getCurrentDevice());
    emit sigInstallPlugin(pluginName, pluginsFolder);
}

// ---- the filter ------------------------------------------------------------

bool OVActionTreeWidget::suitsSlotKindAndMode(const QTreeWidgetItem *row) const
{
    // An action suits the slot kind when its Controllers list names m_currentController. An empty
    // Controllers list matches only the Keypad kind.
    const ActionData action(row->data(0, ActionJsonRole).toJsonObject());
    const bool slotKind =
        (m_currentController == QLatin1String("Keypad") && action.Controllers.isEmpty())
        || action.Controllers.contains(QJsonValue(m_currentController));
    // Example: with both multi-action flags false, an action is shown in normal mode and hidden in
    // multi-action mode. With OnlySupportedInMultiActions true, it is the reverse.
    const bool mode = m_multiActionMode
        ? action.SupportedInMultiActions || action.OnlySupportedInMultiActions
        : !action.OnlySupportedInMultiActions;
    return slotKind && mode;
}

// Checks run in a fixed order: the visible-in-list flag, then the model, then the search text,
// then slot kind and mode. The first test that fails hides the row.
bool OVActionTreeWidget::passesFilter(const QTreeWidgetItem *row, const QString &model) const
{
    if (!ActionData(row->data(0, ActionJsonRole).toJsonObject()).VisibleInActionsList)
        return false;
    const QStringList models = row->data(0, SupportedModelsRole).toStringList();
    // An installed plugin that names no model is offered on every model.
    const bool offered = models.contains(model)
        || (models.isEmpty()
            && row->data(0, PluginsFolderRole).toString() == Utilities::getOrvanePluginsPath());
    if (!offered)
        return false;
    // A case-sensitive substring match on the display name, which is QString::contains' default.
    if (!m_searchText.isEmpty() && !row->data(0, DisplayNameRole).toString().contains(m_searchText))
        return false;
    return suitsSlotKindAndMode(row);
}

// Applies passesFilter to every action row and hides categories with no shown row. It returns one
// {pluginName, pluginPath} object per distinct plugin name that has a shown row, in first-seen
// order.
QJsonArray OVActionTreeWidget::updatePluginsDisplay(const QString &model)
{
    QStringList names;
    QHash<QString, QString> folders;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = topLevelItem(i);
        // When the search text matches a category's own name, that category is shown whole. Its
        // rows keep their previous hidden state, and its plugins are left out of the returned
        // list.
        if (!m_searchText.isEmpty()
            && category->data(0, DisplayNameRole).toString().contains(m_searchText)) {
            category->setHidden(false);
            continue;
        }
        bool anyShown = false;
        for (int j = 0; j < category->childCount(); ++j) {
            QTreeWidgetItem *row = category->child(j);
            const bool shown = passesFilter(row, model);
            row->setHidden(!shown);
            if (!shown)
                continue;
            anyShown = true;
            const QString name = row->data(0, PluginNameRole).toString();
            names.append(name);
            // If one name is shown under two folders, the folder of the last shown row wins, while
            // the name keeps its first position.
            folders.insert(name, row->data(0, PluginsFolderRole).toString());
        }
        category->setHidden(!anyShown);
        // During a search, categories with hits are expanded. ExpandedRole is kept equal to the
        // real state because the delegate draws the arrow from that role.
        if (!m_searchText.isEmpty() && anyShown && !category->isExpanded()) {
            category->setExpanded(true);
            category->setData(0, ExpandedRole, category->isExpanded());
            viewport()->update();
        }
    }
    names.removeDuplicates();
    QJsonArray plugins;
    for (const QString &name : std::as_const(names))
        plugins.append(QJsonObject{{"pluginName", name}, {"pluginPath", folders.value(name)}});
    return plugins;
}

// Returns the plugin list for the current device. The other filter slots below discard that list.
QJsonArray OVActionTreeWidget::setCurrentController(const QString &controller)
{
    m_currentController = controller;
    return updatePluginsDisplay(Utilities::getCurrentDevice());
}

// Each of these slots sets one filter input before refiltering, since passesFilter reads the
// members at that moment.
void OVActionTreeWidget::onSearchContentChanged(const QString &searchContent)
{
    m_searchText = searchContent;
    updatePluginsDisplay(Utilities::getCurrentDevice());
}

void OVActionTreeWidget::onCancelSearch()
{
    m_searchText = QString();
    updatePluginsDisplay(Utilities::getCurrentDevice());
}

void OVActionTreeWidget::onMulticationsSetup()
{
    m_multiActionMode = true;
    updatePluginsDisplay(Utilities::getCurrentDevice());
}

void OVActionTreeWidget::onNormalSetup()
{
    m_multiActionMode = false;
    updatePluginsDisplay(Utilities::getCurrentDevice());
}
