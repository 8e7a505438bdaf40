/*
 * Builds the action library tree once, at construction. It picks a style and row delegate by
 * software edition, fills the device model groups, and gives the plugin manager hooks for language
 * files and the custom category title. It then loads built-in plugins into fixed categories,
 * followed by installed ones. Each row keeps icon, name, JSON and model data in column 0 under the
 * ItemRole values. Built-in actions get their model list from a UUID table built once, and
 * categories get theirs from their position in the built-in list, so the model groups must be
 * filled before loading.
 */
#include "actionlibrary/ovactiontreewidget.h"

#include "OVCommon/src/language/languageutilities.h"
#include "widgets/ovactionlibrarystyle.h"
#include "actionlibrary/ovactiontreewidgetitemdelegate.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/ovdatatypes.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/storage/regularfile.h"
#include "OVCommon/src/utilities.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QSize>
#include <QVariant>

namespace {

const QString kPrefix = OVBuiltInActions::kPrefix;
// Language files are small; a larger one is not read.
constexpr qint64 kMaxLanguageFileBytes = 1024 * 1024;

// Replaces the edition style sheet as a whole for one device; it styles only the tree and its
// vertical scroll bar.
const QString kL6202LStyle = QStringLiteral(
    "QTreeWidget {color: rgb(230, 230, 230);background-color: #232323;border: none;padding: 0px;}"
    "QScrollBar:vertical { max-width: 10; min-height: 30; color: rgb(230, 230, 230); "
    "background: #2D2D2D; }QScrollBar::handle:vertical {background: rgb(80, 80, 80);"
    "border-radius: 3px;}QScrollBar::add-page:vertical { background: #232323; }"
    "QScrollBar::sub-page:vertical { background: #232323; }");

// Two edition strings get their own row colours; any other edition, empty included, gets the
// default pair. The delegate is parented to the tree and is freed with it.
OVActionTreeWidgetItemDelegate *newDelegate(const QString &edition, QObject *parent)
{
    if (edition == QLatin1String("KRAVON_DECK"))
        return new OVActionTreeWidgetItemDelegate(QColor("#323338"), QColor("#232323"), parent);
    if (edition == QLatin1String("Cadmira"))
        return new OVActionTreeWidgetItemDelegate(QColor("#2C0332"), QColor("#702979"), parent);
    return new OVActionTreeWidgetItemDelegate(QColor("#2D2D2D"), QColor("#232323"), parent);
}

// Works on its own copy. removeAll drops every occurrence of each removed name, and names that are
// not present are ignored.
QStringList without(QStringList models, const QStringList &removed)
{
    for (const QString &model : removed)
        models.removeAll(model);
    return models;
}

// Which model list a built-in action gets, by the ending of its UUID.
enum class ModelRule { All, AllButQ51, AllButWzrOne, AllButYouTube, Q54, GroupE, Brightness,
                       GroupsBCDButQ29, GroupB };

const QHash<QString, ModelRule> &modelRules()
{
    // Built on the first call only. Endings that begin with "com." are already full UUIDs; the
    // rest get kPrefix, so "network.udp" becomes kPrefix + "network.udp" and maps to
    // ModelRule::Q54.
    static const QHash<QString, ModelRule> rules = [] {
        QHash<QString, ModelRule> table;
        const auto add = [&table](ModelRule rule, const QStringList &endings) {
            // QHash::insert overwrites, so an ending added twice keeps the later rule.
            for (const QString &ending : endings)
                table.insert(ending.startsWith("com.") ? ending : kPrefix + ending, rule);
        };
        QStringList all{"profile.openchild", "profile.rotate", "system.website", "system.hotkey",
                        "hotkey", OVBuiltInActions::kKnobHotkeyPrefix, "system.open", "system.text",
                        "system.password", "system.multimedia", "mouse.event",
                        "hardware.system.hotkey", "hardware.system.text",
                        "hardware.system.password", "soundboard.playaudio",
                        "soundboard.stopaudioplay", "multiactions.routine", "multiactions.random",
                        "multiactions.delay", "page.previous", "page.next", "page.change",
                        "page.goto", "page.indicator"};
        // Each name is appended as "touchbar." plus the name, and all of them share
        // ModelRule::All.
        for (const char *control :
             {"dispatchcenter", "focusonsearch", "siri", "notificationcenter", "dndmode",
              "screenshot", "dictation", "inputmethod", "launchpad", "showdesktop",
              "desktopsaver", "screenlock", "sleep", "increasescreenbrightness",
              "decreasescreenbrightness", "previoustrack", "fastrewind", "playpause",
              "fastforward", "nexttrack", "volumeup", "volumedown", "mute"})
            all << QStringLiteral("touchbar.") + control;
        for (const char *obs : {"record", "stream", "virtualcamera", "scene", "source",
                                "mixeraudio", "studiomode", "screenshot", "transition",
                                "shortcutup", "shortcutdn"})
            all << QStringLiteral("obsstudio.") + obs;
        add(ModelRule::All, all);
        add(ModelRule::AllButQ51, {"system.super.hotkey", "super.hotkey"});
        add(ModelRule::AllButWzrOne, {"vmix.shortcut"});
        add(ModelRule::AllButYouTube, {"youtube.chatmessage", "youtube.viewers"});
        add(ModelRule::Q54, {"network.udp"});
        add(ModelRule::GroupE, {"plain.text"});
        add(ModelRule::Brightness, {"device.brightness"});
        add(ModelRule::GroupsBCDButQ29,
            {"quickcontrol.sleep", "hotkey.quickcontrol.switchscreen",
             "hotkey.quickcontrol.speechrecognition", "hotkey.quickcontrol.displaydesktop",
             "hotkey.quickcontrol.mute", "hotkey.quickcontrol.volumedown",
             "hotkey.quickcontrol.volumeup", "quickcontrol.microphone", "quicktool.calculator",
             "hotkey.quicktool.emoticons", "hotkey.quicktool.notification",
             "hotkey.quicktool.taskmanager", "quicktool.controlpanel"});
        add(ModelRule::GroupB, {"hotkey.browser.back", "hotkey.browser.forward",
                                "hotkey.browser.refresh", "hotkey.browser.collect"});
        return table;
    }();
    return rules;
}

struct BuiltInCategory
{
    QString icon;
    QStringList plugins; // short names, without prefix and ".ovPlugin"
};

// Example: "soundboard" gives kPrefix + "soundboard.ovPlugin", the key used for the manifest hash
// and for category lookups.
QString pluginFolderName(const QString &shortName)
{
    return kPrefix + shortName + QStringLiteral(".ovPlugin");
}

} // namespace

