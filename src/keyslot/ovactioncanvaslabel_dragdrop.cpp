// What a slot accepts when something is dropped onto it: an action from the
// action library, another slot of its kind (move or swap), or a file or
// folder, which becomes an open action.
#include "keyslot/ovactioncanvaslabel.h"

#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include "OVCommon/src/ovbuiltinactions.h"
#include "keyslot/ovactionquestiondialog.h"
#include "keyslot/ovbuiltinactionhelpers.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevice.h"
#include "profiles/ovprofilemanager.h"
#include "profiles/ovpasswordsweeper.h"
#include "keyslot/ovstateimagepath.h"
#include "OVCommon/src/utilities.h"

using namespace OVBuiltInActions;

namespace {

// Object name that marks a payload from the action library; dragEnterEvent and dropEvent tell
// library drops apart from other drops by comparing the payload's objectName with it.
const QString kLibraryPayload = QStringLiteral("ovAction");
// Text of a slot drag that opens no file. acceptsSlot also sets it as the payload's objectName,
// which is how dropEvent recognizes a slot drop.
const QString kSlotPayload = QStringLiteral("ovActionCanvasLabel");
// A drag whose text starts with this prefix is treated as a file or folder drop, never as a slot
// drag.
const QString kFileUrlPrefix = QStringLiteral("file:///");
const QString kLaunchImage = QStringLiteral("Images/btn_launch");
const QString kLegacyImageName = QStringLiteral("state0.png");

// Only these escapes are decoded, in this order; an encoded space stays.
QString decodedFileUrl(const QString &url)
{
    // Only these escapes are decoded, each pass over the whole string. For example, "%2522"
    // becomes "%22": the "%25" pass runs after the "%22" pass, and no later pass touches "%22".
    static const QList<QPair<QString, QString>> escapes{
        {"%22", "\""}, {"%23", "#"}, {"%25", "%"}, {"%3C", "<"},  {"%3F", "?"}, {"%3E", ">"},
        {"%5C", "\\"}, {"%5E", "^"}, {"%60", "`"}, {"%7B", "{"}, {"%7C", "|"}, {"%7D", "}"},
    };
    QString path = url.mid(int(QStringLiteral("file://").size()));
    for (const auto &escape : escapes)
        path.replace(escape.first, escape.second);
    return path;
}

// What a built-in action starts with when it is dropped; the carried
// settings for any other action (a folder's child profile is made apart).
QJsonObject droppedActionSettings(const QString &uuid, const QJsonObject &carried)
{
    // Actions outside the built-in prefix keep whatever settings the library payload carried.
    if (!uuid.startsWith(kPrefix))
        return carried;
    const QString name = uuid.mid(kPrefix.size());
    // These three built-ins always start from fixed settings, whatever the payload carried.
    if (name == "profile.rotate")
        return {{"DeviceUUID", ""}, {"ProfileUUID", ""}};
    if (name == "page.goto")
        return {{"PageIndex", 1}};
    if (name == "device.brightness")
        return {{"actionIdx", 0}};
    // Other built-ins use their starting settings when they have any, and otherwise keep the
    // carried ones.
    const QJsonObject starting = startingSettings(uuid);
    return starting.isEmpty() ? carried : starting;
}

// Turns `record` into the open action of `file`; `state` is its one state.
void makeOpenAction(ActionData &record, const FileInformation &file, QJsonObject state)
{
    // The single state is titled with the file's base name.
    state.insert("Title", file.baseName);
    record.UUID = kOpen;
    record.Name = QStringLiteral("Open");
    record.Icon = QStringLiteral("Images/launch_white");
    record.Tooltip = QStringLiteral("Open an app, file or folder");
    record.PropertyInspectorPath.clear();
    // Settings are replaced as a whole, so nothing from the earlier record's settings survives;
    // only the path remains.
    record.Settings = QJsonObject{{"path", file.canonicalFilePath}};
    record.State = 0;
    // The action has exactly one state, and State 0 points at it.
    record.States = QJsonArray{state};
    record.SupportedInMultiActions = true;
    record.DisableCaching = false;
    record.VisibleInActionsList = false;
}

} // namespace

// ---- Drag enter ----

bool OVActionCanvasLabel::isOwnDrag(const QDropEvent *event) const
{
    // A slot's drag carries the slot as the payload's parent.
    const QMimeData *payload = event->mimeData();
    // source() matches only drags started inside this application. The parent check also catches
    // the payload startDrag parents to this slot.
    return event->source() == this || (payload && payload->parent() == this);
}

