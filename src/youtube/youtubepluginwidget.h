#pragma once

#include <QString>
#include <QWidget>

// The editor panel of the YouTube actions. The YouTube integration fills in
// the account, the chat and the viewer count; until then no account is
// ever linked, so nothing is signed in, posted or requested.
class YouTubePluginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit YouTubePluginWidget(QWidget *parent);

    // Signs in again only for an account marked linked without an e-mail address.
    void doOAuth();
    void setChatMessage(const QString &message, int length = 0);
    QString chatMessage() const { return m_chatMessage; }
    void showChatMessageWidget();
    void showViewersCountsWidget();
    void sendChatMessage(const QString &message);
    void showViewersCounts();

signals:
    void chatMessageChanged(const QString &text);
    void viewersCountsChanged(const QString &count);

private:
    QString m_chatMessage;
};
