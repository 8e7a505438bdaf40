#include "OVCommon/src/ovdatatypes.h"
#include "OVCommon/src/ovbuiltinactions.h"

namespace {

// Readers that take a key only when it is present. A present key of the wrong
// type still replaces the current value with the type's empty value.
void readString(const QJsonObject &object, const QString &key, QString &target)
{
    if (object.contains(key))
        target = object.value(key).toString();
}

void readArray(const QJsonObject &object, const QString &key, QJsonArray &target)
{
    if (object.contains(key))
        target = object.value(key).toArray();
}

void readObject(const QJsonObject &object, const QString &key, QJsonObject &target)
{
    if (object.contains(key))
        target = object.value(key).toObject();
}

void readBool(const QJsonObject &object, const QString &key, bool &target)
{
    if (object.contains(key))
        target = object.value(key).toBool();
}

// A value that is not a whole number reads as 0.
void readInt(const QJsonObject &object, const QString &key, int &target)
{
    if (object.contains(key))
        target = object.value(key).toInt();
}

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
    readString(object, "Name", profiles.Name);
    readString(object, "DeviceType", profiles.DeviceType);
    readBool(object, "Readonly", profiles.Readonly);
    readBool(object, "DontAutoSwitchWhenInstalled", profiles.DontAutoSwitchWhenInstalled);
    return profiles;
}

QList<OSData> readOS(const QJsonArray &array)
{
    QList<OSData> list;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        OSData os;
        readString(object, "Platform", os.Platform);
        readString(object, "MinimumVersion", os.MinimumVersion);
        list.append(os);
    }
    return list;
}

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
    if (pair.size() == 2)
        size = QSize(pair.at(0).toInt(), pair.at(1).toInt());
}

// One member of a manifest's "Actions" object; the member name is the position.
ActionData readManifestAction(const QString &position, const QJsonValue &value)
{
    ActionData action;
    const QJsonObject object = value.toObject();
    if (object.isEmpty())
        return action;
    action.coordinates = position;
    readString(object, "ActionID", action.ActionID);
    readArray(object, "Actions", action.Actions);
    readString(object, "Name", action.Name);
    readObject(object, "Settings", action.Settings);
    readInt(object, "State", action.State);
    readArray(object, "States", action.States);
    readString(object, "UUID", action.UUID);
    readString(object, "setTitleString", action.setTitleString);
    readString(object, "setImageString", action.setImageString);
    return action;
}

} // namespace

ActionData::ActionData(int column, int row, const QString &actionId, const QJsonArray &actions,
                       const QString &icon, const QString &name,
                       const QString &propertyInspectorPath, int state,
                       const QJsonArray &states, const QJsonArray &controllers,
                       bool supportedInMultiActions, bool onlySupportedInMultiActions,
                       const QString &tooltip, const QString &uuid, bool disableCaching,
                       bool visibleInActionsList, bool userTitleEnabled)
    : coordinates(QStringLiteral("%1,%2").arg(column).arg(row)),
      ActionID(actionId),
      Actions(actions),
      Icon(icon),
      Name(name),
      PropertyInspectorPath(propertyInspectorPath),
      State(state),
      States(states),
      Controllers(controllers),
      SupportedInMultiActions(supportedInMultiActions),
      OnlySupportedInMultiActions(onlySupportedInMultiActions),
      Tooltip(tooltip),
      UUID(uuid),
      DisableCaching(disableCaching),
      VisibleInActionsList(visibleInActionsList),
      UserTitleEnabled(userTitleEnabled)
{
}

ActionData::ActionData(const QJsonObject &object)
{
    readString(object, "coordinates", coordinates);
    readString(object, "ActionID", ActionID);
    readArray(object, "Actions", Actions);
    readString(object, "Icon", Icon);
    readString(object, "Name", Name);
    readObject(object, "Settings", Settings);
    readString(object, "PropertyInspectorPath", PropertyInspectorPath);
    readArray(object, "States", States);
    readArray(object, "Controllers", Controllers);
    readBool(object, "SupportedInMultiActions", SupportedInMultiActions);
    readBool(object, "OnlySupportedInMultiActions", OnlySupportedInMultiActions);
    readString(object, "Tooltip", Tooltip);
    readString(object, "UUID", UUID);
    readBool(object, "DisableCaching", DisableCaching);
    readBool(object, "VisibleInActionsList", VisibleInActionsList);
    readBool(object, "UserTitleEnabled", UserTitleEnabled);
    readString(object, "setTitleString", setTitleString);
    readString(object, "setImageString", setImageString);
}