OVActionTreeWidget::OVActionTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    setStyleSheet(readEditionStyleSheet(QStringLiteral("ActionTreeWidget"), edition));

    // Fixed before any row is made, so newCategory and newAction size their rows 260 wide.
    setFixedWidth(260);
    header()->setHidden(true);
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIndentation(0);
    setItemDelegate(newDelegate(edition, this));
    // Drags are started by hand from the viewport's mouse events.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    viewport()->setMouseTracking(true);
    // Press, move and release on the viewport go through eventFilter, which toggles categories,
    // opens the context menu and starts drags.
    viewport()->installEventFilter(this);

    m_groupAModels = {"Orvane[Q51]", "PQN-L6201", "Orvane[Q51V2]", "ZenloPro", "LF-730",
                    "KivoDeviceVision02", "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA",
                    "JRMQ51_D", "Orvane[Q51S]", "ZenloProV2", "L6202L", "UW-371", "WZR-ONE",
                    "NT280", "KivoDeviceVision01", "PQN-L6203L", "VDR620", "VDR620E", "VDR620R",
                    "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27", "JRMQ51S-ARA", "Z-618",
                    "Orvane[Q54]", "Orvane-Q73"};
    m_groupBModels = {"Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3", "GW340", "KEBA", "ZP6IN2",
                    "JRMQ64_QZT"};
    m_groupCModels = {"Orvane[Q09K]", "UW-482", "Orvane[Q57K]", "Q29"};
    m_groupDModels = {"Hesk-YV2", "ZenloProKB", "Hesk-YV4", "Hesk-YV7", "SAMBREX"};
    m_groupEModels = {"Orvane[Q58]"};
    m_youtubeExcludedModels = {"Orvane[Q51S]", "ZenloProV2", "L6202L", "UW-371", "WZR-ONE",
                             "NT280", "KivoDeviceVision01", "JRMQ51S-ARA", "PQN-L6203L",
                             "VDR620", "VDR620E", "VDR620R", "GW270", "RV06", "OMRU_UQ27",
                             "Pindel_UQ27"};
    // Group E is left out, so rules that return m_allModels never include it.
    m_allModels = m_groupAModels + m_groupBModels + m_groupCModels + m_groupDModels;

    // The plugin manager knows no editions or languages; category titles
    // are translated as the library shows them.
    OVPluginManager::Translations translations;
    // Called back by the plugin manager. The edition is read again at call time rather than
    // captured from the constructor.
    translations.languageFile = [](const QString &folder, const QString &pluginName) {
        return Utilities::getTranslatedFilePath(OVCoreConfiguration::getSoftwareUUID(), folder,
                                                pluginName);
    };
    // Translates again on each call, so the custom title follows the current language.
    translations.customCategory = [] { return customTitle(); };
    OVPluginManager::instance(nullptr, nullptr)->setTranslations(translations);

    // Built-in categories come first in the tree, because addTopLevelItem appends in load order.
    loadPrivatePlugins();
    loadThirdPartyPlugins();

    // Runs after loading, so this style replaces the edition one for that device.
    if (Utilities::getCurrentDevice() == QLatin1String("L6202L"))
        setStyleSheet(kL6202LStyle);
}

