/*
 * Shows one keypad model's scenes as draggable rows and turns the user's mouse, menu and edit
 * actions into signals for the profile editor. Each row carries its icon path, display name and
 * application identifier in three item data roles, which the delegate reads to paint the row and
 * to edit its name in place. A dropped row is moved to the position moveTarget computes and
 * reported as a pair of row numbers. Renames come back from the delegate through
 * editorTextChanged. The row menu is rebuilt on each right click from the current language's
 * texts.
 */
#include "profilepanel/ovprofilelistwidget.h"

#include <QCursor>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "OVCommon/src/utilities.h"
#include "widgets/widgetutilities.h"

namespace {

// Its scenes are also buttons of the page bar, which follow the list.
const char kListStyleSheet[] =
    "QListWidget { color: rgb(230, 230, 230); background-color: rgb(45, 45, 45);"
    " border: none; padding: 0px; }"
    "QScrollBar:vertical { max-width: 10px; background: rgb(41, 41, 41); }"
    "QScrollBar::handle:vertical { min-height: 30px; background: rgb(80, 80, 80);"
    " border-radius: 3px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
    " { background: rgb(80, 80, 80); }";

const char kMenuStyleSheet[] =
    "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
    "QMenu::item { color: white; padding: 6px; }"
    "QMenu::item:selected { background-color: rgb(0, 120, 255); }";

} // namespace

OVProfileListWidget::OVProfileListWidget(QWidget *parent)
    : OVRowDragListWidget(parent), OVRegisteredInstance<OVProfileListWidget>(this)
{
    // The menu has no parent, so the destructor has to free it.
    m_menu = new QMenu;
    m_menu->setStyleSheet(QLatin1String(kMenuStyleSheet));
    setRowListLook(QLatin1String(kListStyleSheet));
    // Events of both the list and its viewport come to eventFilter, but only viewport events go on
    // to filterItemAreaEvent.
    installEventFilter(this);
    viewport()->installEventFilter(this);
    // The delegate is a child of the list and keeps a pointer back to it for editorTextChanged.
    setItemDelegate(new OVProfileListWidgetItemDelegate(this));
}

OVProfileListWidget::~OVProfileListWidget()
{
    m_menu->clear();
    // deleteLater frees the menu only once control returns to the event loop, not while it may
    // still be handling an event.
    m_menu->deleteLater();
}

// ---- Rows ----

QListWidgetItem *OVProfileListWidget::addCustomItem(const QString &iconPath, const QString &name,
                                                    const QString &appIdentifier)
{
    return insertCustomItem(count(), iconPath, name, appIdentifier);
}

QListWidgetItem *OVProfileListWidget::insertCustomItem(int row, const QString &iconPath,
                                                       const QString &name,
                                                       const QString &appIdentifier)
{
    // The values go in the order icon path, name, identifier. ItemIsEditable is needed for
    // editItem to open the delegate's editor.
    QListWidgetItem *item = insertRowWithData(row, {iconPath, name, appIdentifier});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

void OVProfileListWidget::setAppIdentifier(QListWidgetItem *item, const QString &identifier)
{
    if (!item)
        return;
    item->setData(AppIdentifierRole, identifier);
    // Repaints the rows, so the binding mark drawn from this role shows the new identifier.
    viewport()->update();
}

void OVProfileListWidget::editorTextChanged(QListWidgetItem *item, const QString &name)
{
    if (!item)
        return;
    // Both signals go out: the editor stores the new name, and sigRowsChanged tells whatever
    // mirrors the rows to read them again.
    emit sigProfileNameChanged(item, name);
    emit sigRowsChanged();
}

void OVProfileListWidget::traverseItems(QStringList &names) const
{
    for (int row = 0; row < count(); ++row)
        names.append(item(row)->data(DisplayNameRole).toString());
}

void OVProfileListWidget::traverseItems(QString *names) const
{
    for (int row = 0; row < count(); ++row)
        names[row] = item(row)->data(DisplayNameRole).toString();
}

// ---- Mouse and the row menu ----

bool OVProfileListWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport event that filterItemAreaEvent reports as handled stops here; every other event
    // gets the list's default filtering.
    if (watched == viewport() && filterItemAreaEvent(event))
        return true;
    return QListWidget::eventFilter(watched, event);
}

void OVProfileListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The menu opens at the global cursor position. exec blocks until the menu closes, and the
    // base class handles the release only after that.
    if (event->button() == Qt::RightButton)
        showItemMenu(QCursor::pos());
    QListWidget::mouseReleaseEvent(event);
}

void OVProfileListWidget::showItemMenu(const QPoint &globalPos)
{
    // The menu is rebuilt on each opening, so its texts follow the current language; each action
    // works on the current row.
    m_menu->clear();
    m_menu->addAction(Utilities::getCurrentLanguageSceneName("Rename", "重命名"), this,
                      &OVProfileListWidget::onTriggeredRenameProfile);
    m_menu->addAction(Utilities::getCurrentLanguageSceneName("Delete", "删除"), this,
                      &OVProfileListWidget::onTriggeredDeleteProfile);
    m_menu->addSeparator();
    m_menu->addAction(Utilities::getCurrentLanguageSceneName("Export", "导出"), this,
                      &OVProfileListWidget::onTriggeredExportProfile);
    m_menu->exec(globalPos);
}

void OVProfileListWidget::onTriggeredRenameProfile()
{
    if (QListWidgetItem *current = currentItem())
        editItem(current);
}

void OVProfileListWidget::onTriggeredDeleteProfile()
{
    emit sigRemoveProfile();
}

void OVProfileListWidget::onTriggeredExportProfile()
{
    emit sigExportProfile();
}

// ---- Row moves ----

void OVProfileListWidget::handleItemDragAndDrop(QDropEvent *event)
{
    // With fewer than two rows nothing can move, so the drop only clears the current row.
    if (count() < 2) {
        leaveNoRowCurrent();
        return;
    }
    // pressedRow is the row the drag started from; a negative value means there is none, and the
    // drop changes nothing.
    const int from = pressedRow();
    if (from < 0)
        return;
    const int to = moveTarget(from, event->position().toPoint());
    if (to < 0)
        return;
    // The row is taken out before it is inserted, so `to` counts positions in the list without the
    // moved row, as moveTarget computes them.
    QListWidgetItem *moved = takeItem(from);
    insertItem(to, moved);
    // Listeners get the row before and after the move, for example 5 and 3.
    emit sigProfileItemPositionChanged(from, to);
    leaveNoRowCurrent();
}

int OVProfileListWidget::moveTarget(int from, QPoint dropPosition) const
{
    // In this method, g is the row under the drop point, d is how far the drop lies below that
    // row's top, and half is half a row's height.
    constexpr int kStays = -1;
    const int half = kRowHeight / 2;
    QListWidgetItem *destination = itemAt(dropPosition);
    // A drop below the last row asks for the end of the list.
    if (!destination)
        return count();
    const int g = row(destination);
    const int d = dropPosition.y() - visualItemRect(destination).top();
    if (g == from)
        return kStays;
    // Above the dragged row, taking it out shifts nothing: the upper half puts it before g and the
    // lower half after g. Example: from 5, a drop on the lower half of row 2 gives 3, just below
    // row 2.
    if (g < from) {
        if (g == 0)
            return d < half ? 0 : 1;
        // A drop on the lower half of the row just above the dragged one keeps the order.
        if (g == from - 1)
            return d < half ? g : kStays;
        return d <= half ? g : g + 1;
    }
    // Below the dragged row, taking it out moves g up to g-1. Example: from 1, a drop on the lower
    // half of row 4 gives 4, right under that row, and a drop on the upper half gives 3, right
    // above it.
    if (d > half)
        return g;
    // The upper half of the row right under the dragged one is its current place, so the row
    // stays.
    return g - 1 == from ? kStays : g - 1;
}

