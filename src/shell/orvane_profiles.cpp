// Every change of the profile a device shows passes through here: the
// panel's choices, profiles created, renamed, removed or bound, the front
// application, and the switch back to the default profiles on close.
#include "shell/orvane.h"

#include <QListWidgetItem>
#include <QVariant>

#include "devicecanvas/ovactioncanvaswidget.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profilepanel/ovdeviceprofilemanagewidget.h"
#include "profilepanel/ovprofileeditor.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "devicecanvas/ovpages.h"
#include "core/ovcoreconfiguration.h"
#include "profiles/ovprofilemanager.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "settings/ovsetting.h"
#include "OVCommon/src/utilities.h"

namespace {

// Models whose queue survives a profile switch.
bool keepsQueueOnSwitch(const QString &model)
{
    // Only these three models keep their data on a switch; every other model's device is cleared
    // by leaveProfileOfModel.
    return model == QLatin1String("Orvane[Q51]") || model == QLatin1String("PQN-L6201")
        || model == QLatin1String("Orvane[Q54]");
}

const QLatin1String kThemeModel("Orvane[Q58]");
const QLatin1String kSceneRowModel("L6202L");
const QLatin1String kDefaultBinding("*");

// The settings window's profile list, row by row, as the scene row shows it.
std::optional<QList<OVSceneEntry>> profileListScenes()
{
    // If either singleton is missing, the result is nullopt rather than an empty list.
    OVProfileListWidget *list = OVProfileListWidget::GetInstance();
    OVProfileEditor *editor = OVProfileEditor::getInstance();
    if (!list || !editor)
        return std::nullopt;
    QStringList names;
    list->traverseItems(names);
    QList<OVSceneEntry> scenes;
    // Names come from the list widget and items from the editor by the same row index, so entry 2
    // pairs the third name with the editor's third item and its information.
    for (int row = 0; row < names.size(); ++row) {
        QListWidgetItem *item = editor->profileList()->item(row);
        scenes.append({names.at(row), item, editor->profileInformation(item)});
    }
    return scenes;
}

} // namespace

void Orvane::connectSceneRow()
{
    using Canvas = OVActionCanvasWidget;
    using Panel = OVDeviceProfileManageWidget;
    // The pages read their scene entries through profileListScenes whenever they rebuild.
    OVPages::setSceneSource(profileListScenes);
    // Canvas scene signals are forwarded as the panel's own signals, so they take the panel's
    // path. Select leads to onSelectProfile, create to onCreateProfile, and remove to the settings
    // window's list update.
    connect(m_canvas, &Canvas::sigSelectScene, m_profilePanel, &Panel::sigSelectProfile);
    connect(m_canvas, &Canvas::sigCreateScene, m_profilePanel, &Panel::sigCreateProfile);
    connect(m_canvas, &Canvas::sigRemoveScene, m_profilePanel, &Panel::sigRemoveProfile);
}

// The scene row's buttons stand for the rows of the settings window's list,
// so a row built before that window is filled once it exists.
void Orvane::connectSceneRowToSettings()
{
    // Scene renames are handled by the settings window, which owns the list.
    connect(m_canvas, &OVActionCanvasWidget::sigRenameScene, m_setting, &OVSetting::renameScene);
    connect(m_setting, &OVSetting::sigProfileRowsChanged, this,
            [this] { rebuildSceneRow(Utilities::getCurrentDevice()); });
    // This fills a row that was built before the settings window existed.
    if (OVPages *pages = OVPages::GetInstance())
        pages->UpdateChangJing();
}

void Orvane::rebuildSceneRow(const QString &currentDevice)
{
    // Only the scene-row model has the row; for other devices this does nothing.
    if (currentDevice != kSceneRowModel)
        return;
    if (OVPages *pages = OVPages::GetInstance())
        pages->UpdateChangJing();
}

void Orvane::leaveProfileOfModel(const ProfileInformation &information, bool sendDisappear)
{
    // The profile's own view and device: another model's shown keys stay
    // and keep their pending images.
    OVDeviceDisplayWidget *view = m_canvas->getDisplayWidget(information.deviceUUID, QString());
    if (!view)
        return;
    OVDevice *device = view->getCurrentDevice();
    // Queued data is cleared unless the model keeps it across switches. A view with no device
    // skips the clear but can still get willDisappear.
    if (device && !keepsQueueOnSwitch(information.deviceUUID))
        device->clearAllData();
    if (sendDisappear)
        view->willDisappear();
}

void Orvane::switchModelToProfile(const QString &deviceModel, QString name, QString path)
{
    OVProfileManager *store = OVProfileManager::instance();
    // A missing name or path falls back to the model's first manifest profile. If the model has no
    // profiles, the empty values are saved and passed on as they are.
    if (name.isEmpty() || path.isEmpty()) {
        const QList<ProfileInformation> profiles =
            store->getManifestProfileNameList().value(deviceModel);
        if (!profiles.isEmpty()) {
            name = profiles.constFirst().profileName;
            path = profiles.constFirst().profilePath;
        }
    }
    // The choice is saved before the switch, so the stored config already names the new profile.
    Utilities::saveDeviceConfig(deviceModel, name, path);
    store->switchProfile(deviceModel, name, path);
}

