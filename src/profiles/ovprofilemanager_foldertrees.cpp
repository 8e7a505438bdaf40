#include "profiles/ovprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QLatin1String>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <utility>

#include "OVCommon/src/utilities.h"
#include "OVCommon/src/ovbuiltinactions.h"

namespace {

const QLatin1String kManifestFile("manifest.json");

// Folder keys come from manifests, which can be imported: a chain this deep
// or this large is no folder tree a user built.
constexpr int kMaxTreeDepth = 64;
constexpr int kMaxTreeChildren = 4096;

QString childOfFolderKey(const QJsonObject &action)
{
    return action.value("Settings").toObject().value("ProfileUUID").toString();
}

QString manifestPathOf(const QString &folderPath)
{
    return QDir::toNativeSeparators(folderPath + QLatin1Char('/') + kManifestFile);
}

// One spelling per folder, so that paths compare as strings.
QString normalFolder(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::cleanPath(path));
}

// What one operation on a folder tree made, so that a failure anywhere in
// the tree can take all of it back.
struct TreeUndo
{
    void rollBack(OVProfileManager &manager) const;

    // Folders the operation created.
    QStringList createdFolders;
    // A folder the caller handed over, filled by the operation; it is only
    // emptied again when it existed before.
    QString filledTopFolder;
    bool topFolderExisted = false;
    QList<QPair<QString, QString>> cachedKeys;
};

void TreeUndo::rollBack(OVProfileManager &manager) const
{
    for (const auto &key : cachedKeys)
        manager.removeTemporaryProfileData(key.first, key.second);
    for (const QString &folder : createdFolders)
        Utilities::deleteFolder(folder);
    if (!filledTopFolder.isEmpty()) {
        Utilities::deleteFolder(filledTopFolder);
        if (topFolderExisted)
            QDir().mkpath(filledTopFolder);
    }
}

// One paste of a folder tree. Remembers everything it makes so that a
// failure anywhere in the tree can take all of it back.
class FolderTreePaste
{
public:
    FolderTreePaste(OVProfileManager &manager, const QString &sourceMainPath,
                    const QString &destinationMainPath)
        : m_manager(manager)
        , m_sourceMainPath(sourceMainPath)
        , m_destinationMainPath(destinationMainPath)
        , m_reserveMainName(reservingMainProfileName(destinationMainPath))
    {
    }

    bool paste(const QString &sourceChild, const QString &newChild, int depth);
    void rollBack();

private:
    // New nested folders are reserved in the profile that receives them;
    // only a destination outside the profile root falls back to the
    // current main profile.
    QString reservingMainProfileName(const QString &destinationMainPath) const;
    QString reserveNestedFolder();
    bool mayEnter(const QString &sourceChild, int depth) const;
    bool renewActions(QJsonObject &actions, int depth);
    bool pasteNestedChild(QJsonObject &action, int depth);
    bool writeCopy(const ProfileData &copy, const QString &sourceFolder);

    OVProfileManager &m_manager;
    const QString m_sourceMainPath;
    const QString m_destinationMainPath;
    const QString m_reserveMainName;
    QStringList m_openSources;
    int m_pastedChildren = 0;
    TreeUndo m_undo;
};

QString FolderTreePaste::reservingMainProfileName(const QString &destinationMainPath) const
{
    const QString name = QFileInfo(QDir::cleanPath(destinationMainPath)).fileName();
    const QString mainPath = OVProfileManager::mainProfileFolderPath(name);
    if (!mainPath.isEmpty() && normalFolder(mainPath) == normalFolder(destinationMainPath))
        return name;
    return m_manager.getCurrentMainOVProfileName();
}

QString FolderTreePaste::reserveNestedFolder()
{
    const QString name = OVProfileManager::getNewOVProfileName(m_reserveMainName);
    if (name.isEmpty())
        return QString();
    m_undo.createdFolders.append(normalFolder(OVProfileManager::childFolderPath(
        OVProfileManager::mainProfileFolderPath(m_reserveMainName), name)));
    return name;
}

bool FolderTreePaste::mayEnter(const QString &sourceChild, int depth) const
{
    if (m_openSources.contains(sourceChild)) {
        qWarning().noquote() << "Folder keys form a cycle at" << sourceChild;
        return false;
    }
    if (depth > kMaxTreeDepth || m_pastedChildren >= kMaxTreeChildren) {
        qWarning().noquote() << "Folder tree too deep or too large at" << sourceChild;
        return false;
    }
    return true;
}