// Each drag enter clears the remembered payload and file flag, so dropEvent only acts on what this
// enter accepted. An own drag returns before the reset, but dropEvent refuses own drags as well.
void OVActionCanvasLabel::dragEnterEvent(QDragEnterEvent *event)
{
    // The event starts ignored, so every early return refuses the drag.
    event->ignore();
    if (isOwnDrag(event))
        return;
    m_acceptedPayload = nullptr;
    m_fileDrag = false;
    // The const is cast away because acceptsSlot renames the payload.
    QMimeData *payload = const_cast<QMimeData *>(event->mimeData());
    if (!payload)
        return;

    bool accepted = false;
    // Library payloads are recognized by object name; every other drag by its text. A file URL
    // means a file drop, and any other non-empty text means a slot drag carrying kSlotPayload or a
    // canonical path.
    if (payload->objectName() == kLibraryPayload) {
        accepted = acceptsLibraryAction(payload);
        if (accepted)
            m_acceptedPayload = payload;
    } else {
        const QString text = payload->text();
        if (text.startsWith(kFileUrlPrefix))
            accepted = acceptsFileUrl(text);
        else if (!text.isEmpty())
            accepted = acceptsSlot(payload);
    }
    event->setAccepted(accepted);
}

bool OVActionCanvasLabel::acceptsLibraryAction(const QMimeData *payload) const
{
    const ActionData action(payload->property("ovActionData").toJsonObject());
    // An action that names no controllers fits only a Keypad slot.
    if (action.Controllers.isEmpty())
        return m_controller == QLatin1String("Keypad");
    return action.Controllers.contains(QJsonValue(m_controller));
}

bool OVActionCanvasLabel::acceptsFileUrl(const QString &text)
{
    // m_fileDrag is what sends dropEvent to dropFile instead of the payload-based branches.
    const QString path = decodedFileUrl(text);
    const QFileInfo info(path);
    // A path that is neither a file nor a folder, such as a missing one, is refused and leaves
    // m_fileDrag false.
    if (!info.isFile() && !info.isDir())
        return false;
    m_fileDrag = true;
    if (path != m_fileInformation.canonicalFilePath)
        m_fileInformation.filePath = path;
    return true;
}

bool OVActionCanvasLabel::acceptsSlot(QMimeData *payload)
{
    // The source slot is found through the payload's parent, which startDrag sets. Slots with
    // different controllers never exchange actions.
    const auto *source = qobject_cast<const OVActionCanvasLabel *>(payload->parent());
    if (!source || source->m_controller != m_controller)
        return false;
    // Any other text is the canonical path of the file the source opens.
    const QString text = payload->text();
    if (text != kSlotPayload && text != m_fileInformation.canonicalFilePath)
        m_fileInformation.filePath = text;
    m_acceptedPayload = payload;
    // Renaming the payload is how dropEvent later picks dropSlot for it.
    payload->setObjectName(kSlotPayload);
    return true;
}

// ---- Drop ----

void OVActionCanvasLabel::acceptAndSelect(QDropEvent *event)
{
    // A drop always ends with this slot accepted and shown as selected.
    event->accept();
    if (!m_clickedStyle)
        changeToClickStyles();
}

void OVActionCanvasLabel::dropEvent(QDropEvent *event)
{
    event->ignore();
    // A back-to-parent key never takes a drop.
    if (isOwnDrag(event) || m_action.UUID == kBackToParent)
        return;
    // Resets the device's screen timer and wakes its screen, but only while the HID device is
    // open.
    if (m_device && m_device->isHidDeviceOpen()) {
        m_device->resetScreenOffTimer(-1);
        m_device->sendWakeUpScreenPack();
    }
    if (m_fileDrag) {
        dropFile(event);
        return;
    }
    // The kind comes from the objectName set during drag enter; with no accepted payload it is
    // empty.
    const QString kind = m_acceptedPayload ? m_acceptedPayload->objectName() : QString();
    auto *source = kind == kSlotPayload
        ? qobject_cast<OVActionCanvasLabel *>(m_acceptedPayload->parent())
        : nullptr;
    // A slot dropped on itself, or an unknown payload, is only accepted and selected; nothing
    // changes.
    if (kind == kLibraryPayload)
        dropLibraryAction(event, m_acceptedPayload);
    else if (source && source != this)
        dropSlot(event, source);
    else
        acceptAndSelect(event);
}

bool OVActionCanvasLabel::showQueryReplaceActionDialog()
{
    return OVActionQuestionDialog::askReplaceAction();
}

bool OVActionCanvasLabel::isSoundboardFile(const QString &path)
{
    return OVBuiltInActionHelpers::isSoundboardFile(path);
}

