#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class GoogleAuthenticator;
class OVKeychain;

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
    GoogleAuthenticator *authenticator = nullptr;
    // The newest request of each flow; a reply with another id is ignored.
    int userInformationRequestId = 0;
    int viewersRequestId = 0;
    int chatRequestId = 0;
    QString email;
    QString chatMessage;
};
