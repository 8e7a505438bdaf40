#pragma once

#include <QStyledItemDelegate>

// Paints combo-box popup items without a focus frame.
class CustomStyleItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
