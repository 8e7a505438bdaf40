/*
 * Links an account through the OAuth 2 authorization code flow with PKCE, keeps the access and
 * refresh tokens in the keychain and refreshes the access token. link opens a loopback listener
 * and starts the flow in the browser; onRedirect checks the redirect, and the flow exchanges the
 * code. Every token request passes through TokenNetwork, which records it, and its reply goes to
 * onTokenReply, which checks it and hands it on to the flow; a grant ends in onGranted, which
 * stores the tokens. m_attempt gates every callback and endAttempt resets it. m_tokenGeneration
 * counts token changes, so a keychain read that began earlier, or a reply the flow did not grant,
 * can be detected.
 */
#include "youtube/googleauthenticator.h"

#include "ovlibrary/storage/downloader.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QOAuthOobReplyHandler>
#include <QRandomGenerator>
#include <QtDebug>

#include <utility>

#include "ovlibrary/system/ovkeychain.h"
#include "youtube/googlerequestor.h"

namespace {

// The flow's status is protected; an exchange that failed must not leave it
// "refreshing", which would turn every later refresh away.
class Flow : public QOAuth2AuthorizationCodeFlow
{
public:
    using QOAuth2AuthorizationCodeFlow::QOAuth2AuthorizationCodeFlow;
    using QAbstractOAuth::setStatus;
};

// A reply handler whose token replies we read ourselves: Qt's own drops a
// failed exchange without a signal and logs bodies it cannot parse.
template <class Base>
class TokenReplyHandler : public Base
{
public:
    using Base::Base;

    // Once redirectUri is set, the flow is given the listener's exact address with its port
    // instead of the base class's callback.
    QString callback() const override
    {
        return redirectUri.isEmpty() ? Base::callback() : redirectUri;
    }
    // Replaces the base parsing entirely; without onReply, the reply is ignored.
    void networkReplyFinished(QNetworkReply *reply) override
    {
        if (onReply)
            onReply(reply);
    }

    QString redirectUri;
    std::function<void(QNetworkReply *)> onReply;
};

// Hands every token request to `onRequest`, to be bounded and tracked.
class TokenNetwork : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    // Called for every request the manager creates, so m_tokenReply always holds the latest token
    // request.
    std::function<void(QNetworkReply *)> onRequest;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *data) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, data);
        if (onRequest)
            onRequest(reply);
        return reply;
    }
};

// Base64url without '=' padding.
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Draws words * 4 bytes from the system generator; example: randomText(6) gives 24 bytes, which is
// 32 characters.
QString randomText(int words)
{
    QByteArray bytes(words * int(sizeof(quint32)), Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), words);
    return base64Url(bytes);
}

// The S256 challenge: SHA-256 of the verifier's Latin-1 bytes, whose 32-byte digest encodes to 43
// characters.
QString challengeOf(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

// These members are removed from m_extras, so only the reply's other members are kept there.
const QStringList kStandardTokenMembers{"access_token", "refresh_token", "expires_in",
                                        "token_type", "scope"};

} // namespace

