#include "youtube/youtubepluginwidget.h"

#include <QtDebug>

YouTubePluginWidget::YouTubePluginWidget(QWidget *parent)
    : QWidget(parent)
{
}

void YouTubePluginWidget::doOAuth() {}

void YouTubePluginWidget::setChatMessage(const QString &message, int)
{
    m_chatMessage = message;
}

void YouTubePluginWidget::showChatMessageWidget()
{
    m_page = Page::ChatMessage;
}

void YouTubePluginWidget::showViewersCountsWidget()
{
    m_page = Page::ViewersCount;
}

void YouTubePluginWidget::sendChatMessage(const QString &message)
{
    qInfo().noquote() << "YouTube chat message asked:" << message;
}

void YouTubePluginWidget::showViewersCounts()
{
    qInfo().noquote() << "YouTube viewer count asked";
}
