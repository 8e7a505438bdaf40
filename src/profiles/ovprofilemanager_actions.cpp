/*
 * Manages the actions stored in a profile's cached manifest. It draws action IDs that no cached
 * action uses, renews the IDs of multi-action items, and inserts, updates or removes the action at
 * a grid position. Each edit holds m_manifestWriteMutex, copies the cached ProfileData, rebuilds
 * its "Actions" object keyed by coordinates, puts it back into the manifest and hands the profile
 * to addTemporaryProfileData. Insertion and removal save the manifest file first and refresh the
 * cache only when the save succeeds, while the temporary update changes the cache alone.
 */
#include "profiles/ovprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QLatin1String>
#include <QMutexLocker>

#include "OVCommon/src/utilities.h"
#include "profiles/ovpasswordsweeper.h"

namespace {

// A cached document that is no JSON object cannot take an action.
bool hasManifestObject(const ProfileData &profile)
{
    return profile.manifest.isObject();
}

// Builds an ID of five random groups of 8, 4, 4, 4 and 12 characters joined by hyphens. Nothing
// here checks it against existing IDs; getTheUniqueActionID does that.
QString drawActionID()
{
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(Utilities::getRandomString(8, false, true),
             Utilities::getRandomString(4, false, true),
             Utilities::getRandomString(4, false, true),
             Utilities::getRandomString(4, false, true),
             Utilities::getRandomString(12, false, true));
}

} // namespace

// Gathers each ActionID in the given profiles. That is the top-level ID of every action and, for
// multi-action entries, the "ActionID" of each nested item. Empty IDs are skipped, so "" is never
// treated as taken. For example, a multi-action with ID "m" holding items "a" and "b" adds three
// entries.
QSet<QString> OVProfileManager::collectActionIDs(const QList<ProfileData> &profiles)
{
    QSet<QString> used;
    for (const ProfileData &profile : profiles) {
        const QList<ActionData> actions = ProfileDataToActionDataList(profile);
        for (const ActionData &action : actions) {
            if (isMultiActionUUID(action.UUID)) {
                for (const QJsonValue &item : action.Actions) {
                    const QString id = item.toObject().value("ActionID").toString();
                    if (!id.isEmpty())
                        used.insert(id);
                }
            }
            if (!action.ActionID.isEmpty())
                used.insert(action.ActionID);
        }
    }
    return used;
}

QString OVProfileManager::getTheUniqueActionID()
{
    // Held while drawing so the cache cannot change under the check.
    QMutexLocker locker(&m_profileDataMutex);
    // The used set is computed once, and candidates are redrawn until one is not in it.
    const QSet<QString> used = collectActionIDs(m_profileDataList);
    QString candidate;
    do {
        candidate = drawActionID();
    } while (used.contains(candidate));
    return candidate;
}

// Returns a copy of items in which each element carries a newly drawn "ActionID", replacing any ID
// it had. toObject() yields an empty object for a non-object element, so such an entry becomes an
// object holding only the ID. Each draw takes the mutex again and checks only the cached profiles.
QJsonArray OVProfileManager::withNewItemActionIDs(const QJsonArray &items)
{
    QJsonArray renewed;
    for (const QJsonValue &value : items) {
        QJsonObject item = value.toObject();
        item.insert("ActionID", getTheUniqueActionID());
        renewed.append(item);
    }
    return renewed;
}

// Passes the action IDs unchanged to the password sweeper's sweep.
void OVProfileManager::forgetPasswords(const QSet<QString> &actionIds)
{
    m_passwordSweeper->sweep(actionIds);
}

// Returns the password keys of a profile's manifest. A cached profile is used when hasProfileData
// finds one; otherwise manifest.json is read from the folder.
QSet<QString> OVProfileManager::storedPasswordKeys(const QString &profileName,
                                                  const QString &folderPath)
{
    if (hasProfileData(profileName, folderPath))
        return OVPasswordSweeper::passwordKeys(getProfileData(profileName, folderPath).manifest);
    const QString manifestPath =
        QDir::toNativeSeparators(folderPath + QStringLiteral("/manifest.json"));
    // A folder reserved for a child and never filled holds no manifest.
    if (!QFileInfo::exists(manifestPath))
        return {};
    return OVPasswordSweeper::passwordKeys(readProfile(manifestPath));
}

// Builds the profile's action list and discards it; the call has no other effect here.
void OVProfileManager::debugProfileData(const ProfileData &profile)
{
    const QList<ActionData> actions = ProfileDataToActionDataList(profile);
    Q_UNUSED(actions)
}

