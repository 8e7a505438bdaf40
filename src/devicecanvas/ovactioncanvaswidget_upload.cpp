// The stored-profile upload into a standalone keypad, and the network
// keypads that mirror a view.
#include "ovactioncanvaswidget.h"

#include <QTcpSocket>

void OVActionCanvasWidget::sendSettingsToDevice() {}

void OVActionCanvasWidget::onTcpClientConnected(QTcpSocket *, const QString &, const QString &,
                                                const QString &)
{
}

void OVActionCanvasWidget::onTcpClientDisconnected(QTcpSocket *) {}
