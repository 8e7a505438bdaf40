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

    QString callback() const override
    {
        return redirectUri.isEmpty() ? Base::callback() : redirectUri;
    }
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

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomText(int words)
{
    QByteArray bytes(words * int(sizeof(quint32)), Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), words);
    return base64Url(bytes);
}

QString challengeOf(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

const QStringList kStandardTokenMembers{"access_token", "refresh_token", "expires_in",
                                        "token_type", "scope"};

} // namespace

GoogleAuthenticator::GoogleAuthenticator(const Settings &settings, OVKeychain *keychain,
                                         QObject *parent)
    : QObject(parent), settings(settings), keychain(keychain)
{
    auto *network = new TokenNetwork(this);
    network->setTransferTimeout(kTokenTimeoutMs);
    network->onRequest = [this](QNetworkReply *reply) {
        tokenReply = reply;
        GoogleRequestor::limitReply(reply, kTokenTimeoutMs);
    };
    tokenNetwork = network;

    auto *handler = new TokenReplyHandler<QOAuthOobReplyHandler>(this);
    handler->onReply = [this, handler](QNetworkReply *reply) { onTokenReply(handler, reply); };
    refreshHandler = handler;

    flow = new Flow(tokenNetwork, this);
    flow->setAuthorizationUrl(settings.authorizationUrl);
    flow->setAccessTokenUrl(settings.tokenUrl);
    flow->setClientIdentifier(settings.clientId);
    flow->setClientIdentifierSharedKey(settings.clientSecret);
    flow->setScope(settings.scope);
    flow->setReplyHandler(refreshHandler);
    flow->setModifyParametersFunction(
        [this](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            addParameters(int(stage), parameters);
        });
    connect(flow, &QAbstractOAuth::authorizeWithBrowser, this, &GoogleAuthenticator::openBrowser);
    connect(flow, &QAbstractOAuth::granted, this, &GoogleAuthenticator::onGranted);

    signInDeadline.setSingleShot(true);
    signInDeadline.setInterval(kSignInTimeoutMs);
    connect(&signInDeadline, &QTimer::timeout, this,
            [this] { failAttempt("the sign-in in the browser was not completed in time"); });
    readStoredTokens();
}

GoogleAuthenticator::~GoogleAuthenticator()
{
    // A token request that ends now answers nobody.
    attempt = Attempt::None;
    delete tokenNetwork;
}

bool GoogleAuthenticator::linked() const
{
    return !accessToken.isEmpty() || !refreshToken.isEmpty();
}

void GoogleAuthenticator::whenTokensLoaded(std::function<void()> action)
{
    if (tokensLoaded)
        action();
    else
        waitingForTokens.append(std::move(action));
}

// ---- Stored tokens ----

void GoogleAuthenticator::readStoredTokens()
{
    const int generation = tokenGeneration;
    keychain->readKey(QString::fromLatin1(kKeychainKey), this,
                      [this, generation](bool ok, const QString &text, const QString &error) {
        if (!ok)
            warnKeychainOnce(error);
        else if (generation == tokenGeneration) // nothing newer since the read began
            adoptStoredTokens(text);
        tokensLoaded = true;
        const QList<std::function<void()>> actions = std::exchange(waitingForTokens, {});
        for (const std::function<void()> &action : actions)
            action();
    });
}

void GoogleAuthenticator::adoptStoredTokens(const QString &text)
{
    if (text.isEmpty())
        return;
    const QJsonObject stored = QJsonDocument::fromJson(text.toUtf8()).object();
    accessToken = stored.value(QStringLiteral("access_token")).toString();
    refreshToken = stored.value(QStringLiteral("refresh_token")).toString();
    if (!linked()) {
        qWarning() << "Google account link: the stored link cannot be read; sign in again";
        return;
    }
    flow->setToken(accessToken);
    flow->setRefreshToken(refreshToken);
    emit linkedChanged();
}

void GoogleAuthenticator::storeTokens()
{
    const QJsonObject stored{{QStringLiteral("access_token"), accessToken},
                             {QStringLiteral("refresh_token"), refreshToken}};
    keychain->writeKey(QString::fromLatin1(kKeychainKey),
                       QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)),
                       this, [this](bool ok, const QString &error) {
        if (!ok)
            warnKeychainOnce(error);
    });
}