// Forwards every argument unchanged to newActionObject.
QJsonObject OVProfileManager::prepareActionJsonObject(const QString &name,
                                                      const QList<SettingsData> &settings,
                                                      int state, const StatesData &stateData,
                                                      const QString &uuid)
{
    return newActionObject(name, settings, state, stateData, uuid);
}

// Changes only the cached copy of the action at actionData.coordinates and never writes the file.
// An action already at those coordinates is replaced. The method returns false only when the cache
// holds no manifest object.
bool OVProfileManager::onUpdateActionTmpData(const QString &tmpCurrentProfileName,
                                             const QString &tmpCurrentProfilePath,
                                             const ActionData &actionData)
{
    QMutexLocker writeLocker(&m_manifestWriteMutex);
    ProfileData profile = getProfileData(tmpCurrentProfileName, tmpCurrentProfilePath);
    if (!hasManifestObject(profile)) {
        qCritical().noquote() << "onUpdateActionTmpData" << QStringLiteral("The profile data is empty");
        return false;
    }
    QJsonObject manifest = profile.manifest.object();
    // A manifest without "Actions" is left unchanged and still reported as success, so callers
    // cannot tell it apart from an update.
    if (!manifest.contains("Actions"))
        return true;

    QJsonObject actions = manifest.value("Actions").toObject();
    actions.insert(actionData.coordinates, actionDataToCachedObject(actionData));
    manifest.insert("Actions", actions);
    profile.manifest.setObject(manifest);
    addTemporaryProfileData(profile);
    return true;
}

bool OVProfileManager::onInsertAction(const QString &tmpCurrentProfileName,
                                      const QString &tmpCurrentProfilePath,
                                      const ActionData &actionData)
{
    QMutexLocker writeLocker(&m_manifestWriteMutex);
    ProfileData profile;
    // For controller "btn", the profile is looked up by actionData.Icon, both as name and as a
    // folder under the profile root, and the given name and path are ignored.
    if (actionData.Controller == QLatin1String("btn")) {
        // A scene button always belongs to its device's button profile.
        const QString buttonProfilePath = QDir::toNativeSeparators(
            Utilities::getOrvaneProfilePath() + QStringLiteral("/") + actionData.Icon);
        profile = getProfileData(actionData.Icon, buttonProfilePath);
    } else {
        profile = getProfileData(tmpCurrentProfileName, tmpCurrentProfilePath);
    }
    if (!hasManifestObject(profile)) {
        qCritical().noquote() << "onInsertAction" << QStringLiteral("The profile data is empty");
        return false;
    }

    QJsonObject manifest = profile.manifest.object();
    // A missing "Actions" key yields an empty object, so insertion creates the map, unlike
    // onUpdateActionTmpData. An action at the same coordinates is overwritten.
    QJsonObject actions = manifest.value("Actions").toObject();
    actions.insert(actionData.coordinates, Utilities::getActionDataObject(actionData));
    manifest.insert("Actions", actions);
    profile.manifest.setObject(manifest);
    // The cache follows the file: an unsaved action is not cached either.
    if (!saveProfile(profile.manifestPath, profile.manifest))
        return false;
    addTemporaryProfileData(profile);
    return true;
}

// Removes the action keyed "column,row". For example, column 2 and row 5 give the key "2,5".
bool OVProfileManager::onRemoveAction(const QString &tmpCurrentProfileName,
                                      const QString &tmpCurrentProfilePath, qint32 column,
                                      qint32 row)
{
    QMutexLocker writeLocker(&m_manifestWriteMutex);
    ProfileData profile = getProfileData(tmpCurrentProfileName, tmpCurrentProfilePath);
    if (!hasManifestObject(profile)) {
        qCritical().noquote() << QStringLiteral("The profile data is empty");
        return false;
    }

    QJsonObject manifest = profile.manifest.object();
    QJsonObject actions = manifest.value("Actions").toObject();
    const QString position = QStringLiteral("%1,%2").arg(column).arg(row);
    // An empty position returns true without saving, so the cache and file stay as they are.
    if (!actions.contains(position))
        return true;
    actions.remove(position);
    manifest.insert("Actions", actions);
    profile.manifest.setObject(manifest);
    // As in onInsertAction, the cache is refreshed only after a successful save.
    if (!saveProfile(profile.manifestPath, profile.manifest))
        return false;
    addTemporaryProfileData(profile);
    return true;
}
