#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Draws the rows of the action library: categories on a filled, bordered
// band, actions with their icon and name. The colours follow the edition.
class OVActionTreeWidgetItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    OVActionTreeWidgetItemDelegate(QColor categoryFill, QColor categoryBorder,
                                   QObject *parent = nullptr);

    QColor categoryFill() const { return m_categoryFill; }
    QColor categoryBorder() const { return m_categoryBorder; }

private:
    QColor m_categoryFill;
    QColor m_categoryBorder;
};
