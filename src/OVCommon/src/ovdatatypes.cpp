/*
 * Defines the positional constructors of the plain records and the multi-action test. Each
 * constructor copies its arguments into the members of the same name, except where a number is
 * turned into text. Members a constructor does not take keep their in-class defaults, e.g.
 * ActionData's Settings, Controller and the two strings the key's plugin sets.
 */
#include "OVCommon/src/ovdatatypes.h"
#include "OVCommon/src/ovbuiltinactions.h"

// coordinates joins column and row with a comma: column 2, row 1 gives "2,1". ActionData(2) uses
// the default row and gives "2,-1"; only the default constructor keeps the empty slot's "-1,-1".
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

// FontSize is stored as decimal text via QString::number: 12 becomes "12" and -1 becomes "-1",
// with no range check.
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

// Copies the manifest document as given; its fields reach Name, Version and the theme members only
// through the arguments or readProfileManifestFields.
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

// The paths are stored as given, with no resolution or checks, so the caller supplies the
// canonical path and the containing folder.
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
    // An exact, case-sensitive match against the two kinds; kMultiActionDelay and every other
    // identifier give false.
    return uuid == OVBuiltInActions::kMultiActionRoutine
        || uuid == OVBuiltInActions::kMultiActionRandom;
}
