/*
 * Loads profile manifests from disk into the manager's cache. loadCurrentProfileData settles which
 * device and profile are current, falling back to the device's first listed profile or to a new
 * one, and saves that choice. loadProfile reads a main profile, fixes its page list and its
 * default scene name, and writes it back only if something changed. It then caches each
 * ".ovProfile" child folder under its "profiles" folder. Manifest reads run under
 * m_manifestWriteMutex. deleteProfile collects the password keys of a main profile and all its
 * children and drops their cache records, then deletes the folder and forgets the keys.
 */
#include "profiles/ovprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QJsonArray>
#include <QJsonValue>
#include <QLatin1String>
#include <QMutexLocker>

#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/utilities.h"

namespace {

// Only child folders whose names end in this suffix are loaded as children.
const QLatin1String kProfileExtension(".ovProfile");

// A key into the translation tables, with the text used when the key has no translation.
struct DefaultSceneName
{
    const char *key;
    const char *defaultText;
};

// Default profiles arrive named in the language they were made in; these
// names follow the user's language instead.
const DefaultSceneName kDefaultSceneNames[] = {
    {"DefaultScene", "默认场景"},
    {"MessageBoardScene", "信息看板"},
    {"PopularWebsiteScene", "常用网站"},
    {"WindowsControlScene", "WINDOWS 控制"},
    {"MacControlScene", "Mac控制"},
    {"TouchbarScene", "Touchbar"},
    {"MusicConsoleScene", "音乐控制台"},
    {"LiveOBSControlScene", "直播 OBS 控制"},
};

void logUnknownProfile()
{
    qCritical().noquote() << QStringLiteral("The current profile is not recognised");
}

// Page names become folder paths for whoever shows the pages; one that could
// leave the profile counts as missing.
QString safePageName(const QJsonValue &value)
{
    const QString name = value.toString();
    // An empty name passes through as empty, so an absent "Current" is not logged as unsafe.
    if (name.isEmpty() || OVProfileManager::isSafeChildFolderName(name))
        return name;
    qWarning().noquote() << "Unsafe page name ignored:" << name;
    return QString();
}

// Points "Current" at a listed page, the main profile's own when it was
// empty or unlisted. True when "Pages" changed.
bool repairPages(QJsonObject &manifest, const QString &folderName)
{
    // Example: Current "y" with Pages ["a","x"] finds "y" unlisted. Current becomes folderName and
    // replaces "a", giving [folderName,"x"]. An all-safe list whose Current is listed returns
    // false and stays untouched.
    QJsonObject pages = manifest.value("Pages").toObject();
    if (pages.isEmpty())
        return false;
    QString current = safePageName(pages.value("Current"));
    // A "Current" that was unsafe counts as a change even when it was dropped to empty.
    bool dropped = current != pages.value("Current").toString();
    QJsonArray list;
    for (const QJsonValue &page : pages.value("Pages").toArray()) {
        if (safePageName(page) != page.toString())
            dropped = true;
        else
            list.append(page);
    }
    const bool currentListed = !current.isEmpty() && list.contains(current);
    if (currentListed && !dropped)
        return false;
    // When Current is still listed, only the unsafe entries are removed.
    if (!currentListed) {
        current = folderName;
        if (list.isEmpty())
            list.append(folderName);
        else
            list[0] = folderName;
    }
    pages.insert("Current", current);
    pages.insert("Pages", list);
    manifest.insert("Pages", pages);
    return true;
}

// True when the name was a default scene name of another language.
bool localiseSceneName(ProfileData &profile)
{
    // Stops at the first default scene whose current-language text differs from the name. A name
    // that already matches its translation leaves the record unchanged.
    for (const DefaultSceneName &scene : kDefaultSceneNames) {
        const QString key = QString::fromUtf8(scene.key);
        if (!Utilities::isSceneNameExist(key, profile.Name))
            continue;
        const QString text =
            Utilities::getCurrentLanguageSceneName(key, QString::fromUtf8(scene.defaultText));
        if (text == profile.Name)
            continue;
        profile.Name = text;
        return true;
    }
    return false;
}

} // namespace

QJsonDocument OVProfileManager::loadCurrentProfileData()
{
    QString device = Utilities::getCurrentDevice();
    QString profileName;
    QString profilePath;
    // In the other branch profileName and profilePath stay empty, so the fallback below always
    // runs for a replacement device.
    if (Utilities::isSoftwareSupportDevice(device)) {
        Utilities::getDeviceConfig(device, profileName, profilePath);
    } else {
        device = OVCoreConfiguration::getDeviceByDeviceInfoName(
            OVCoreConfiguration::getSupportedDefaultDevice());
        Utilities::saveCurrentDevice(device);
    }
    if (device.isEmpty())
        return QJsonDocument();

    // The saved config is cleared before a profile is picked and saved again after, so a failure
    // in between leaves no stale path behind.
    if (profileName.isEmpty() || profilePath.isEmpty() || !QFileInfo::exists(profilePath)) {
        Utilities::saveDeviceConfig(device, QString(), QString());
        const QList<ProfileInformation> list = m_manifestProfileNameList.value(device);
        if (!list.isEmpty()) {
            profileName = list.first().profileName;
            profilePath = list.first().profilePath;
        } else {
            // Only when the device has no listed profile at all.
            const ProfileData created = createProfile(device, QString());
            profileName = created.profileName;
            profilePath = created.profilePath;
        }
        Utilities::saveDeviceConfig(device, profileName, profilePath);
    }
    QMutexLocker writeLocker(&m_manifestWriteMutex);
    return readProfile(profilePath + QStringLiteral("/manifest.json"));
}

