// What a slot accepts when something is dropped onto it. Not built yet:
// the events keep the label's own handling.
#include "ovactioncanvaslabel.h"

#include <QDragEnterEvent>
#include <QDropEvent>

void OVActionCanvasLabel::dragEnterEvent(QDragEnterEvent *event)
{
    QLabel::dragEnterEvent(event);
}

void OVActionCanvasLabel::dropEvent(QDropEvent *event) { QLabel::dropEvent(event); }
