#include "ovprofilemanager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <utility>

#include "utilities.h"

namespace {

const QLatin1String kOpenChild("com.nevric.orvane.profile.openchild");
const QLatin1String kManifestFile("manifest.json");

// Folder keys come from manifests, which can be imported: a chain this deep
// or this large is no folder tree a user built.
constexpr int kMaxPasteDepth = 64;
constexpr int kMaxPastedChildren = 4096;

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

QJsonArray withNewItemIDs(const QJsonArray &items, OVProfileManager &manager)
{
    QJsonArray renewed;
    for (const QJsonValue &value : items) {
        QJsonObject item = value.toObject();
        item.insert("ActionID", manager.getTheUniqueActionID());
        renewed.append(item);
    }
    return renewed;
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
    // Folders this paste created; the caller's top folder is only emptied
    // again, since it was handed over empty.
    QStringList m_createdFolders;
    QString m_filledTopFolder;
    bool m_topFolderExisted = false;
    QList<QPair<QString, QString>> m_cachedKeys;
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
    m_createdFolders.append(normalFolder(OVProfileManager::childFolderPath(
        OVProfileManager::mainProfileFolderPath(m_reserveMainName), name)));
    return name;
}

bool FolderTreePaste::mayEnter(const QString &sourceChild, int depth) const
{
    if (m_openSources.contains(sourceChild)) {
        qWarning().noquote() << "Folder keys form a cycle at" << sourceChild;
        return false;
    }
    if (depth > kMaxPasteDepth || m_pastedChildren >= kMaxPastedChildren) {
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
        || (depth > 0 && !m_createdFolders.contains(destinationFolder)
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
        m_filledTopFolder = destinationFolder;
        m_topFolderExisted = QFileInfo::exists(destinationFolder);
    } else if (!m_createdFolders.contains(destinationFolder)) {
        m_createdFolders.append(destinationFolder);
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
        if (uuid == kOpenChild && !pasteNestedChild(action, depth))
            return false;
        if (isMultiActionUUID(uuid))
            action.insert("Actions", withNewItemIDs(action.value("Actions").toArray(), m_manager));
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
    m_cachedKeys.append(qMakePair(copy.profileName, copy.profilePath));
    // Without the rewritten manifest the copy would carry the source's
    // action identifiers, so either failure fails the paste.
    if (!Utilities::copyDirectoryFiles(sourceFolder, copy.profilePath, false))
        return false;
    return m_manager.saveProfile(copy.manifestPath, copy.manifest);
}

void FolderTreePaste::rollBack()
{
    for (const auto &key : std::as_const(m_cachedKeys))
        m_manager.removeTemporaryProfileData(key.first, key.second);
    for (const QString &folder : std::as_const(m_createdFolders))
        Utilities::deleteFolder(folder);
    if (!m_filledTopFolder.isEmpty()) {
        Utilities::deleteFolder(m_filledTopFolder);
        if (m_topFolderExisted)
            QDir().mkpath(m_filledTopFolder);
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
    Utilities::deleteFolder(childPath);
    removeTemporaryProfileData(child);
    const QList<ActionData> actions = ProfileDataToActionDataList(child);
    for (const ActionData &action : actions) {
        if (action.UUID != kOpenChild)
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
