#pragma once

#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>

class QDropEvent;
class QPainter;
class QStyleOptionViewItem;

// A dark list whose rows the user reorders by dragging them. Rows of this
// list dropped on its item area go to moveDroppedRow(); a press on empty
// space leaves no row current, and dragging from there selects none.
class OVRowDragListWidget : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 40;

    explicit OVRowDragListWidget(QWidget *parent = nullptr);

    // What every row's painting starts with: the light pen, smooth drawing
    // and the blue of a selected row. The caller saves and restores the
    // painter.
    static void paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option);
    // The dark palette of the program's lists: dark base and alternate rows,
    // light text, alternating rows on.
    static void applyDarkListPalette(QListWidget *list);

protected:
    // A row of the list's width and kRowHeight inserted at `row`, holding
    // `data` in Qt::UserRole + 1, + 2, ... in order.
    QListWidgetItem *insertRowWithData(int row, const QStringList &data);
    // Drag and drop of rows, the dark palette and scrolling, and `styleSheet`.
    void setRowListLook(const QString &styleSheet);
    // The item area's presses, moves, row drags and drops; true when the
    // event was handled here and goes no further. Payloads other than this
    // list's rows are refused.
    bool filterItemAreaEvent(QEvent *event);
    // A row of this list was dropped on the item area.
    virtual void moveDroppedRow(QDropEvent *event) = 0;

    void mousePressEvent(QMouseEvent *event) override;
    // No row current, set through the view so that taking the focus later
    // makes none current behind the user's back.
    void leaveNoRowCurrent();
    // The row last pressed (with any button: any starts a row drag), kept
    // as the list changes; -1 when the press was on empty space.
    int pressedRow() const { return m_pressedRow.isValid() ? m_pressedRow.row() : -1; }
    QPoint pressPosition() const { return m_pressPosition; }
    bool isOwnRowDrag(const QDropEvent *event) const;

private:
    QPoint m_pressPosition;
    QPersistentModelIndex m_pressedRow;
    bool m_pressedEmptySpace = false;
};
