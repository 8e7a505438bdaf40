/*
 * Keeps the in-memory profile cache. It holds a list of ProfileData in insertion order, a hash
 * from each record's key to its list position, and a hash of action lists parsed on demand under
 * the same key. Every cache operation takes m_profileDataMutex for its whole body; the Locked
 * helpers expect it to be held already. The file also creates the manifest writer and the password
 * sweeper, and lists the main profile folders found in the profile root.
 */
#include "profiles/ovprofilemanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileInfoList>
#include <QMutexLocker>

#include <algorithm>

#include "OVCommon/src/utilities.h"
#include "profiles/ovmanifestwriter.h"
#include "profiles/ovpasswordsweeper.h"

OVProfileManager *OVProfileManager::instancePointer = nullptr;

namespace {

// Folder names never hold a NUL character, so the pair maps to one string.
QString cacheKey(const QString &profileName, const QString &profilePath)
{
    // Example: name "A.ovProfile" with path "C:/p" on Windows gives "A.ovProfile", NUL, "C:\p";
    // because separators are converted, "C:/p" and "C:\p" map to one key.
    return profileName + QChar(0) + QDir::toNativeSeparators(profilePath);
}

// Folders without a birth time sort after those with one; among themselves
// they keep their name order.
bool bornEarlier(const QFileInfo &a, const QFileInfo &b)
{
    const QDateTime bornA = a.birthTime();
    const QDateTime bornB = b.birthTime();
    // When only one folder has a birth time, that one sorts first.
    if (bornA.isValid() != bornB.isValid())
        return bornA.isValid();
    // Two folders without a birth time compare equal, so the stable sort leaves them in name
    // order.
    return bornA.isValid() && bornA < bornB;
}

} // namespace

// The writer is declared before the sweeper, so it is built before it and destroyed after it; the
// sweeper keeps a reference to this manager.
OVProfileManager::OVProfileManager(QObject *parent)
    : QObject(parent)
    , m_manifestWriter(std::make_unique<OVManifestWriter>())
    , m_passwordSweeper(std::make_unique<OVPasswordSweeper>(*this))
{
    // A page saved just before quitting must reach the disk.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this,
                &OVProfileManager::flushManifestWrites);
}

OVProfileManager::~OVProfileManager() = default;

OVProfileManager *OVProfileManager::instance()
{
    if (!instancePointer)
        instancePointer = new OVProfileManager();
    return instancePointer;
}

void OVProfileManager::release()
{
    // Deleting the instance destroys the manifest writer, whose destructor writes whatever is
    // still queued.
    delete instancePointer;
    instancePointer = nullptr;
}

int OVProfileManager::indexOfProfileLocked(const QString &profileName,
                                           const QString &profilePath) const
{
    return m_profileIndex.value(cacheKey(profileName, profilePath), -1);
}

void OVProfileManager::addTemporaryProfileData(const ProfileData &profile)
{
    QMutexLocker locker(&m_profileDataMutex);
    const QString key = cacheKey(profile.profileName, profile.profilePath);
    const int index = m_profileIndex.value(key, -1);
    // The parsed actions of the old record are dropped, so the next getActionDataList parses the
    // new one.
    m_actionLists.remove(key);
    if (index >= 0) {
        m_profileDataList[index] = profile;
        return;
    }
    // The new record's position is the list size before the append.
    m_profileIndex.insert(key, int(m_profileDataList.size()));
    m_profileDataList.append(profile);
}

bool OVProfileManager::removeTemporaryProfileData(const ProfileData &profile)
{
    return removeTemporaryProfileData(profile.profileName, profile.profilePath);
}

bool OVProfileManager::removeTemporaryProfileData(const QString &profileName,
                                                  const QString &profilePath)
{
    QMutexLocker locker(&m_profileDataMutex);
    const QString key = cacheKey(profileName, profilePath);
    const int index = m_profileIndex.value(key, -1);
    if (index < 0)
        return false;
    // removeAt shifts later records down by one. Removing position 2 of five moves the records at
    // 3 and 4 to 2 and 3, which the loop below mirrors in the index.
    m_profileDataList.removeAt(index);
    m_profileIndex.remove(key);
    m_actionLists.remove(key);
    // Removals are rare (a deleted profile); the records after it move up.
    for (auto it = m_profileIndex.begin(); it != m_profileIndex.end(); ++it) {
        if (it.value() > index)
            --it.value();
    }
    return true;
}

