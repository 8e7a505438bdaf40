/*
 * Packs a profile folder into an archive and unpacks archives into new profile folders, both
 * through asynchronous ZipManager jobs that report by signals. Export flushes manifest writes,
 * adds the folder's top-level entries and emits sigExportProfile with the result. Import copies
 * the archive beside a newly named profile folder and unpacks it there. On success it registers
 * the profile: the manifest is loaded, its page list is rewritten to the new folder name, a copy
 * name is chosen when needed, and the profile is listed. Any failure along the way removes the
 * folder and its temporary copy through discardImportedProfile.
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

#include "OVCommon/src/utilities.h"
#include "ovlibrary/storage/zipmanager.h"

namespace {

// Appended to a profile folder path to name the temporary archive kept beside that folder.
const QLatin1String kTemporaryArchiveSuffix(".zip");
// Import accepts only archives whose last suffix is one of these two.
const QLatin1String kOrvaneSuffix("orvaneProfile");
const QLatin1String kKravonDeckSuffix("kravondeckProfile");
const int kExportCompressionLevel = 9;

// The first page is the main profile itself, so it takes the new folder
// name; "Current" follows it unless it named another listed page. The other
// page names come from the archive and must stay inside the profile.
void rewriteImportedPages(QJsonObject &manifest, const QString &folderName)
{
    QJsonObject pages = manifest.value("Pages").toObject();
    // A manifest without a "Pages" object is left untouched.
    if (pages.isEmpty())
        return;
    const QString current = pages.value("Current").toString();
    const QJsonArray list = pages.value("Pages").toArray();
    // Example: with Pages ["old","p2"] and Current "p2", Current stays "p2" and the list becomes
    // [folderName,"p2"]. If Current were "old", the first page, it would become folderName.
    if (!list.isEmpty()) {
        if (current.isEmpty() || !list.contains(current) || list.first().toString() == current
            || !OVProfileManager::isSafeChildFolderName(current))
            pages.insert("Current", folderName);
        QJsonArray rewritten{folderName};
        for (qsizetype i = 1; i < list.size(); ++i) {
            if (OVProfileManager::isSafeChildFolderName(list.at(i).toString()))
                rewritten.append(list.at(i));
            else
                qWarning().noquote() << "Unsafe page ignored:" << list.at(i).toString();
        }
        pages.insert("Pages", rewritten);
    }
    manifest.insert("Pages", pages);
}

// Checks only the text after the last dot of the file name; the contents are examined by the
// unpacking job.
bool isAcceptedArchive(const QFileInfo &file)
{
    const QString suffix = file.suffix();
    return suffix == kOrvaneSuffix || suffix == kKravonDeckSuffix;
}

} // namespace

// Returns true once packing has started; the result arrives later through
// sigExportProfile(targetPath, ok). It returns false at once for a missing folder or an empty
// target. Each job deletes itself from whichever of its finish or error handlers runs.
bool OVProfileManager::exportProfile(const QString &profilePath, const QString &targetPath)
{
    if (!QFileInfo::exists(profilePath) || targetPath.isEmpty())
        return false;
    // Runs before any entry is listed, so packing reads the files as flushManifestWrites leaves
    // them.
    flushManifestWrites();
    const QString folderPath = QDir::toNativeSeparators(QDir::cleanPath(profilePath));

    auto *job = new ZipManager(this);
    job->setPackHidden(false);
    connect(job, &ZipManager::packageInfo, this,
            [](const QString &info) { qInfo().noquote() << info; });
    connect(job, &ZipManager::packageError, this, [this, job, targetPath](const QString &error) {
        qInfo().noquote() << error;
        emit sigExportProfile(targetPath, false);
        job->deleteLater();
    });
    connect(job, &ZipManager::packageFinish, this, [this, job, targetPath] {
        emit sigExportProfile(targetPath, true);
        job->deleteLater();
    });

    // Links are left out: packing what they point to could hand out files
    // from anywhere on the computer.
    const QFileInfoList entries = QDir(folderPath).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
        QDir::Name | QDir::IgnoreCase);
    // Only entries directly in the folder are listed. Each subfolder is handed to the job whole
    // through addDir.
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            job->addFile(entry.absoluteFilePath());
        else if (entry.isDir())
            job->addDir(entry.absoluteFilePath());
    }
    // Earlier versions packed into this file first and left it behind when
    // packing failed.
    Utilities::deleteFile(folderPath + kTemporaryArchiveSuffix);
    // The job writes a temporary file of its own beside the target and
    // renames it over the target once complete.
    job->package(targetPath, QString(), kExportCompressionLevel);
    return true;
}

// Returns true once unpacking has started. The outcome comes later as sigImportProfile or
// sigImportProfileFailed. A profile for a device other than the current one is registered but
// emits no signal.
bool OVProfileManager::importProfile(const QString &archivePath)
{
    if (archivePath.isEmpty()) {
        qCritical().noquote() << QStringLiteral("The path of the profile to import is empty");
        return false;
    }
    const QFileInfo archive(archivePath);
    if (!archive.isFile() || !isAcceptedArchive(archive))
        return false;

    // An empty destination from mainProfileFolderPath means the name was refused, and nothing has
    // been created yet.
    const QString folderName = getNewOVProfileName(QString());
    const QString destination = mainProfileFolderPath(folderName);
    if (destination.isEmpty())
        return false;
    const QString temporaryCopy = destination + kTemporaryArchiveSuffix;
    // The copy overwrites any leftover archive of the same name. A failed copy still clears the
    // folder name through discardImportedProfile.
    if (!Utilities::copyFileToPath(archive.absoluteFilePath(), temporaryCopy, true)) {
        discardImportedProfile(folderName);
        return false;
    }

    auto *job = new ZipManager(this);
    connect(job, &ZipManager::unPackageError, this,
            [this, job, folderName, archivePath](const QString &error) {
                qWarning().noquote() << "Profile archive not imported:" << archivePath << error;
                discardImportedProfile(folderName);
                emit sigImportProfileFailed(archivePath);
                job->deleteLater();
            });
    connect(job, &ZipManager::unPackageFinish, this, [this, job, folderName, archivePath] {
        ProfileInformation information;
        if (registerImportedProfile(folderName, information)) {
            if (Utilities::getCurrentDevice() == information.deviceUUID)
                emit sigImportProfile(information.deviceUUID, information);
            Utilities::deleteFile(mainProfileFolderPath(folderName) + kTemporaryArchiveSuffix);
        } else {
            discardImportedProfile(folderName);
            emit sigImportProfileFailed(archivePath);
        }
        job->deleteLater();
    });
    // The job removes the temporary copy once it is done with it.
    job->unPackage(temporaryCopy, destination, QString(), true);
    return true;
}

// Returns an empty ProfileData when the folder path is refused. Otherwise the manifest is read
// under m_manifestWriteMutex, its fields are filled, its pages are rewritten with the folder name,
// and it is saved and cached. Child profiles are loaded whether or not a manifest was read.
ProfileData OVProfileManager::loadImportedProfile(const QString &profileName)
{
    const QString folderPath = mainProfileFolderPath(profileName);
    if (folderPath.isEmpty()) {
        qCritical().noquote() << QStringLiteral("The current profile is not recognised");
        return ProfileData();
    }
    ProfileData profile = profileRecord(profileName, folderPath);

    if (QFile::exists(profile.manifestPath)) {
        QMutexLocker writeLocker(&m_manifestWriteMutex);
        profile.manifest = readProfile(profile.manifestPath);
        // An unreadable manifest is left as it is rather than replaced by {}.
        if (profile.manifest.isObject()) {
            readProfileManifestFields(profile);
            QJsonObject manifest = profile.manifest.object();
            rewriteImportedPages(manifest, profileName);
            profile.manifest.setObject(manifest);
            // The save result is not checked; the cache is updated either way.
            saveProfile(profile.manifestPath, manifest);
            addTemporaryProfileData(profile);
        }
    }
    loadChildProfiles(profileName, folderPath);
    return profile;
}

bool OVProfileManager::registerImportedProfile(const QString &profileName,
                                               ProfileInformation &profileInformation)
{
    // Registering a folder without a readable manifest would list an empty
    // profile now and load it as a phantom profile at every later start.
    const QString folderPath = mainProfileFolderPath(profileName);
    if (folderPath.isEmpty()
        || !readProfile(folderPath + QStringLiteral("/manifest.json")).isObject())
        return false;

    // After loading, a copy name is chosen against the device's existing profile names. When it
    // differs from the manifest's Name, the new name is written with an empty AppIdentifier, saved
    // and recached before the profile is listed.
    ProfileData profile = loadImportedProfile(profileName);
    profileInformation = ProfileInformation{
        profile.profileName, profile.profilePath, profile.DeviceUUID,
        getNewManifestProfileCopyName(profile.DeviceUUID, profile.Name), QString(), QString()};
    if (profileInformation.name != profile.Name) {
        QMutexLocker writeLocker(&m_manifestWriteMutex);
        profile.Name = profileInformation.name;
        QJsonObject manifest = profile.manifest.object();
        manifest.insert("AppIdentifier", QString());
        manifest.insert("Name", profileInformation.name);
        profile.manifest.setObject(manifest);
        saveProfile(profile.manifestPath, manifest);
        addTemporaryProfileData(profile);
    }
    insertManifestProfileName(profileInformation);
    return true;
}

// Deletes the temporary archive and then the whole folder. A refused name returns early, so
// neither path is built from an empty folder path.
void OVProfileManager::discardImportedProfile(const QString &profileName)
{
    const QString folderPath = mainProfileFolderPath(profileName);
    if (folderPath.isEmpty())
        return;
    Utilities::deleteFile(folderPath + kTemporaryArchiveSuffix);
    Utilities::deleteFileOrFolder(folderPath);
}
