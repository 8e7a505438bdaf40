// Families of built-in identifiers, soundboard files and the preset of a
// fixed button.
#include "keyslot/ovbuiltinactionhelpers.h"

#include <QJsonArray>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include "ovlibrary/sound/mediaplayer.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/ovbuiltinactions.h"

using namespace OVBuiltInActions;

bool OVBuiltInActionHelpers::isSimulatedHotkeyAction(const QString &uuid)
{
    // Built once; an identifier matches either one of these four exactly or any identifier
    // starting with either hotkey prefix.
    static const QSet<QString> exact{kSystemHotkey, kHardwareHotkey, kObsShortcutUp,
                                     kObsShortcutDown};
    return exact.contains(uuid) || uuid.startsWith(kHotkeyPrefix)
           || uuid.startsWith(kKnobHotkeyPrefix);
}

bool OVBuiltInActionHelpers::isDeviceTypedHotkeyAction(const QString &uuid)
{
    return uuid == kSuperHotkey || uuid.startsWith(kSuperHotkeyPrefix);
}

bool OVBuiltInActionHelpers::isTextAction(const QString &uuid)
{
    // Both password identifiers are in this set, so every password action is also a text action.
    static const QSet<QString> text{kText, kHardwareText, kPassword, kHardwarePassword};
    return text.contains(uuid);
}

bool OVBuiltInActionHelpers::isPasswordAction(const QString &actionUuid)
{
    return actionUuid == kPassword || actionUuid == kHardwarePassword;
}

bool OVBuiltInActionHelpers::isObsStudioAction(const QString &uuid)
{
    static const QSet<QString> obs{kObsRecord,     kObsStream,     kObsVirtualCamera,
                                   kObsScene,      kObsSource,     kObsMixerAudio,
                                   kObsStudioMode, kObsScreenshot, kObsTransition};
    return obs.contains(uuid);
}

bool OVBuiltInActionHelpers::isSoundboardFile(const QString &path)
{
    static const QStringList endings{".mp3", ".wav", ".mp4", ".m4a", ".m4b",
                                     ".m4p", ".mov", ".aiff", ".flac"};
    // The case-insensitive ending test runs first, so the slow probe only runs for known endings;
    // "clip.MOV" passes it and is then refused if the probe finds video.
    const bool known = std::any_of(endings.cbegin(), endings.cend(), [&](const QString &ending) {
        return path.endsWith(ending, Qt::CaseInsensitive);
    });
    if (!known)
        return false;
    MediaPlayer probe;
    return !probe.hasVideoData(path);
}

ActionData OVBuiltInActionHelpers::sceneShiftPreset(const QString &deviceModel)
{
    ActionData preset;
    // A new ID is requested on each call, so two presets built separately never reuse one.
    preset.ActionID = OVProfileManager::instance()->getTheUniqueActionID();
    preset.Name = QStringLiteral("Scene Shift");
    preset.UUID = kRotateProfile;
    preset.Tooltip = QStringLiteral("Switch to another preconfigured scenario");
    // The icon name is "btn_" plus the model, e.g. "btn_K1" for a model "K1".
    preset.Icon = QStringLiteral("btn_%1").arg(deviceModel);
    preset.Controller = QStringLiteral("btn");
    // Empty device and profile identifiers: no scene target is chosen yet.
    preset.Settings = QJsonObject{{"DeviceUUID", ""}, {"ProfileUUID", ""}};
    preset.States = QJsonArray{QJsonObject{{"Image", "Images/btn_switchProfile"}}};
    preset.SupportedInMultiActions = false;
    return preset;
}
