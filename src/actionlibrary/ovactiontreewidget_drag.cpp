// The tree's mouse handling on its viewport: categories open and close on a
// click, a right click on an action asks for its plugin's menu, and a move
// past the drag distance drags the pressed action to a key slot.
#include "actionlibrary/ovactiontreewidget.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QEvent>
#include <QJsonObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

OVActionTreeWidget::DragRunner &dragRunner()
{
    static OVActionTreeWidget::DragRunner runner;
    return runner;
}

Qt::DropAction runDrag(QDrag *drag, Qt::DropActions actions)
{
    if (dragRunner())
        return dragRunner()(drag, actions);
    return drag->exec(actions);
}

bool isCategory(const QTreeWidgetItem *row)
{
    return row->data(0, OVActionTreeWidget::IsCategoryRole).toBool();
}

// What a key slot or the multi-action editor reads from a dragged action.
QMimeData *newPayload(const QTreeWidgetItem *row)
{
    auto *payload = new QMimeData;
    payload->setObjectName(QStringLiteral("ovAction"));
    const auto value = [row](int role) { return row->data(0, role); };
    payload->setProperty("ovActionData",
                         value(OVActionTreeWidget::ActionJsonRole).toJsonObject());
    payload->setProperty("ovPluginData",
                         value(OVActionTreeWidget::PluginManifestRole).toJsonObject());
    payload->setProperty("ovPluginDirPath",
                         value(OVActionTreeWidget::PluginsFolderRole).toString());
    payload->setProperty("ovPluginName", value(OVActionTreeWidget::PluginNameRole).toString());
    return payload;
}

} // namespace

void OVActionTreeWidget::setDragRunner(const DragRunner &runner)
{
    dragRunner() = runner;
}

bool OVActionTreeWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            onViewportPress(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            resetPressRecord();
            break;
        case QEvent::MouseMove:
            onViewportMove(static_cast<QMouseEvent *>(event));
            break;
        default:
            break;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

void OVActionTreeWidget::onViewportPress(const QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *row = itemAt(pos);
    if (!row)
        return;
    if (event->button() == Qt::RightButton) {
        if (!isCategory(row))
            requestContextMenu(row);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (isCategory(row)) {
        row->setExpanded(!row->isExpanded());
        row->setData(0, ExpandedRole, row->isExpanded());
        viewport()->update();
        return;
    }
    m_dragArmed = true;
    m_dragStartPos = pos;
    m_dragIndex = QPersistentModelIndex(indexFromItem(row));
    m_dragItemRect = visualRect(indexAt(pos));
}

// The menu runs its own loop; it opens after the press has been handled.
// The row is looked up again then, as a reload may have removed it.
void OVActionTreeWidget::requestContextMenu(QTreeWidgetItem *row)
{
    const QPersistentModelIndex index(indexFromItem(row));
    QTimer::singleShot(0, this, [this, index] {
        if (QTreeWidgetItem *item = itemFromIndex(index))
            showRightClickMenu(item, QCursor::pos());
    });
}

void OVActionTreeWidget::onViewportMove(const QMouseEvent *event)
{
    const QTreeWidgetItem *row = m_dragArmed ? itemFromIndex(m_dragIndex) : nullptr;
    if (!row || isCategory(row))
        return;
    if ((event->position().toPoint() - m_dragStartPos).manhattanLength()
        < QApplication::startDragDistance())
        return;
    startDrag(row);
}

void OVActionTreeWidget::startDrag(const QTreeWidgetItem *row)
{
    auto *drag = new QDrag(this);
    drag->setMimeData(newPayload(row));
    const QPixmap picture = grab(m_dragItemRect);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    runDrag(drag, Qt::MoveAction);
    drag->deleteLater();
    // Accepted or not, the press is over: a later plain move must not drag
    // the same row again.
    resetPressRecord();
}

void OVActionTreeWidget::resetPressRecord()
{
    m_dragArmed = false;
    m_dragStartPos = QPoint();
    m_dragIndex = QPersistentModelIndex();
    m_dragItemRect = QRect();
}
