// Editing gestures of the multi-action list: actions dropped from the action
// library, row moves, copy and paste, deletion and the context menus.
#include "actioneditors/ovmultiactionlistwidget.h"

#include <QClipboard>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "widgets/ovmenulabelentry.h"

namespace {

// Payloads are recognised by the QMimeData object's name, not by a MIME format.
const QLatin1String kLibraryPayload("ovAction");
const QLatin1String kCopyPayload("ovCopyAction");
// The upper half of a row ends here.
constexpr int kHalfRow = 20;

OVPluginManager *plugins()
{
    return OVPluginManager::instance(nullptr, nullptr);
}

// A null payload is never a library payload.
bool isLibraryPayload(const QMimeData *payload)
{
    return payload && payload->objectName() == kLibraryPayload;
}

ActionData draggedAction(const QMimeData &payload)
{
    return ActionData(payload.property("ovActionData").toJsonObject());
}

const QMimeData *clipboardPayload()
{
    // Anything else on the clipboard counts as no copied item.
    const QMimeData *payload = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return payload && payload->objectName() == kCopyPayload ? payload : nullptr;
}

} // namespace

// ---- Events ----

bool OVMultiActionListWidget::eventFilter(QObject *watched, QEvent *event)
{
    // On the viewport, library drags come first and then whatever filterItemAreaEvent takes. On
    // the list itself, library drags come first and every other drag enter or move is refused.
    if (watched == viewport() && (takeLibraryEvent(event, true) || filterItemAreaEvent(event)))
        return true;
    if (watched == this && (takeLibraryEvent(event, false) || refuseOtherDrags(event)))
        return true;
    return QListWidget::eventFilter(watched, event);
}

// Actions dragged from the library, over the item area or the list itself
// (whose points are mapped into the item area). True when the event was
// one of them and is handled here.
bool OVMultiActionListWidget::takeLibraryEvent(QEvent *event, bool onItemArea)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // takeLibraryDrag always returns true, so a library drag is consumed here whether it is
        // accepted or ignored.
        return isLibraryPayload(drag->mimeData()) && takeLibraryDrag(drag);
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!isLibraryPayload(drop->mimeData()))
            return false;
        const QPoint at = drop->position().toPoint();
        // A drop on the list outside the viewport is mapped into viewport coordinates, because
        // addMultiActionItem resolves the point with itemAt.
        dropLibraryAction(drop, onItemArea ? at : viewport()->mapFrom(this, at));
        return true;
    }
    default:
        return false;
    }
}

bool OVMultiActionListWidget::refuseOtherDrags(QEvent *event)
{
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove)
        return false;
    // Ignoring the event refuses the drop, and returning true keeps the event from going any
    // further.
    event->ignore();
    return true;
}

bool OVMultiActionListWidget::takeLibraryDrag(QDragMoveEvent *drag)
{
    // A drag is accepted only while a key is bound and only for actions that allow multi-actions.
    if (boundKey() && draggedAction(*drag->mimeData()).SupportedInMultiActions)
        drag->acceptProposedAction();
    else
        drag->ignore();
    return true;
}

void OVMultiActionListWidget::dropLibraryAction(QDropEvent *event, QPoint viewportPosition)
{
    const QMimeData *payload = event->mimeData();
    const ActionData action = draggedAction(*payload);
    if (!boundKey() || !action.SupportedInMultiActions) {
        event->ignore();
        return;
    }
    // Without a category of its own the row takes its action's category,
    // as rebuilt and pasted rows do.
    PluginData plugin;
    // The directory and the plugin name sent with the drag make up the new row's icon path.
    plugin.pluginDirPath = payload->property("ovPluginDirPath").toString();
    plugin.pluginName = payload->property("ovPluginName").toString();
    addMultiActionItem(plugin, action, viewportPosition);
    event->acceptProposedAction();
}

void OVMultiActionListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A right click on a row opens the menu with Copy and Delete enabled; on empty space only
    // Paste can be enabled. exec blocks, so the chosen entry has run before the base handler sees
    // the release.
    if (event->button() == Qt::RightButton) {
        if (itemAt(event->position().toPoint()))
            showItemRightClickMenu(QCursor::pos());
        else
            showMenu(QCursor::pos());
    }
    QListWidget::mouseReleaseEvent(event);
}

void OVMultiActionListWidget::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The modifiers are compared exactly, so Ctrl+Shift+C or Ctrl+Shift+V do not count.
    const bool control = event->modifiers() == Qt::ControlModifier;
    // Delete and Backspace both remove the current row. Handled keys are accepted, and all others
    // go to QListWidget.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        onTriggeredDeleteItemAction();
    else if (control && key == Qt::Key_V)
        onTriggeredPasteItemAction();
    else if (control && key == Qt::Key_C)
        onTriggeredCopyItemAction();
    else
        return QListWidget::keyPressEvent(event);
    event->accept();
}

