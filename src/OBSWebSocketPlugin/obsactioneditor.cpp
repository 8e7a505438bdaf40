/*
 * Holds the panel's state for the selected OBS key and answers the key events routed to it.
 * updatePropertyInspectorDisplay stores the key's action, context and settings. The connection
 * window is made on first request and kept until the panel is destroyed. The key slots keep only
 * OBS actions and log them.
 */
#include "OBSWebSocketPlugin/obsactioneditor.h"

#include <QJsonObject>
#include <QtDebug>

#include "OVCommon/src/ovbuiltinactions.h"

namespace {

// Every key's appearance and press passes through here; only OBS actions
// concern this panel.
bool isObsAction(const QString &uuid)
{
    // A prefix test, so every action UUID beginning with the OBS Studio prefix counts.
    return uuid.startsWith(OVBuiltInActions::kObsStudioPrefix);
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
    // A missing or non-numeric ConnectionAvailable reads as 0, so the answer is false until it
    // holds a non-zero number.
    return m_serverInfo.value(QStringLiteral("ConnectionAvailable")).toInt(0) != 0;
}

void OBSPropertyInspector::showConnectInformation()
{
    // The QPointer is null both before the first call and after the window has been deleted
    // elsewhere, so a new window is made in either case.
    if (!m_connectionWindow) {
        m_connectionWindow = new QWidget(nullptr, Qt::Window);
        m_connectionWindow->setObjectName(QStringLiteral("obsConnectionWindow"));
        m_connectionWindow->setWindowTitle(QStringLiteral("OBS WebSocket"));
        m_connectionWindow->resize(400, 240);
    }
    m_connectionWindow->show();
    // raise() brings a window that is already open back to the front.
    m_connectionWindow->raise();
}

// Until the OBS client exists, presses and appearances are only logged.
void OBSPropertyInspector::keyDown(const QString &uuid, const QJsonObject &, bool flag)
{
    if (isObsAction(uuid))
        qInfo().noquote() << "OBS key down asked:" << uuid << flag;
}

void OBSPropertyInspector::keyUp(const QString &uuid, const QJsonObject &, bool flag)
{
    if (isObsAction(uuid))
        qInfo().noquote() << "OBS key up asked:" << uuid << flag;
}

void OBSPropertyInspector::willAppear(const QString &uuid, const QString &context,
                                      const QJsonObject &)
{
    if (isObsAction(uuid))
        qInfo().noquote() << "OBS key appears:" << uuid << context;
}

void OBSPropertyInspector::willDisappear(const QString &uuid, const QString &context)
{
    if (isObsAction(uuid))
        qInfo().noquote() << "OBS key disappears:" << uuid << context;
}
