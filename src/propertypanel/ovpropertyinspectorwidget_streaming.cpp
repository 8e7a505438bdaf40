// The YouTube and OBS panels: loading them for a key or item, the chat
// message, and the key presses that post it or ask for the viewer count.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QJsonObject>
#include <QtDebug>

#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "youtube/youtubepluginwidget.h"

void OVPropertyInspectorWidget::loadYouTubePanel(OVActionCanvasLabel *key, bool viewers)
{
    m_youtubePluginWidget->doOAuth();
    if (viewers) {
        m_youtubePluginWidget->showViewersCountsWidget();
    } else {
        const QString message = key->getYouTubeChatMessage();
        m_youtubePluginWidget->setChatMessage(message, int(message.size()));
        m_youtubePluginWidget->showChatMessageWidget();
    }
    m_youtubePluginWidget->show();
}

// Without usable server information the connection window opens as well.
void OVPropertyInspectorWidget::loadObsPanel(OVActionCanvasLabel *key, const QString &uuid,
                                             const QJsonObject &settings)
{
    m_obsPropertyInspector->updatePropertyInspectorDisplay(uuid, key->getContext(), settings);
    m_obsPropertyInspector->show();
    if (!m_obsPropertyInspector->alreadySetServerInfo())
        m_obsPropertyInspector->showConnectInformation();
}

void OVPropertyInspectorWidget::youtubeChatMessageChanged(const QString &text)
{
    OVActionCanvasLabel *key = shownKey();
    if (key && text != key->getYouTubeChatMessage())
        writeSetting(key, QStringLiteral("chatmessage"), text);
}

void OVPropertyInspectorWidget::sendYouTubeChatMessage(const QString &message)
{
    if (!m_youtubePluginWidget)
        return;
    if (message.isEmpty()) {
        qCritical().noquote() << "Cannot send an empty message to YouTube";
        return;
    }
    m_youtubePluginWidget->sendChatMessage(message);
}

void OVPropertyInspectorWidget::getYouTubeViewersCounts()
{
    if (m_youtubePluginWidget)
        m_youtubePluginWidget->showViewersCounts();
}
