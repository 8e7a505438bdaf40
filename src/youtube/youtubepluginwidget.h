#pragma once

#include <QString>
#include <QWidget>

#include "youtube/youtube.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class QVBoxLayout;

// The editor panel of the two YouTube actions: the linked Google account
// with Login and Logout, the chat message of a chat key or the viewer count,
// and the outcome of the last operation of each kind. It owns the YouTube
// client and carries out the presses of every YouTube key, at most one
// chat message and one viewer count at a time.
class YouTubePluginWidget : public QWidget
{
    Q_OBJECT

public:
    enum class Page { None, ChatMessage, ViewersCount };

    static constexpr int kChatMessageLimit = 200;

    explicit YouTubePluginWidget(QWidget *parent);
    ~YouTubePluginWidget() override;

    // Refreshes the sign-in only for an account marked linked whose address
    // is not known yet, once the stored tokens have been read.
    void doOAuth();
    void setChatMessage(const QString &text, int length = 0);
    void showChatMessageWidget();
    void showViewersCountsWidget();
    void sendChatMessage(const QString &message);
    void showViewersCounts();

    void updateChatMessageRequestResult(const QString &result);
    void updateViewersCountsRequestResult(const QString &result);
    void updateAccountOAuthRequestResult(const QString &result);
    void updateViewersCounts(const QString &count);

    // The editor's whole text.
    QString chatMessage() const;
    // Which of the two views is shown; None until the first choice.
    Page shownPage() const;
    YouTube *youtubeClient() { return &m_youtube; }

    // Test seam: how long an operation may wait for the client's answer
    // (0 restores the default). Not for use by the application.
    static void overrideOperationBoundForTesting(int ms);

signals:
    void chatMessageChanged(const QString &text);
    void viewersCountsChanged(const QString &count);

public slots:
    void onLinkingFailed();
    void onLinkingSucceeded();

private:
    void buildAccountRow();
    void buildChatMessagePanel();
    void buildViewersPanel();
    // The members of one result row, filled in by buildResultRow.
    struct ResultRow
    {
        QWidget *&widget;
        QLabel *&title;
        QLabel *&result;
        QHBoxLayout *&layout;
    };
    void buildResultRow(ResultRow row, const char *rowName, const char *labelName,
                        const QString &title, const QString &titleToolTip);
    void buildResultRows();
    void buildLayout();
    void alignTitleLabels();
    void connectClient();
    void updateLoginStatus(const QString &text);
    bool isStatusText(const QString &text) const;
    void logout();
    void updateCounter();
    void startOperation(QTimer *bound);
    void operationUnanswered(bool chat);

    YouTube m_youtube;

    QLabel *m_accountTitleLabel = nullptr;
    QLabel *m_accountStatusLabel = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QHBoxLayout *m_accountRowLayout = nullptr;

    QWidget *m_chatMessageWidget = nullptr;
    QLabel *m_chatTitleLabel = nullptr;
    QTextEdit *m_chatMessageEdit = nullptr;
    QLabel *m_chatMessageCounterLabel = nullptr;
    QHBoxLayout *m_chatEditorRowLayout = nullptr;
    QVBoxLayout *m_chatPanelLayout = nullptr;

    QWidget *m_chatResultWidget = nullptr;
    QLabel *m_chatResultTitleLabel = nullptr;
    QLabel *m_chatResultLabel = nullptr;
    QHBoxLayout *m_chatResultRowLayout = nullptr;

    QWidget *m_viewersWidget = nullptr;
    QLabel *m_viewersTitleLabel = nullptr;
    QLabel *m_viewersCountLabel = nullptr;
    QHBoxLayout *m_viewersRowLayout = nullptr;

    QWidget *m_viewersResultWidget = nullptr;
    QLabel *m_viewersResultTitleLabel = nullptr;
    QLabel *m_viewersResultLabel = nullptr;
    QHBoxLayout *m_viewersResultRowLayout = nullptr;

    bool m_chatBusy = false;
    bool m_viewersBusy = false;
    // End an operation the client never answers, so no press is dropped
    // for good.
    QTimer *m_chatBound = nullptr;
    QTimer *m_viewersBound = nullptr;
    // A start-up refresh already waits for the stored tokens.
    bool m_oauthQueued = false;
};
