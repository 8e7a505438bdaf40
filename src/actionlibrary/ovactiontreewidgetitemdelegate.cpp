#include "ovactiontreewidgetitemdelegate.h"

OVActionTreeWidgetItemDelegate::OVActionTreeWidgetItemDelegate(QColor categoryFill,
                                                               QColor categoryBorder,
                                                               QObject *parent)
    : QStyledItemDelegate(parent), m_categoryFill(categoryFill), m_categoryBorder(categoryBorder)
{
}