// ---- Delegate ----

OVProfileListWidgetItemDelegate::OVProfileListWidgetItemDelegate(OVProfileListWidget *list)
    : QStyledItemDelegate(list), m_list(list)
{
}

void OVProfileListWidgetItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    const QRect r = option.rect;
    const int middle = (r.top() + r.bottom()) / 2;
    painter->save();
    OVRowDragListWidget::paintRowBackground(painter, option);
    // The icon is 28 pixels square and sits 7 pixels from the left, near the middle of the row;
    // the name takes the width between 40-pixel margins, which leaves room for the icon and the
    // mark.
    painter->drawPixmap(QRect(r.left() + 7, middle - 13, 28, 28),
                        QPixmap(index.data(OVProfileListWidget::IconPathRole).toString()));
    painter->drawText(r.adjusted(40, 0, -40, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                      index.data(OVProfileListWidget::DisplayNameRole).toString());
    const QString identifier = index.data(OVProfileListWidget::AppIdentifierRole).toString();
    // An unbound row shows no mark, and a mark that cannot be loaded is skipped as well.
    if (!identifier.isEmpty()) {
        const QPixmap mark = bindingMark(identifier);
        if (!mark.isNull())
            painter->drawPixmap(QPoint(r.right() - 33, middle - 13), mark);
    }
    painter->restore();
}

// Looked up once per identifier: finding an application's icon asks the
// file type database, too slow for every repaint.
QPixmap OVProfileListWidgetItemDelegate::bindingMark(const QString &identifier) const
{
    auto known = m_marks.constFind(identifier);
    if (known != m_marks.constEnd())
        return known.value();
    // "*" marks the default profile with a built-in image; any other identifier is an application
    // whose icon comes from WidgetUtilities.
    QPixmap mark = identifier == QLatin1String("*")
        ? QPixmap(QStringLiteral(":/images/default.png"))
        : WidgetUtilities::getApplicationIcon(identifier);
    if (!mark.isNull())
        mark = mark.scaled(28, 28, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Null pixmaps are cached too, so an icon that cannot be found is not looked up again on every
    // repaint.
    m_marks.insert(identifier, mark);
    return mark;
}

QWidget *OVProfileListWidgetItemDelegate::createEditor(QWidget *parent,
                                                       const QStyleOptionViewItem &,
                                                       const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setStyleSheet(QStringLiteral(
        "QLineEdit { color: rgb(230, 230, 230); background-color: rgb(45, 45, 45);"
        " border: 1px solid rgb(230, 230, 230); }"));
    return editor;
}

void OVProfileListWidgetItemDelegate::setEditorData(QWidget *editor,
                                                    const QModelIndex &index) const
{
    auto *line = static_cast<QLineEdit *>(editor);
    const QString name = index.data(OVProfileListWidget::DisplayNameRole).toString();
    // Only differing text is set, so a repeated call leaves the cursor and edit history of the
    // text being typed alone.
    if (line->text() != name)
        line->setText(name);
}

// An empty name keeps the old one; any other becomes the row's name.
void OVProfileListWidgetItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                                   const QModelIndex &index) const
{
    const QString name = static_cast<QLineEdit *>(editor)->text();
    if (name.isEmpty())
        return;
    // The role is written first, then the list is told; the list has the editor update the record
    // and send sigRenameProfile.
    model->setData(index, name, OVProfileListWidget::DisplayNameRole);
    m_list->editorTextChanged(m_list->item(index.row()), name);
}

void OVProfileListWidgetItemDelegate::updateEditorGeometry(QWidget *editor,
                                                           const QStyleOptionViewItem &option,
                                                           const QModelIndex &) const
{
    // The editor covers the text area, close to the 40-pixel margins that paint leaves for the
    // icon and the mark.
    editor->setGeometry(option.rect.adjusted(39, 0, -41, 0));
}