// Returns false only when the user declines the replace question; the event is then accepted with
// nothing changed. An empty slot has nothing to retire, and the function returns true at once.
bool OVActionCanvasLabel::retireActionForDrop(QDropEvent *event, bool removeImages)
{
    if (m_action.UUID.isEmpty())
        return true;
    if (Utilities::getShowQueryReplaceActionDialogFlag()
        && !showQueryReplaceActionDialog()) {
        emit sigShowSelectActionTipsWidget();
        event->accept();
        return false;
    }
    // Stops any running multi action and clears temporary display data before the record is
    // changed.
    retireShownAction();
    // The new record is saved before the check runs.
    OVProfileManager::instance()->forgetPasswords(OVPasswordSweeper::passwordKeys(m_action));
    // The old record loses its ID, so a new ID is given to whatever takes its place.
    m_action.ActionID.clear();
    // The store checks the folder name before it deletes anything.
    if (m_action.UUID == kOpenChild)
        OVProfileManager::instance()->deleteFolderActionProfile(
            m_action.Settings.value("ProfileUUID").toString(), m_currentMainProfileName);
    // Only library drops pass true; a file drop keeps the slot's custom images.
    if (removeImages)
        removeCustomImages();
    return true;
}

void OVActionCanvasLabel::dropFile(QDropEvent *event)
{
    // With no path remembered from drag enter there is nothing to open, so only the tips are
    // shown.
    if (m_fileInformation.filePath.isEmpty()) {
        emit sigShowSelectActionTipsWidget();
        event->accept();
        return;
    }
    if (!retireActionForDrop(event, false))
        return;
    OVProfileManager *store = OVProfileManager::instance();
    // The new record starts as a copy of the current one. Fields makeOpenAction does not set, such
    // as the controller, carry over.
    ActionData record = m_action;
    record.ActionID = store->getTheUniqueActionID();
    // File details are read again from the chosen path, which also fills canonicalFilePath for the
    // settings.
    m_fileInformation = getFileInformation(m_fileInformation.filePath);

    // A custom image name is reserved even if the icon later fails to save; in that case the
    // launch picture is used.
    const QString imageName = OVProfileManager::getCustomImagesName(m_currentProfilePath, "png");
    QString image = kLaunchImage;
    if (!m_fileInformation.icon.isNull()) {
        const QString file = getCustomImagesAbsolutePath(imageName);
        // Without a saved icon the key shows the launch picture, not a gap.
        if (!file.isEmpty() && m_fileInformation.icon.save(file, "PNG", 100))
            image = imageName;
    }
    // The empty action's first state is the template for the open action's single state.
    QJsonObject state = emptyAction(m_column, m_row).States.at(0).toObject();
    state.insert("Image", image);
    makeOpenAction(record, m_fileInformation, state);

    // -1 means no multi-action item is selected.
    m_currentMultiActionItemIndex = -1;
    setActionData(record);
    // The slot's record: setActionData has given it the slot's position.
    saveAction();
    sendThisPixmap();
    emit sigShowActionPropertyInspectorWidget(this);
    acceptAndSelect(event);
}

void OVActionCanvasLabel::dropLibraryAction(QDropEvent *event, const QMimeData *payload)
{
    // The ID is assigned before the folder check. A refused folder key returns without accepting
    // the event, so the drop is ignored.
    ActionData action(payload->property("ovActionData").toJsonObject());
    action.ActionID = OVProfileManager::instance()->getTheUniqueActionID();
    if (action.UUID == kOpenChild && refusesFolderKeyHere())
        return;
    if (!retireActionForDrop(event, true))
        return;
    action.Settings = droppedActionSettings(action.UUID, action.Settings);
    // The folder's child profile replaces the settings chosen on the line before.
    if (action.UUID == kOpenChild)
        createFolderChild(action);
    action.States = OVProfileManager::withCurrentStateKeys(action.States);

    m_currentMultiActionItemIndex = -1;
    setActionData(action);
    saveAction();
    sendThisPixmap();
    emit sigShowActionPropertyInspectorWidget(this);
    acceptAndSelect(event);
}

void OVActionCanvasLabel::createFolderChild(ActionData &action)
{
    // On these errors the action keeps the settings droppedActionSettings gave it.
    if (m_currentProfilePath.isEmpty() || !QFileInfo(m_currentProfilePath).isDir()) {
        qCritical().noquote() << "Error, can not find current profile!";
        return;
    }
    if (m_currentMainProfileName.isEmpty() || m_currentMainProfilePath.isEmpty())
        return;
    OVProfileManager *store = OVProfileManager::instance();
    const QString profileModel =
        store->getProfileData(m_currentProfileName, m_currentProfilePath).DeviceUUID;
    // The child profile uses the current profile's device model if it is supported, otherwise the
    // connected device's model.
    const QString model =
        OVCoreConfiguration::isSupportThisDevice(profileModel) ? profileModel : deviceModel();
    const ProfileData child = store->createFolderActionProfile(model, m_currentMainProfileName);
    // An empty name is only logged and is still written as ProfileUUID.
    if (child.profileName.isEmpty())
        qCritical().noquote() << "Error, can not create the folder's profile!";
    action.Settings = QJsonObject{{"ProfileUUID", child.profileName}};
}

