// Answers to the requests that plugins and their property inspectors make
// about their keys.
#include "ovactioncanvaswidget.h"

void OVActionCanvasWidget::onRegisterPlugin(const QString &) {}

void OVActionCanvasWidget::onRegisterPropertyInspector(const QString &) {}

void OVActionCanvasWidget::onPropertyInspectorDidDisappear(const QString &) {}

void OVActionCanvasWidget::onSetTitle(const QString &, const QString &, int, int) {}

void OVActionCanvasWidget::onSetImage(const QString &, const QString &, int, int) {}

void OVActionCanvasWidget::onShowAlert(const QString &) {}

void OVActionCanvasWidget::onShowOk(const QString &) {}

void OVActionCanvasWidget::onGetSettings(const QString &) {}

void OVActionCanvasWidget::onSetSettings(const QString &, const QJsonObject &) {}

void OVActionCanvasWidget::onSetPrivatePluginActionSettings(const QString &, const QJsonObject &) {}

void OVActionCanvasWidget::onGetGlobalSettings(const QString &) {}

void OVActionCanvasWidget::onSetGlobalSettings(const QString &, const QJsonObject &) {}

void OVActionCanvasWidget::onSetState(const QString &, int) {}

// The request has no effect.
void OVActionCanvasWidget::onSwitchToProfile(const QString &, const QString &, const QString &,
                                             const QString &)
{
}

void OVActionCanvasWidget::onSendToPropertyInspector(const QString &, const QString &,
                                                     const QString &)
{
}

void OVActionCanvasWidget::onSendToPlugin(const QString &, const QString &, const QString &,
                                          const QJsonObject &)
{
}

void OVActionCanvasWidget::onSendToDevice(const QString &, const QString &, const QJsonObject &) {}

void OVActionCanvasWidget::privatePluginActionWillAppear() {}