GoogleAuthenticator::GoogleAuthenticator(const Settings &settings, OVKeychain *keychain,
                                         QObject *parent)
    : QObject(parent), m_settings(settings), m_keychain(keychain)
{
    auto *network = new TokenNetwork(this);
    network->setTransferTimeout(kTokenTimeoutMs);
    // Each token request is recorded so that endAttempt can abort it, and it is bounded by
    // GoogleRequestor::limitReply with the same timeout as the transfer.
    network->onRequest = [this](QNetworkReply *reply) {
        m_tokenReply = reply;
        GoogleRequestor::limitReply(reply, kTokenTimeoutMs);
    };
    m_tokenNetwork = network;

    // The out-of-band handler serves refreshes, when no listener runs; its replies also go to
    // onTokenReply.
    auto *handler = new TokenReplyHandler<QOAuthOobReplyHandler>(this);
    handler->onReply = [this, handler](QNetworkReply *reply) { onTokenReply(handler, reply); };
    m_refreshHandler = handler;

    m_flow = new Flow(m_tokenNetwork, this);
    m_flow->setAuthorizationUrl(settings.authorizationUrl);
    m_flow->setAccessTokenUrl(settings.tokenUrl);
    m_flow->setClientIdentifier(settings.clientId);
    m_flow->setClientIdentifierSharedKey(settings.clientSecret);
    m_flow->setScope(settings.scope);
    m_flow->setReplyHandler(m_refreshHandler);
    // Adds the stage-specific parameters through addParameters to every request the flow builds.
    m_flow->setModifyParametersFunction(
        [this](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            addParameters(int(stage), parameters);
        });
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, &GoogleAuthenticator::openBrowser);
    connect(m_flow, &QAbstractOAuth::granted, this, &GoogleAuthenticator::onGranted);

    m_signInDeadline.setSingleShot(true);
    m_signInDeadline.setInterval(kSignInTimeoutMs);
    // When the deadline runs out, the sign-in fails through failAttempt, which also closes the
    // listener.
    connect(&m_signInDeadline, &QTimer::timeout, this,
            [this] { failAttempt("the sign-in in the browser was not completed in time"); });
    // Callers of whenTokensLoaded wait until this read answers.
    readStoredTokens();
}

GoogleAuthenticator::~GoogleAuthenticator()
{
    // A token request that ends now answers nobody.
    m_attempt = Attempt::None;
    delete m_tokenNetwork;
}

bool GoogleAuthenticator::linked() const
{
    // A stored refresh token on its own counts as linked.
    return !m_accessToken.isEmpty() || !m_refreshToken.isEmpty();
}

void GoogleAuthenticator::whenTokensLoaded(std::function<void()> action)
{
    // Runs at once after the read has answered, failed or not; until then actions are queued and
    // run in order.
    if (m_tokensLoaded)
        action();
    else
        m_waitingForTokens.append(std::move(action));
}

// ---- Stored tokens ----

void GoogleAuthenticator::readStoredTokens()
{
    // If a sign-in or unlink changes the tokens while the read runs, the older stored text is not
    // adopted.
    const int generation = m_tokenGeneration;
    m_keychain->readKey(QString::fromLatin1(kKeychainKey), this,
                      [this, generation](bool ok, const QString &text, const QString &error) {
        if (!ok)
            warnKeychainOnce(error);
        else if (generation == m_tokenGeneration) // nothing newer since the read began
            adoptStoredTokens(text);
        // Set even after a failed read, so queued actions are never left waiting.
        m_tokensLoaded = true;
        // The queue is emptied before the actions run, so each runs once.
        const QList<std::function<void()>> actions = std::exchange(m_waitingForTokens, {});
        for (const std::function<void()> &action : actions)
            action();
    });
}

void GoogleAuthenticator::adoptStoredTokens(const QString &text)
{
    // Empty text means nothing is stored, and nothing is warned about.
    if (text.isEmpty())
        return;
    // Unreadable JSON gives an empty object, so both tokens end up empty and the warning below is
    // written.
    const QJsonObject stored = QJsonDocument::fromJson(text.toUtf8()).object();
    m_accessToken = stored.value(QStringLiteral("access_token")).toString();
    m_refreshToken = stored.value(QStringLiteral("refresh_token")).toString();
    if (!linked()) {
        qWarning() << "Google account link: the stored link cannot be read; sign in again";
        return;
    }
    // The flow gets the tokens so that a later refresh can use them.
    m_flow->setToken(m_accessToken);
    m_flow->setRefreshToken(m_refreshToken);
    emit linkedChanged();
}

