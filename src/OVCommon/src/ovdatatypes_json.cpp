/*
 * Maps JSON to the plugin, action and profile records and back. The `read` helper takes a field
 * only when its key is present, so plugin manifests and their actions keep each record's defaults
 * for absent keys. Stored keys are read with every key converted, and are written as a fixed set
 * of eight keys. The cached form is the stored form plus the title and image strings.
 * `newActionObject` builds a fresh action object with a single state, out of a settings list and a
 * `StatesData`.
 */
#include "OVCommon/src/ovdatatypes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <type_traits>

namespace {

// Takes `key` only when it is present. A present key of the wrong type still
// replaces the current value with the type's empty value (0 for a number that
// is not whole).
template <typename T>
void read(const QJsonObject &object, const QString &key, T &target)
{
    if (!object.contains(key))
        return;
    const QJsonValue value = object.value(key);
    // `if constexpr` compiles only the branch for `T`, so each field type gets exactly one
    // conversion.
    if constexpr (std::is_same_v<T, QString>)
        target = value.toString();
    else if constexpr (std::is_same_v<T, QJsonArray>)
        target = value.toArray();
    else if constexpr (std::is_same_v<T, QJsonObject>)
        target = value.toObject();
    else if constexpr (std::is_same_v<T, bool>)
        target = value.toBool();
    else {
        // Any other field type stops the build here instead of being converted silently.
        static_assert(std::is_same_v<T, int>, "a record field of a type read here");
        target = value.toInt();
    }
}

// A non-string element becomes an empty string, so the list always has as many entries as the
// array.
QStringList readTextList(const QJsonArray &array)
{
    QStringList list;
    for (const QJsonValue &value : array)
        list.append(value.toString());
    return list;
}

ProfilesData readProfiles(const QJsonObject &object)
{
    ProfilesData profiles;
    read(object, "Name", profiles.Name);
    read(object, "DeviceType", profiles.DeviceType);
    read(object, "Readonly", profiles.Readonly);
    read(object, "DontAutoSwitchWhenInstalled", profiles.DontAutoSwitchWhenInstalled);
    return profiles;
}

// An element that is not an object gives an `OSData` with its defaults; it is still appended, one
// entry per element.
QList<OSData> readOS(const QJsonArray &array)
{
    QList<OSData> list;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        OSData os;
        read(object, "Platform", os.Platform);
        read(object, "MinimumVersion", os.MinimumVersion);
        list.append(os);
    }
    return list;
}

// A present key whose value is not an array gives an empty list, which replaces the default.
ApplicationsToMonitorData readApplicationsToMonitor(const QJsonObject &object)
{
    ApplicationsToMonitorData applications;
    if (object.contains("mac"))
        applications.mac = readTextList(object.value("mac").toArray());
    if (object.contains("windows"))
        applications.windows = readTextList(object.value("windows").toArray());
    return applications;
}

// Only a [width, height] pair replaces the default size.
void readWindowSize(const QJsonObject &manifest, QSize &size)
{
    if (!manifest.contains("DefaultWindowSize"))
        return;
    const QJsonArray pair = manifest.value("DefaultWindowSize").toArray();
    // For example, [144, 144] gives QSize(144, 144). A one- or three-element array leaves the size
    // unchanged, and a non-number element reads as 0.
    if (pair.size() == 2)
        size = QSize(pair.at(0).toInt(), pair.at(1).toInt());
}

// One member of a manifest's "Actions" object; the member name is the position.
ActionData readManifestAction(const QString &position, const QJsonValue &value)
{
    ActionData action;
    const QJsonObject object = value.toObject();
    // An empty or non-object member returns a default action without coordinates; the caller still
    // appends it, so the list has one entry per member.
    if (object.isEmpty())
        return action;
    // The member name, for example "2,1", becomes the action's position as it stands.
    action.coordinates = position;
    read(object, "ActionID", action.ActionID);
    read(object, "Actions", action.Actions);
    read(object, "Name", action.Name);
    read(object, "Settings", action.Settings);
    read(object, "State", action.State);
    read(object, "States", action.States);
    read(object, "UUID", action.UUID);
    read(object, "setTitleString", action.setTitleString);
    read(object, "setImageString", action.setImageString);
    return action;
}

} // namespace

