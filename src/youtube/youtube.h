#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class GoogleAuthenticator;
class GoogleRequestor;
class OVKeychain;
class QJsonObject;
class QNetworkAccessManager;

// The program's client of Google's sign-in and of the YouTube Data API: it
// links one Google account (tokens in the system keychain), fetches its
// e-mail address, reads the viewer count of the live broadcast and posts
// live chat messages. Every outcome is reported as a text signal. Each of
// the three flows (user information, viewer count, chat) keeps its own
// pending request; a reply that does not answer its flow's newest request
// is ignored.
class YouTube : public QObject
{
    Q_OBJECT

public:
    enum GrantFlow { GrantFlowAuthorizationCode };

    explicit YouTube(QObject *parent);
    ~YouTube() override;

    bool getLinkedStatus() const;
    QString getEmail() const;
    // Runs `action` once the stored tokens have been read from the keychain
    // (at once when they have been); the read starts with the client.
    void whenTokensLoaded(std::function<void()> action);

    // Test seams: the keychain used by clients made afterwards, and the port
    // of the sign-in redirect (0: one the system chooses). Not for use by
    // the application.
    static void overrideKeychainForTesting(OVKeychain *keychain);
    static void overrideRedirectPortForTesting(int port);
    static constexpr quint16 kRedirectPort = 20919;
    // A request fails after this long without data.
    static constexpr int kRequestTimeoutMs = 3000;
    // The most an operation can take: two steps, each a request, its retry
    // after a token refresh and the refresh, each cut off at its whole-request
    // limit.
    static constexpr int kLongestOperationMs = 2 * 3 * 10 * kRequestTimeoutMs;

public slots:
    // Refreshes the tokens when a link exists, else starts a sign-in in the
    // browser.
    void doOAuth(YouTube::GrantFlow flow = GrantFlowAuthorizationCode);
    void logoutCurrentAccount();
    void handleAuthenticationRequiredError();
    void getGoogleUserInformation();
    void getViewersCounts();
    void sendChatMessage(const QString &message);

signals:
    void linkingFailed();
    void linkingSucceeded();
    void extraTokensReady(const QMap<QString, QVariant> &extraTokens);
    void updateLoginStatus(const QString &status);
    void updateViewersCounts(const QString &count);
    void updateGetViewersCountsRequestResult(const QString &result);
    void updateSendChatMessageRequestResult(const QString &result);

private slots:
    void onLinkedChanged();
    void onCloseBrowser();
    void onOpenBrowser(const QUrl &url);
    void onLinkingSucceeded();
    void onGetGoogleInformationFinished(int id, QNetworkReply::NetworkError error,
                                        const QByteArray &body);
    void onStartGetViewersCounts(int id, QNetworkReply::NetworkError error,
                                 const QByteArray &body);
    void onGetViewersCountsFinished(int id, QNetworkReply::NetworkError error,
                                    const QByteArray &body);
    void onStartSendChatMessage(int id, QNetworkReply::NetworkError error,
                                const QByteArray &body);
    void onSendChatMessageFinished(int id, QNetworkReply::NetworkError error,
                                   const QByteArray &body);

private:
    using Report = void (YouTube::*)(const QString &);
    using ReplyHandler = void (YouTube::*)(int, QNetworkReply::NetworkError, const QByteArray &);
    struct StepTexts;

    GoogleRequestor *makeRequestor(ReplyHandler handler);
    QNetworkRequest apiRequest(const QUrl &base, const QString &path, const QString &query) const;
    bool ensureLinked(Report report);
    // The common reply rules: true, with the reply's object, when the step
    // may go on; else the failure has been reported.
    bool acceptReply(int id, int &pending, QNetworkReply::NetworkError error,
                     const QByteArray &body, const StepTexts &texts, QJsonObject *object);
    void findBroadcast(int &pending, GoogleRequestor *requestor);
    void postChatMessage(const QString &liveChatId);

    GoogleAuthenticator *m_authenticator = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    // One requestor per step, so that each reply reaches its step's handler.
    GoogleRequestor *m_userInformationRequestor = nullptr;
    GoogleRequestor *m_viewersBroadcastRequestor = nullptr;
    GoogleRequestor *m_videosRequestor = nullptr;
    GoogleRequestor *m_chatBroadcastRequestor = nullptr;
    GoogleRequestor *m_chatMessageRequestor = nullptr;
    QUrl m_googleApiUrl;
    QUrl m_youTubeApiUrl;
    // The newest request of each flow; a reply with another id is ignored.
    int m_userInformationRequestId = 0;
    int m_viewersRequestId = 0;
    int m_chatRequestId = 0;
    QString m_email;
    QString m_chatMessage;
};
