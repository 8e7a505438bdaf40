#include "youtubepluginwidget.h"

YouTubePluginWidget::YouTubePluginWidget(QWidget *parent)
    : QWidget(parent)
{
}

void YouTubePluginWidget::doOAuth() {}

void YouTubePluginWidget::setChatMessage(const QString &message, int)
{
    m_chatMessage = message;
}

void YouTubePluginWidget::showChatMessageWidget() {}

void YouTubePluginWidget::showViewersCountsWidget() {}

void YouTubePluginWidget::sendChatMessage(const QString &) {}

void YouTubePluginWidget::showViewersCounts() {}
