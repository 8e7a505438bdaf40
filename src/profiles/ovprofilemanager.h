#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "OVCommon/src/ovdatatypes.h"
#include "ovlibrary/ovlibrarytypes.h"

class OVManifestWriter;
class OVPasswordSweeper;

// The single owner of the profile store's state in memory: every loaded or
// changed profile is kept as a ProfileData in one cache, keyed by folder name
// (exact) and folder path (compared after QDir::toNativeSeparators).
//
// Threads: the GUI thread and the key slot's multi-action worker. The cache
// mutex is held only inside the cache operations; manifest files are read
// and written outside it. Each read-change-write of a manifest is serialised
// by a second mutex, taken before (never inside) a cache operation.
//
// The implementation is split by topic over ovprofilemanager*.cpp files.
class OVProfileManager : public QObject
{
    Q_OBJECT

public:
    static OVProfileManager *instance();
    static void release();
    ~OVProfileManager() override;

    // ---- Cache (ovprofilemanager.cpp) ----
    // Replaces the record with the same key in place, or appends it.
    void addTemporaryProfileData(const ProfileData &profile);
    bool removeTemporaryProfileData(const ProfileData &profile);
    bool removeTemporaryProfileData(const QString &profileName, const QString &profilePath);
    // An empty record on a miss.
    ProfileData getProfileData(const QString &profileName, const QString &profilePath);
    // The cached profile under `mainProfilePath` whose folder key opens the
    // child `childProfileName`; an empty record on a miss.
    ProfileData getFolderProfileData(const QString &childProfileName,
                                     const QString &mainProfilePath);
    // The cached profile's actions, parsed on the first ask and kept until
    // its record changes or goes; empty on a miss.
    QList<ActionData> getActionDataList(const QString &profileName, const QString &profilePath);
    // Whether a record with this key is cached.
    bool hasProfileData(const QString &profileName, const QString &profilePath);
    // A copy of every cached record.
    QList<ProfileData> cachedProfileData();

    // ---- Manifest files (ovprofilemanager_manifest.cpp) ----
    // Writes atomically: the old file stays whole when the write fails.
    // The cache is not touched.
    bool saveProfile(const QString &manifestPath, const QJsonDocument &document);
    bool saveProfile(const QString &manifestPath, const QJsonObject &object);
    // Caches the record, then saves its document.
    bool saveProfileData(const ProfileData &profile);
    // Writes the manifests queued by saveProfilePages now. Direct writes,
    // reads from disk, exports and release() do it first, so the file never
    // lags behind what was saved.
    void flushManifestWrites();
    // Test seam: runs on the writer thread before each queued write.
    void setManifestWriteHook(std::function<void(const QString &manifestPath)> hook);
    // Reads a manifest, renaming legacy state keys and rewriting the file
    // only when it found one; an empty document when the file is missing,
    // unreadable or not JSON.
    static QJsonDocument readProfile(const QString &manifestPath);
    // `states` with the legacy state keys renamed as readProfile does it.
    static QJsonArray withCurrentStateKeys(const QJsonArray &states);

    // ---- Main profiles (ovprofilemanager.cpp) ----
    // Folder names of the main profiles, oldest first.
    QStringList getAllMainOVProfileNames();
    // The profile saved for the current device in the settings file.
    QString getCurrentMainOVProfileName();
    QString getCurrentMainOVProfilePath();

    // ---- Actions (ovprofilemanager_actions.cpp) ----
    // A new 8-4-4-4-12 identifier that no cached action or multi-action item
    // carries.
    QString getTheUniqueActionID();
    // `items` (multi-action steps) each with a new identifier of its own: a
    // copy must not share its steps' plugin contexts or keychain entries.
    QJsonArray withNewItemActionIDs(const QJsonArray &items);
    // Every non-empty ActionID of the profiles' actions and of their
    // multi-action items.
    static QSet<QString> collectActionIDs(const QList<ProfileData> &profiles);
    void debugProfileData(const ProfileData &profile);
    // Takes the passwords of these records out of the keychain once no
    // stored record names them any more (ovpasswordsweeper.h). Every
    // deletion of a password record, here or by a key, reports its ActionIDs.
    void forgetPasswords(const QSet<QString> &actionIds);
    // The record mapping newActionObject (ovdatatypes.h).
    QJsonObject prepareActionJsonObject(const QString &name, const QList<SettingsData> &settings,
                                        int state, const StatesData &stateData,
                                        const QString &uuid);

