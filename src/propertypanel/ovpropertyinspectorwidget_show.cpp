// Showing a key: header, the native panel its action gets or the plugin's
// own page, then the title.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QtDebug>

#include "keyslot/ovactioncanvaslabel.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/storage/regularfile.h"

namespace {

const QString kPrefix = OVBuiltInActions::kPrefix;

QString labelColon()
{
    return LanguageUtilities::instance(nullptr)->labelColon();
}

QString touchBarHeader()
{
    return QStringLiteral("Touchbar") + labelColon();
}

// The built-in identifier without its common prefix; empty for any other.
QString builtInName(const QString &uuid)
{
    // For example, kPrefix followed by "system.open" gives "system.open". Any uuid without the
    // prefix gives an empty name and is treated as not built in.
    return uuid.startsWith(kPrefix) ? uuid.mid(kPrefix.size()) : QString();
}

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    // Exact, case-sensitive comparison with each listed name.
    for (const char *candidate : names) {
        if (name == QLatin1String(candidate))
            return true;
    }
    return false;
}

// Touch-bar actions that show their shortcut, and the shortcut text, its
// modifiers named as the hotkey panel names them.
QString touchBarShortcut(const QString &name)
{
    // showNativePanel treats a non-empty result as a touch-bar action with a shortcut row. An
    // empty result means the action has none.
    if (name == QLatin1String("touchbar.focusonsearch"))
        return LanguageUtilities::translated("CommandSpace", "⌘空格键");
    if (name == QLatin1String("touchbar.notificationcenter"))
        return QStringLiteral("Ctrl+Alt+Super+T");
    if (name == QLatin1String("touchbar.dndmode"))
        return QStringLiteral("Ctrl+Alt+Super+W");
    if (name == QLatin1String("touchbar.dictation"))
        return LanguageUtilities::translated("ControlTwice", "连按两下Control键");
    if (name == QLatin1String("touchbar.inputmethod"))
        return LanguageUtilities::translated("ControlSpace", "⌃空格键");
    if (name == QLatin1String("touchbar.showdesktop"))
        return QStringLiteral("F11");
    if (name == QLatin1String("touchbar.screenlock"))
        return QStringLiteral("Ctrl+Super+Q");
    return QString();
}

bool isHeaderOnlyTouchBar(const QString &name)
{
    return isOneOf(name, {"touchbar.dispatchcenter", "touchbar.siri", "touchbar.screenshot",
                          "touchbar.launchpad", "touchbar.desktopsaver", "touchbar.sleep",
                          "touchbar.increasescreenbrightness", "touchbar.decreasescreenbrightness",
                          "touchbar.previoustrack", "touchbar.fastrewind", "touchbar.playpause",
                          "touchbar.fastforward", "touchbar.nexttrack", "touchbar.volumeup",
                          "touchbar.volumedown", "touchbar.mute"});
}

bool isObsAction(const QString &name)
{
    return isOneOf(name, {"obsstudio.record", "obsstudio.stream", "obsstudio.virtualcamera",
                          "obsstudio.scene", "obsstudio.source", "obsstudio.mixeraudio",
                          "obsstudio.studiomode", "obsstudio.screenshot", "obsstudio.transition"});
}

// The page named for `uuid` in a plugin manifest, else the plugin's own.
QString propertyInspectorPath(const QJsonObject &manifest, const QString &uuid)
{
    // The first action whose UUID matches decides the page. Its own non-empty path wins. An empty
    // or missing path falls back to the plugin-level path, and later entries with the same UUID
    // are not consulted.
    const QJsonArray actions = manifest.value(QStringLiteral("Actions")).toArray();
    for (const QJsonValue &entry : actions) {
        const QJsonObject action = entry.toObject();
        if (action.value(QStringLiteral("UUID")).toString() != uuid)
            continue;
        const QString path = action.value(QStringLiteral("PropertyInspectorPath")).toString();
        if (!path.isEmpty())
            return path;
        break;
    }
    return manifest.value(QStringLiteral("PropertyInspectorPath")).toString();
}

} // namespace