void Orvane::onProfileChanged(const ProfileInformation &information, bool sendDisappear)
{
    const QString model = information.deviceUUID;
    // The old profile is left first, so clearing and willDisappear act on its state before the
    // switch replaces it.
    leaveProfileOfModel(information, sendDisappear);

    switchModelToProfile(model, information.profileName, information.profilePath);

    // For the current device, the whole display is rebuilt and the editing layout is restored. For
    // another model, only that model's widget is refreshed and its plugins are checked.
    if (model == Utilities::getCurrentDevice()) {
        updateDisplay(model);
        showNormalEditingLayout();
    } else {
        m_canvas->updateDisplayWidgetData(model, QString());
        m_canvas->isPluginHaveBeenDeleted(model, QString(), QString());
    }
}

void Orvane::updateDisplay(const QString &deviceModel)
{
    QString model = deviceModel;
    // An unsupported model is replaced by the default supported device, which is also saved as the
    // current device.
    if (!Utilities::isSoftwareSupportDevice(model)) {
        model = OVCoreConfiguration::getDeviceByDeviceInfoName(
            OVCoreConfiguration::getSupportedDefaultDevice());
        Utilities::saveCurrentDevice(model);
    }
    m_canvas->updateCurrentWidgetDisplay(model, QString(), true);
    m_canvas->isPluginHaveBeenDeleted(model, QString(), QString());
    if (auto *inspector = findChild<OVPropertyInspectorWidget *>())
        inspector->showSelectActionTipsWidget();
}

void Orvane::onSelectProfile(const ProfileInformation &information)
{
    onProfileChanged(information, true);
}

void Orvane::onCreateProfile()
{
    const QString current = Utilities::getCurrentDevice();
    // The profile is created for the current device with an empty second argument. The last two
    // information fields stay empty.
    const ProfileData profile = OVProfileManager::instance()->createProfile(current, QString());
    const ProfileInformation information{profile.profileName, profile.profilePath,
                                         profile.DeviceUUID, profile.Name, QString(), QString()};
    // The switch happens first, then the panel, the settings window and the scene row learn of the
    // new profile.
    onProfileChanged(information, true);
    if (m_profilePanel)
        m_profilePanel->onAddProfile(information);
    if (OVSetting *settings = settingWindow())
        settings->updateProfileEditWidgetDisplay(information, false);
    rebuildSceneRow(current);
}

void Orvane::onRenameProfile(const ProfileInformation &information)
{
    if (m_profilePanel)
        m_profilePanel->onRenameProfile(information);
    OVProfileManager::instance()->renameManifestProfileName(information);
}

void Orvane::onRemoveProfile(const ProfileInformation &information)
{
    if (m_profilePanel)
        m_profilePanel->onDeleteProfile(information);
    OVProfileManager *store = OVProfileManager::instance();
    // The manifest entry is removed before the profile itself is deleted by name.
    store->removeManifestProfileName(information);
    store->deleteProfile(information.profileName);
}

void Orvane::onImportProfile(const QString &device, const ProfileInformation &information)
{
    onProfileChanged(information, true);
    if (m_profilePanel)
        m_profilePanel->onAddProfile(information);
    if (OVSetting *settings = settingWindow())
        settings->initEditProfileWidget(device);
}

void Orvane::onProfileAppIdentifierChanged(const ProfileInformation &information)
{
    if (m_profilePanel)
        m_profilePanel->onProfileAppIdentifierChanged(information);
}

void Orvane::trySwitchingToDefaultScene(const QString &deviceModel)
{
    const QList<ProfileInformation> profiles =
        OVProfileManager::instance()->getManifestProfileNameList().value(deviceModel);
    // Only a model with a profile bound to the wildcard switches; otherwise nothing changes.
    const bool hasDefault =
        std::any_of(profiles.begin(), profiles.end(), [](const ProfileInformation &profile) {
            return profile.appIdentifier == kDefaultBinding;
        });
    if (!hasDefault || !m_profilePanel)
        return;
    // This compares the current device, not deviceModel. While the current device is the theme
    // model, every model that has a default profile triggers the default theme.
    if (Utilities::getCurrentDevice() == kThemeModel)
        m_profilePanel->onSwitchToDefaultTheme();
    else
        m_profilePanel->onSwitchToDefaultProfile(deviceModel);
}

void Orvane::switchAllToDefaultScenes()
{
    // Every model in the manifest gets a try, and models without a default profile are skipped.
    const QStringList models = OVProfileManager::instance()->getManifestProfileNameList().keys();
    for (const QString &model : models)
        trySwitchingToDefaultScene(model);
}

// Profiles follow the front application only while the window is
// minimised: while it is shown, the user's choice stays.
void Orvane::onFrontApplicationChanged(const ProfileInformation &information)
{
    // This returns for another model, an empty name or path, a window that is not minimised, or a
    // profile that is already the current one.
    if (information.deviceUUID != Utilities::getCurrentDevice() || information.profileName.isEmpty()
        || information.profilePath.isEmpty() || !isMinimized()
        || information.profileName == OVProfileManager::instance()->getCurrentMainOVProfileName())
        return;
    if (m_profilePanel)
        m_profilePanel->onSwitchProfile(information.deviceUUID, information.profileName);
}
