#include "obsactioneditor.h"

#include <QJsonDocument>
#include <QtDebug>

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

OBSPropertyInspector::OBSPropertyInspector(QWidget *parent)
    : QWidget(parent)
{
}

// The window is top-level, so it is not deleted with the panel.
OBSPropertyInspector::~OBSPropertyInspector()
{
    delete m_connectionWindow;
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
    return m_serverInfo.value(QStringLiteral("ConnectionAvailable")).toInt(0) != 0;
}

void OBSPropertyInspector::showConnectInformation()
{
    if (!m_connectionWindow) {
        m_connectionWindow = new QWidget(nullptr, Qt::Window);
        m_connectionWindow->setObjectName(QStringLiteral("obsConnectionWindow"));
        m_connectionWindow->setWindowTitle(QStringLiteral("OBS WebSocket"));
        m_connectionWindow->resize(400, 240);
    }
    m_connectionWindow->show();
    m_connectionWindow->raise();
}

void OBSPropertyInspector::keyDown(const QString &uuid, const QJsonObject &settings, bool flag)
{
    qInfo().noquote() << "OBS key down asked:" << uuid << compact(settings) << flag;
}

void OBSPropertyInspector::keyUp(const QString &uuid, const QJsonObject &settings, bool flag)
{
    qInfo().noquote() << "OBS key up asked:" << uuid << compact(settings) << flag;
}

void OBSPropertyInspector::willAppear(const QString &uuid, const QString &context,
                                      const QJsonObject &settings)
{
    qInfo().noquote() << "OBS key appears:" << uuid << context << compact(settings);
}

void OBSPropertyInspector::willDisappear(const QString &uuid, const QString &context)
{
    qInfo().noquote() << "OBS key disappears:" << uuid << context;
}