    // ---- Per-device profile lists and application binding (ovprofilemanager_lists.cpp) ----
    QHash<QString, QList<ProfileInformation>> getManifestProfileNameList();
    void insertManifestProfileName(const ProfileInformation &profileInformation);
    QString getNewManifestProfileName(const QString &deviceUUID);
    QString getNewManifestProfileCopyName(const QString &deviceUUID, const QString &name);
    bool existedProfileName(const ProfileInformation &profileInformation);
    void renameManifestProfileName(const ProfileInformation &profileInformation);
    void saveProfileAppIdentifier(const ProfileInformation &profileInformation);
    void removeManifestProfileName(const ProfileInformation &profileInformation);
    // The device's records in the user's display order.
    QList<ProfileInformation> getProfileInformationList(const QString &deviceUUID);

    // ==== Profile creation, pages and loading (ovprofilemanager_profiles.cpp,
    // ovprofilemanager_pages.cpp, ovprofilemanager_loading.cpp) ====

    // ---- Folder names read from manifests ----
    // Page and folder-child names come from manifests ("Pages", a folder
    // key's "ProfileUUID"), and an imported manifest can hold anything. A name
    // is usable only as one path component ending ".ovProfile".
    static bool isSafeChildFolderName(const QString &name);
    // `mainProfilePath`/profiles/`name` with native separators; empty (and a
    // log line) when the name is unsafe or the path would leave that folder.
    static QString childFolderPath(const QString &mainProfilePath, const QString &name);
    // The profile root, "/" and `name`; empty when the name is unsafe.
    static QString mainProfileFolderPath(const QString &name);

    // ---- Profile creation (ovprofilemanager_profiles.cpp) ----
    // An empty record for an unsupported model; a record with folder name
    // and path only when a folder or the manifest could not be made.
    ProfileData createProfile(const QString &deviceUUID, const QString &serialNumber);
    // The device family's "btn_<model>" profile; read back when it exists.
    ProfileData createBtnProfile(const QString &deviceUUID, const QString &serialNumber);
    // A free folder name, its folder just created; for a page or folder child
    // (`mainProfileName` not empty) free in both the root and the main
    // profile's profiles folder. Empty on failure.
    static QString getNewOVProfileName(const QString &mainProfileName);
    // A file name (not a path) free in the profile's Images folder.
    static QString getCustomImagesName(const QString &profilePath, const QString &suffix);
    void saveThemeBackground(const QString &value, const QString &profileName,
                             const QString &profilePath);
    void saveThemeBackgroundCover(const QString &value, const QString &profileName,
                                  const QString &profilePath);
    void saveThemeRotateAngle(int angle, const QString &profileName, const QString &profilePath);

    // ---- Pages and folder children (ovprofilemanager_pages.cpp) ----
    // `mainProfileName` is always the main profile's folder name, also for a
    // folder key placed on a page or inside another folder child.
    ProfileData createPageProfile(const QString &deviceUUID, const QString &mainProfileName);
    ProfileData createFolderActionProfile(const QString &deviceUUID,
                                          const QString &mainProfileName);
    // The "Pages" member of the cached manifest; {} when it has none.
    static QJsonObject getProfilePages(const QString &profileName, const QString &profilePath);
    // Caches first, then queues the manifest's write (off this thread).
    static void saveProfilePages(const QJsonObject &pages, const QString &profileName,
                                 const QString &profilePath);
    // "column,row" of a new folder child's back-to-parent key.
    static QString backToParentPosition(const QString &deviceUUID);
    // The built-in back-to-parent image next to the program.
    static QString backToParentImagePath();