QString OVActionTreeWidget::customTitle()
{
    return LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("Custom"), QString::fromUtf8("自定义"), QString());
}

QJsonObject OVActionTreeWidget::readLanguageTexts(const QString &pluginsFolder,
                                                  const QString &pluginName)
{
    const QString path = Utilities::getTranslatedFilePath(OVCoreConfiguration::getSoftwareUUID(),
                                                          pluginsFolder, pluginName);
    // If nothing valid is read, fromJson yields a null document and object() an empty one. Every
    // row then falls back to its manifest's own Name and Tooltip.
    return QJsonDocument::fromJson(RegularFile::read(path, kMaxLanguageFileBytes)).object();
}

QTreeWidgetItem *OVActionTreeWidget::newCategory(const QString &iconPath, const QString &name,
                                                 const QVariant &supportedModels)
{
    auto *category = new QTreeWidgetItem;
    // width() is 260 by then, so a category row asks for 260 by 50.
    category->setData(0, Qt::SizeHintRole, width() >= 0 ? QVariant(QSize(width(), 50)) : QVariant());
    category->setData(0, IsCategoryRole, true);
    category->setData(0, IconPathRole, iconPath);
    category->setData(0, DisplayNameRole, name);
    // The viewport press handler flips this flag together with isExpanded when the category is
    // clicked.
    category->setData(0, ExpandedRole, false);
    category->setData(0, SupportedModelsRole, supportedModels);
    addTopLevelItem(category);
    return category;
}

QTreeWidgetItem *OVActionTreeWidget::newAction(QTreeWidgetItem *category, const QJsonObject &entry,
                                               const QJsonObject &manifest,
                                               const QString &pluginsFolder,
                                               const QString &pluginName,
                                               const QJsonObject &languageTexts,
                                               const QVariant &supportedModels)
{
    const QString uuid = entry.value("UUID").toString();
    // Translations are keyed by action UUID, and a missing or empty translated value falls back to
    // the same key in the manifest entry. Example: texts {uuid: {"Name": "X"}} give the name X but
    // keep the manifest's Tooltip.
    const QJsonObject translated = languageTexts.value(uuid).toObject();
    const auto text = [&](const char *key) {
        const QString value = translated.value(QLatin1String(key)).toString();
        return value.isEmpty() ? entry.value(QLatin1String(key)).toString() : value;
    };
    auto *action = new QTreeWidgetItem;
    action->setData(0, Qt::SizeHintRole, width() >= 0 ? QVariant(QSize(width(), 40)) : QVariant());
    action->setData(0, IsCategoryRole, false);
    // Icons are relative to the plugin: the folder, the plugin name and the entry's Icon are
    // joined with slashes, then made native.
    action->setData(0, IconPathRole,
                    QDir::toNativeSeparators(pluginsFolder + "/" + pluginName + "/"
                                             + entry.value("Icon").toString()));
    action->setData(0, DisplayNameRole, text("Name"));
    // ActionJsonRole shares its number with ExpandedRole, so on action rows that slot holds the
    // entry's JSON instead of a flag.
    action->setData(0, ActionJsonRole, entry);
    action->setData(0, PluginManifestRole, manifest);
    action->setData(0, PluginsFolderRole, pluginsFolder);
    action->setData(0, PluginNameRole, pluginName);
    // For a UUID with no rule the variant is invalid, and the role stays unset instead of holding
    // an empty list.
    if (supportedModels.isValid())
        action->setData(0, SupportedModelsRole, supportedModels);
    action->setData(0, Qt::ToolTipRole, text("Tooltip"));
    category->addChild(action);
    // A hidden action is still added, so it stays in the tree with all its data.
    if (!ActionData(entry).VisibleInActionsList)
        action->setHidden(true);
    return action;
}

QVariant OVActionTreeWidget::builtInModelsOf(const QString &uuid) const
{
    // Looks up by full UUID, the same form in which modelRules builds its keys.
    const auto rule = modelRules().constFind(uuid);
    if (rule == modelRules().constEnd())
        return QVariant();
    switch (*rule) {
    case ModelRule::All: return m_allModels;
    case ModelRule::AllButQ51: return without(m_allModels, {"Orvane[Q51]"});
    case ModelRule::AllButWzrOne: return without(m_allModels, {"WZR-ONE"});
    case ModelRule::AllButYouTube: return without(m_allModels, m_youtubeExcludedModels);
    case ModelRule::Q54: return QStringList{"Orvane[Q54]"};
    case ModelRule::GroupE: return m_groupEModels;
    // Taken from Utilities on each call, not from the groups here.
    case ModelRule::Brightness: return Utilities::getSupportAdjustBrightnessDevices();
    case ModelRule::GroupsBCDButQ29:
        return without(m_groupBModels + m_groupCModels + m_groupDModels, {"Q29"});
    case ModelRule::GroupB: return m_groupBModels;
    }
    // Reached only for a value outside the rules listed above.
    return QVariant();
}