// Reads one entry of a plugin manifest's "Actions" array. Unlike `readManifestAction`, it reads no
// "State" or "Controller" and never sets a position from a member name.
ActionData::ActionData(const QJsonObject &object)
{
    read(object, "coordinates", coordinates);
    read(object, "ActionID", ActionID);
    read(object, "Actions", Actions);
    read(object, "Icon", Icon);
    read(object, "Name", Name);
    read(object, "Settings", Settings);
    read(object, "PropertyInspectorPath", PropertyInspectorPath);
    read(object, "States", States);
    read(object, "Controllers", Controllers);
    read(object, "SupportedInMultiActions", SupportedInMultiActions);
    read(object, "OnlySupportedInMultiActions", OnlySupportedInMultiActions);
    read(object, "Tooltip", Tooltip);
    read(object, "UUID", UUID);
    read(object, "DisableCaching", DisableCaching);
    read(object, "VisibleInActionsList", VisibleInActionsList);
    read(object, "UserTitleEnabled", UserTitleEnabled);
    read(object, "setTitleString", setTitleString);
    read(object, "setImageString", setImageString);
}

PluginData::PluginData(const QJsonObject &manifest)
{
    // A non-object element gives an action built from an empty object, which has all defaults, and
    // it is still appended.
    if (manifest.contains("Actions")) {
        for (const QJsonValue &value : manifest.value("Actions").toArray())
            Actions.append(ActionData(value.toObject()));
    }
    read(manifest, "Author", Author);
    read(manifest, "Category", Category);
    read(manifest, "CategoryIcon", CategoryIcon);
    read(manifest, "CodePath", CodePath);
    read(manifest, "CodePathMac", CodePathMac);
    read(manifest, "CodePathWin", CodePathWin);
    read(manifest, "Description", Description);
    read(manifest, "Icon", Icon);
    read(manifest, "Name", Name);
    // A present "Profiles" that is not an object replaces the current value with a `ProfilesData`
    // of defaults.
    if (manifest.contains("Profiles"))
        Profiles = readProfiles(manifest.value("Profiles").toObject());
    read(manifest, "PropertyInspectorPath", PropertyInspectorPath);
    readWindowSize(manifest, DefaultWindowSize);
    read(manifest, "URL", URL);
    read(manifest, "Version", Version);
    read(manifest, "SDKVersion", SDKVersion);
    if (manifest.contains("OS"))
        OS = readOS(manifest.value("OS").toArray());
    // Only "MinimumVersion" is taken. A "Software" that is not an object reads as an empty object,
    // so the value stays unchanged.
    if (manifest.contains("Software"))
        read(manifest.value("Software").toObject(), "MinimumVersion",
                   Software.MinimumVersion);
    if (manifest.contains("ApplicationsToMonitor"))
        ApplicationsToMonitor =
            readApplicationsToMonitor(manifest.value("ApplicationsToMonitor").toObject());
    read(manifest, "PrivateAPI", PrivateAPI);
}

QList<ActionData> ProfileDataToActionDataList(const ProfileData &profile)
{
    QList<ActionData> list;
    // A null document, or one whose root is an array, gives an empty list.
    if (profile.manifest.isEmpty() || !profile.manifest.isObject())
        return list;
    const QJsonObject manifest = profile.manifest.object();
    if (!manifest.contains("Actions"))
        return list;
    // QJsonObject iterates its members in ascending key order.
    const QJsonObject actions = manifest.value("Actions").toObject();
    // Keys sort as strings, so "10,0" comes before "2,0"; the list follows text order, not grid
    // order.
    for (auto it = actions.constBegin(); it != actions.constEnd(); ++it)
        list.append(readManifestAction(it.key(), it.value()));
    return list;
}

