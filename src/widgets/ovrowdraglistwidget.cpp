/*
 * Gives reorderable dark lists a common base. A subclass calls setRowListLook to switch on drag
 * and drop, and routes its item area's events through filterItemAreaEvent, which refuses foreign
 * payloads, hands its own rows to moveDroppedRow and keeps presses on empty space from selecting.
 * mousePressEvent records the pressed row and position for the subclass's drag code, and
 * insertRowWithData builds rows of fixed height carrying string data in user roles.
 */
#include "widgets/ovrowdraglistwidget.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

OVRowDragListWidget::OVRowDragListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

void OVRowDragListWidget::paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option)
{
    painter->setPen(QColor(230, 230, 230));
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                            | QPainter::SmoothPixmapTransform);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, QColor(0, 120, 255));
}

QListWidgetItem *OVRowDragListWidget::insertRowWithData(int row, const QStringList &data)
{
    auto *item = new QListWidgetItem;
    if (width() >= 0)
        item->setData(Qt::SizeHintRole, QSize(width(), kRowHeight));
    // Entry i goes to Qt::UserRole + 1 + i: {"a", "b"} fills UserRole + 1 and UserRole + 2.
    for (int i = 0; i < data.size(); ++i)
        item->setData(Qt::UserRole + 1 + i, data.at(i));
    insertItem(row, item);
    return item;
}

void OVRowDragListWidget::setRowListLook(const QString &styleSheet)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    // Drops land on the viewport, so it must accept them as well as the list.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setIconSize(QSize(40, 40));
    applyDarkListPalette(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(styleSheet);
}

bool OVRowDragListWidget::isOwnRowDrag(const QDropEvent *event) const
{
    return event->source() == this;
}

bool OVRowDragListWidget::filterItemAreaEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (isOwnRowDrag(drag))
            return false; // the item view shows where the row would go
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!isOwnRowDrag(drop)) {
            drop->ignore();
            return true;
        }
        // The subclass moves the row itself; the item view does not perform this drop.
        moveDroppedRow(drop);
        // Not a move for the item view: it would delete the dragged row.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        // Remembered for the whole press, so the moves that follow can be swallowed too.
        m_pressedEmptySpace = !itemAt(press->position().toPoint());
        if (!m_pressedEmptySpace)
            return false;
        leaveNoRowCurrent();
        return true;
    }
    case QEvent::MouseMove:
        // While a button is held after a press on empty space, moves are eaten so that no drag
        // selection starts.
        return m_pressedEmptySpace
               && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease:
        // Each release ends the empty-space press.
        m_pressedEmptySpace = false;
        return false;
    default:
        return false;
    }
}

void OVRowDragListWidget::mousePressEvent(QMouseEvent *event)
{
    QListWidgetItem *pressed = itemAt(event->position().toPoint());
    // A persistent index follows the row as the list changes; an invalid one makes pressedRow
    // return -1.
    m_pressedRow = pressed ? indexFromItem(pressed) : QModelIndex();
    if (event->button() == Qt::LeftButton) {
        m_pressPosition = event->position().toPoint();
        // Only the left button changes the current row and the recorded press position, before the
        // base class handles the press.
        setCurrentItem(pressed);
    }
    QListWidget::mousePressEvent(event);
}

void OVRowDragListWidget::leaveNoRowCurrent()
{
    setCurrentIndex(QModelIndex());
    // Selection is cleared separately, since an invalid current index leaves it as it was.
    clearSelection();
}

void OVRowDragListWidget::applyDarkListPalette(QListWidget *list)
{
    QPalette colours = list->palette();
    colours.setColor(QPalette::All, QPalette::Base, QColor(38, 38, 38));
    colours.setColor(QPalette::All, QPalette::AlternateBase, QColor(38, 38, 38));
    colours.setColor(QPalette::All, QPalette::Text, QColor(230, 230, 230));
    list->setPalette(colours);
    list->setAlternatingRowColors(true);
}