void GoogleAuthenticator::storeTokens()
{
    // Only the two tokens are stored; m_extras lasts for this run only.
    const QJsonObject stored{{QStringLiteral("access_token"), m_accessToken},
                             {QStringLiteral("refresh_token"), m_refreshToken}};
    m_keychain->writeKey(QString::fromLatin1(kKeychainKey),
                       QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)),
                       this, [this](bool ok, const QString &error) {
        if (!ok)
            warnKeychainOnce(error);
    });
}

void GoogleAuthenticator::clearTokens()
{
    m_accessToken.clear();
    m_refreshToken.clear();
    m_extras.clear();
    m_flow->setToken(QString());
    m_flow->setRefreshToken(QString());
    // A keychain read that is still running will not bring back the cleared tokens.
    ++m_tokenGeneration;
    m_keychain->deleteKey(QString::fromLatin1(kKeychainKey), this,
                        [this](bool ok, const QString &error) {
        if (!ok)
            warnKeychainOnce(error);
    });
}

void GoogleAuthenticator::warnKeychainOnce(const QString &error)
{
    // Warns once per object, whichever keychain call failed.
    if (m_keychainWarned)
        return;
    m_keychainWarned = true;
    qWarning().noquote() << "Google account link: the keychain is not available (" + error
                                + "); the link lasts for this run only";
}

// ---- Sign-in, refresh and unlink ----

bool GoogleAuthenticator::settingsUsable() const
{
    if (m_settings.clientId.isEmpty()) {
        qWarning() << "Google account link: no client id is configured (YouTube/ClientId)";
        return false;
    }
    if (!Downloader::isAllowedAddress(m_settings.authorizationUrl)
        || !Downloader::isAllowedAddress(m_settings.tokenUrl)) {
        qWarning() << "Google account link: the sign-in addresses must be https";
        return false;
    }
    return true;
}

void GoogleAuthenticator::link()
{
    // A refresh that was running is reported as refreshFinished(false).
    cancelAttempt(); // a new sign-in replaces a running one
    // Here no attempt has begun, so linkingFailed is emitted directly.
    if (!settingsUsable() || !openListener()) {
        emit linkingFailed();
        return;
    }
    m_codeVerifier = randomText(8);  // 43 characters, as PKCE asks
    m_expectedState = randomText(6); // fresh for every sign-in
    // The attempt is set before grant so that callbacks raised during grant are accepted. The
    // listener becomes the reply handler so that the redirect reaches it, and the status is reset
    // so that a status left by an earlier exchange does not carry over.
    m_attempt = Attempt::SignIn;
    m_signInDeadline.start();
    m_flow->setState(m_expectedState);
    m_flow->setReplyHandler(m_listener);
    static_cast<Flow *>(m_flow)->setStatus(QAbstractOAuth::Status::NotAuthenticated);
    m_flow->grant();
}

bool GoogleAuthenticator::openListener()
{
    // 127.0.0.1 only: the redirect carries the code, no other host may send it.
    auto *server = new TokenReplyHandler<QOAuthHttpServerReplyHandler>(
        QHostAddress(QHostAddress::LocalHost), m_settings.redirectPort, this);
    if (!server->isListening()) {
        qWarning() << "Google sign-in: the redirect port" << m_settings.redirectPort
                   << "is not available";
        delete server;
        return false;
    }
    m_redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(server->port());
    server->redirectUri = m_redirectUri;
    server->onReply = [this, server](QNetworkReply *reply) { onTokenReply(server, reply); };
    // Connected before link hands the listener to the flow, so onRedirect runs ahead of the flow's
    // slot and can disconnect the flow first.
    connect(server, &QAbstractOAuthReplyHandler::callbackReceived, this,
            &GoogleAuthenticator::onRedirect);
    m_listener = server;
    return true;
}