    // ---- Loading and switching (ovprofilemanager_loading.cpp) ----
    // The current device's manifest, choosing or creating its profile first.
    QJsonDocument loadCurrentProfileData();
    // Loads, repairs and caches a main profile, then its pages and children.
    ProfileData loadProfile(const QString &mainProfileName);
    ProfileData loadFolderActionProfile(const QString &mainProfileName,
                                        const QString &childProfileName);
    // The cached profile when it belongs to the device; otherwise a new one,
    // whose folder name and path are handed back and saved for the device.
    ProfileData switchProfile(const QString &deviceUUID, QString &profileName,
                              QString &profilePath);
    // Drops the profile and its children from the cache and deletes its folder.
    bool deleteProfile(const QString &mainProfileName);

    // ==== End of profile creation, pages and loading ====

    // ==== Folder trees: deletion and paste (ovprofilemanager_foldertrees.cpp) ====
    // Delete the child's folder, its cache record and, recursively, the
    // children its folder keys open. False when the child does not exist.
    // No manifest is changed: the referring key or "Pages" entry is the
    // caller's.
    bool deletePageProfile(const QString &pageProfileName, const QString &mainProfileName);
    bool deleteFolderActionProfile(const QString &childProfileName,
                                   const QString &mainProfileName);
    // Copies the cached child and every child below it under new folder
    // names, with new action identifiers. `newChildProfileName` names an
    // empty folder the caller has already reserved. On failure everything
    // the paste made is removed again and the source is never touched.
    bool pasteFolderActionOVProfile(const QString &sourceMainProfilePath,
                                    const QString &sourceChildProfileName,
                                    const QString &destinationMainProfilePath,
                                    const QString &newChildProfileName);
    // The same within the current main profile.
    bool pasteFolderActionOVProfile(const QString &sourceChildProfileName,
                                    const QString &newChildProfileName);
    // Gives a child of an imported main profile a new folder name (a missing
    // or empty folder) and its actions new identifiers; the children its
    // folder keys open are renamed alike, under new names reserved in that
    // main profile, and the keys follow them. The record of the renamed
    // child; on failure an empty record, nothing new left and the old tree
    // untouched. The key or "Pages" entry naming the old child is the
    // caller's to change.
    ProfileData loadImportedFolderActionProfile(const QString &mainProfileName,
                                                const QString &oldChildProfileName,
                                                const QString &newChildProfileName);

    // ==== End of folder trees ====

    // ==== Profile import and export (ovprofilemanager_archives.cpp,
    // ovprofilemanager_defaults.cpp) ====
    // Packs the contents of a profile folder (hidden entries at any depth and
    // links left out) into `targetPath`, replacing a file there only once the
    // new archive is complete. True once packing has started; the outcome
    // follows as sigExportProfile, a failure also as a log line.
    bool exportProfile(const QString &profilePath, const QString &targetPath);
    // Unpacks a ".orvaneProfile" or ".kravondeckProfile" file into a new main
    // profile folder, then loads and registers it and, for the current
    // device, emits sigImportProfile. True once unpacking has started. An
    // archive that fails to unpack or holds no readable manifest leaves
    // nothing behind.
    bool importProfile(const QString &archivePath);
    // Loads a main profile unpacked directly into the profile root: its page
    // list is pointed at its new folder name, its manifest saved and cached,
    // and its children cached.
    ProfileData loadImportedProfile(const QString &profileName);
    // Seeds the profile store from the archives next to the program on the
    // first start (and the one-time catch-up set); the settings flags decide
    // whether anything is done. Waits for each archive, at most 10000 ms.
    // Each imported archive is recorded and a flag is set only when all of
    // its archives were imported, so a later start retries failed ones.
    void importDefaultProfile();
    // ==== End of profile import and export ====

signals:
    void sigImportProfile(const QString &deviceUUID,
                          const ProfileInformation &profileInformation);
    // An import that had started could not be unpacked or registered;
    // nothing of it is left behind.
    void sigImportProfileFailed(const QString &archivePath);
    // The outcome of one exportProfile call.
    void sigExportProfile(const QString &targetPath, bool exported);

public slots:
    // ---- Slots (ovprofilemanager_actions.cpp) ----
    // Changes the cached document only; the manifest file is not written.
    bool onUpdateActionTmpData(const QString &tmpCurrentProfileName,
                               const QString &tmpCurrentProfilePath,
                               const ActionData &actionData);
    // False when the profile has no document or the manifest write failed;
    // a "btn" action goes to the button profile named by its Icon.
    bool onInsertAction(const QString &tmpCurrentProfileName,
                        const QString &tmpCurrentProfilePath, const ActionData &actionData);
    bool onRemoveAction(const QString &tmpCurrentProfileName,
                        const QString &tmpCurrentProfilePath, qint32 column, qint32 row);

private:
    explicit OVProfileManager(QObject *parent = nullptr);

