/*
 * Keeps m_manifestProfileNameList, a list of ProfileInformation records per device UUID, and keeps
 * the front-application monitor in step with it. Only records bound to an application reach the
 * monitor. Inserting, removing and replacing a record update the list and then the monitor.
 * Renames and application changes also write one manifest key through writeManifestMember, which
 * holds m_manifestWriteMutex for the read-modify-write and then refreshes the cached ProfileData.
 * The name generators choose display names that are still free for a device, and
 * getProfileInformationList orders a device's records by the stored display order.
 */
#include "profiles/ovprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QLatin1Char>
#include <QLatin1String>
#include <QMutexLocker>

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/system/monitordisplayfrontapplicationtool.h"
#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/utilities.h"

namespace {

// Its profiles are shown as themes rather than scenes.
const QLatin1String kThemeDevice("Orvane[Q58]");

// A record counts as bound when its identifier is neither empty nor "*", so a wildcard profile is
// never handed to the monitor.
bool isApplicationBound(const ProfileInformation &profileInformation)
{
    return !profileInformation.appIdentifier.isEmpty()
        && profileInformation.appIdentifier != QLatin1String("*");
}

MonitorDisplayFrontApplicationTool *frontApplicationMonitor()
{
    return MonitorDisplayFrontApplicationTool::instance(nullptr);
}

QString translation(const QString &key, const QString &defaultText)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(key, defaultText, QString());
}

// Compares display names (name), not folder names (profileName), with a linear scan over the list.
bool hasDisplayName(const QList<ProfileInformation> &list, const QString &name)
{
    for (const ProfileInformation &entry : list) {
        if (entry.name == name)
            return true;
    }
    return false;
}

} // namespace

QHash<QString, QList<ProfileInformation>> OVProfileManager::getManifestProfileNameList()
{
    return m_manifestProfileNameList;
}

void OVProfileManager::insertManifestProfileName(const ProfileInformation &profileInformation)
{
    // Changed in place: a copy of the list per insert made the start-up
    // registration of n profiles cost n^2 copies.
    QList<ProfileInformation> &list = m_manifestProfileNameList[profileInformation.deviceUUID];
    // A duplicate is logged and dropped before the monitor call, so the monitor is never told
    // about the same record twice.
    if (list.contains(profileInformation)) {
        qCritical().noquote() << "insertManifestProfileName"
                              << QStringLiteral("The same profile is already listed");
        return;
    }
    list.append(profileInformation);
    if (isApplicationBound(profileInformation))
        frontApplicationMonitor()->addMonitorApplication(profileInformation);
}

QString OVProfileManager::getNewManifestProfileName(const QString &deviceUUID)
{
    const bool themes = deviceUUID == kThemeDevice;
    // For an unknown device value() gives an empty list, so the default name comes back at once.
    const QList<ProfileInformation> list = m_manifestProfileNameList.value(deviceUUID);
    const QString defaultName = themes
        ? translation(QStringLiteral("DefaultTheme"), QStringLiteral("默认主题"))
        : translation(QStringLiteral("DefaultScene"), QStringLiteral("默认场景"));
    if (!hasDisplayName(list, defaultName))
        return defaultName;

    const QString base = themes ? translation(QStringLiteral("Theme"), QStringLiteral("主题"))
                                : translation(QStringLiteral("Scene"), QStringLiteral("场景"));
    // The loop always ends because a list of n entries can block at most n candidates. For
    // example, if the default name and base + " 1" are both taken, base + " 2" is returned.
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!hasDisplayName(list, candidate))
            return candidate;
    }
}

QString OVProfileManager::getNewManifestProfileCopyName(const QString &deviceUUID,
                                                        const QString &name)
{
    const QList<ProfileInformation> list = m_manifestProfileNameList.value(deviceUUID);
    // Example: for "A", when "A" and "A" + copyOf are taken, "A" + copyOf + " 1" is tried next.
    if (!hasDisplayName(list, name))
        return name;
    // The tables carry their own leading space, or none.
    const QString copyOf = translation(QStringLiteral("ACopyOf"), QStringLiteral(" 的副本"));
    const QString copyName = name + copyOf;
    if (!hasDisplayName(list, copyName))
        return copyName;
    for (int n = 1;; ++n) {
        // Joined, not arg()-formatted: a user's name may hold "%1".
        const QString candidate = copyName + QLatin1Char(' ') + QString::number(n);
        if (!hasDisplayName(list, candidate))
            return candidate;
    }
}

bool OVProfileManager::existedProfileName(const ProfileInformation &profileInformation)
{
    // An empty name never counts as taken, even when an empty-named record is listed.
    if (profileInformation.name.isEmpty())
        return false;
    return hasDisplayName(m_manifestProfileNameList.value(profileInformation.deviceUUID),
                          profileInformation.name);
}

