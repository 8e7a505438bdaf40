#include "devicecanvas/ovfunctionbutton.h"

#include <QImage>
#include <QPainter>

OVFunctionButton::OVFunctionButton(const QString &picturePath, QWidget *parent)
    : QLabel(parent)
    , m_picturePath(picturePath)
{
}

void OVFunctionButton::paintEvent(QPaintEvent *event)
{
    {
        // Read at every paint: the picture may change on disk.
        const QImage picture(m_picturePath);
        QPainter painter(this);
        painter.drawImage(rect(), picture, picture.rect());
    }
    QLabel::paintEvent(event);
}