void GoogleAuthenticator::clearTokens()
{
    accessToken.clear();
    refreshToken.clear();
    extras.clear();
    flow->setToken(QString());
    flow->setRefreshToken(QString());
    ++tokenGeneration;
    keychain->deleteKey(QString::fromLatin1(kKeychainKey), this,
                        [this](bool ok, const QString &error) {
        if (!ok)
            warnKeychainOnce(error);
    });
}

void GoogleAuthenticator::warnKeychainOnce(const QString &error)
{
    if (keychainWarned)
        return;
    keychainWarned = true;
    qWarning().noquote() << "Google account link: the keychain is not available (" + error
                                + "); the link lasts for this run only";
}

// ---- Sign-in, refresh and unlink ----

bool GoogleAuthenticator::settingsUsable() const
{
    if (settings.clientId.isEmpty()) {
        qWarning() << "Google account link: no client id is configured (YouTube/ClientId)";
        return false;
    }
    if (!Downloader::isAllowedAddress(settings.authorizationUrl)
        || !Downloader::isAllowedAddress(settings.tokenUrl)) {
        qWarning() << "Google account link: the sign-in addresses must be https";
        return false;
    }
    return true;
}

void GoogleAuthenticator::link()
{
    cancelAttempt(); // a new sign-in replaces a running one
    if (!settingsUsable() || !openListener()) {
        emit linkingFailed();
        return;
    }
    codeVerifier = randomText(8);  // 43 characters, as PKCE asks
    expectedState = randomText(6); // fresh for every sign-in
    attempt = Attempt::SignIn;
    signInDeadline.start();
    flow->setState(expectedState);
    flow->setReplyHandler(listener);
    static_cast<Flow *>(flow)->setStatus(QAbstractOAuth::Status::NotAuthenticated);
    flow->grant();
}

bool GoogleAuthenticator::openListener()
{
    // 127.0.0.1 only: the redirect carries the code, no other host may send it.
    auto *server = new TokenReplyHandler<QOAuthHttpServerReplyHandler>(
        QHostAddress(QHostAddress::LocalHost), settings.redirectPort, this);
    if (!server->isListening()) {
        qWarning() << "Google sign-in: the redirect port" << settings.redirectPort
                   << "is not available";
        delete server;
        return false;
    }
    redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(server->port());
    server->redirectUri = redirectUri;
    server->onReply = [this, server](QNetworkReply *reply) { onTokenReply(server, reply); };
    connect(server, &QAbstractOAuthReplyHandler::callbackReceived, this,
            &GoogleAuthenticator::onRedirect);
    listener = server;
    return true;
}