// Works on a copy of the current device's list and stores it back whole. The old record goes out
// through replaced so that callers can unregister it, and a false return makes callers write
// nothing.
bool OVProfileManager::replaceCurrentDeviceEntry(const ProfileInformation &profileInformation,
                                                 ProfileInformation &replaced)
{
    // Callers pass records of the current device.
    const QString device = Utilities::getCurrentDevice();
    QList<ProfileInformation> list = m_manifestProfileNameList.value(device);
    const qsizetype index = list.indexOf(profileInformation);
    if (index < 0)
        return false;
    replaced = list.at(index);
    list[index] = profileInformation;
    m_manifestProfileNameList.insert(device, list);
    return true;
}

// Each early return leaves the cached record as it was, so the cache never runs ahead of the file
// on disk.
void OVProfileManager::writeManifestMember(const QString &profileName, const QString &profilePath,
                                           const QString &key, const QJsonValue &value,
                                           const std::function<void(ProfileData &)> &updateRecord)
{
    const QString manifestPath =
        QDir::toNativeSeparators(profilePath + QStringLiteral("/manifest.json"));
    // Held from read to save, so another manifest write can't slip in between and be overwritten
    // by this one.
    QMutexLocker writeLocker(&m_manifestWriteMutex);
    // Writing the one key over a manifest that could not be read would
    // throw away the rest of it.
    const QJsonDocument document = readProfile(manifestPath);
    if (!document.isObject())
        return;
    QJsonObject manifest = document.object();
    manifest.insert(key, value);
    if (!saveProfile(manifestPath, manifest))
        return;

    ProfileData profile = getProfileData(profileName, profilePath);
    // An empty name or path means no record could be built, so nothing is cached.
    if (profile.profileName.isEmpty() || profile.profilePath.isEmpty())
        return;
    profile.manifest.setObject(manifest);
    // Optional hook that changes fields of the record before it is cached.
    if (updateRecord)
        updateRecord(profile);
    addTemporaryProfileData(profile);
}

void OVProfileManager::renameManifestProfileName(const ProfileInformation &profileInformation)
{
    ProfileInformation replaced;
    if (!replaceCurrentDeviceEntry(profileInformation, replaced))
        return;
    writeManifestMember(profileInformation.profileName, profileInformation.profilePath,
                        QStringLiteral("Name"), profileInformation.name);
    // The monitor replaces a record of the same profile in place.
    if (isApplicationBound(profileInformation))
        frontApplicationMonitor()->addMonitorApplication(profileInformation);
}

void OVProfileManager::saveProfileAppIdentifier(const ProfileInformation &profileInformation)
{
    ProfileInformation replaced;
    if (!replaceCurrentDeviceEntry(profileInformation, replaced))
        return;
    writeManifestMember(profileInformation.profileName, profileInformation.profilePath,
                        QStringLiteral("AppIdentifier"), profileInformation.appIdentifier);
    // Otherwise a profile moved to another application, or to none, would
    // still be switched to by its old one.
    if (isApplicationBound(replaced))
        frontApplicationMonitor()->removeMonitorApplication(replaced);
    // Added after the removal, so a record whose application stays the same ends up registered
    // again.
    if (isApplicationBound(profileInformation))
        frontApplicationMonitor()->addMonitorApplication(profileInformation);
}

void OVProfileManager::removeManifestProfileName(const ProfileInformation &profileInformation)
{
    QList<ProfileInformation> list =
        m_manifestProfileNameList.value(profileInformation.deviceUUID);
    // Equality decides which record goes; if no record matches, neither the list nor the monitor
    // changes.
    const qsizetype index = list.indexOf(profileInformation);
    if (index < 0)
        return;
    list.removeAt(index);
    m_manifestProfileNameList.insert(profileInformation.deviceUUID, list);
    if (isApplicationBound(profileInformation))
        frontApplicationMonitor()->removeMonitorApplication(profileInformation);
}

QList<ProfileInformation> OVProfileManager::getProfileInformationList(const QString &deviceUUID)
{
    const QList<ProfileInformation> list = m_manifestProfileNameList.value(deviceUUID);
    QStringList folderNames;
    for (const ProfileInformation &entry : list)
        folderNames.append(entry.profileName);

    // Folder names that are missing from the stored order go at its end, in list order. Names in
    // the order that have no record are skipped below. Example: records a,b,c with stored order
    // c,x,a give c,a,b.
    QStringList order = Utilities::getDisplayProfileList(OVCoreConfiguration::getSoftwareUUID(),
                                                         deviceUUID, folderNames);
    for (const QString &folderName : std::as_const(folderNames)) {
        if (!order.contains(folderName))
            order.append(folderName);
    }

    QList<ProfileInformation> result;
    for (const QString &folderName : std::as_const(order)) {
        for (const ProfileInformation &entry : list) {
            // Takes only the first record with that folder name.
            if (entry.profileName == folderName) {
                result.append(entry);
                break;
            }
        }
    }
    return result;
}
