/*
 * Paints a knob's round frame in two steps. First an ellipse over the whole widget is filled with
 * a conical gradient of greys. Then an inner disc in the knob colour is drawn at innerDiscRect.
 * The stylesheet fills the widget behind both circles with that same colour.
 */
#include "devicecanvas/ovknobbackground.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>

OVKnobBackground::OVKnobBackground(const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setStyleSheet(QStringLiteral("QWidget { border: none; background-color: %1; }")
                      .arg(colour.name()));
}

QRect OVKnobBackground::innerDiscRect(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    // The disc spans 80% of each side, centred and then shifted one pixel right and down; for
    // 100x50 it is 80x40 at (11, 6).
    const int iw = int(0.8 * w);
    const int ih = int(0.8 * h);
    return QRect((w - iw) / 2 + 1, (h - ih) / 2 + 1, iw, ih);
}

void OVKnobBackground::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        QPen pen = painter.pen();
        pen.setColor(m_colour);
        painter.setPen(pen);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);

        // Centre (0, 0) puts the gradient's origin at the widget's top-left corner, so the grey
        // bands turn around that corner, not the centre.
        QConicalGradient outer(0, 0, 0);
        outer.setColorAt(0, Qt::transparent);
        outer.setColorAt(0.75, QColor::fromRgb(0x4B4B4B));
        outer.setColorAt(0.8, QColor::fromRgb(0x232323));
        outer.setColorAt(0.85, QColor::fromRgb(0x000000));
        outer.setColorAt(0.88, QColor::fromRgb(0x4B4B4B));
        outer.setColorAt(0.9, QColor::fromRgb(0x6E6E6E));
        outer.setColorAt(0.95, QColor::fromRgb(0x232323));
        outer.setColorAt(1.0, QColor::fromRgb(0x000000));
        painter.setBrush(outer);
        painter.drawEllipse(rect());

        const int w = width();
        const int h = height();
        QRadialGradient inner((w - 1) / 2, (h - 1) / 2, w / 2);
        inner.setColorAt(0, m_colour);
        // Both stops hold the same colour, so the disc is a flat fill.
        inner.setColorAt(1, m_colour);
        painter.setBrush(inner);
        painter.drawEllipse(innerDiscRect(size()));
    }
    QWidget::paintEvent(event);
}
