// Mouse, keyboard, drag start, context menu, clipboard and deletion of a
// slot's action.
#include "keyslot/ovactioncanvaslabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QVariant>
#include <QWebSocket>

#include <utility>

#include "ovlibrary/ui/custommessagebox.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "keyslot/ovactionquestiondialog.h"
#include "keyslot/ovbuiltinactionhelpers.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "profiles/ovpasswordsweeper.h"
#include "keyslot/ovstateimagepath.h"
#include "OVCommon/src/utilities.h"
#include "widgets/ovmenulabelentry.h"

using namespace OVBuiltInActions;

namespace {

// Object name that marks this application's copies on the clipboard; copiedPayload accepts nothing
// else.
const QLatin1String kCopyPayload("ovCopyAction");
const QLatin1String kLegacyImageName("state0.png");
// Each state's picture, so that a paste gives every state its own copy.
const char kStateImageFiles[] = "ovActionStateImageFilePaths";
// Its pages and folders take no folder keys.
const QLatin1String kNoNestedFoldersModel("Orvane[Q54]");

// One hook shared by all slots, set with setMenuHook. When set, showMenu hands the menu to it
// instead of showing it.
OVActionCanvasLabel::MenuHook &menuHook()
{
    static OVActionCanvasLabel::MenuHook hook;
    return hook;
}

// Shows a translated error box with a single OK button; defaultText is used for the key's text.
void showError(const QString &key, const QString &defaultText)
{
    CustomMessageBox::showError(
        LanguageUtilities::instance(nullptr), nullptr,
        LanguageUtilities::translated(QStringLiteral("Error"), QStringLiteral("错误")),
        LanguageUtilities::translated(key, defaultText), QMessageBox::Ok, QMessageBox::NoButton);
}

QString menuStyleSheet()
{
    // Falls back to an empty style sheet when the resource cannot be read.
    QFile file(QStringLiteral(":/qss/QMenu.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The clipboard's copied action, or null.
const QMimeData *copiedPayload()
{
    const QMimeData *payload = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return payload && payload->objectName() == kCopyPayload ? payload : nullptr;
}

ActionData copiedAction(const QMimeData &payload)
{
    return Utilities::QJsonObjectToActionData(payload.property("ovActionData").toJsonObject());
}

// The state pictures a copy carries. A copy made elsewhere carries at most
// one, which belongs to the state the action shows.
QStringList copiedStateImageFiles(const QMimeData &payload, const ActionData &action)
{
    // A copy made by myCopy carries one picture per state, and these are used as they are.
    const QVariant perState = payload.property(kStateImageFiles);
    if (perState.isValid())
        return perState.toStringList();
    const QString single = payload.property("ovActionCustomImageFilePath").toString();
    // The shown state is taken from the Settings "State" value when present, else from the
    // record's State. For example, with 3 states, shown index 1 and picture "a.png", the result is
    // ["", "a.png", ""].
    const int shown = action.Settings.contains(QStringLiteral("State"))
        ? action.Settings.value(QStringLiteral("State")).toInt()
        : action.State;
    QStringList files;
    // A shown index outside the states gives no pictures at all.
    if (single.isEmpty() || shown < 0 || shown >= action.States.size())
        return files;
    for (int i = 0; i < action.States.size(); ++i)
        files.append(i == shown ? single : QString());
    return files;
}

} // namespace

// Replaces the shared hook for every slot.
void OVActionCanvasLabel::setMenuHook(MenuHook hook) { menuHook() = std::move(hook); }

// ---- Mouse ----

void OVActionCanvasLabel::selectAndShowInspector()
{
    // An empty slot shows the add-action tips instead of the inspector.
    if (!m_clickedStyle)
        changeToClickStyles();
    if (haveAction())
        emit sigShowActionPropertyInspectorWidget(this);
    else
        emit sigShowAddActionTipsWidget();
}

void OVActionCanvasLabel::mousePressEvent(QMouseEvent *event)
{
    // Each press clears all three flags, so only the latest button counts at release.
    event->accept();
    m_leftButtonDown = false;
    m_rightButtonDown = false;
    m_doubleClicked = false;
    if (event->button() == Qt::RightButton) {
        m_rightButtonDown = true;
    } else if (event->button() == Qt::LeftButton) {
        m_leftButtonDown = true;
        selectAndShowInspector();
        // The press position is where the drag distance is measured from, and it becomes the
        // drag's hot spot.
        m_pressPosition = event->position().toPoint();
    }
}

void OVActionCanvasLabel::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // Only a held left button on a slot with an action, other than back-to-parent, can start a
    // drag.
    if (!haveAction() || m_action.UUID == kBackToParent || !m_leftButtonDown)
        return;
    // A drag starts once the pointer has moved the platform's drag distance, measured in Manhattan
    // length.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength()
        >= QApplication::startDragDistance())
        startDrag();
}

void OVActionCanvasLabel::startDrag()
{
    // The drag is made first: it owns and deletes the payload, which must
    // not die earlier as the slot's child.
    auto *drag = new QDrag(this);
    auto *payload = new QMimeData;
    // The parent is how isOwnDrag and acceptsSlot find the slot the drag came from.
    payload->setParent(this);
    const QString file = m_fileInformation.canonicalFilePath;
    // The text carries the opened file's canonical path, or the marker when the slot opens no
    // file.
    payload->setText(file.isEmpty() ? QStringLiteral("ovActionCanvasLabel") : file);
    drag->setMimeData(payload);
    drag->setHotSpot(m_pressPosition);
    drag->setPixmap(getThisPixmap().scaled(size(), Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation));
    // The drag runs its own event loop, in which the slot may go, and the
    // drag with it.
    const QPointer<QDrag> running(drag);
    drag->exec(Qt::MoveAction);
    // A drag that still exists after exec is deleted later, not at once.
    if (running)
        running->deleteLater();
}

void OVActionCanvasLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    // Navigation waits for the release, which checks this flag first.
    if (event->button() == Qt::LeftButton)
        m_doubleClicked = true;
}

