#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QPainter;

// Draws the rows of the action library: categories on a filled, bordered
// band, actions with their icon and name. The colours follow the edition;
// the L6202L model has a layout of its own, without icons.
class OVActionTreeWidgetItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    OVActionTreeWidgetItemDelegate(QColor categoryFill, QColor categoryBorder,
                                   QObject *parent = nullptr);

    QColor categoryFill() const { return m_categoryFill; }
    QColor categoryBorder() const { return m_categoryBorder; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    void paintGeneral(QPainter *painter, const QStyleOptionViewItem &option,
                      const QModelIndex &index) const;
    void paintL6202L(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index) const;

    QColor m_categoryFill;
    QColor m_categoryBorder;
};