ActionData actionDataFromStoredObject(const QJsonObject &object)
{
    // Absent keys read as empty values, which equal the defaults; the
    // position, manifest-only members and plugin display data stay default.
    ActionData action;
    // Unlike `read`, each of these assignments runs, so a present key of the wrong type also
    // resets its field; for example, a string "State" becomes 0.
    action.ActionID = object.value("ActionID").toString();
    action.Actions = object.value("Actions").toArray();
    action.Name = object.value("Name").toString();
    action.Settings = object.value("Settings").toObject();
    action.State = object.value("State").toInt();
    action.States = object.value("States").toArray();
    action.Controller = object.value("Controller").toString();
    action.UUID = object.value("UUID").toString();
    return action;
}

// Every field is written, even when empty, so `actionDataFromStoredObject` gets back the same
// fields; "Actions" is the exception and survives only for multi-actions.
QJsonObject actionDataToStoredObject(const ActionData &action)
{
    QJsonObject object;
    object.insert("ActionID", action.ActionID);
    // Only multi-actions carry items; anything else in Actions is not stored.
    if (isMultiActionUUID(action.UUID))
        object.insert("Actions", action.Actions);
    object.insert("Name", action.Name);
    object.insert("Settings", action.Settings);
    object.insert("State", action.State);
    object.insert("States", action.States);
    object.insert("Controller", action.Controller);
    object.insert("UUID", action.UUID);
    return object;
}

QJsonObject actionDataToCachedObject(const ActionData &action)
{
    // Starts from the stored form so the two stay identical except for the title and image
    // strings.
    QJsonObject object = actionDataToStoredObject(action);
    object.insert("setTitleString", action.setTitleString);
    object.insert("setImageString", action.setImageString);
    return object;
}

QJsonObject statesDataToObject(const StatesData &state)
{
    QJsonObject object;
    object.insert("Image", state.Image);
    object.insert("MultiActionImage", state.MultiActionImage);
    object.insert("Name", state.Name);
    object.insert("Title", state.Title);
    object.insert("ShowTitle", state.ShowTitle);
    object.insert("TitleColor", state.TitleColor);
    object.insert("TitleAlignment", state.TitleAlignment);
    object.insert("FontFamily", state.FontFamily);
    object.insert("FontStyle", state.FontStyle);
    object.insert("FontSize", state.FontSize);
    object.insert("FontUnderline", state.FontUnderline);
    return object;
}

// `insert` replaces the value of an existing key, so when two entries share a key the later one
// wins.
QJsonObject settingsDataToObject(const QList<SettingsData> &settings)
{
    QJsonObject object;
    for (const SettingsData &entry : settings)
        object.insert(entry.key, entry.value);
    return object;
}

// No "ActionID", "Controller" or "Actions" is written, so reading this object back leaves those
// fields empty.
QJsonObject newActionObject(const QString &name, const QList<SettingsData> &settings,
                            int state, const StatesData &stateData, const QString &uuid)
{
    QJsonObject object;
    object.insert("Name", name);
    object.insert("Settings", settingsDataToObject(settings));
    object.insert("State", state);
    // The "States" array always holds exactly one element, built from `stateData`.
    object.insert("States", QJsonArray{statesDataToObject(stateData)});
    object.insert("UUID", uuid);
    return object;
}

void readProfileManifestFields(ProfileData &profile)
{
    // If the document's root is not an object, this is an empty object and every field below
    // becomes empty or 0.
    const QJsonObject manifest = profile.manifest.object();
    profile.DeviceModel = manifest.value("DeviceModel").toString();
    profile.DeviceUUID = manifest.value("DeviceUUID").toString();
    profile.Name = manifest.value("Name").toString();
    profile.Version = manifest.value("Version").toString();
    profile.ThemeBackground = manifest.value("ThemeBackground").toString();
    profile.ThemeBackgroundCover = manifest.value("ThemeBackgroundCover").toString();
    // Each field is overwritten unconditionally, so a missing key clears what the profile held
    // before.
    profile.ThemeBackgroundRotateAngle = manifest.value("ThemeBackgroundRotateAngle").toInt();
}