// Back-to-parent and folder keys also switch the panel to the select-action tips; other action
// kinds do nothing on double click.
void OVActionCanvasLabel::navigateOnDoubleClick()
{
    const QString uuid = m_action.UUID;
    if (uuid == kBackToParent) {
        emit doubleClickedReturnAction(ActionData(m_action));
        emit sigShowSelectActionTipsWidget();
    } else if (uuid == kOpenChild) {
        emit doubleClickedFolderAction(ActionData(m_action));
        emit sigShowSelectActionTipsWidget();
    } else if (isMultiActionUUID(uuid)) {
        emit doubleClickedMultiAction();
    } else if (uuid == kPreviousPage) {
        emit sigPreviousPage();
    } else if (uuid == kNextPage) {
        emit sigNextPage();
    }
}

void OVActionCanvasLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A double click wins over the plain button flags. A left release only ends the press; a right
    // release selects the slot and opens the menu, except on a back-to-parent key.
    if (m_doubleClicked) {
        m_doubleClicked = false;
        navigateOnDoubleClick();
    } else if (m_leftButtonDown) {
        m_leftButtonDown = false;
    } else if (m_rightButtonDown) {
        m_rightButtonDown = false;
        selectAndShowInspector();
        if (m_action.UUID != kBackToParent)
            showMenu();
    }
}

// ---- Keyboard ----

