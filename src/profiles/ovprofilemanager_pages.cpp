/*
 * Creates and maintains the child profiles of a main profile: page children and folder-action
 * children, each in its own folder under "<main profile>/profiles". reserveChildProfile draws and
 * creates the folder, then storeChildProfile writes the manifest through saveProfile and caches
 * the record only after the write succeeded. Page lists live in the main manifest's "Pages"
 * member. Saving them updates the cached record under m_manifestWriteMutex and schedules a
 * deferred write, while reading drops page names that could leave the profile folder.
 * Back-to-parent keys are placed per device from a fixed lookup table.
 */
#include "profiles/ovprofilemanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QLatin1Char>
#include <QLatin1String>
#include <QMutexLocker>

#include "ovlibrary/ovlibrary.h"
#include "OVCommon/src/utilities.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "profiles/ovmanifestwriter.h"

namespace {

// The models whose back-to-parent key is not at "0,0".
const QHash<QString, QString> &backToParentPositions()
{
    // Built once on first use; a function-local static is initialised thread-safely, so concurrent
    // first calls share one table. Keys are compared with the device UUID passed to
    // backToParentPosition.
    static const QHash<QString, QString> positions = [] {
        QHash<QString, QString> table;
        for (const char *model : {"Orvane[Q51V2]", "ZenloPro", "LF-730", "KivoDeviceVision02",
                                  "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D",
                                  "Hesk-YV4"})
            table.insert(QString::fromUtf8(model), QStringLiteral("0,2"));
        for (const char *model :
             {"Orvane[Q51S]", "ZenloProV2", "UW-371", "L6202L", "WZR-ONE", "NT280",
              "KivoDeviceVision01", "JRMQ51S-ARA", "PQN-L6203L", "VDR620", "VDR620E", "VDR620R",
              "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27"})
            table.insert(QString::fromUtf8(model), QStringLiteral("2,2"));
        table.insert(QStringLiteral("Hesk-YV7"), QStringLiteral("2,0"));
        for (const char *model : {"VDR470", "ZP-3", "GW340"})
            table.insert(QString::fromUtf8(model), QStringLiteral("2,4"));
        return table;
    }();
    return positions;
}

QString childrenFolderOf(const QString &mainProfileName)
{
    return QDir::toNativeSeparators(Utilities::getOrvaneProfilePath() + QLatin1Char('/')
                                    + mainProfileName + QStringLiteral("/profiles"));
}

bool makeChildrenFolder(const QString &childrenFolder)
{
    // mkdir creates one level only, so the main profile folder must already exist; any existing
    // entry at the path counts as success.
    if (QFileInfo::exists(childrenFolder) || QDir().mkdir(childrenFolder))
        return true;
    qCritical().noquote() << QStringLiteral("Cannot create the folder: ") + childrenFolder;
    return false;
}

QJsonObject childManifest(const QString &deviceUUID, const QJsonObject &actions)
{
    // Children get an empty "Name" and no "Pages" member; "Actions" holds only the keys placed at
    // creation, empty for a page.
    return QJsonObject{{"Actions", actions},
                       {"DeviceModel", QStringLiteral("31KQE7702")},
                       {"DeviceUUID", deviceUUID},
                       {"Name", QString()},
                       {"Version", QStringLiteral("1.0")}};
}

// Page names become folder paths for whoever shows the pages; a name that
// could leave the profile counts as no page.
QJsonObject withoutUnsafePages(QJsonObject pages)
{
    const QString current = pages.value("Current").toString();
    if (!current.isEmpty() && !OVProfileManager::isSafeChildFolderName(current)) {
        qWarning().noquote() << "Unsafe current page ignored:" << current;
        pages.remove("Current");
    }
    // A missing or non-array "Pages" is returned after only the "Current" check.
    if (!pages.value("Pages").isArray())
        return pages;
    QJsonArray kept;
    for (const QJsonValue &page : pages.value("Pages").toArray()) {
        // Non-string entries convert to empty text and are dropped; for example "a.ovProfile" is
        // kept while "../a.ovProfile" is not.
        if (OVProfileManager::isSafeChildFolderName(page.toString()))
            kept.append(page);
        else
            qWarning().noquote() << "Unsafe page ignored:" << page.toString();
    }
    pages.insert("Pages", kept);
    return pages;
}

// Draws the folder of a new page or folder child of a main profile; a
// record without name and path when that fails.
ProfileData reserveChildProfile(const QString &mainProfileName)
{
    const QString childrenFolder = childrenFolderOf(mainProfileName);
    if (!makeChildrenFolder(childrenFolder))
        return ProfileData();
    // getNewOVProfileName draws a name that is free both in the root and in this children folder
    // and creates the child folder itself, so on success the folder already exists.
    const QString folderName = OVProfileManager::getNewOVProfileName(mainProfileName);
    if (folderName.isEmpty())
        return ProfileData();
    ProfileData profile;
    profile.profileName = folderName;
    profile.profilePath = QDir::toNativeSeparators(childrenFolder + QLatin1Char('/') + folderName);
    return profile;
}

// Writes the child's manifest and caches the child once it is on disk.
ProfileData storeChildProfile(OVProfileManager *manager, ProfileData profile,
                              const QJsonDocument &manifest)
{
    const QString manifestPath = profile.profilePath + QStringLiteral("/manifest.json");
    // On a failed write the returned record keeps name and path but has no manifestPath or
    // manifest and is not cached; the reserved folder stays on disk.
    if (!manager->saveProfile(manifestPath, manifest))
        return profile;
    profile.manifestPath = manifestPath;
    profile.manifest = manifest;
    manager->addTemporaryProfileData(profile);
    return profile;
}

} // namespace

