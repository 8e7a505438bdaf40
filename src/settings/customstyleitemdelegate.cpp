/*
 * Paints items exactly as the base delegate does, except that a focused item is painted from a
 * copy of the option with its focus flag cleared, so no focus frame appears.
 */
#include "settings/customstyleitemdelegate.h"

void CustomStyleItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    if (!(option.state & QStyle::State_HasFocus)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The option is const, so the flag is cleared on a copy.
    QStyleOptionViewItem unfocused(option);
    unfocused.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, unfocused, index);
}