void OVMultiActionListWidget::onCurrentItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    viewport()->update();
    // When the selection clears while a key is bound, the multi-action itself (-1 with the key's
    // UUID) becomes the item being edited.
    if (!current && boundKey())
        emit sigMultiActionCurrentItemChanged(-1, keyUUID());
}

void OVMultiActionListWidget::onItemPressed(QListWidgetItem *item)
{
    if (!boundKey())
        return;
    if (!item) {
        emit sigMultiActionCurrentItemChanged(-1, keyUUID());
        return;
    }
    // Pressing a row reports its index and the item's action UUID; if the array is shorter than
    // the rows, the key's UUID comes instead.
    const int index = row(item);
    emit sigMultiActionCurrentItemChanged(index, getItemActionUUID(index));
}

// ---- Row moves ----

void OVMultiActionListWidget::handleItemDragAndDrop(QDropEvent *event)
{
    // With fewer than two rows there is nothing to reorder, but the selection is still cleared.
    if (count() < 2) {
        leaveNoRowCurrent();
        return;
    }
    // A negative value means no row press started the drag.
    const int source = pressedRow();
    if (source < 0)
        return;
    const int to = rowMoveTarget(source, event->position().toPoint());
    // A target of source+1 means before the next row, which is the same place.
    if (to == source || to == source + 1)
        return; // the row would land where it is
    QListWidgetItem *moved = takeItem(source);
    // Once the source row is taken out, every later row moves up one, so a target past the source
    // becomes to-1. Example: moving A of A,B,C to 3 takes A out, leaving B,C, and inserts it at 2
    // to give B,C,A; swapMultiActionItemData(0, 3) does the same to the array.
    insertItem(to > source ? to - 1 : to, moved);
    swapMultiActionItemData(source, to);
    leaveNoRowCurrent();
}

// The index of the row that the moved row goes before (the number of rows
// for the end), counted in the order before the move.
int OVMultiActionListWidget::rowMoveTarget(int source, QPoint dropPosition) const
{
    QListWidgetItem *target = itemAt(dropPosition);
    if (!target)
        return count();
    const int t = row(target);
    // d is the drop point's offset from the target row's top edge.
    const int d = dropPosition.y() - visualItemRect(target).top();
    if (t == source)
        return source;
    // Below the source, a drop past the upper 20 pixels goes after the target. For example, source
    // 1 with target 3 at d=25 gives 4.
    if (t > source)
        return d > kHalfRow ? t + 1 : t;
    // Over the first row, the upper part puts the row at the front; with source 1, a drop in the
    // lower part returns 1, which is the no-op case.
    if (t == 0)
        return d < kHalfRow ? 0 : 1;
    // In the row just above the source, the lower part returns source, so the row stays where it
    // is.
    if (t == source - 1)
        return d < kHalfRow ? t : source;
    // Elsewhere above the source, d of 20 or less goes before the target. For example, source 4
    // with target 1 at d=30 gives 2.
    return d <= kHalfRow ? t : t + 1;
}

// ---- Delete, copy and paste ----

void OVMultiActionListWidget::onTriggeredDeleteItemAction()
{
    QListWidgetItem *current = currentItem();
    if (!current || !boundKey())
        return;
    // The array item is removed first and then the row at the same index, which keeps rows and
    // items paired.
    const int index = row(current);
    removeMultiActionItemData(index);
    delete takeItem(index);
    leaveNoRowCurrent();
}

void OVMultiActionListWidget::onTriggeredCopyItemAction()
{
    OVActionCanvasLabel *key = boundKey();
    QListWidgetItem *current = currentItem();
    if (!key || !current)
        return;
    const QJsonArray items = key->getMultiActionData();
    const int index = row(current);
    if (index < 0 || index >= items.size())
        return;
    QJsonObject item = items.at(index).toObject();
    // A missing Controller is filled in from the key, so havePasteData can compare controllers.
    if (item.value(QStringLiteral("Controller")).toString().isEmpty())
        item.insert(QStringLiteral("Controller"), key->getController());
    // A password lives in the keychain under the item's ActionID; a
    // pasted item gets a new one, so the copy carries no text.
    if (item.value(QStringLiteral("UUID")).toString() == OVBuiltInActions::kPassword) {
        QJsonObject settings = item.value(QStringLiteral("Settings")).toObject();
        settings.insert(QStringLiteral("pastedText"), QString());
        item.insert(QStringLiteral("Settings"), settings);
    }
    // The clipboard takes ownership of the QMimeData, and the item is carried as a dynamic
    // property rather than as MIME format data.
    auto *payload = new QMimeData;
    payload->setObjectName(kCopyPayload);
    payload->setProperty("ovActionData", item);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setMimeData(payload, QClipboard::Clipboard);
}