void OVPropertyInspectorWidget::showActionPropertyInspectorWidget(OVActionCanvasLabel *key)
{
    // The previous key's context is cleared and the web view released even when the new key is
    // null. With a null key, the panels are left as they were.
    if (OVActionCanvasLabel *previous = shownKey())
        previous->setPropertyInspectorContext(QString());
    releasePropertyInspectorWebView();
    if (!key)
        return;
    key->setFocus(Qt::OtherFocusReason);
    m_iconLabel->setActionCanvasLabel(key);
    m_titleEdit->setEnabled(key->userTitleEnabled());
    // Resets the header and hides every panel before the loaders below show the right one.
    initAllActionsConfigWidgetDisplay();

    const ActionData action = key->getActionData();
    const QString uuid = action.UUID;
    const bool present = fillHeader(key, uuid, action.Name);
    m_deleteButton->show();
    // A removed plugin or an empty uuid shows only the header and the delete button. No panel is
    // shown and the title box is not refilled.
    if (!present || uuid.isEmpty())
        return;
    // The plugin's own page is looked up only when no native branch matched.
    if (!showNativePanel(key, uuid, action.Settings))
        showPluginPropertyInspector(
            OVPluginManager::instance(nullptr, nullptr)->findPluginPathByUUID(uuid), uuid);
    fillTitleEditor(key);
}

bool OVPropertyInspectorWidget::fillHeader(OVActionCanvasLabel *key, const QString &uuid,
                                           const QString &name)
{
    OVPluginManager *plugins = OVPluginManager::instance(nullptr, nullptr);
    // The category comes from the plugin folder's name and parent path. The translated action name
    // is preferred over the stored one when a translation exists.
    const QString folder = plugins->findPluginPathByUUID(uuid);
    const QFileInfo folderInfo(folder);
    m_categoryLabel->setText(
        plugins->getPluginCategory(folderInfo.fileName(), folderInfo.absolutePath())
        + labelColon());
    const QString localName = Utilities::getActionTranslatedText(
        Utilities::getTranslatedFilePath(OVCoreConfiguration::getSoftwareUUID(), folder), uuid,
        QStringLiteral("Name"));
    m_nameLabel->setText(localName.isEmpty() ? name : localName);
    // A removed plugin overrides the category with the custom header. The false result makes the
    // caller skip the panels.
    if (OVPluginManager::isPluginRemoved(key->getCurrentDeviceUUID(), uuid)) {
        m_categoryLabel->setText(LanguageUtilities::translated("Custom_", "自定义："));
        return false;
    }
    return true;
}

bool OVPropertyInspectorWidget::showNativePanel(OVActionCanvasLabel *key, const QString &uuid,
                                                const QJsonObject &settings)
{
    // Returns true for every name listed below, including header-only ones, so those never get a
    // plugin page. It returns false for non-built-in or unlisted names.
    const QString name = builtInName(uuid);
    if (name.isEmpty())
        return false;
    if (name == QLatin1String("profile.backtoparent")) {
        // The way back out of a folder cannot be deleted. It gets no panel either.
        m_deleteButton->hide();
    } else if (isOneOf(name, {"page.previous", "page.next", "page.change", "page.indicator",
                              "system.multimedia", "soundboard.stopaudioplay"})) {
        // Header and title only.
    } else if (name == QLatin1String("profile.openchild")) {
        loadIncludePanel(folderItemCount(key));
    } else if (name == QLatin1String("profile.rotate")) {
        loadScenePanel(key);
    } else if (name == QLatin1String("page.goto")) {
        loadPagePanel(key);
    } else if (name == QLatin1String("device.brightness")) {
        // Only a Keypad controller gets the brightness panel. Other controllers show the header
        // only, yet still return true.
        if (key->getController() == QLatin1String("Keypad"))
            loadBrightnessPanel(key);
    } else if (name == QLatin1String("system.website")) {
        loadWebSitePanel(key);
    } else if (isOneOf(name, {"system.hotkey", "system.super.hotkey", "hardware.system.hotkey",
                              "obsstudio.shortcutup", "obsstudio.shortcutdn"})) {
        loadHotkeyPanel(key);
    } else if (name == QLatin1String("system.open")) {
        loadOpenPanel(key);
    } else if (isOneOf(name, {"system.text", "hardware.system.text"})) {
        loadTextPanel(key);
        loadTextOptions(key);
    } else if (isOneOf(name, {"system.password", "hardware.system.password"})) {
        loadPasswordPanel(key);
    } else if (name == QLatin1String("mouse.event")) {
        loadMouseEventPanel(key);
    } else if (name == QLatin1String("soundboard.playaudio")) {
        loadSoundboardPanel(key);
    } else if (!touchBarShortcut(name).isEmpty()) {
        m_categoryLabel->setText(touchBarHeader());
        loadTouchBarPanel(touchBarShortcut(name));
    } else if (isHeaderOnlyTouchBar(name)) {
        m_categoryLabel->setText(touchBarHeader());
    } else if (isOneOf(name, {"multiactions.routine", "multiactions.random"})) {
        // For multi-actions, the count is taken straight from the key's contained actions rather
        // than from a profile.
        loadIncludePanel(key->getActionData().Actions.size());
    } else if (isObsAction(name)) {
        loadObsPanel(key, uuid, settings);
    } else if (name == QLatin1String("youtube.chatmessage")
               || name == QLatin1String("youtube.viewers")) {
        loadYouTubePanel(key, name == QLatin1String("youtube.viewers"));
    } else if (name == QLatin1String("network.udp")) {
        loadNetworkPanel(key);
    } else {
        return false;
    }
    return true;
}

