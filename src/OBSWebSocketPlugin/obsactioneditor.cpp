#include "obsactioneditor.h"

OBSPropertyInspector::OBSPropertyInspector(QWidget *parent)
    : QWidget(parent)
{
}

void OBSPropertyInspector::updatePropertyInspectorDisplay(const QString &uuid,
                                                          const QString &context,
                                                          const QJsonObject &settings)
{
    m_uuid = uuid;
    m_context = context;
    m_settings = settings;
}

bool OBSPropertyInspector::alreadySetServerInfo() const
{
    return false;
}

void OBSPropertyInspector::showConnectInformation() {}

void OBSPropertyInspector::keyDown(const QString &, const QJsonObject &, bool) {}

void OBSPropertyInspector::keyUp(const QString &, const QJsonObject &, bool) {}

void OBSPropertyInspector::willAppear(const QString &, const QString &, const QJsonObject &) {}

void OBSPropertyInspector::willDisappear(const QString &, const QString &) {}