ProfileData OVProfileManager::profileRecord(const QString &profileName, const QString &folderPath)
{
    ProfileData profile;
    profile.profileName = profileName;
    profile.profilePath = folderPath;
    profile.manifestPath = folderPath + QStringLiteral("/manifest.json");
    return profile;
}

ProfileData OVProfileManager::loadProfile(const QString &mainProfileName)
{
    const QString folderPath = mainProfileFolderPath(mainProfileName);
    if (folderPath.isEmpty()) {
        logUnknownProfile();
        return ProfileData();
    }
    ProfileData profile = profileRecord(mainProfileName, folderPath);

    // With no manifest the record keeps its names and paths but is not cached, and its children
    // are still loaded.
    if (QFile::exists(profile.manifestPath)) {
        QMutexLocker writeLocker(&m_manifestWriteMutex);
        profile.manifest = readProfile(profile.manifestPath);
        if (!profile.manifest.isEmpty()) {
            readProfileManifestFields(profile);
            QJsonObject manifest = profile.manifest.object();
            bool changed = repairPages(manifest, mainProfileName);
            if (localiseSceneName(profile)) {
                manifest.insert("Name", profile.Name);
                changed = true;
            }
            // Written back only when something changed, so unchanged manifests are not rewritten
            // on every load.
            if (changed) {
                profile.manifest.setObject(manifest);
                saveProfile(profile.manifestPath, profile.manifest);
            }
        }
        addTemporaryProfileData(profile);
    }
    loadChildProfiles(mainProfileName, folderPath);
    return profile;
}

void OVProfileManager::loadChildProfiles(const QString &mainProfileName,
                                         const QString &folderPath)
{
    const QDir children(QDir::toNativeSeparators(folderPath + QStringLiteral("/profiles")));
    if (!children.exists())
        return;
    const QFileInfoList entries = children.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                         QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.absoluteFilePath().endsWith(kProfileExtension))
            loadFolderActionProfile(mainProfileName, entry.fileName());
    }
}

ProfileData OVProfileManager::loadFolderActionProfile(const QString &mainProfileName,
                                                      const QString &childProfileName)
{
    const QString folderPath =
        childFolderPath(mainProfileFolderPath(mainProfileName), childProfileName);
    // An empty path here means the main or child name was refused, and it is logged like an
    // unknown profile.
    if (folderPath.isEmpty()) {
        logUnknownProfile();
        return ProfileData();
    }
    ProfileData profile = profileRecord(childProfileName, folderPath);
    if (QFile::exists(profile.manifestPath)) {
        // Read and cached under one lock: an old manifest is rewritten on its
        // first read, and the record must not overwrite a newer one that the
        // multi-action worker saved in between.
        QMutexLocker writeLocker(&m_manifestWriteMutex);
        profile.manifest = readProfile(profile.manifestPath);
        addTemporaryProfileData(profile);
    }
    return profile;
}

ProfileData OVProfileManager::switchProfile(const QString &deviceUUID, QString &profileName,
                                            QString &profilePath)
{
    ProfileData profile;
    // The given profile is kept only if its manifest names this device. Otherwise a new profile is
    // created and handed back through both reference arguments.
    if (!profileName.isEmpty() && !profilePath.isEmpty() && QFileInfo::exists(profilePath))
        profile = getProfileData(profileName, profilePath);
    if (!profile.profileName.isEmpty() && !profile.profilePath.isEmpty()
        && profile.manifest.object().value("DeviceUUID").toString() == deviceUUID)
        return profile;

    Utilities::saveDeviceConfig(deviceUUID, QString(), QString());
    const ProfileData created = createProfile(deviceUUID, QString());
    profileName = created.profileName;
    profilePath = created.profilePath;
    Utilities::saveDeviceConfig(deviceUUID, profileName, profilePath);
    return created;
}

bool OVProfileManager::deleteProfile(const QString &mainProfileName)
{
    if (mainProfileName.isEmpty())
        return false;
    const QString folderPath = mainProfileFolderPath(mainProfileName);
    if (folderPath.isEmpty()) {
        qWarning().noquote() << "Profile folder name ignored, it leaves the profiles:"
                             << mainProfileName;
        return false;
    }
    if (!QFileInfo::exists(folderPath))
        return false;

    const QString childrenFolder = folderPath + QStringLiteral("/profiles");
    const QStringList children =
        QDir(childrenFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // Keys for the main profile and every child folder are gathered while the folders still exist.
    QSet<QString> passwords = storedPasswordKeys(mainProfileName, folderPath);
    for (const QString &child : children) {
        const QString childPath =
            QDir::toNativeSeparators(childrenFolder + QStringLiteral("/") + child);
        passwords.unite(storedPasswordKeys(child, childPath));
        // A child without a cache record is only logged; deletion goes on.
        if (!removeTemporaryProfileData(child, childPath))
            qCritical().noquote() << "Can not find profile";
    }
    if (!removeTemporaryProfileData(mainProfileName, folderPath))
        qCritical().noquote() << "Can not find profile";

    const bool deleted = Utilities::deleteFileOrFolder(folderPath);
    // Whatever is left of the folder is read again by the check.
    forgetPasswords(passwords);
    if (!deleted) {
        qCritical().noquote() << "Could not delete the profile folder:" << folderPath;
        return false;
    }
    return true;
}