bool FolderTreePaste::paste(const QString &sourceChild, const QString &newChild, int depth)
{
    if (sourceChild.isEmpty() || newChild.isEmpty() || !mayEnter(sourceChild, depth))
        return false;
    const QString sourceFolder = OVProfileManager::childFolderPath(m_sourceMainPath, sourceChild);
    const QString destinationFolder =
        normalFolder(OVProfileManager::childFolderPath(m_destinationMainPath, newChild));
    if (sourceFolder.isEmpty() || destinationFolder.isEmpty()
        || normalFolder(sourceFolder) == destinationFolder)
        return false;
    if (!QFileInfo(sourceFolder).isDir() || !QFileInfo::exists(manifestPathOf(sourceFolder)))
        return false;
    // Never merge into another child: the caller hands over an empty folder,
    // and a nested copy goes only into the folder reserved for it.
    if (QFileInfo::exists(manifestPathOf(destinationFolder))
        || (depth > 0 && !m_undo.createdFolders.contains(destinationFolder)
            && QFileInfo::exists(destinationFolder)))
        return false;

    const ProfileData source = m_manager.getProfileData(sourceChild, sourceFolder);
    QJsonObject manifest = source.manifest.object();
    if (manifest.isEmpty())
        return false;

    ++m_pastedChildren;
    m_openSources.append(sourceChild);
    QJsonObject actions = manifest.value("Actions").toObject();
    const bool renewed = renewActions(actions, depth);
    m_openSources.removeLast();
    if (!renewed)
        return false;
    manifest.insert("Actions", actions);

    ProfileData copy = source;
    copy.manifest.setObject(manifest);
    copy.profileName = newChild;
    copy.profilePath = destinationFolder;
    copy.manifestPath = manifestPathOf(destinationFolder);
    if (depth == 0) {
        m_undo.filledTopFolder = destinationFolder;
        m_undo.topFolderExisted = QFileInfo::exists(destinationFolder);
    } else if (!m_undo.createdFolders.contains(destinationFolder)) {
        m_undo.createdFolders.append(destinationFolder);
    }
    return writeCopy(copy, sourceFolder);
}

bool FolderTreePaste::renewActions(QJsonObject &actions, int depth)
{
    const QStringList positions = actions.keys();
    for (const QString &position : positions) {
        QJsonObject action = actions.value(position).toObject();
        action.insert("ActionID", m_manager.getTheUniqueActionID());
        const QString uuid = action.value("UUID").toString();
        if (uuid == OVBuiltInActions::kOpenChild && !pasteNestedChild(action, depth))
            return false;
        if (isMultiActionUUID(uuid))
            action.insert("Actions",
                          m_manager.withNewItemActionIDs(action.value("Actions").toArray()));
        actions.insert(position, action);
    }
    return true;
}

bool FolderTreePaste::pasteNestedChild(QJsonObject &action, int depth)
{
    const QString nestedSource = childOfFolderKey(action);
    // Checked before a folder is reserved for it.
    if (!OVProfileManager::isSafeChildFolderName(nestedSource)) {
        qWarning().noquote() << "Folder key names no usable profile folder:" << nestedSource;
        return false;
    }
    if (!mayEnter(nestedSource, depth + 1))
        return false;
    const QString nestedName = reserveNestedFolder();
    if (nestedName.isEmpty() || !paste(nestedSource, nestedName, depth + 1))
        return false;
    QJsonObject settings = action.value("Settings").toObject();
    settings.insert("ProfileUUID", nestedName);
    action.insert("Settings", settings);
    return true;
}

bool FolderTreePaste::writeCopy(const ProfileData &copy, const QString &sourceFolder)
{
    m_manager.addTemporaryProfileData(copy);
    m_undo.cachedKeys.append(qMakePair(copy.profileName, copy.profilePath));
    // Without the rewritten manifest the copy would carry the source's
    // action identifiers, so either failure fails the paste.
    if (!Utilities::copyDirectoryFiles(sourceFolder, copy.profilePath, false))
        return false;
    return m_manager.saveProfile(copy.manifestPath, copy.manifest);
}

void FolderTreePaste::rollBack()
{
    m_undo.rollBack(m_manager);
}

// Renames a child of an imported main profile, and the children its folder
// keys open, within that profile's "profiles" folder. Every new folder is
// written before any old one goes, so a failure can remove what was made and
// leave the old tree as it was.
class ImportedTreeRename
{
public:
    ImportedTreeRename(OVProfileManager &manager, const QString &mainProfileName,
                       const QString &mainProfilePath)
        : m_manager(manager)
        , m_mainName(mainProfileName)
        , m_mainPath(mainProfilePath)
    {
    }

