/*
 * Creates main and button profiles on disk and checks the folder names of profiles. A new main
 * profile gets a randomly drawn ".ovProfile" folder, reserved by creating it, plus "profiles" and
 * "Images" subfolders. Its manifest is saved next, and only after that succeeds is the profile
 * added to the name list and the cache. isSafeChildFolderName and childFolderPath limit names to
 * one path component ending in ".ovProfile", which the page code also relies on. The theme setters
 * pass one manifest member and a matching cache update to writeManifestMember.
 */
#include "profiles/ovprofilemanager.h"

#include <QChar>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QLatin1Char>
#include <QLatin1String>
#include <QMutexLocker>
#include <QStringList>

#include "OVCommon/src/utilities.h"

namespace {

const QLatin1String kProfileExtension(".ovProfile");
const QLatin1String kDeviceModel("31KQE7702");
const QLatin1String kVersion("1.0");
// Its profiles are themes with a background.
const QLatin1String kThemeDevice("Orvane[Q58]");
// Its profiles carry their page list from the start.
const QLatin1String kPagesDevice("Orvane-Q73");

QString nativeJoin(const QString &folder, const QString &name)
{
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

bool makeFolder(const QString &path)
{
    if (QFileInfo::exists(path) || QDir().mkdir(path))
        return true;
    qCritical().noquote() << QStringLiteral("Cannot create the folder: ") + path;
    return false;
}

// Five random segments of 8, 4, 4, 4 and 12 characters joined by hyphens, shaped like
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx.ovProfile".
QString drawProfileFolderName()
{
    return QStringLiteral("%1-%2-%3-%4-%5.ovProfile")
        .arg(Utilities::getRandomString(8, true, false),
             Utilities::getRandomString(4, true, false),
             Utilities::getRandomString(4, true, false),
             Utilities::getRandomString(4, true, false),
             Utilities::getRandomString(12, true, false));
}

QJsonObject newMainManifest(const ProfileData &profile)
{
    QJsonObject manifest{{"Actions", QJsonObject()},
                         {"DeviceModel", profile.DeviceModel},
                         {"DeviceUUID", profile.DeviceUUID},
                         {"DeviceSerialNumber", profile.DeviceSerialNumber},
                         {"Name", profile.Name},
                         {"Version", profile.Version}};
    // Theme devices start with empty background members and angle 0, which the theme setters below
    // later overwrite.
    if (profile.DeviceUUID == kThemeDevice) {
        manifest.insert("ThemeBackground", QString());
        manifest.insert("ThemeBackgroundCover", QString());
        manifest.insert("ThemeBackgroundRotateAngle", 0);
    }
    // The page list starts with the profile's own folder name as its only and current page.
    if (profile.DeviceUUID == kPagesDevice) {
        manifest.insert("Pages", QJsonObject{{"Current", profile.profileName},
                                             {"Pages", QJsonArray{profile.profileName}}});
    }
    return manifest;
}

} // namespace

bool OVProfileManager::isSafeChildFolderName(const QString &name)
{
    // The ending also rules out "", "." and "..".
    if (!name.endsWith(kProfileExtension))
        return false;
    // One component on every platform: no separator, no drive prefix.
    for (const QChar c : name) {
        // Rejecting ':' blocks drive prefixes such as "C:x.ovProfile", and a NUL character would
        // end the path early in native file calls.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c == QChar(0))
            return false;
    }
    return true;
}

QString OVProfileManager::childFolderPath(const QString &mainProfilePath, const QString &name)
{
    if (mainProfilePath.isEmpty())
        return QString();
    const QString childrenFolder =
        QDir::cleanPath(QDir::fromNativeSeparators(mainProfilePath) + QStringLiteral("/profiles"));
    const QString cleaned = QDir::cleanPath(childrenFolder + QLatin1Char('/') + name);
    // The second check resolves "." and ".." in the joined path and requires it to lie strictly
    // inside the children folder. An empty name logs nothing and still returns an empty string.
    if (!isSafeChildFolderName(name) || !cleaned.startsWith(childrenFolder + QLatin1Char('/'))) {
        if (!name.isEmpty())
            qWarning().noquote() << "Profile folder name ignored, it leaves its profile:" << name;
        return QString();
    }
    // The result is built from the uncleaned main path: "P" and "a.ovProfile" give
    // "P/profiles/a.ovProfile" with the platform's separators.
    return QDir::toNativeSeparators(mainProfilePath + QStringLiteral("/profiles/") + name);
}

QString OVProfileManager::mainProfileFolderPath(const QString &name)
{
    if (!isSafeChildFolderName(name))
        return QString();
    return nativeJoin(Utilities::getOrvaneProfilePath(), name);
}

QString OVProfileManager::getNewOVProfileName(const QString &mainProfileName)
{
    const QString root = Utilities::getOrvaneProfilePath();
    QString childrenFolder;
    // An empty mainProfileName draws a main-profile name; otherwise the name must also be free
    // inside that main profile's "profiles" folder.
    if (!mainProfileName.isEmpty()) {
        if (!isSafeChildFolderName(mainProfileName)) {
            qCritical().noquote() << QStringLiteral("Cannot create the profile folder: ") + mainProfileName;
            return QString();
        }
        childrenFolder = nativeJoin(root, mainProfileName + QStringLiteral("/profiles"));
    }

    QString name;
    QString candidate;
    // Redraws until the name is free in the root and, for a child, in the children folder too, so
    // a child name never matches an existing main profile folder.
    for (;;) {
        name = drawProfileFolderName();
        candidate = nativeJoin(root, name + QLatin1Char('/'));
        if (QFileInfo::exists(candidate))
            continue;
        if (childrenFolder.isEmpty())
            break;
        candidate = nativeJoin(childrenFolder, name + QLatin1Char('/'));
        if (!QFileInfo::exists(candidate))
            break;
    }
    // Creating the folder reserves the name.
    if (!QDir().mkdir(candidate)) {
        qCritical().noquote() << QStringLiteral("Cannot create the profile folder: ") + candidate;
        return QString();
    }
    return name;
}

QString OVProfileManager::getCustomImagesName(const QString &profilePath, const QString &suffix)
{
    const QDir images(QDir::toNativeSeparators(profilePath + QStringLiteral("/Images/")));
    // Hidden and system entries are listed too, so no existing name of any kind is reused; a
    // missing Images folder means nothing is taken.
    const QStringList taken = images.exists()
        ? images.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        : QStringList();
    QString name;
    do {
        // The name is checked only against the listing taken above; no file is created here, so
        // the caller must write it.
        name = Utilities::getRandomString(27, true, false);
    } while (taken.contains(name + QLatin1Char('.') + suffix, Qt::CaseSensitive));
    return name + QLatin1Char('.') + suffix;
}

ProfileData OVProfileManager::createProfile(const QString &deviceUUID,
                                            const QString &serialNumber)
{
    if (!Utilities::isSoftwareSupportDevice(deviceUUID))
        return ProfileData();
    const QString root = Utilities::getOrvaneProfilePath();
    // The root is created one level deep if missing; its parent must exist.
    if (!makeFolder(root))
        return ProfileData();
    const QString folderName = getNewOVProfileName(QString());
    if (folderName.isEmpty())
        return ProfileData();

    ProfileData profile;
    profile.profileName = folderName;
    profile.profilePath = nativeJoin(root, folderName);
    // The profile folder already exists from getNewOVProfileName, so makeFolder succeeds on it;
    // only the two subfolders are new.
    if (!makeFolder(profile.profilePath)
        || !makeFolder(nativeJoin(profile.profilePath, QStringLiteral("profiles")))
        || !makeFolder(nativeJoin(profile.profilePath, QStringLiteral("Images"))))
        return profile;

    const QString manifestPath = profile.profilePath + QStringLiteral("/manifest.json");
    ProfileData created = profile;
    created.manifestPath = manifestPath;
    created.DeviceModel = kDeviceModel;
    created.DeviceUUID = deviceUUID;
    created.DeviceSerialNumber = serialNumber;
    created.Name = getNewManifestProfileName(deviceUUID);
    created.Version = kVersion;
    created.manifest = QJsonDocument(newMainManifest(created));

    // Written before it is listed: a profile whose manifest failed stays out
    // of the lists and the cache.
    if (!saveProfile(manifestPath, created.manifest))
        return profile;
    insertManifestProfileName(ProfileInformation{folderName, created.profilePath, deviceUUID,
                                                 created.Name, QString(), QString()});
    addTemporaryProfileData(created);
    return created;
}

ProfileData OVProfileManager::createBtnProfile(const QString &deviceUUID,
                                               const QString &serialNumber)
{
    if (!Utilities::isSoftwareSupportDevice(deviceUUID))
        return ProfileData();
    const QString root = Utilities::getOrvaneProfilePath();
    if (!makeFolder(root))
        return ProfileData();

    ProfileData profile;
    // The folder name is fixed per device, for example UUID "U1" gives "btn_U1", so repeated calls
    // reuse one folder instead of drawing a new one.
    profile.profileName = QStringLiteral("btn_%1").arg(deviceUUID);
    profile.profilePath = nativeJoin(root, profile.profileName);
    if (!makeFolder(profile.profilePath))
        return profile;
    const QString manifestPath = profile.profilePath + QStringLiteral("/manifest.json");

    // An existing manifest is loaded instead of replaced; it is cached but not passed to
    // insertManifestProfileName again.
    if (QFileInfo::exists(manifestPath)) {
        qCritical().noquote() << QStringLiteral("The file already exists: ") + manifestPath;
        profile.manifestPath = manifestPath;
        {
            // readProfile may rewrite the file when it upgrades legacy keys; holding
            // m_manifestWriteMutex keeps that apart from saveProfilePages, which takes the same
            // lock.
            QMutexLocker writeLocker(&m_manifestWriteMutex);
            profile.manifest = readProfile(manifestPath);
        }
        // A missing or unparsable manifest gives an empty document, leaving DeviceModel empty
        // while the record is still cached.
        if (!profile.manifest.isEmpty())
            profile.DeviceModel = profile.manifest.object().value("DeviceModel").toString();
        addTemporaryProfileData(profile);
        return profile;
    }

    ProfileData created = profile;
    created.manifestPath = manifestPath;
    created.DeviceModel = QStringLiteral("btn");
    created.DeviceSerialNumber = serialNumber;
    created.Version = kVersion;
    // The button manifest has an empty "DeviceUUID" and no "Name" or "Version"; serial number and
    // version exist only on the cached record.
    created.manifest = QJsonDocument(QJsonObject{
        {"Actions", QJsonObject()}, {"DeviceModel", created.DeviceModel}, {"DeviceUUID", QString()}});
    if (!saveProfile(manifestPath, created.manifest))
        return profile;
    insertManifestProfileName(ProfileInformation{created.profileName, created.profilePath,
                                                 QString(), QString(), QString(), QString()});
    addTemporaryProfileData(created);
    return created;
}

void OVProfileManager::saveThemeBackground(const QString &value, const QString &profileName,
                                           const QString &profilePath)
{
    // Each setter passes writeManifestMember a manifest member and a lambda setting the matching
    // cached field, so the two must name the same setting.
    writeManifestMember(profileName, profilePath, QStringLiteral("ThemeBackground"), value,
                        [&value](ProfileData &profile) { profile.ThemeBackground = value; });
}

void OVProfileManager::saveThemeBackgroundCover(const QString &value,
                                                const QString &profileName,
                                                const QString &profilePath)
{
    writeManifestMember(profileName, profilePath, QStringLiteral("ThemeBackgroundCover"), value,
                        [&value](ProfileData &profile) { profile.ThemeBackgroundCover = value; });
}

void OVProfileManager::saveThemeRotateAngle(int angle, const QString &profileName,
                                            const QString &profilePath)
{
    // The angle is stored as a JSON number, like the 0 that newMainManifest writes for theme
    // devices.
    writeManifestMember(profileName, profilePath, QStringLiteral("ThemeBackgroundRotateAngle"), angle,
                        [angle](ProfileData &profile) { profile.ThemeBackgroundRotateAngle = angle; });
}