StatesData::StatesData(const QString &image, const QString &multiActionImage,
                       const QString &name, const QString &title, bool showTitle,
                       const QString &titleColor, const QString &titleAlignment,
                       const QString &fontFamily, const QString &fontStyle, int fontSize,
                       bool fontUnderline)
    : Image(image),
      MultiActionImage(multiActionImage),
      Name(name),
      Title(title),
      ShowTitle(showTitle),
      TitleColor(titleColor),
      TitleAlignment(titleAlignment),
      FontFamily(fontFamily),
      FontStyle(fontStyle),
      FontSize(QString::number(fontSize)),
      FontUnderline(fontUnderline)
{
}

ProfileData::ProfileData(const QString &profileName, const QString &profilePath,
                         const QString &manifestPath, const QJsonDocument &manifest,
                         const QString &deviceModel, const QString &deviceUUID,
                         const QString &deviceSerialNumber, const QString &name,
                         const QString &version, const QString &themeBackground,
                         const QString &themeBackgroundCover, int themeBackgroundRotateAngle)
    : profileName(profileName),
      profilePath(profilePath),
      manifestPath(manifestPath),
      manifest(manifest),
      DeviceModel(deviceModel),
      DeviceUUID(deviceUUID),
      DeviceSerialNumber(deviceSerialNumber),
      Name(name),
      Version(version),
      ThemeBackground(themeBackground),
      ThemeBackgroundCover(themeBackgroundCover),
      ThemeBackgroundRotateAngle(themeBackgroundRotateAngle)
{
}

PluginData::PluginData(const QJsonObject &manifest)
{
    if (manifest.contains("Actions")) {
        for (const QJsonValue &value : manifest.value("Actions").toArray())
            Actions.append(ActionData(value.toObject()));
    }
    readString(manifest, "Author", Author);
    readString(manifest, "Category", Category);
    readString(manifest, "CategoryIcon", CategoryIcon);
    readString(manifest, "CodePath", CodePath);
    readString(manifest, "CodePathMac", CodePathMac);
    readString(manifest, "CodePathWin", CodePathWin);
    readString(manifest, "Description", Description);
    readString(manifest, "Icon", Icon);
    readString(manifest, "Name", Name);
    if (manifest.contains("Profiles"))
        Profiles = readProfiles(manifest.value("Profiles").toObject());
    readString(manifest, "PropertyInspectorPath", PropertyInspectorPath);
    readWindowSize(manifest, DefaultWindowSize);
    readString(manifest, "URL", URL);
    readString(manifest, "Version", Version);
    readInt(manifest, "SDKVersion", SDKVersion);
    if (manifest.contains("OS"))
        OS = readOS(manifest.value("OS").toArray());
    if (manifest.contains("Software"))
        readString(manifest.value("Software").toObject(), "MinimumVersion",
                   Software.MinimumVersion);
    if (manifest.contains("ApplicationsToMonitor"))
        ApplicationsToMonitor =
            readApplicationsToMonitor(manifest.value("ApplicationsToMonitor").toObject());
    readBool(manifest, "PrivateAPI", PrivateAPI);
}

FileInformation::FileInformation(const QString &baseName, const QString &fileName,
                                 const QString &filePath, const QString &originalFilePath,
                                 const QString &canonicalFilePath, const QString &path,
                                 const QPixmap &icon)
    : baseName(baseName),
      fileName(fileName),
      filePath(filePath),
      originalFilePath(originalFilePath),
      canonicalFilePath(canonicalFilePath),
      path(path),
      icon(icon)
{
}

bool isMultiActionUUID(const QString &uuid)
{
    return uuid == OVBuiltInActions::kMultiActionRoutine
        || uuid == OVBuiltInActions::kMultiActionRandom;
}

QList<ActionData> ProfileDataToActionDataList(const ProfileData &profile)
{
    QList<ActionData> list;
    if (profile.manifest.isEmpty() || !profile.manifest.isObject())
        return list;
    const QJsonObject manifest = profile.manifest.object();
    if (!manifest.contains("Actions"))
        return list;
    // QJsonObject iterates its members in ascending key order.
    const QJsonObject actions = manifest.value("Actions").toObject();
    for (auto it = actions.constBegin(); it != actions.constEnd(); ++it)
        list.append(readManifestAction(it.key(), it.value()));
    return list;
}
