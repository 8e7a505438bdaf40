#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QStyledItemDelegate>

#include "OVCommon/src/ovdatatypes.h"
#include "widgets/ovrowdraglistwidget.h"

class OVActionCanvasLabel;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMimeData;

// The items of a multi-action key, one row per item. The list keeps no item
// data of its own: row i stands for item i of the key's item array, and
// every change is written back to the key at once, which saves its page.
// Items come from actions dragged out of the action library and from
// copies on the clipboard; rows move by dragging, and go with Delete.
class OVMultiActionListWidget : public OVRowDragListWidget
{
    Q_OBJECT

public:
    enum Role {
        IconPathRole = Qt::UserRole + 1,
        TextRole = Qt::UserRole + 2,
        TitleRole = Qt::UserRole + 3,
        MenuIconRole = Qt::UserRole + 4,
    };

    explicit OVMultiActionListWidget(QWidget *parent = nullptr);
    ~OVMultiActionListWidget() override;

    // Binds the list to a multi-action key slot (null unbinds) and rebuilds
    // every row from its items; no row is current afterwards.
    void setMultiActionPointer(QObject *key);

    // A new item made from an action dragged out of the action library,
    // inserted before the row at `pos` (appended below the last row).
    void addMultiActionItem(const PluginData &plugin, const ActionData &action, QPoint pos);

    QListWidgetItem *addCustomItemWidget(const QString &iconPath, const QString &text,
                                         const QString &title);
    QListWidgetItem *insertCustomItemWidget(int row, const QString &iconPath,
                                            const QString &text, const QString &title);

    // The key's item array; each writes the whole array back, which saves.
    // Nothing while unbound.
    void addMultiActionItemData(const QJsonObject &item);
    void insertMultiActionItemData(int index, const QJsonObject &item);
    void removeMultiActionItemData(int index);
    // Moves item `from` to directly before the item now at `to` (to the end
    // when `to` is the number of items).
    void swapMultiActionItemData(int from, int to);
    // The item's action UUID; past the end, the key's own (multi-action) UUID.
    QString getItemActionUUID(int index) const;

    // Whether the clipboard holds an item this key may take.
    bool havePasteData() const;

public slots:
    // Shows a new title line in a row; the stored item is not touched.
    void setMultiActionTitle(const QString &title, int row);

    void onTriggeredDeleteItemAction();
    void onTriggeredCopyItemAction();
    void onTriggeredPasteItemAction();
    void showItemRightClickMenu(const QPoint &globalPos);
    void showMenu(const QPoint &globalPos);

signals:
    // The selection moved to item `index`, or with -1 to the key itself.
    void sigMultiActionCurrentItemChanged(int index, const QString &uuid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveDroppedRow(QDropEvent *event) override { handleItemDragAndDrop(event); }
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void onCurrentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void onItemPressed(QListWidgetItem *item);

private:
    OVActionCanvasLabel *boundKey() const;
    QString keyUUID() const;
    void rebuildRows();
    bool takeLibraryEvent(QEvent *event, bool onItemArea);
    static bool refuseOtherDrags(QEvent *event);
    bool takeLibraryDrag(QDragMoveEvent *drag);
    void dropLibraryAction(QDropEvent *event, QPoint viewportPosition);
    void handleItemDragAndDrop(QDropEvent *event);
    int rowMoveTarget(int source, QPoint dropPosition) const;
    void writeItems(const QJsonArray &items);
    void addMenuEntry(const QString &key, const QString &defaultText, bool enabled,
                      void (OVMultiActionListWidget::*operation)());
    void fillMenu(bool onRow);
    // The state object at `state`; empty when the index lies outside `states`.
    static QJsonObject stateAt(const QJsonArray &states, int state);
    // Category and name joined by the full-width colon.
    static QString rowText(const QString &category, const QString &name);

    QMenu *m_menu = nullptr;
    QPointer<QObject> m_key;
};

// Paints a row: icon, text over title line, and the menu icon at the right.
class OVMultiActionListWidgetItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