QString OVProfileManager::backToParentPosition(const QString &deviceUUID)
{
    return backToParentPositions().value(deviceUUID, QStringLiteral("0,0"));
}

QString OVProfileManager::backToParentImagePath()
{
    const QString plugin = QStringLiteral("plugins/") + OVBuiltInActions::kBackToParent;
    return QDir::cleanPath(
        OVLibrary::resourcePath(plugin + QStringLiteral(".ovPlugin/Images/btn_back@2x.png")));
}

ProfileData OVProfileManager::createPageProfile(const QString &deviceUUID,
                                                const QString &mainProfileName)
{
    if (mainProfileName.isEmpty() || !Utilities::isSoftwareSupportDevice(deviceUUID))
        return ProfileData();
    if (!isSafeChildFolderName(mainProfileName)) {
        qCritical().noquote() << QStringLiteral("The main profile folder is empty");
        return ProfileData();
    }
    const ProfileData profile = reserveChildProfile(mainProfileName);
    if (profile.profileName.isEmpty())
        return ProfileData();
    return storeChildProfile(this, profile, QJsonDocument(childManifest(deviceUUID, QJsonObject())));
}

ProfileData OVProfileManager::createFolderActionProfile(const QString &deviceUUID,
                                                        const QString &mainProfileName)
{
    if (!isSafeChildFolderName(mainProfileName)) {
        qCritical().noquote() << QStringLiteral("The profile folder path is empty");
        return ProfileData();
    }
    ProfileData profile = reserveChildProfile(mainProfileName);
    if (profile.profileName.isEmpty())
        return ProfileData();

    // A new child has no Images folder yet, so the drawn name is checked against an empty listing.
    const QString imageName = getCustomImagesName(profile.profilePath, QStringLiteral("png"));
    const QString imagesFolder = profile.profilePath + QStringLiteral("/Images");
    QDir().mkpath(imagesFolder);
    // A failed copy leaves the key with a missing image; the child still works.
    QFile::copy(backToParentImagePath(),
                QDir::toNativeSeparators(imagesFolder + QLatin1Char('/') + imageName));

    const StatesData state(imageName, QString(), QString(), QString(), true, QString(),
                           QString(), QString(), QString(), 8, false);
    const QJsonObject backToParent = prepareActionJsonObject(
        QStringLiteral("Open Folder"), {SettingsData{QStringLiteral("ProfileUUID"), QString()}},
        0, state, OVBuiltInActions::kBackToParent);
    // The single key sits at the device's back-to-parent position, for example "0,0" for a UUID
    // absent from the table.
    const QJsonObject actions{{backToParentPosition(deviceUUID), backToParent}};
    return storeChildProfile(this, profile, QJsonDocument(childManifest(deviceUUID, actions)));
}

QJsonObject OVProfileManager::getProfilePages(const QString &profileName,
                                              const QString &profilePath)
{
    // Reads the cached record; a profile unknown to the cache yields an empty manifest and so an
    // empty page object.
    const ProfileData profile = instance()->getProfileData(profileName, profilePath);
    const QJsonObject pages = profile.manifest.object().value("Pages").toObject();
    // Filtering runs on every read, so unsafe names that were stored never reach callers.
    return pages.isEmpty() ? pages : withoutUnsafePages(pages);
}

void OVProfileManager::saveProfilePages(const QJsonObject &pages, const QString &profileName,
                                        const QString &profilePath)
{
    OVProfileManager *manager = instance();
    // The lock covers lookup, cache update and scheduling as one step; createBtnProfile holds the
    // same mutex while it reads a manifest that may be rewritten.
    QMutexLocker writeLocker(&manager->m_manifestWriteMutex);
    ProfileData profile = manager->getProfileData(profileName, profilePath);
    // Not cached, or cached without a readable manifest: writing "Pages"
    // alone would replace whatever the file holds.
    if (profile.profileName.isEmpty() || profile.profilePath.isEmpty()
        || !profile.manifest.isObject())
        return;
    QJsonObject manifest = profile.manifest.object();
    // Pages are stored as given; unsafe names are filtered only when getProfilePages reads them.
    manifest.insert("Pages", pages);
    profile.manifest.setObject(manifest);
    // The cache is updated before the disk write, so getProfilePages returns the new pages at
    // once.
    manager->addTemporaryProfileData(profile);
    // A page turn must not wait on the disk; quick turns make one write.
    manager->m_manifestWriter->schedule(profile.manifestPath, profile.manifest);
}
