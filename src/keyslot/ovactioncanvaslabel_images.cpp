// State images and their files in the page's "Images" folder.
#include "keyslot/ovactioncanvaslabel.h"

#include <QDir>
#include <QFile>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "keyslot/ovstateimagepath.h"
#include "OVCommon/src/utilities.h"

namespace {

// The file name of the older per-key layout. getCustomImagesAbsolutePath treats a request for this
// name as a migration.
const QString kLegacyImageName = QStringLiteral("state0.png");

} // namespace

int OVActionCanvasLabel::imageStateIndex(const QJsonObject &settings, int state) const
{
    // A "State" in the settings overrides the state passed in; a non-numeric "State" reads as 0.
    return settings.contains("State") ? settings.value("State").toInt() : state;
}

void OVActionCanvasLabel::setImage(const QString &imageName)
{
    // The movie is stopped first and restarted after the save, so any animation follows the new
    // image name.
    tryToStopMotionGraphMovie();
    QJsonObject item = currentItem();
    const int index = standsForItem()
        ? imageStateIndex(item.value("Settings").toObject(), item.value("State").toInt())
        : imageStateIndex(m_action.Settings, m_action.State);
    QJsonArray states = standsForItem() ? item.value("States").toArray() : m_action.States;

    // An out-of-range state index saves nothing, but the movie is still restarted.
    if (index >= 0 && index < states.size()) {
        QJsonObject entry = states.at(index).toObject();
        const QString replaced = entry.value("Image").toString();
        // Setting the same name again must not delete the image it names.
        if (replaced != imageName)
            OVStateImagePath::removePageImage(m_currentProfilePath, replaced);
        // Items are saved through setMultiActionItemData, the action itself through saveAction.
        entry.insert("Image", imageName);
        states.replace(index, entry);
        if (standsForItem()) {
            item.insert("States", states);
            setMultiActionItemData(item, m_currentMultiActionItemIndex);
        } else {
            m_action.States = states;
            saveAction();
        }
    }
    tryToStartMotionGraphMovie();
}

void OVActionCanvasLabel::tryToRemoveOldImage()
{
    // Deletes the current state's image file; an out-of-range state deletes nothing.
    if (m_action.State >= 0 && m_action.State < m_action.States.size())
        OVStateImagePath::removePageImage(m_currentProfilePath, ownState(m_action.State)
                                                                    .value("Image")
                                                                    .toString());
}

// The "States" of the action's manifest entry; [] when no plugin declares it.
static QJsonArray manifestStates(const QString &uuid, OVPluginManager *plugins)
{
    return plugins ? plugins->findActionDataFromPluginByUUID(uuid).value("States").toArray()
                   : QJsonArray();
}

void OVActionCanvasLabel::resetImage()
{
    // Order: delete the current image file, bring an out-of-range state back to 0, restore
    // manifest image names, then refresh the preview, animation, device and choosing label.
    tryToRemoveOldImage();
    if (m_action.State >= m_action.States.size())
        setState(0);
    const QJsonArray defaults = manifestStates(m_action.UUID, OVPluginManager::existingInstance());
    if (!defaults.isEmpty()) {
        QJsonArray states;
        for (qsizetype i = 0; i < m_action.States.size(); ++i) {
            QJsonObject state = m_action.States.at(i).toObject();
            // When the manifest lists fewer states, at(i) is undefined and the image name becomes
            // empty.
            state.insert("Image", defaults.at(i).toObject().value("Image").toString());
            states.append(state);
        }
        setStates(states);
    }
    updateThisPixmap();
    tryToStartMotionGraphMovie();
    sendThisPixmap();
    emit tryToUpdateChoosingLabelPixmap();
}

bool OVActionCanvasLabel::canResetImage() const
{
    const QJsonArray defaults = manifestStates(m_action.UUID, OVPluginManager::existingInstance());
    // A state with no manifest entry, including when there is no manifest, always counts as
    // resettable.
    if (m_action.State >= defaults.size())
        return true;
    return getImage(m_action.State)
        != defaults.at(m_action.State).toObject().value("Image").toString();
}

QString OVActionCanvasLabel::getCustomImagesAbsolutePath(const QString &imageName)
{
    // Without a page there is no folder to make, least of all "/Images".
    if (m_currentProfilePath.isEmpty())
        return QString();
    const QString folder = OVStateImagePath::pageImagesFolder(m_currentProfilePath);
    // The page's Images folder is created on first use.
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    if (imageName != kLegacyImageName)
        return OVStateImagePath::pageImageFile(m_currentProfilePath, imageName);

    // The legacy name is replaced by a new name from the profile manager. The file is moved, the
    // new name is saved through setImage, and the new path is returned.
    const QString newName = OVProfileManager::getCustomImagesName(m_currentProfilePath, "png");
    migrateLegacyCustomImage(newName);
    setImage(newName);
    return OVStateImagePath::pageImageFile(m_currentProfilePath, newName);
}

void OVActionCanvasLabel::migrateLegacyCustomImage(const QString &newName)
{
    // Example: column 2, row 1 gives "2,1/CustomImages/state0.png" under the page folder.
    const QString legacyFolder = QStringLiteral("%1,%2/CustomImages").arg(m_column).arg(m_row);
    // Only the page's own file moves, never one a link points to.
    if (!OVStateImagePath::isRegularFileIn(m_currentProfilePath, legacyFolder, kLegacyImageName))
        return;
    // If the copy fails, the legacy file stays where it is.
    const QString legacy = QDir::toNativeSeparators(m_currentProfilePath + "/" + legacyFolder
                                                    + "/" + kLegacyImageName);
    // The old file goes only once its copy is in place.
    if (Utilities::copyFileToPath(legacy,
                                  OVStateImagePath::pageImageFile(m_currentProfilePath, newName),
                                  false))
        QFile::remove(legacy);
}