ProfileData OVProfileManager::getProfileData(const QString &profileName,
                                             const QString &profilePath)
{
    QMutexLocker locker(&m_profileDataMutex);
    const int index = indexOfProfileLocked(profileName, profilePath);
    if (index >= 0)
        return m_profileDataList.at(index);
    qCritical().noquote() << "Can not find profile";
    return ProfileData();
}

ProfileData OVProfileManager::getFolderProfileData(const QString &childProfileName,
                                                   const QString &mainProfilePath)
{
    QMutexLocker locker(&m_profileDataMutex);
    // An empty child name counts as a miss without any search.
    if (!childProfileName.isEmpty()) {
        const QString nativeMainPath = QDir::toNativeSeparators(mainProfilePath);
        for (int index = 0; index < m_profileDataList.size(); ++index) {
            const ProfileData &profile = m_profileDataList.at(index);
            // This is a substring test on native paths: any cached profile whose path contains the
            // main path is searched, the main profile included.
            if (!QDir::toNativeSeparators(profile.profilePath).contains(nativeMainPath))
                continue;
            // Parses and keeps the actions of each profile it searches; the first profile in
            // insertion order holding a key with this ProfileUUID wins.
            for (const ActionData &action : actionDataListLocked(index)) {
                if (action.Settings.value("ProfileUUID").toString() == childProfileName)
                    return profile;
            }
        }
    }
    qCritical().noquote() << "Can not find profile";
    return ProfileData();
}

const QList<ActionData> &OVProfileManager::actionDataListLocked(int index)
{
    const ProfileData &profile = m_profileDataList.at(index);
    const QString key = cacheKey(profile.profileName, profile.profilePath);
    auto kept = m_actionLists.find(key);
    if (kept == m_actionLists.end())
        kept = m_actionLists.insert(key, ProfileDataToActionDataList(profile));
    // The reference points into m_actionLists and holds only while the mutex is held and the hash
    // is unchanged; getActionDataList copies it before its locker unlocks.
    return *kept;
}

QList<ActionData> OVProfileManager::getActionDataList(const QString &profileName,
                                                      const QString &profilePath)
{
    QMutexLocker locker(&m_profileDataMutex);
    const int index = indexOfProfileLocked(profileName, profilePath);
    if (index >= 0)
        return actionDataListLocked(index);
    qCritical().noquote() << "Can not find profile";
    return {};
}

bool OVProfileManager::hasProfileData(const QString &profileName, const QString &profilePath)
{
    QMutexLocker locker(&m_profileDataMutex);
    return indexOfProfileLocked(profileName, profilePath) >= 0;
}

QList<ProfileData> OVProfileManager::cachedProfileData()
{
    QMutexLocker locker(&m_profileDataMutex);
    return m_profileDataList;
}

QStringList OVProfileManager::getAllMainOVProfileNames()
{
    const QDir root(Utilities::getOrvaneProfilePath());
    if (!root.exists())
        return {};
    // Entries are first sorted by name, ignoring case, so the stable sort by birth time keeps name
    // order among ties.
    QFileInfoList entries =
        root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Stable: profiles born at the same time keep their name order.
    std::stable_sort(entries.begin(), entries.end(), bornEarlier);
    QStringList names;
    for (const QFileInfo &entry : std::as_const(entries)) {
        // Only folders whose names end in .ovProfile are listed.
        if (entry.absoluteFilePath().endsWith(QLatin1String(".ovProfile")))
            names.append(entry.fileName());
    }
    return names;
}

QString OVProfileManager::getCurrentMainOVProfileName()
{
    QString profileName;
    QString profilePath;
    // getDeviceConfig fills both out parameters for the current device; only the name is returned
    // here.
    Utilities::getDeviceConfig(Utilities::getCurrentDevice(), profileName, profilePath);
    return profileName;
}

QString OVProfileManager::getCurrentMainOVProfilePath()
{
    QString profileName;
    QString profilePath;
    Utilities::getDeviceConfig(Utilities::getCurrentDevice(), profileName, profilePath);
    return profilePath;
}