    bool rename(const QString &oldChild, const QString &newChild, int depth,
                ProfileData &renamed);
    // Drops the old folders and their cache records once all is written.
    void finish();
    void rollBack() { m_undo.rollBack(m_manager); }

private:
    bool mayRename(const QString &oldChild, int depth) const;
    bool renewActions(QJsonObject &actions, int depth);
    bool renameNestedChild(QJsonObject &action, int depth);

    OVProfileManager &m_manager;
    const QString m_mainName;
    const QString m_mainPath;
    // Old child name to new: a child opened by several keys, or by a key
    // below it, is renamed once and every key follows it.
    QHash<QString, QString> m_newNames;
    QSet<QString> m_madeNames;
    QList<QPair<QString, QString>> m_oldKeys;
    TreeUndo m_undo;
};

bool ImportedTreeRename::mayRename(const QString &oldChild, int depth) const
{
    if (depth > kMaxTreeDepth || m_newNames.size() >= kMaxTreeChildren) {
        qWarning().noquote() << "Folder tree too deep or too large at" << oldChild;
        return false;
    }
    // A folder this rename writes into is no old child.
    return !m_madeNames.contains(oldChild);
}

bool ImportedTreeRename::rename(const QString &oldChild, const QString &newChild, int depth,
                                ProfileData &renamed)
{
    if (!mayRename(oldChild, depth))
        return false;
    const QString oldFolder = normalFolder(OVProfileManager::childFolderPath(m_mainPath, oldChild));
    const QString newFolder = normalFolder(OVProfileManager::childFolderPath(m_mainPath, newChild));
    if (oldFolder.isEmpty() || newFolder.isEmpty() || oldFolder == newFolder
        || !QFileInfo(oldFolder).isDir())
        return false;
    // Never merged into another child: only a missing or reserved (empty)
    // folder is taken.
    const bool newFolderExisted = QFileInfo::exists(newFolder);
    if (newFolderExisted
        && !QDir(newFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                                    | QDir::NoDotAndDotDot)) {
        qWarning().noquote() << "Profile folder name already taken:" << newChild;
        return false;
    }
    if (depth == 0) {
        m_undo.filledTopFolder = newFolder;
        m_undo.topFolderExisted = newFolderExisted;
    }
    m_newNames.insert(oldChild, newChild);
    m_madeNames.insert(newChild);
    if (!Utilities::copyDirectoryFiles(oldFolder, newFolder, true))
        return false;
    m_oldKeys.append(qMakePair(oldChild, oldFolder));

    renamed = ProfileData(newChild, newFolder, manifestPathOf(newFolder), QJsonDocument());
    if (!QFileInfo::exists(renamed.manifestPath))
        return true;
    const QJsonDocument document = OVProfileManager::readProfile(renamed.manifestPath);
    // An unreadable manifest is moved as it is rather than replaced by {}.
    if (!document.isObject())
        return true;
    QJsonObject manifest = document.object();
    QJsonObject actions = manifest.value("Actions").toObject();
    if (!renewActions(actions, depth))
        return false;
    manifest.insert("Actions", actions);
    renamed.manifest.setObject(manifest);
    m_manager.addTemporaryProfileData(renamed);
    m_undo.cachedKeys.append(qMakePair(renamed.profileName, renamed.profilePath));
    return m_manager.saveProfile(renamed.manifestPath, manifest);
}

bool ImportedTreeRename::renewActions(QJsonObject &actions, int depth)
{
    const QStringList positions = actions.keys();
    for (const QString &position : positions) {
        QJsonObject action = actions.value(position).toObject();
        action.insert("ActionID", m_manager.getTheUniqueActionID());
        if (action.value("UUID").toString() == OVBuiltInActions::kOpenChild && !renameNestedChild(action, depth))
            return false;
        actions.insert(position, action);
    }
    return true;
}

bool ImportedTreeRename::renameNestedChild(QJsonObject &action, int depth)
{
    const QString oldChild = childOfFolderKey(action);
    QString newChild = m_newNames.value(oldChild);
    if (newChild.isEmpty()) {
        // A key whose child is not there keeps what it names: there is no
        // folder to rename, and an unsafe name is never used as a path.
        if (!QFileInfo(OVProfileManager::childFolderPath(m_mainPath, oldChild)).isDir())
            return true;
        newChild = OVProfileManager::getNewOVProfileName(m_mainName);
        if (newChild.isEmpty())
            return false;
        m_undo.createdFolders.append(
            normalFolder(OVProfileManager::childFolderPath(m_mainPath, newChild)));
        ProfileData nested;
        if (!rename(oldChild, newChild, depth + 1, nested))
            return false;
    }
    QJsonObject settings = action.value("Settings").toObject();
    settings.insert("ProfileUUID", newChild);
    action.insert("Settings", settings);
    return true;
}