void OVActionCanvasLabel::dropSlot(QDropEvent *event, OVActionCanvasLabel *source)
{
    // Both records are copied, and both slots are told their action disappears, before either slot
    // changes.
    ActionData moved = source->m_action;
    emit source->sigWillDisappearForPrivatePluginAction(source->getActionUUID(),
                                                        source->getContext());
    source->willDisappear();
    ActionData kept = m_action;
    emit sigWillDisappearForPrivatePluginAction(getActionUUID(), getContext());
    willDisappear();

    // Each record's legacy image moves to the page images folder under a new name before the
    // records trade places.
    moveLegacyImages(moved, source->m_column, source->m_row);
    moveLegacyImages(kept, m_column, m_row);
    exchangeTmpDisplayData(this, source);
    m_currentMultiActionItemIndex = -1;
    source->m_currentMultiActionItemIndex = -1;
    setActionData(moved);
    source->setActionData(kept);

    // Both keys show the same page: every record goes to this slot's profile.
    OVProfileManager *store = OVProfileManager::instance();
    // The removed position is taken from the slot's location through the device model's coordinate
    // mapping, not from its column and row.
    const auto removeAt = [&](const OVActionCanvasLabel *slot) {
        const QPoint at = Utilities::getCoordinatesByLocation(deviceModel(), slot->m_location);
        store->onRemoveAction(m_currentProfileName, m_currentProfilePath, at.x(), at.y());
    };
    // Both slots hold actions, so both records are stored and both keys redrawn. If only one side
    // holds an action, its record is stored and the other position is removed and cleared. If
    // neither does, nothing is stored.
    if (haveAction() && source->haveAction()) {
        store->onInsertAction(m_currentProfileName, m_currentProfilePath, m_action);
        store->onInsertAction(m_currentProfileName, m_currentProfilePath, source->m_action);
        sendSwappedPixmaps(source);
    } else if (haveAction()) {
        store->onInsertAction(m_currentProfileName, m_currentProfilePath, m_action);
        sendThisPixmap();
        removeAt(source);
        source->clearThisPixmap();
    } else if (source->haveAction()) {
        store->onInsertAction(m_currentProfileName, m_currentProfilePath, source->m_action);
        source->sendThisPixmap();
        removeAt(this);
        clearThisPixmap();
    }
    emit sigShowActionPropertyInspectorWidget(this);
    acceptAndSelect(event);
}

void OVActionCanvasLabel::moveLegacyImages(ActionData &record, int column, int row) const
{
    // Without states or a current profile there is nothing to move.
    if (record.States.isEmpty() || m_currentProfilePath.isEmpty())
        return;
    QDir().mkpath(OVStateImagePath::pageImagesFolder(m_currentProfilePath));
    // The legacy folder is named by position; for example, column 2, row 1 gives
    // "2,1/CustomImages".
    const QString legacyFolder = QStringLiteral("%1,%2/CustomImages").arg(column).arg(row);
    // Only the page's own file, never one a link points to.
    const bool present =
        OVStateImagePath::isRegularFileIn(m_currentProfilePath, legacyFolder, kLegacyImageName);
    const QString legacy = QDir::toNativeSeparators(m_currentProfilePath + "/" + legacyFolder
                                                    + "/" + kLegacyImageName);
    // If the legacy file is missing, copiedAll stays false and nothing is deleted.
    bool copiedAll = present;
    for (qsizetype i = 0; i < record.States.size(); ++i) {
        QJsonObject state = record.States.at(i).toObject();
        if (state.value("Image").toString() != kLegacyImageName)
            continue;
        const QString name = OVProfileManager::getCustomImagesName(m_currentProfilePath, "png");
        const QString target = OVStateImagePath::pageImageFile(m_currentProfilePath, name);
        // Every state naming the legacy file gets its own new name and copy; for example, two such
        // states make two copies. copiedAll stays true only while each copy succeeds, and the
        // state's Image is renamed either way.
        copiedAll = present && Utilities::copyFileToPath(legacy, target, false) && copiedAll;
        state.insert("Image", name);
        record.States.replace(i, state);
    }
    // Every state that named the file has its own copy before it goes.
    if (copiedAll)
        Utilities::deleteFile(legacy);
}
