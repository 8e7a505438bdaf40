// Hardware and network key events turned into actions of the key slots.
#include "ovactioncanvaswidget.h"

#include <QTcpSocket>

#include "ovdevice.h"

void OVActionCanvasWidget::handleKeyEvents(OVDevice *, int, int) {}

void OVActionCanvasWidget::handleTcpClientKeyEvents(QTcpSocket *, int, int) {}