void OVActionCanvasLabel::keyPressEvent(QKeyEvent *event)
{
    // A back-to-parent key takes no keyboard editing.
    if (m_action.UUID == kBackToParent) {
        QLabel::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Delete and Backspace act only on a selected slot and only without modifiers.
    if (m_clickedStyle && modifiers == Qt::NoModifier
        && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
        requestDeleteAction();
    } else if (modifiers == Qt::ControlModifier && key == Qt::Key_V) {
        if (havePasteData())
            myPaste();
    } else if (modifiers == Qt::ControlModifier && key == Qt::Key_C) {
        if (haveAction())
            myCopy();
    } else {
        QLabel::keyPressEvent(event);
        return;
    }
    // A handled shortcut is accepted even when it had nothing to copy or paste.
    event->accept();
}

// ---- Context menu ----

namespace {

// A disabled entry is added as a plain label, not a clickable action.
void addMenuEntry(QMenu &menu, const QString &text, bool enabled, OVActionCanvasLabel *slot,
                  void (OVActionCanvasLabel::*operation)())
{
    if (enabled) {
        QAction *action = menu.addAction(text);
        QObject::connect(action, &QAction::triggered, slot, operation);
        return;
    }
    OVMenuLabelEntry::add(menu, text);
}

} // namespace

void OVActionCanvasLabel::showMenu()
{
    auto *menu = new QMenu;
    menu->clear();
    menu->setStyleSheet(menuStyleSheet());
    const bool pasteable = havePasteData();
    const bool holding = haveAction();
    // Copy is offered only when the slot holds an action, and paste only when the clipboard holds
    // a matching copy.
    addMenuEntry(*menu,
                 LanguageUtilities::translated(QStringLiteral("Copy"), QStringLiteral("拷贝        Ctrl+C")),
                 holding, this, &OVActionCanvasLabel::copyAction);
    addMenuEntry(*menu,
                 LanguageUtilities::translated(QStringLiteral("Paste"), QStringLiteral("粘贴        Ctrl+V")),
                 pasteable, this, &OVActionCanvasLabel::pasteAction);
    if (holding) {
        menu->addSeparator();
        QAction *remove = menu->addAction(
            LanguageUtilities::translated(QStringLiteral("Delete"), QStringLiteral("删除")));
        remove->setFont(QFont());
        connect(remove, &QAction::triggered, this, &OVActionCanvasLabel::requestDeleteAction);
    }
    // With a hook set, the menu is never shown by exec.
    if (menuHook())
        menuHook()(*menu);
    else
        menu->exec(QCursor::pos());
    // The menu is cleared and deleted after either path.
    menu->clear();
    menu->deleteLater();
}

// ---- Copy and paste ----

void OVActionCanvasLabel::copyAction()
{
    if (haveAction() && m_action.UUID != kBackToParent)
        myCopy();
}

// Returns one entry per state, in the same order as States; a state with no file of its own gets
// an empty string.
QStringList OVActionCanvasLabel::customImageFiles() const
{
    const QString legacyFolder = QStringLiteral("%1,%2/CustomImages").arg(m_column).arg(m_row);
    QStringList files;
    for (const QJsonValue &state : std::as_const(m_action.States)) {
        const QString name = state.toObject().value(QStringLiteral("Image")).toString();
        QString file;
        // Only the page's own files: no link, nothing a link leads to.
        if (name == kLegacyImageName
            && OVStateImagePath::isRegularFileIn(m_currentProfilePath, legacyFolder, name))
            file = getOldCustomImagesAbsolutePath(name);
        else if (OVStateImagePath::isRegularFileIn(m_currentProfilePath, QStringLiteral("Images"),
                                                   name))
            file = OVStateImagePath::pageImageFile(m_currentProfilePath, name);
        files.append(file);
    }
    return files;
}

// A record with no controller takes the slot's controller, so havePasteData can match it later.
void OVActionCanvasLabel::myCopy()
{
    auto *payload = new QMimeData;
    payload->setObjectName(kCopyPayload);
    if (m_action.Controller.isEmpty())
        m_action.Controller = m_controller;
    payload->setProperty("ovActionData", Utilities::getActionDataObject(m_action));
    // The source main profile path lets a paste find the copied folder's child profile.
    payload->setProperty("ovActionMainOVProfilePath", m_currentMainProfilePath);

    const QStringList files = customImageFiles();
    // The legacy file is preferred as the single picture for copies that carry only one; otherwise
    // the first state's picture is used.
    const QString legacy = getOldCustomImagesAbsolutePath(kLegacyImageName);
    if (QFileInfo::exists(legacy))
        payload->setProperty("ovActionCustomImageFilePath", legacy);
    else if (!files.value(0).isEmpty())
        payload->setProperty("ovActionCustomImageFilePath", files.value(0));
    payload->setProperty(kStateImageFiles, files);

    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the payload once it is set.
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setMimeData(payload, QClipboard::Clipboard);
}

bool OVActionCanvasLabel::clipboardHoldsCopiedKey()
{
    return copiedPayload() != nullptr;
}

// A copy pastes only onto a slot with the same controller, and never when the plugin marks the
// action as supported only in multi actions.
bool OVActionCanvasLabel::havePasteData() const
{
    const QMimeData *payload = copiedPayload();
    if (!payload)
        return false;
    const ActionData action = copiedAction(*payload);
    if (action.Controller != m_controller)
        return false;
    OVPluginManager *plugins = OVPluginManager::existingInstance();
    const QJsonObject entry =
        plugins ? plugins->findActionDataFromPluginByUUID(action.UUID) : QJsonObject();
    return !ActionData(entry).OnlySupportedInMultiActions;
}

void OVActionCanvasLabel::pasteAction()
{
    if (havePasteData() && m_action.UUID != kBackToParent)
        myPaste();
}

bool OVActionCanvasLabel::refusesFolderKeyHere() const
{
    // Only one device model refuses, and only on pages outside the main profile; the refusal also
    // shows an error.
    if (deviceModel() != kNoNestedFoldersModel
        || m_currentProfileName == m_currentMainProfileName)
        return false;
    showError(QStringLiteral("CanNotAddDir"), QStringLiteral("无法在当前位置添加文件夹操作！"));
    return true;
}

// Temporary display data and the target are always reset. The plugin is told the action disappears
// only when the slot holds one.
void OVActionCanvasLabel::retireShownAction()
{
    stopPerformMultiAction();
    m_tmpDisplayString.clear();
    m_tmpDisplayImageData.clear();
    m_target = 0;
    if (haveAction()) {
        emit sigWillDisappearForPrivatePluginAction(getActionUUID(), getContext());
        willDisappear();
    }
}

// The copied folder's child profile must still exist under the source main profile. It is copied
// under a new name reserved in this main profile. A false result stops myPaste before anything on
// the slot changes.
bool OVActionCanvasLabel::pasteFolderChild(ActionData &action,
                                           const QString &sourceMainProfilePath)
{
    if (refusesFolderKeyHere())
        return false;
    OVProfileManager *profiles = OVProfileManager::instance();
    const QString child = action.Settings.value(QStringLiteral("ProfileUUID")).toString();
    bool pasted =
        !profiles->getFolderProfileData(child, sourceMainProfilePath).manifest.object().isEmpty();
    if (pasted) {
        const QString newChild = OVProfileManager::getNewOVProfileName(m_currentMainProfileName);
        action.Settings.insert(QStringLiteral("ProfileUUID"), newChild);
        pasted = !newChild.isEmpty()
            && profiles->pasteFolderActionOVProfile(sourceMainProfilePath, child,
                                                    m_currentMainProfilePath, newChild);
        // The folder reserved for the copy is empty again; it goes too.
        if (!pasted && !newChild.isEmpty())
            profiles->deleteFolderActionProfile(newChild, m_currentMainProfileName);
    }
    if (!pasted) {
        // The same paste would only fail again.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        showError(QStringLiteral("PasteFaild"), QStringLiteral("粘贴失败，因为该操作已被删除！"));
    }
    return pasted;
}

void OVActionCanvasLabel::takeCopiedImages(ActionData &action, const QStringList &files)
{
    bool carried = false;
    bool complete = true;
    // Runs over as many states as both lists cover. Empty or missing files are skipped without
    // making the copy incomplete, but a failed copy keeps the state's old image name.
    for (int i = 0; i < action.States.size() && i < files.size(); ++i) {
        const QFileInfo file(files.at(i));
        if (files.at(i).isEmpty() || !file.isFile())
            continue;
        // A picture without a suffix is saved as png.
        const QString suffix = file.suffix().isEmpty() ? QStringLiteral("png") : file.suffix();
        const QString name = OVProfileManager::getCustomImagesName(m_currentProfilePath, suffix);
        const QString target = getCustomImagesAbsolutePath(name);
        if (target.isEmpty() || !Utilities::copyFileToPath(file.filePath(), target, true)) {
            complete = false;
            continue;
        }
        QJsonObject state = action.States.at(i).toObject();
        state.insert(QStringLiteral("Image"), name);
        action.States.replace(i, state);
        carried = true;
    }
    // The replaced action's pictures go only once every new one is in
    // place: a paste onto its own slot names them until then.
    if (carried && complete)
        removeCustomImages();
}

void OVActionCanvasLabel::myPaste()
{
    // Nothing happens unless the clipboard holds a copy this slot accepts.
    if (!havePasteData())
        return;
    // Read at once: a failing folder paste clears the clipboard.
    const QMimeData *payload = copiedPayload();
    ActionData action = copiedAction(*payload);
    const QString sourceMainPath = payload->property("ovActionMainOVProfilePath").toString();
    const QStringList imageFiles = copiedStateImageFiles(*payload, action);
    if (action.UUID == kOpenChild && !pasteFolderChild(action, sourceMainPath))
        return;

    // Password keys are taken before the record is replaced, and are forgotten only after the new
    // one is saved.
    const QSet<QString> replacedPasswords = OVPasswordSweeper::passwordKeys(m_action);
    retireShownAction();
    takeCopiedImages(action, imageFiles);
    // A fixed button saves into the button profile, which its record names;
    // a copied record does not carry that name.
    if (m_controller == QLatin1String("btn"))
        action.Icon = m_currentProfileName;
    OVProfileManager *profiles = OVProfileManager::instance();
    // The record and each of its item actions get new IDs, so none shares an ID with the copied
    // source.
    action.ActionID = profiles->getTheUniqueActionID();
    action.Actions = profiles->withNewItemActionIDs(action.Actions);
    setActionData(action);
    saveAction();
    profiles->forgetPasswords(replacedPasswords);
    sendThisPixmap();
    emit sigShowActionPropertyInspectorWidget(this);
}

// ---- Deletion ----

void OVActionCanvasLabel::requestDeleteAction()
{
    // Deletes at once when the question is turned off; otherwise only when the user confirms.
    if (!Utilities::getShowQueryDeleteActionDialogFlag() || showQueryDeleteActionDialog())
        deleteAction();
}

bool OVActionCanvasLabel::showQueryDeleteActionDialog()
{
    return OVActionQuestionDialog::askDeleteAction();
}

void OVActionCanvasLabel::closeOpenInspector()
{
    // Nothing happens when no inspector is open.
    if (m_propertyInspectorContext.isEmpty())
        return;
    propertyInspectorDidDisappear();
    // The context is cleared before the plugin connection is looked up, so it is never closed
    // twice.
    const QString context = std::exchange(m_propertyInspectorContext, QString());
    OVPluginManager *plugins = OVPluginManager::existingInstance();
    if (!plugins)
        return;
    const PluginCodeInfo connection = plugins->getPluginCode(context);
    // The plugin's socket is closed with the normal close code, but only when a handle and socket
    // were found.
    if (connection.handle != 0 && connection.socket)
        connection.socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void OVActionCanvasLabel::deleteAction()
{
    if (!haveAction())
        return;
    // The plugin is notified and the inspector closed while the old record is still in place.
    emit sigWillDisappearForPrivatePluginAction(getActionUUID(), getContext());
    willDisappear();
    closeOpenInspector();
    OVProfileManager *profiles = OVProfileManager::instance();
    if (m_action.UUID == kOpenChild)
        profiles->deleteFolderActionProfile(
            m_action.Settings.value(QStringLiteral("ProfileUUID")).toString(),
            m_currentMainProfileName);
    // The stored record is removed at the slot's column and row; then its passwords and custom
    // images are removed.
    profiles->onRemoveAction(m_currentProfileName, m_currentProfilePath, m_column, m_row);
    profiles->forgetPasswords(OVPasswordSweeper::passwordKeys(m_action));
    removeCustomImages();
    if (m_controller == QLatin1String("btn")) {
        // A fixed button is never blank: without a saved action it holds
        // what its layout gives it, and its key shows that.
        setActionData(OVBuiltInActionHelpers::sceneShiftPreset(deviceModel()));
        sendThisPixmap();
    } else {
        resetActionData();
        clearThisPixmap();
    }
    emit sigShowAddActionTipsWidget();
}