// Category rows keep a model list too; the filter does not read it.
QStringList OVActionTreeWidget::categoryModels(int category) const
{
    // The index is the category's position in the list in loadPrivatePlugins: 1 is the second row,
    // 2 the third, and so on to 7, the last; 0 and 3 take the default.
    switch (category) {
    case 1: return m_groupAModels + m_groupCModels + m_groupDModels + m_groupBModels;
    case 2: return m_groupAModels + m_groupCModels + m_groupDModels;
    case 4: return without(m_allModels, {"Orvane[Q57K]"});
    case 5:
        // Gives the full list only when the store cache reports that plugin enabled for the
        // current device; otherwise two models are dropped.
        return OVStoreCacheHandler::isPluginEnabled("OBS Studio", pluginFolderName("obsstudio"),
                                                     Utilities::getCurrentDevice())
            ? m_allModels
            : without(m_allModels, {"Orvane[Q09K]", "UW-482"});
    case 6: return {"Orvane[Q54]"};
    case 7: return m_groupEModels;
    default: return m_allModels;
    }
}

void OVActionTreeWidget::loadPrivatePlugins()
{
    // A second call returns here, so the built-in categories are never added twice.
    if (m_builtInLoaded)
        return;
    m_builtInLoaded = true;
    const QString folder = Utilities::builtInPluginsFolder();
    OVPluginManager *manager = OVPluginManager::instance(nullptr, nullptr);
    QHash<QString, QJsonObject> manifests = manager->getPrivatePluginsData();

    QStringList product{"profile.openchild", "profile.rotate", "page"};
    // The brightness plugin joins the first category on every edition but one.
    if (OVCoreConfiguration::getSoftwareUUID() != QLatin1String("KRAVON_DECK"))
        product << "device.brightness";
    const QList<BuiltInCategory> categories{
        {":/images/CategoryIcon/orvane.png", product},
        {":/images/CategoryIcon/system.png",
         {"system.website", "system.hotkey", "mouse.event", "system.open", "system.text",
          "system.password"}},
        {":/images/CategoryIcon/soundboard.png", {"soundboard"}},
        {":/images/CategoryIcon/touchbar.png", {"touchbar"}},
        {":/images/CategoryIcon/multiAction.png", {"multiactions"}},
        {":/images/CategoryIcon/obsstudio.png", {"obsstudio"}},
        {":/images/CategoryIcon/network.png", {"network"}},
        {":/images/CategoryIcon/plainText.png", {"plain.text"}},
    };
    for (int i = 0; i < categories.size(); ++i) {
        const BuiltInCategory &row = categories.at(i);
        // The first category's title comes from the configuration. The others ask the plugin
        // manager for the category of their row's first plugin.
        const QString name = i == 0 ? OVCoreConfiguration::getCategory()
                                    : manager->getPluginCategory(
                                          pluginFolderName(row.plugins.first()), folder);
        // categoryModels is indexed by this loop counter, so reordering the list changes which
        // model list each category keeps.
        QTreeWidgetItem *category = newCategory(row.icon, name, categoryModels(i));
        for (const QString &plugin : row.plugins)
            loadPrivatePluginActions(category, manifests, folder, pluginFolderName(plugin));
    }
}

void OVActionTreeWidget::loadPrivatePluginActions(QTreeWidgetItem *category,
                                                  QHash<QString, QJsonObject> &manifests,
                                                  const QString &pluginsFolder,
                                                  const QString &pluginName)
{
    const auto found = manifests.constFind(pluginName);
    // Only manifests whose PrivateAPI is the JSON boolean true are loaded. A missing plugin, false
    // or the string "true" adds no rows.
    if (found == manifests.constEnd() || found->value("PrivateAPI") != QJsonValue(true))
        return;
    const QJsonObject &manifest = *found;
    // Read once per plugin and shared by all of its actions.
    const QJsonObject texts = readLanguageTexts(pluginsFolder, pluginName);
    static const QStringList skipped{kPrefix + "quicktool.mail", kPrefix + "quicktool.music",
                                     kPrefix + "quicktool.homepage"};
    for (const QJsonValue &value : manifest.value("Actions").toArray()) {
        const QJsonObject entry = value.toObject();
        const QString uuid = entry.value("UUID").toString();
        if (skipped.contains(uuid))
            continue;
        // Each action takes its own list from the UUID table, separate from its category's list.
        newAction(category, entry, manifest, pluginsFolder, pluginName, texts,
                  builtInModelsOf(uuid));
    }
}