void GoogleAuthenticator::addParameters(int stage, QMultiMap<QString, QVariant> *parameters) const
{
    const auto put = [parameters](const QString &key, const QString &value) {
        parameters->remove(key);
        if (!value.isEmpty())
            parameters->insert(key, value);
    };
    switch (QAbstractOAuth::Stage(stage)) {
    case QAbstractOAuth::Stage::RequestingAuthorization:
        put(QStringLiteral("redirect_uri"), redirectUri);
        put(QStringLiteral("code_challenge"), challengeOf(codeVerifier));
        put(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        break;
    case QAbstractOAuth::Stage::RequestingAccessToken:
        put(QStringLiteral("redirect_uri"), redirectUri);
        put(QStringLiteral("code_verifier"), codeVerifier);
        put(QStringLiteral("client_id"), settings.clientId);
        put(QStringLiteral("client_secret"), settings.clientSecret);
        break;
    case QAbstractOAuth::Stage::RefreshingAccessToken:
        parameters->remove(QStringLiteral("redirect_uri")); // no listener runs then
        put(QStringLiteral("client_id"), settings.clientId);
        put(QStringLiteral("client_secret"), settings.clientSecret);
        break;
    default:
        break;
    }
}

void GoogleAuthenticator::onRedirect(const QVariantMap &data)
{
    if (attempt != Attempt::SignIn)
        return;
    if (data.value(QStringLiteral("state")).toString() != expectedState)
        return rejectRedirect("the redirect's state does not match");
    if (data.contains(QStringLiteral("error")))
        return rejectRedirect("the sign-in was turned down in the browser");
    if (data.value(QStringLiteral("code")).toString().isEmpty())
        return rejectRedirect("the redirect holds no code");
    listener->close(); // one redirect per sign-in; the flow goes on with the code
    emit closeBrowser();
}

void GoogleAuthenticator::rejectRedirect(const char *why)
{
    // The flow must not exchange a code that came with a wrong redirect.
    QObject::disconnect(listener, nullptr, flow, nullptr);
    failAttempt(why);
}

void GoogleAuthenticator::refresh()
{
    if (attempt == Attempt::Refresh)
        return; // the running one answers
    if (attempt == Attempt::SignIn) {
        emit refreshFinished(false);
        return;
    }
    if (refreshToken.isEmpty() || !settingsUsable()) {
        qWarning() << "Google token refresh: not possible without a refresh token and settings";
        emit linkingFailed();
        emit refreshFinished(false);
        return;
    }
    attempt = Attempt::Refresh;
    flow->setReplyHandler(refreshHandler);
    flow->setRefreshToken(refreshToken);
    static_cast<Flow *>(flow)->setStatus(QAbstractOAuth::Status::NotAuthenticated);
    flow->refreshAccessToken();
}

void GoogleAuthenticator::unlink()
{
    cancelAttempt();
    const bool wasLinked = linked();
    clearTokens();
    if (wasLinked)
        emit linkedChanged();
    emit linkingSucceeded();
}

// ---- Token replies ----

void GoogleAuthenticator::onTokenReply(QAbstractOAuthReplyHandler *handler, QNetworkReply *reply)
{
    if (!reply)
        return failAttempt("the token request went missing");
    reply->deleteLater();
    if (attempt == Attempt::None)
        return; // cancelled
    const QNetworkReply::NetworkError error = GoogleRequestor::errorOf(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject object = QJsonDocument::fromJson(GoogleRequestor::bodyOf(reply)).object();
    const bool refused = object.contains(QStringLiteral("error")) || status == 400 || status == 401;
    if (error != QNetworkReply::NoError || refused
        || object.value(QStringLiteral("access_token")).toString().isEmpty()) {
        qWarning().nospace() << "Google token request failed: network error " << int(error)
                             << ", HTTP status " << status;
        return failAttempt("the token endpoint gave no token", refused);
    }
    extras = object.toVariantMap();
    for (const QString &member : kStandardTokenMembers)
        extras.remove(member);
    const int generation = tokenGeneration;
    emit handler->tokensReceived(object.toVariantMap());
    if (generation == tokenGeneration) // the flow did not grant
        failAttempt("the token reply was not taken");
}

void GoogleAuthenticator::onGranted()
{
    if (attempt == Attempt::None)
        return;
    const Attempt ended = attempt;
    const bool wasLinked = linked();
    accessToken = flow->token();
    if (!flow->refreshToken().isEmpty())
        refreshToken = flow->refreshToken();
    else
        flow->setRefreshToken(refreshToken); // a reply without one keeps ours
    endAttempt();
    ++tokenGeneration;
    storeTokens();
    if (!wasLinked)
        emit linkedChanged();
    emit linkingSucceeded();
    if (ended == Attempt::Refresh)
        emit refreshFinished(true);
}

void GoogleAuthenticator::failAttempt(const char *why, bool tokensRefused)
{
    const Attempt ended = attempt;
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
    const Attempt ended = attempt;
    endAttempt();
    if (ended == Attempt::Refresh)
        emit refreshFinished(false);
}

void GoogleAuthenticator::endAttempt()
{
    attempt = Attempt::None;
    signInDeadline.stop();
    if (tokenReply && tokenReply->isRunning())
        tokenReply->abort(); // its handler finds no attempt and lets it go
    if (listener) {
        flow->setReplyHandler(refreshHandler);
        listener->close();
        listener->deleteLater(); // we may be inside one of its signals
        listener = nullptr;
    }
}