    // Cache index of the record with this key, or -1; the cache mutex must
    // be held.
    int indexOfProfileLocked(const QString &profileName, const QString &profilePath) const;
    // The kept actions of the record at `index`, parsed now when missing;
    // the cache mutex must be held.
    const QList<ActionData> &actionDataListLocked(int index);
    // Sets one member of a profile's manifest and of its cached document,
    // then lets `updateRecord` adjust the cached record; nothing is written
    // when the manifest cannot be read.
    void writeManifestMember(const QString &profileName, const QString &profilePath,
                             const QString &key, const QJsonValue &value,
                             const std::function<void(ProfileData &)> &updateRecord = {});
    // Replaces the matching entry of the current device's list and hands
    // back the entry it replaced; false when the list has none.
    bool replaceCurrentDeviceEntry(const ProfileInformation &profileInformation,
                                   ProfileInformation &replaced);

    // A record of the profile in that folder, manifest not yet read.
    static ProfileData profileRecord(const QString &profileName, const QString &folderPath);
    // The ActionIDs of the password records of the profile in that folder,
    // as cached, else as its manifest holds them.
    QSet<QString> storedPasswordKeys(const QString &profileName, const QString &folderPath);
    // Loads and caches every page and folder child in the main profile's
    // "profiles" folder.
    void loadChildProfiles(const QString &mainProfileName, const QString &folderPath);

    // ==== Profile import and export: private helpers ====
    // Loads an unpacked main profile, gives it a display name free on its
    // device (clearing its application binding when it had to be renamed)
    // and registers it. False, with nothing loaded, when its manifest is
    // missing or unreadable.
    bool registerImportedProfile(const QString &profileName,
                                 ProfileInformation &profileInformation);
    // Removes an unpacked folder that is not going to be registered, and the
    // temporary copy of its archive.
    static void discardImportedProfile(const QString &profileName);
    // True when the archive was imported and registered.
    bool importDefaultArchive(const QString &archivePath);
    // Imports the listed archives of one default-profile folder that no
    // earlier start imported; true when none of them failed.
    bool importDefaultFolder(const QString &model, const QString &language,
                             const QStringList &names);
    // ==== End of profile import and export: private helpers ====

    static OVProfileManager *instancePointer;

    // In insertion order; the index maps each record's key (folder name and
    // native folder path) to its position.
    QList<ProfileData> m_profileDataList;
    QHash<QString, int> m_profileIndex;
    // The parsed actions of records, by the same key; dropped with the record
    // they were parsed from, so a page turn never parses its manifest again.
    QHash<QString, QList<ActionData>> m_actionLists;
    QMutex m_profileDataMutex;
    QHash<QString, QList<ProfileInformation>> m_manifestProfileNameList;
    // Serialises each whole read-change-write of a manifest between the GUI
    // thread and the multi-action worker.
    QMutex m_manifestWriteMutex;
    std::unique_ptr<OVManifestWriter> m_manifestWriter;
    std::unique_ptr<OVPasswordSweeper> m_passwordSweeper;
};