void GoogleAuthenticator::addParameters(int stage, QMultiMap<QString, QVariant> *parameters) const
{
    // put removes any earlier value and inserts only a non-empty one, so an empty setting, such as
    // an empty client secret, drops the parameter.
    const auto put = [parameters](const QString &key, const QString &value) {
        parameters->remove(key);
        if (!value.isEmpty())
            parameters->insert(key, value);
    };
    switch (QAbstractOAuth::Stage(stage)) {
    case QAbstractOAuth::Stage::RequestingAuthorization:
        put(QStringLiteral("redirect_uri"), m_redirectUri);
        // Only the challenge goes out with the authorization request; the verifier itself is sent
        // only with the code exchange.
        put(QStringLiteral("code_challenge"), challengeOf(m_codeVerifier));
        put(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        break;
    case QAbstractOAuth::Stage::RequestingAccessToken:
        put(QStringLiteral("redirect_uri"), m_redirectUri);
        put(QStringLiteral("code_verifier"), m_codeVerifier);
        put(QStringLiteral("client_id"), m_settings.clientId);
        put(QStringLiteral("client_secret"), m_settings.clientSecret);
        break;
    case QAbstractOAuth::Stage::RefreshingAccessToken:
        parameters->remove(QStringLiteral("redirect_uri")); // no listener runs then
        put(QStringLiteral("client_id"), m_settings.clientId);
        put(QStringLiteral("client_secret"), m_settings.clientSecret);
        break;
    default:
        break;
    }
}

void GoogleAuthenticator::onRedirect(const QVariantMap &data)
{
    if (m_attempt != Attempt::SignIn)
        return;
    // The state must match the one made for this sign-in; a redirect from another sign-in is
    // turned away.
    if (data.value(QStringLiteral("state")).toString() != m_expectedState)
        return rejectRedirect("the redirect's state does not match");
    if (data.contains(QStringLiteral("error")))
        return rejectRedirect("the sign-in was turned down in the browser");
    if (data.value(QStringLiteral("code")).toString().isEmpty())
        return rejectRedirect("the redirect holds no code");
    // The flow receives the same callback through its own connection and goes on to exchange the
    // code.
    m_listener->close(); // one redirect per sign-in; the flow goes on with the code
    emit closeBrowser();
}

void GoogleAuthenticator::rejectRedirect(const char *why)
{
    // The flow must not exchange a code that came with a wrong redirect.
    QObject::disconnect(m_listener, nullptr, m_flow, nullptr);
    failAttempt(why);
}

void GoogleAuthenticator::refresh()
{
    if (m_attempt == Attempt::Refresh)
        return; // the running one answers
    // A refresh while a sign-in runs is answered at once as failed, and the sign-in goes on.
    if (m_attempt == Attempt::SignIn) {
        emit refreshFinished(false);
        return;
    }
    // m_attempt is not changed here, so a later refresh can still start.
    if (m_refreshToken.isEmpty() || !settingsUsable()) {
        qWarning() << "Google token refresh: not possible without a refresh token and settings";
        emit linkingFailed();
        emit refreshFinished(false);
        return;
    }
    m_attempt = Attempt::Refresh;
    // Refreshes use the out-of-band handler, since no listener runs then.
    m_flow->setReplyHandler(m_refreshHandler);
    m_flow->setRefreshToken(m_refreshToken);
    static_cast<Flow *>(m_flow)->setStatus(QAbstractOAuth::Status::NotAuthenticated);
    m_flow->refreshAccessToken();
}

void GoogleAuthenticator::unlink()
{
    cancelAttempt();
    // linkingSucceeded is emitted even when nothing was linked; linkedChanged is emitted only when
    // the state really changed.
    const bool wasLinked = linked();
    clearTokens();
    if (wasLinked)
        emit linkedChanged();
    emit linkingSucceeded();
}

// ---- Token replies ----

void GoogleAuthenticator::onTokenReply(QAbstractOAuthReplyHandler *handler, QNetworkReply *reply)
{
    // A null reply fails the attempt; any other reply is deleted later in every case.
    if (!reply)
        return failAttempt("the token request went missing");
    reply->deleteLater();
    // Replies that endAttempt aborted arrive here and are dropped.
    if (m_attempt == Attempt::None)
        return; // cancelled
    const QNetworkReply::NetworkError error = GoogleRequestor::errorOf(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject object = QJsonDocument::fromJson(GoogleRequestor::bodyOf(reply)).object();
    // Refused means an error member or HTTP 400 or 401; only then does a failed refresh drop the
    // tokens. Example: a timeout with status 0 is not refused, so the tokens are kept.
    const bool refused = object.contains(QStringLiteral("error")) || status == 400 || status == 401;
    if (error != QNetworkReply::NoError || refused
        || object.value(QStringLiteral("access_token")).toString().isEmpty()) {
        qWarning().nospace() << "Google token request failed: network error " << int(error)
                             << ", HTTP status " << status;
        return failAttempt("the token endpoint gave no token", refused);
    }
    m_extras = object.toVariantMap();
    for (const QString &member : kStandardTokenMembers)
        m_extras.remove(member);
    // If the flow grants on tokensReceived, onGranted runs within the emit and raises the
    // generation; an unchanged generation means the flow took no token.
    const int generation = m_tokenGeneration;
    emit handler->tokensReceived(object.toVariantMap());
    if (generation == m_tokenGeneration) // the flow did not grant
        failAttempt("the token reply was not taken");
}

void GoogleAuthenticator::onGranted()
{
    if (m_attempt == Attempt::None)
        return;
    // Captured before endAttempt resets m_attempt to None.
    const Attempt ended = m_attempt;
    const bool wasLinked = linked();
    m_accessToken = m_flow->token();
    if (!m_flow->refreshToken().isEmpty())
        m_refreshToken = m_flow->refreshToken();
    else
        m_flow->setRefreshToken(m_refreshToken); // a reply without one keeps ours
    endAttempt();
    // Marks the change, so a keychain read that is still running and the check in onTokenReply
    // both see it.
    ++m_tokenGeneration;
    storeTokens();
    if (!wasLinked)
        emit linkedChanged();
    emit linkingSucceeded();
    if (ended == Attempt::Refresh)
        emit refreshFinished(true);
}

void GoogleAuthenticator::failAttempt(const char *why, bool tokensRefused)
{
    const Attempt ended = m_attempt;
    // With no attempt running, nothing is reported, so a second failure report for the same
    // attempt is dropped.
    if (ended == Attempt::None)
        return;
    endAttempt();
    const char *what = ended == Attempt::SignIn ? "Google sign-in failed:"
                                                : "Google token refresh failed:";
    qWarning() << what << why;
    // Refused tokens are worthless; after a transport failure they may work later.
    if (ended == Attempt::Refresh && tokensRefused && linked()) {
        clearTokens();
        emit linkedChanged();
    }
    emit linkingFailed();
    if (ended == Attempt::Refresh)
        emit refreshFinished(false);
}

void GoogleAuthenticator::cancelAttempt()
{
    const Attempt ended = m_attempt;
    // Cancelling emits no linkingFailed; only a refresh gets its answer as refreshFinished(false).
    endAttempt();
    if (ended == Attempt::Refresh)
        emit refreshFinished(false);
}

void GoogleAuthenticator::endAttempt()
{
    // m_attempt is set to None before the abort, so the aborted reply is dropped in onTokenReply.
    m_attempt = Attempt::None;
    m_signInDeadline.stop();
    if (m_tokenReply && m_tokenReply->isRunning())
        m_tokenReply->abort(); // its handler finds no attempt and lets it go
    if (m_listener) {
        // The refresh handler is put back first, so the flow does not keep the listener that is
        // about to be deleted.
        m_flow->setReplyHandler(m_refreshHandler);
        m_listener->close();
        m_listener->deleteLater(); // we may be inside one of its signals
        m_listener = nullptr;
    }
}