// The keys of a folder's page, its way back not counted.
int OVPropertyInspectorWidget::folderItemCount(OVActionCanvasLabel *key) const
{
    const QString folder = key->getActionProfileUUID();
    // A key with no folder profile counts as 0 items.
    if (folder.isEmpty())
        return 0;
    OVProfileManager *profiles = OVProfileManager::instance();
    const QString path = QDir::toNativeSeparators(profiles->getCurrentMainOVProfilePath()
                                                  + "/profiles/" + folder);
    int count = 0;
    for (const ActionData &action :
         ProfileDataToActionDataList(profiles->getProfileData(folder, path))) {
        // Every action except the way back is counted. For example, a page holding the way back
        // and three other keys gives 3.
        if (action.UUID != OVBuiltInActions::kBackToParent)
            ++count;
    }
    return count;
}

void OVPropertyInspectorWidget::showPluginPropertyInspector(const QString &folder,
                                                            const QString &uuid)
{
    const QString manifestPath = QDir::toNativeSeparators(folder + "/manifest.json");
    RegularFile::Status status;
    // The manifest read is capped at kMaxJsonBytes. Any status other than Ok is logged and ends
    // the lookup.
    const QByteArray bytes = RegularFile::read(manifestPath, RegularFile::kMaxJsonBytes, status);
    if (status == RegularFile::Status::NotRegular || status == RegularFile::Status::TooLarge)
        qCritical().noquote() << Q_FUNC_INFO << "The plugin manifest is not a regular file or too large: " + manifestPath;
    else if (status != RegularFile::Status::Ok)
        qCritical().noquote() << Q_FUNC_INFO << "The plugin does not exist: " + manifestPath;
    if (status != RegularFile::Status::Ok)
        return;
    // Invalid JSON, or a document that is not an object, yields an empty object and no page.
    const QJsonObject manifest = QJsonDocument::fromJson(bytes).object();
    if (manifest.isEmpty())
        return;
    const QString page = QDir::toNativeSeparators(
        folder + "/" + propertyInspectorPath(manifest, uuid));
    if (page.endsWith(QLatin1String(".html")) && QFileInfo::exists(page))
        loadPropertyInspectorHtml("file:///" + QFileInfo(page).absoluteFilePath());
}

void OVPropertyInspectorWidget::fillTitleEditor(OVActionCanvasLabel *key)
{
    // A disabled title box shows the disabled text instead of any stored title.
    if (!m_titleEdit->isEnabled()) {
        m_titleEdit->setPlainText(LanguageUtilities::translated("Disabled", "已禁用"));
        return;
    }
    // Only the first state's Title is shown, and an empty States array leaves the box empty.
    const QJsonArray states = key->getActionData().States;
    if (states.isEmpty())
        m_titleEdit->clear();
    else
        m_titleEdit->setPlainText(
            states.first().toObject().value(QStringLiteral("Title")).toString());
}
