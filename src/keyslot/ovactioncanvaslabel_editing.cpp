// Mouse, keyboard, drag start, menu and clipboard of a slot. Not
// built yet: the events keep the label's own handling.
#include "ovactioncanvaslabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

void OVActionCanvasLabel::showMenu() {}
void OVActionCanvasLabel::copyAction() {}
void OVActionCanvasLabel::pasteAction() {}
void OVActionCanvasLabel::requestDeleteAction() {}
void OVActionCanvasLabel::deleteAction() {}

void OVActionCanvasLabel::mousePressEvent(QMouseEvent *event) { QLabel::mousePressEvent(event); }

void OVActionCanvasLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
}

void OVActionCanvasLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
}

void OVActionCanvasLabel::mouseMoveEvent(QMouseEvent *event) { QLabel::mouseMoveEvent(event); }
void OVActionCanvasLabel::keyPressEvent(QKeyEvent *event) { QLabel::keyPressEvent(event); }
