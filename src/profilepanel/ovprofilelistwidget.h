#pragma once

#include <QStringList>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include "OVCommon/src/ovregisteredinstance.h"
#include "widgets/ovrowdraglistwidget.h"

class QDropEvent;
class QMenu;

// The scenes of one keypad model in the profile editor, one row each:
// icon, display name and a mark of the application the scene is bound to.
// Rows move by dragging and are renamed in place; the row menu offers
// Rename, Delete and Export. The list reports what the user did and leaves
// the profiles themselves to the editor.
class OVProfileListWidget : public OVRowDragListWidget,
                            private OVRegisteredInstance<OVProfileListWidget>
{
    Q_OBJECT
public:
    static constexpr int IconPathRole = Qt::UserRole + 1;
    static constexpr int DisplayNameRole = Qt::UserRole + 2;
    static constexpr int AppIdentifierRole = Qt::UserRole + 3;

    explicit OVProfileListWidget(QWidget *parent = nullptr);
    ~OVProfileListWidget() override;
    // The list constructed last, or null once it is gone.
    static OVProfileListWidget *GetInstance() { return registered(); }

    QListWidgetItem *addCustomItem(const QString &iconPath, const QString &name,
                                   const QString &appIdentifier);
    QListWidgetItem *insertCustomItem(int row, const QString &iconPath, const QString &name,
                                      const QString &appIdentifier);
    void setAppIdentifier(QListWidgetItem *item, const QString &identifier);
    // A row was renamed in place.
    void editorTextChanged(QListWidgetItem *item, const QString &name);

    // Appends the display name of every row, in row order.
    void traverseItems(QStringList &names) const;
    // Writes row i's display name into names[i]; the caller gives room for
    // at least count() strings.
    void traverseItems(QString *names) const;

    void handleItemDragAndDrop(QDropEvent *event);
    void showItemMenu(const QPoint &globalPos);

signals:
    void sigProfileItemPositionChanged(int from, int to);
    void sigProfileNameChanged(QListWidgetItem *item, const QString &name);
    // A row was renamed in place: whatever mirrors the rows reads them again.
    void sigRowsChanged();
    void sigRemoveProfile();
    void sigExportProfile();

public slots:
    void onTriggeredRenameProfile();
    void onTriggeredDeleteProfile();
    void onTriggeredExportProfile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveDroppedRow(QDropEvent *event) override { handleItemDragAndDrop(event); }

private:
    // The position the dragged row is to take once it is taken out, or -1
    // when it stays.
    int moveTarget(int from, QPoint dropPosition) const;

    QMenu *m_menu = nullptr;
};

// Paints a scene row and edits its name in place.
class OVProfileListWidgetItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit OVProfileListWidgetItemDelegate(OVProfileListWidget *list);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    QPixmap bindingMark(const QString &identifier) const;

    OVProfileListWidget *m_list;
    mutable QHash<QString, QPixmap> m_marks;
};
