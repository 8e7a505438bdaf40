#pragma once

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class OVKeychain;
class QAbstractOAuthReplyHandler;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;
class QOAuthHttpServerReplyHandler;
class QNetworkAccessManager;

// The link of one Google account, on Qt's OAuth 2.0 authorization code
// flow: the sign-in in the browser (PKCE S256, a redirect listener on
// 127.0.0.1 that lives only while a sign-in runs, our own state check),
// token refresh, and the tokens in the system keychain, one entry of JSON
// that is read when the object is made. Without a keychain the link lasts
// for the run. No token is ever logged.
class GoogleAuthenticator : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString clientId;
        QString clientSecret;
        QUrl authorizationUrl;
        QUrl tokenUrl;
        QString scope;
        quint16 redirectPort = 0; // 0: one the system chooses
    };

    static constexpr auto kKeychainKey = "YouTube/GoogleTokens";
    // A sign-in the browser never completes gives the port back after this.
    static constexpr int kSignInTimeoutMs = 5 * 60 * 1000;
    static constexpr int kTokenTimeoutMs = 3000;

    GoogleAuthenticator(const Settings &settings, OVKeychain *keychain, QObject *parent);
    ~GoogleAuthenticator() override;

    bool linked() const;
    // The access token for the bearer header.
    QString token() const { return m_accessToken; }
    bool canRefresh() const { return !m_refreshToken.isEmpty(); }
    bool signingIn() const { return m_attempt == Attempt::SignIn; }
    // What the last token reply held beyond the tokens (the ID token).
    QVariantMap extraTokens() const { return m_extras; }
    // Runs `action` once the stored tokens have been read (at once when
    // they have been).
    void whenTokensLoaded(std::function<void()> action);

public slots:
    // Starts a sign-in in the browser; ends in linkingSucceeded or
    // linkingFailed.
    void link();
    // Forgets the tokens here and in the keychain; emits linkingSucceeded
    // with linked() false, as listeners check linked().
    void unlink();
    // Renews the access token; ends in linkingSucceeded or linkingFailed,
    // and refreshFinished either way.
    void refresh();

signals:
    void linkedChanged();
    void linkingFailed();
    void linkingSucceeded();
    void openBrowser(const QUrl &url);
    void closeBrowser();
    void refreshFinished(bool ok);

private:
    enum class Attempt { None, SignIn, Refresh };

    bool settingsUsable() const;
    void readStoredTokens();
    void adoptStoredTokens(const QString &text);
    void storeTokens();
    void clearTokens();
    void warnKeychainOnce(const QString &error);
    void addParameters(int stage, QMultiMap<QString, QVariant> *parameters) const;
    bool openListener();
    void onRedirect(const QVariantMap &data);
    void rejectRedirect(const char *why);
    void onTokenReply(QAbstractOAuthReplyHandler *handler, QNetworkReply *reply);
    void onGranted();
    void failAttempt(const char *why, bool tokensRefused = false);
    void cancelAttempt();
    void endAttempt();

    Settings m_settings;
    OVKeychain *m_keychain;
    QOAuth2AuthorizationCodeFlow *m_flow = nullptr;
    QNetworkAccessManager *m_tokenNetwork = nullptr;
    QAbstractOAuthReplyHandler *m_refreshHandler = nullptr;
    QOAuthHttpServerReplyHandler *m_listener = nullptr;
    QString m_redirectUri;
    QPointer<QNetworkReply> m_tokenReply;
    QTimer m_signInDeadline;

    Attempt m_attempt = Attempt::None;
    QString m_expectedState;
    QString m_codeVerifier;
    QString m_accessToken;
    QString m_refreshToken;
    QVariantMap m_extras;
    // Counts changes of the tokens, so that a late keychain read yields.
    int m_tokenGeneration = 0;
    bool m_tokensLoaded = false;
    bool m_keychainWarned = false;
    QList<std::function<void()>> m_waitingForTokens;
};
