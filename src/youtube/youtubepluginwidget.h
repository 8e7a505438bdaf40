#pragma once

#include <QString>
#include <QWidget>

// The editor panel of the YouTube actions. The YouTube integration fills in
// the account, the chat and the viewer count; until then no account is
// ever linked, so nothing is signed in, and a post or a count request is
// only logged.
class YouTubePluginWidget : public QWidget
{
    Q_OBJECT

public:
    enum class Page { None, ChatMessage, ViewersCount };

    explicit YouTubePluginWidget(QWidget *parent);

    // Signs in again only for an account marked linked without an e-mail address.
    void doOAuth();
    void setChatMessage(const QString &message, int length = 0);
    QString chatMessage() const { return m_chatMessage; }
    void showChatMessageWidget();
    void showViewersCountsWidget();
    Page shownPage() const { return m_page; }
    void sendChatMessage(const QString &message);
    void showViewersCounts();

signals:
    void chatMessageChanged(const QString &text);
    void viewersCountsChanged(const QString &count);

private:
    QString m_chatMessage;
    Page m_page = Page::None;
};
