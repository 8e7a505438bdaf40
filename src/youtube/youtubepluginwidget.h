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
    YouTube *youtubeClient() { return &youtube; }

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

    YouTube youtube;

    QLabel *accountTitleLabel = nullptr;
    QLabel *accountStatusLabel = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *logoutButton = nullptr;
    QHBoxLayout *accountRowLayout = nullptr;

    QWidget *chatMessageWidget = nullptr;
    QLabel *chatTitleLabel = nullptr;
    QTextEdit *chatMessageEdit = nullptr;
    QLabel *chatMessageCounterLabel = nullptr;
    QHBoxLayout *chatEditorRowLayout = nullptr;
    QVBoxLayout *chatPanelLayout = nullptr;

    QWidget *chatResultWidget = nullptr;
    QLabel *chatResultTitleLabel = nullptr;
    QLabel *chatResultLabel = nullptr;
    QHBoxLayout *chatResultRowLayout = nullptr;

    QWidget *viewersWidget = nullptr;
    QLabel *viewersTitleLabel = nullptr;
    QLabel *viewersCountLabel = nullptr;
    QHBoxLayout *viewersRowLayout = nullptr;

    QWidget *viewersResultWidget = nullptr;
    QLabel *viewersResultTitleLabel = nullptr;
    QLabel *viewersResultLabel = nullptr;
    QHBoxLayout *viewersResultRowLayout = nullptr;

    bool chatBusy = false;
    bool viewersBusy = false;
    // End an operation the client never answers, so no press is dropped
    // for good.
    QTimer *chatBound = nullptr;
    QTimer *viewersBound = nullptr;
    // A start-up refresh already waits for the stored tokens.
    bool oauthQueued = false;
};