bool OVMultiActionListWidget::havePasteData() const
{
    const QMimeData *payload = clipboardPayload();
    OVActionCanvasLabel *key = boundKey();
    if (!payload || !key)
        return false;
    const ActionData pasted =
        Utilities::QJsonObjectToActionData(payload->property("ovActionData").toJsonObject());
    // A copy from a key with another controller is refused.
    if (pasted.Controller != key->getController())
        return false;
    // An action no plugin declares any more is not taken.
    const QJsonObject entry = plugins()->findActionDataFromPluginByUUID(pasted.UUID);
    // Pasted items are also refused unless the declared action allows multi-actions, or only
    // multi-actions.
    if (entry.isEmpty())
        return false;
    const ActionData declared(entry);
    return declared.SupportedInMultiActions || declared.OnlySupportedInMultiActions;
}

void OVMultiActionListWidget::onTriggeredPasteItemAction()
{
    if (!havePasteData())
        return;
    QJsonObject item = clipboardPayload()->property("ovActionData").toJsonObject();
    // The pasted item gets a fresh ActionID, so it never shares one with the item it was copied
    // from.
    item.insert(QStringLiteral("ActionID"), OVProfileManager::instance()->getTheUniqueActionID());
    const QString uuid = item.value(QStringLiteral("UUID")).toString();
    const ActionData declared(plugins()->findActionDataFromPluginByUUID(uuid));
    // The icon and the name come from the declared action's current state, while the title comes
    // from the copied item's own state.
    const QJsonObject shown = stateAt(declared.States, declared.State);
    const QString image = shown.value(QStringLiteral("MultiActionImage")).toString();
    const QString name = shown.value(QStringLiteral("Name")).toString();
    const QString iconPath = plugins()->findPluginPathByUUID(uuid) + "/"
                             + (image.isEmpty() ? declared.Icon : image);
    const QString text =
        rowText(plugins()->getActionCategory(uuid), name.isEmpty() ? declared.Name : name);
    const QString title = stateAt(item.value(QStringLiteral("States")).toArray(),
                                  item.value(QStringLiteral("State")).toInt(0))
                              .value(QStringLiteral("Title"))
                              .toString();
    // With a row current, the item goes before that row, the selection stays, and no signal is
    // sent.
    if (QListWidgetItem *current = currentItem()) {
        const int index = row(current);
        insertCustomItemWidget(index, iconPath, text, title);
        insertMultiActionItemData(index, item);
        return;
    }
    // count() taken before appending is the new row's index.
    const int index = count();
    QListWidgetItem *added = addCustomItemWidget(iconPath, text, title);
    addMultiActionItemData(item);
    setCurrentItem(added);
    emit sigMultiActionCurrentItemChanged(index, uuid);
}

// ---- Context menus ----

void OVMultiActionListWidget::addMenuEntry(const QString &key, const QString &defaultText,
                                           bool enabled,
                                           void (OVMultiActionListWidget::*operation)())
{
    const QString text = Utilities::getCurrentLanguageSceneName(key, defaultText);
    // A disabled entry is added through OVMenuLabelEntry instead of as a QAction, so nothing is
    // connected to it.
    if (!enabled) {
        OVMenuLabelEntry::add(*m_menu, text);
        return;
    }
    QAction *entry = m_menu->addAction(text);
    connect(entry, &QAction::triggered, this, operation);
}

void OVMultiActionListWidget::fillMenu(bool onRow)
{
    // The menu is refilled on every opening, so whether Paste is enabled reflects the clipboard at
    // that moment.
    m_menu->clear();
    // Copy and Delete are enabled only for a menu opened on a row, and Paste whenever
    // havePasteData allows it.
    addMenuEntry(QStringLiteral("Copy"), QStringLiteral("拷贝        Ctrl+C"), onRow,
                 &OVMultiActionListWidget::onTriggeredCopyItemAction);
    addMenuEntry(QStringLiteral("Paste"), QStringLiteral("粘贴        Ctrl+V"), havePasteData(),
                 &OVMultiActionListWidget::onTriggeredPasteItemAction);
    m_menu->addSeparator();
    addMenuEntry(QStringLiteral("Delete"), QStringLiteral("删除"), onRow,
                 &OVMultiActionListWidget::onTriggeredDeleteItemAction);
}

void OVMultiActionListWidget::showItemRightClickMenu(const QPoint &globalPos)
{
    fillMenu(true);
    // exec blocks until the menu closes, and the chosen entry's slot runs before it returns.
    m_menu->exec(globalPos);
}

void OVMultiActionListWidget::showMenu(const QPoint &globalPos)
{
    fillMenu(false);
    m_menu->exec(globalPos);
}
