/*
 * Paints the rows of the action tree. paint picks a layout by the current device: a dark, rounded
 * one for L6202L and a general one for every other device, wrapped in a painter save and restore.
 * Both layouts read the category flag, expanded state and display name that the tree widget stores
 * on its items. The general layout also draws an icon from IconPathRole and uses the fill and
 * border colours given at construction. Category rows get an arrow chosen by ExpandedRole and
 * hover.
 */
#include "actionlibrary/ovactiontreewidgetitemdelegate.h"

#include "actionlibrary/ovactiontreewidget.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/storage/regularfile.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

namespace {

const QString kCustomPluginIcon = QStringLiteral(":/images/CategoryIcon/customplugin.png");

int middleOf(const QRect &rect)
{
    // QRect::bottom is top + height - 1, so a row at y 0 with height 40 gives 19.
    return (rect.top() + rect.bottom()) / 2;
}

bool isHovered(const QStyleOptionViewItem &option)
{
    return option.state.testFlag(QStyle::State_MouseOver);
}

// Down when expanded, right when collapsed. The image without _dark is used while hovered.
QString arrowPath(bool expanded, bool hovered)
{
    if (expanded)
        return hovered ? QStringLiteral(":/images/arrow_down_icon.png")
                       : QStringLiteral(":/images/arrow_down_icon_dark.png");
    return hovered ? QStringLiteral(":/images/arrow_right_icon.png")
                   : QStringLiteral(":/images/arrow_right_icon_dark.png");
}

void drawArrow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
               int left)
{
    const QPixmap arrow(arrowPath(index.data(OVActionTreeWidget::ExpandedRole).toBool(),
                                  isHovered(option)));
    // A 16 by 16 arrow placed with its top 7 above the middle. A row at y 0 with height 40 puts it
    // at y 12 to 27.
    painter->drawPixmap(QRect(left, middleOf(option.rect) - 7, 16, 16), arrow);
}

} // namespace

OVActionTreeWidgetItemDelegate::OVActionTreeWidgetItemDelegate(QColor categoryFill,
                                                               QColor categoryBorder,
                                                               QObject *parent)
    : QStyledItemDelegate(parent), m_categoryFill(categoryFill), m_categoryBorder(categoryBorder)
{
}

void OVActionTreeWidgetItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    // save and restore keep each branch's pen, font and hints from leaking into the next row
    // painted.
    painter->save();
    if (Utilities::getCurrentDevice() == QLatin1String("L6202L"))
        paintL6202L(painter, option, index);
    else
        paintGeneral(painter, option, index);
    painter->restore();
}

void OVActionTreeWidgetItemDelegate::paintGeneral(QPainter *painter,
                                                  const QStyleOptionViewItem &option,
                                                  const QModelIndex &index) const
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                            | QPainter::SmoothPixmapTransform);
    const QRect &rect = option.rect;
    const int middle = middleOf(rect);
    const bool category = index.data(OVActionTreeWidget::IsCategoryRole).toBool();
    QFont font = painter->font();
    QPen pen = painter->pen();
    int iconSize = 19;
    if (category) {
        font.setWeight(QFont::Bold);
        painter->fillRect(rect, m_categoryFill);
        pen.setWidth(2);
        pen.setColor(m_categoryBorder);
        painter->setPen(pen);
        // The border runs from one pixel left of the row to one past its right and is shifted one
        // pixel down, drawn with a 2-pixel pen.
        painter->drawRect(QRect(QPoint(rect.left() - 1, rect.top() + 1),
                                QPoint(rect.right() + 1, rect.bottom() + 1)));
        pen.setWidth(1);
        // The pen is reset to 1 pixel and light grey for the name drawn at the end.
        pen.setColor(QColor("#E6E6E6"));
        drawArrow(painter, option, index, rect.left() + 7);
        iconSize = 23;
    } else {
        font.setWeight(QFont::Normal);
        pen.setWidth(1);
        pen.setColor(QColor("#969696"));
        // Action rows are filled with the border colour, so they share the category outline's
        // colour as background.
        painter->fillRect(rect, m_categoryBorder);
    }

    // Plugin icons: a pipe in a plugin folder must not hold up painting.
    QPixmap icon(RegularFile::imageFile(index.data(OVActionTreeWidget::IconPathRole).toString()));
    // Action rows without a loadable icon fall back to the custom plugin icon; categories then
    // draw no icon.
    if (icon.isNull() && !category)
        icon.load(kCustomPluginIcon);
    // Icons are centred near x 42. A category's 23-pixel icon spans left+31 to left+54 because of
    // the +1 size. An action's 19-pixel icon starts at left+33.
    if (!icon.isNull())
        painter->drawPixmap(QRect(rect.left() + 42 - iconSize / 2, middle - iconSize / 2,
                                  iconSize + 1, iconSize + 1),
                            icon);

    painter->setFont(font);
    painter->setPen(pen);
    // The name starts 66 pixels in, right of the icon column, and wraps within the row.
    painter->drawText(rect.adjusted(66, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                      index.data(OVActionTreeWidget::DisplayNameRole).toString());
}

void OVActionTreeWidgetItemDelegate::paintL6202L(QPainter *painter,
                                                 const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    // Everything is painted on a dark background. Categories get a rounded grey band with the
    // arrow at left+203, and hovered action rows get a rounded blue highlight. This layout draws
    // no icons.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                            | QPainter::SmoothPixmapTransform);
    const QRect &rect = option.rect;
    const QColor background("#232323");
    painter->fillRect(rect, background);
    if (index.data(OVActionTreeWidget::IsCategoryRole).toBool()) {
        QPainterPath band;
        band.addRoundedRect(QRectF(rect.left() + 19, rect.top() + 11, rect.width() - 38,
                                   rect.height() - 20),
                            10, 10);
        painter->fillPath(band, QColor("#626262"));
        drawArrow(painter, option, index, rect.left() + 203);
    } else if (isHovered(option)) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(rect.left() + 20, rect.top() + 5, rect.width() - 40,
                                        rect.height() - 10),
                                 5, 5);
        painter->setPen(QPen(QColor("#969696"), 1));
        painter->drawPath(highlight);
        // The fill is painted after the outline, over the part of it that lies inside the path.
        painter->fillPath(highlight, QColor("#2F2894"));
    }

    QFont font(QString::fromUtf8("黑体"), 12);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    painter->setFont(font);
    painter->setPen(Qt::white);
    // White 12-point text, inset 33 from the left, 20 from the right and 10 from the top and
    // bottom.
    painter->drawText(QRect(QPoint(rect.left() + 33, rect.top() + 10),
                            QPoint(rect.right() - 20, rect.bottom() - 10)),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                      index.data(OVActionTreeWidget::DisplayNameRole).toString());
}