void ImportedTreeRename::finish()
{
    for (const auto &key : std::as_const(m_oldKeys)) {
        m_manager.removeTemporaryProfileData(key.first, key.second);
        // The new tree is complete; an old folder that stays is only clutter.
        if (!Utilities::deleteFolder(key.second))
            qWarning().noquote() << "Old profile folder left behind:" << key.second;
    }
}

} // namespace

bool OVProfileManager::deletePageProfile(const QString &pageProfileName,
                                         const QString &mainProfileName)
{
    return deleteFolderActionProfile(pageProfileName, mainProfileName);
}

bool OVProfileManager::deleteFolderActionProfile(const QString &childProfileName,
                                                 const QString &mainProfileName)
{
    if (childProfileName.isEmpty() || mainProfileName.isEmpty())
        return false;
    const QString mainPath = mainProfileFolderPath(mainProfileName);
    if (mainPath.isEmpty()) {
        qWarning().noquote() << "Profile folder name ignored, it leaves the profiles:"
                             << mainProfileName;
        return false;
    }
    // An unsafe name is logged there and counts as missing.
    const QString childPath = childFolderPath(mainPath, childProfileName);
    if (childPath.isEmpty() || !QFileInfo::exists(childPath))
        return false;

    // Read before the folder goes: the nested children are named only here.
    // A cycle of folder keys ends because a deleted folder no longer exists.
    const ProfileData child = getProfileData(childProfileName, childPath);
    const QSet<QString> passwords = storedPasswordKeys(childProfileName, childPath);
    Utilities::deleteFolder(childPath);
    removeTemporaryProfileData(child);
    forgetPasswords(passwords);
    const QList<ActionData> actions = ProfileDataToActionDataList(child);
    for (const ActionData &action : actions) {
        if (action.UUID != OVBuiltInActions::kOpenChild)
            continue;
        const QString nested = action.Settings.value("ProfileUUID").toString();
        if (!nested.isEmpty())
            deleteFolderActionProfile(nested, mainProfileName);
    }
    return true;
}

bool OVProfileManager::pasteFolderActionOVProfile(const QString &sourceMainProfilePath,
                                                  const QString &sourceChildProfileName,
                                                  const QString &destinationMainProfilePath,
                                                  const QString &newChildProfileName)
{
    if (sourceMainProfilePath.isEmpty() || sourceChildProfileName.isEmpty()
        || destinationMainProfilePath.isEmpty() || newChildProfileName.isEmpty())
        return false;
    FolderTreePaste paste(*this, sourceMainProfilePath, destinationMainProfilePath);
    if (paste.paste(sourceChildProfileName, newChildProfileName, 0))
        return true;
    paste.rollBack();
    return false;
}

bool OVProfileManager::pasteFolderActionOVProfile(const QString &sourceChildProfileName,
                                                  const QString &newChildProfileName)
{
    const QString mainPath = getCurrentMainOVProfilePath();
    if (sourceChildProfileName.isEmpty() || newChildProfileName.isEmpty() || mainPath.isEmpty())
        return false;
    return pasteFolderActionOVProfile(mainPath, sourceChildProfileName, mainPath,
                                      newChildProfileName);
}

ProfileData OVProfileManager::loadImportedFolderActionProfile(const QString &mainProfileName,
                                                             const QString &oldChildProfileName,
                                                             const QString &newChildProfileName)
{
    const QString mainPath = mainProfileFolderPath(mainProfileName);
    if (mainPath.isEmpty() || !isSafeChildFolderName(oldChildProfileName)
        || !isSafeChildFolderName(newChildProfileName)) {
        qCritical().noquote() << QStringLiteral("The current profile is not recognised");
        return ProfileData();
    }
    ImportedTreeRename rename(*this, mainProfileName, mainPath);
    ProfileData renamed;
    if (!rename.rename(oldChildProfileName, newChildProfileName, 0, renamed)) {
        rename.rollBack();
        qWarning().noquote() << "Profile folder not renamed:" << oldChildProfileName;
        return ProfileData();
    }
    rename.finish();
    return renamed;
}
