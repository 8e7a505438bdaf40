/*
 * Connects the YouTube features of the application to one Google account: it reads the client and
 * the endpoints from the configuration file, builds the authenticator, and gives each step of each
 * flow its own GoogleRequestor, wired to that step's handler. The user information is fetched
 * after each successful linking; a viewer count lists the live broadcasts and then asks for the
 * video's streaming details; a chat message lists the broadcasts and then posts to the live chat.
 * Each flow keeps the id of its pending request in a member, and acceptReply drops any reply whose
 * id is not that one, so starting a flow again overrides an earlier run. Results and failures
 * reach the user as text through the report signals.
 */
#include "youtube/youtube.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QtDebug>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "youtube/googleauthenticator.h"
#include "youtube/googlerequestor.h"

namespace {

// Test hooks; the constructor reads both, so they only affect objects made after they are set.
OVKeychain *g_keychainOverride = nullptr;
int g_redirectPort = YouTube::kRedirectPort;


// The scopes are separated by spaces; the last one is what the broadcast and chat calls use.
const char kScope[] = "openid https://www.googleapis.com/auth/userinfo.email "
                      "https://www.googleapis.com/auth/youtube";
const char kNotLinked[] = "ERROR: Application is not linked!";
const char kNoBroadcast[] =
    "Could not find an appropriate broadcast. Please make sure that you are live streaming.";
const char kNoLiveChat[] =
    "Unable to send chat message. Please make sure that live chat is enabled.";
const char kBroadcastsPath[] = "/youtube/v3/liveBroadcasts";
const char kBroadcastsQuery[] = "part=snippet,status&broadcastStatus=active&broadcastType=all";

// The fallback is only used when the key is missing: a key that is present but blank gives an
// empty string after trimming.
QString setting(const QSettings &settings, const char *key, const char *fallback = "")
{
    return settings.value(QLatin1String(key), QString::fromLatin1(fallback)).toString().trimmed();
}

// The first broadcast of the list when it is live; an empty object otherwise.
QJsonObject liveBroadcast(const QJsonObject &reply)
{
    // Only the first item is examined; if it is not live, the result is empty even when a later
    // item is.
    const QJsonArray items = reply.value(QStringLiteral("items")).toArray();
    const QJsonObject first = items.isEmpty() ? QJsonObject() : items.first().toObject();
    const QJsonObject snippet = first.value(QStringLiteral("snippet")).toObject();
    const QJsonObject status = first.value(QStringLiteral("status")).toObject();
    if (snippet.isEmpty() || status.isEmpty()
        || status.value(QStringLiteral("lifeCycleStatus")).toString() != QLatin1String("live"))
        return {};
    return first;
}

// The API sends the count as a string; a number is taken as well.
QString viewerCount(const QJsonValue &value)
{
    // A count of 42 as a number becomes "42"; a value that is neither number nor string, such as
    // null, gives an empty string.
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

// What the log may say of an "error" member: its code, never its message.
QString errorCode(const QJsonValue &error)
{
    // An object gives its numeric code, or "0" when it has none; a string is cut to 40 characters.
    if (error.isObject())
        return QString::number(error.toObject().value(QStringLiteral("code")).toInt());
    return error.toString().left(40);
}

QString errorName(QNetworkReply::NetworkError error)
{
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    // A value with no key in the enum gives an empty name.
    return QString::fromLatin1(errors.valueToKey(error));
}

} // namespace

// The texts of one step, kept as a static in its handler and passed to acceptReply. report points
// at the signal that carries text to the user.
struct YouTube::StepTexts
{
    const char *step; // for the log
    // With namesError set, a 401 reads as "Error: 204 AuthenticationRequiredError".
    QString transport; // %1: the error number
    QString errorPrefix;
    QString emptyObject;
    Report report;
    bool namesError = false; // the error's name follows its number
};

YouTube::YouTube(QObject *parent) : QObject(parent)
{
    // The configuration is read once here; a change takes effect for objects made afterwards.
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    GoogleAuthenticator::Settings link;
    link.clientId = setting(settings, "YouTube/ClientId");
    link.clientSecret = setting(settings, "YouTube/ClientSecret");
    link.authorizationUrl = QUrl(
        setting(settings, "YouTube/AuthorizationUrl", "https://accounts.google.com/o/oauth2/auth"));
    link.tokenUrl =
        QUrl(setting(settings, "YouTube/TokenUrl", "https://oauth2.googleapis.com/token"));
    link.scope = QString::fromLatin1(kScope);
    link.redirectPort = quint16(g_redirectPort);
    m_googleApiUrl = QUrl(setting(settings, "YouTube/GoogleApiUrl", "https://www.googleapis.com"));
    m_youTubeApiUrl =
        QUrl(setting(settings, "YouTube/YouTubeApiUrl", "https://youtube.googleapis.com"));

    // The override, when set, takes the place of the controller's instance as the keychain.
    OVKeychain *keychain = g_keychainOverride ? g_keychainOverride
                                              : OVController::instance(nullptr, nullptr);
    // The authenticator and the network manager have to exist before makeRequestor, which passes
    // both to every requestor.
    m_authenticator = new GoogleAuthenticator(link, keychain, this);
    connect(m_authenticator, &GoogleAuthenticator::linkedChanged, this, &YouTube::onLinkedChanged);
    connect(m_authenticator, &GoogleAuthenticator::linkingFailed, this, &YouTube::linkingFailed);
    connect(m_authenticator, &GoogleAuthenticator::linkingSucceeded, this,
            &YouTube::onLinkingSucceeded);
    connect(m_authenticator, &GoogleAuthenticator::openBrowser, this, &YouTube::onOpenBrowser);
    connect(m_authenticator, &GoogleAuthenticator::closeBrowser, this, &YouTube::onCloseBrowser);

    m_network = new QNetworkAccessManager(this);
    // One requestor per step, so each finished signal reaches only the handler of its own step.
    m_userInformationRequestor = makeRequestor(&YouTube::onGetGoogleInformationFinished);
    m_viewersBroadcastRequestor = makeRequestor(&YouTube::onStartGetViewersCounts);
    m_videosRequestor = makeRequestor(&YouTube::onGetViewersCountsFinished);
    m_chatBroadcastRequestor = makeRequestor(&YouTube::onStartSendChatMessage);
    m_chatMessageRequestor = makeRequestor(&YouTube::onSendChatMessageFinished);
}

YouTube::~YouTube() = default;

GoogleRequestor *YouTube::makeRequestor(ReplyHandler handler)
{
    auto *requestor = new GoogleRequestor(m_network, m_authenticator, this);
    connect(requestor, &GoogleRequestor::finished, this, handler);
    return requestor;
}

bool YouTube::getLinkedStatus() const
{
    return m_authenticator->linked();
}

QString YouTube::getEmail() const
{
    return m_email;
}

void YouTube::whenTokensLoaded(std::function<void()> action)
{
    m_authenticator->whenTokensLoaded(std::move(action));
}

void YouTube::overrideKeychainForTesting(OVKeychain *keychain)
{
    g_keychainOverride = keychain;
}

void YouTube::overrideRedirectPortForTesting(int port)
{
    g_redirectPort = port;
}

// ---- Account ----

void YouTube::doOAuth(YouTube::GrantFlow)
{
    // The GrantFlow argument is ignored: a linked account gets a token refresh, any other a
    // sign-in in the browser.
    if (m_authenticator->linked())
        m_authenticator->refresh();
    else
        m_authenticator->link();
}

void YouTube::logoutCurrentAccount()
{
    m_authenticator->unlink();
    m_email.clear();
    // With no id pending, acceptReply drops the reply of a user information request already sent.
    m_userInformationRequestId = 0; // an address still on its way is no one's
}

void YouTube::handleAuthenticationRequiredError()
{
    // Unlinking first makes linked() false, so doOAuth starts a sign-in rather than a refresh.
    logoutCurrentAccount(); // no account is linked until the new sign-in ends
    doOAuth(GrantFlowAuthorizationCode);
}

void YouTube::onLinkedChanged() {}

void YouTube::onCloseBrowser() {}

void YouTube::onOpenBrowser(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void YouTube::onLinkingSucceeded()
{
    if (!m_authenticator->linked())
        return; // the signal unlink() also sends
    const QVariantMap extraTokens = m_authenticator->extraTokens();
    if (!extraTokens.isEmpty())
        emit extraTokensReady(extraTokens);
    emit linkingSucceeded();
    getGoogleUserInformation();
}

void YouTube::getGoogleUserInformation()
{
    emit updateLoginStatus(
        LanguageUtilities::translated("LoggingInPleaseWait", QStringLiteral("正在登录，请稍候...")));
    // No report signal is passed, so a missing link only logs and emits linkingFailed.
    if (!ensureLinked(nullptr))
        return;
    m_userInformationRequestId = m_userInformationRequestor->get(
        apiRequest(m_googleApiUrl, QStringLiteral("/oauth2/v1/userinfo"), QStringLiteral("")),
        kRequestTimeoutMs);
}

void YouTube::onGetGoogleInformationFinished(int id, QNetworkReply::NetworkError error,
                                             const QByteArray &body)
{
    static const StepTexts texts{"User information",
                                 QStringLiteral("Unable to get google user information! Error: %1"),
                                 QStringLiteral("Unable to get google user information! "),
                                 QStringLiteral("Account response is undefined or null."),
                                 &YouTube::updateLoginStatus, true};
    QJsonObject reply;
    if (!acceptReply(id, m_userInformationRequestId, error, body, texts, &reply))
        return;
    qInfo() << "Successfully obtained google user information!";
    // A reply without an email gives an empty address.
    m_email = reply.value(QStringLiteral("email")).toString();
    emit updateLoginStatus(m_email);
}

// ---- Viewer count ----

void YouTube::getViewersCounts()
{
    // Both steps of the count share m_viewersRequestId, so a new count drops the replies of either
    // step of the previous one.
    if (ensureLinked(&YouTube::updateGetViewersCountsRequestResult))
        findBroadcast(m_viewersRequestId, m_viewersBroadcastRequestor);
}

void YouTube::onStartGetViewersCounts(int id, QNetworkReply::NetworkError error,
                                      const QByteArray &body)
{
    static const StepTexts texts{"Live broadcasts",
                                 QStringLiteral("Unable to get live broadcasts! Error: %1"),
                                 QStringLiteral("Unable to get live broadcasts! "),
                                 QStringLiteral("Account response is undefined or null."),
                                 &YouTube::updateGetViewersCountsRequestResult};
    QJsonObject reply;
    if (!acceptReply(id, m_viewersRequestId, error, body, texts, &reply))
        return;
    const QString videoId = liveBroadcast(reply).value(QStringLiteral("id")).toString();
    if (videoId.isEmpty()) {
        qWarning() << kNoBroadcast;
        emit updateGetViewersCountsRequestResult(QString::fromLatin1(kNoBroadcast));
        return;
    }
    // The second request would otherwise go out with no link.
    if (!ensureLinked(&YouTube::updateGetViewersCountsRequestResult))
        return; // logged out meanwhile
    // The id is percent-encoded, so characters such as & cannot add query items.
    const QString query = QStringLiteral("part=snippet,liveStreamingDetails&id=")
                          + QString::fromLatin1(QUrl::toPercentEncoding(videoId));
    m_viewersRequestId = m_videosRequestor->get(
        apiRequest(m_googleApiUrl, QStringLiteral("/youtube/v3/videos"), query), kRequestTimeoutMs);
}

void YouTube::onGetViewersCountsFinished(int id, QNetworkReply::NetworkError error,
                                         const QByteArray &body)
{
    static const StepTexts texts{"Viewer count",
                                 QStringLiteral("Unable to get viewers counts! Error: %1"),
                                 QStringLiteral("Unable to get viewers counts! "),
                                 QStringLiteral("Account response is undefined or null."),
                                 &YouTube::updateGetViewersCountsRequestResult};
    QJsonObject reply;
    if (!acceptReply(id, m_viewersRequestId, error, body, texts, &reply))
        return;
    const QJsonArray items = reply.value(QStringLiteral("items")).toArray();
    // Only the first item is read.
    const QJsonObject details = items.isEmpty() ? QJsonObject()
                                                : items.first()
                                                      .toObject()
                                                      .value(QStringLiteral("liveStreamingDetails"))
                                                      .toObject();
    if (details.isEmpty()) {
        qWarning() << kNoBroadcast;
        emit updateGetViewersCountsRequestResult(QString::fromLatin1(kNoBroadcast));
        return;
    }
    // Without concurrentViewers the count is an empty string and is still reported as a success.
    const QString count = viewerCount(details.value(QStringLiteral("concurrentViewers")));
    emit updateViewersCounts(count);
    emit updateGetViewersCountsRequestResult(QStringLiteral("Succeeded in get viewers counts."));
    qInfo().noquote() << "Viewers counts:" << count;
}

// ---- Chat message ----

void YouTube::sendChatMessage(const QString &message)
{
    if (!ensureLinked(&YouTube::updateSendChatMessageRequestResult))
        return;
    // The link is checked first, so an empty message while unlinked reports the missing link.
    if (message.isEmpty()) {
        const QString text
            = LanguageUtilities::translated("ChatMessageCannotBeEmpty", QStringLiteral("聊天消息不能为空！"));
        qWarning().noquote() << text;
        emit updateSendChatMessageRequestResult(text);
        return;
    }
    // Held until the broadcast is found; a new message replaces it, and the earlier flow's reply
    // is then dropped as its id is no longer pending.
    m_chatMessage = message;
    findBroadcast(m_chatRequestId, m_chatBroadcastRequestor);
}

void YouTube::onStartSendChatMessage(int id, QNetworkReply::NetworkError error,
                                     const QByteArray &body)
{
    static const StepTexts texts{"Live broadcasts for a chat message",
                                 QStringLiteral("Unable to get live broadcasts! Error: %1"),
                                 QStringLiteral("Unable to get live broadcasts! "),
                                 QStringLiteral("Account response is undefined or null!"),
                                 &YouTube::updateSendChatMessageRequestResult};
    QJsonObject reply;
    if (!acceptReply(id, m_chatRequestId, error, body, texts, &reply))
        return;
    const QJsonObject broadcast = liveBroadcast(reply);
    if (broadcast.isEmpty()) {
        qWarning() << kNoBroadcast;
        emit updateSendChatMessageRequestResult(QString::fromLatin1(kNoBroadcast));
        return;
    }
    const QString liveChatId = broadcast.value(QStringLiteral("snippet"))
                                   .toObject()
                                   .value(QStringLiteral("liveChatId"))
                                   .toString();
    if (liveChatId.isEmpty()) { // a broadcast without chat has no chat id
        qWarning() << kNoLiveChat;
        emit updateSendChatMessageRequestResult(QString::fromLatin1(kNoLiveChat));
        return;
    }
    if (ensureLinked(&YouTube::updateSendChatMessageRequestResult)) // maybe logged out meanwhile
        postChatMessage(liveChatId);
}

void YouTube::postChatMessage(const QString &liveChatId)
{
    // The request body is
    // {"snippet":{"liveChatId":…,"type":"textMessageEvent","textMessageDetails":{"messageText":…}}},
    // sent compact.
    const QJsonObject snippet{
        {QStringLiteral("liveChatId"), liveChatId},
        {QStringLiteral("type"), QStringLiteral("textMessageEvent")},
        {QStringLiteral("textMessageDetails"),
         QJsonObject{{QStringLiteral("messageText"), m_chatMessage}}}};
    // Unlike the other requests, this one goes to the YouTube address rather than the Google one.
    QNetworkRequest request = apiRequest(
        m_youTubeApiUrl, QStringLiteral("/youtube/v3/liveChat/messages"), QStringLiteral("part=snippet"));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    const QJsonObject body{{QStringLiteral("snippet"), snippet}};
    m_chatRequestId = m_chatMessageRequestor->post(
        request, QJsonDocument(body).toJson(QJsonDocument::Compact), kRequestTimeoutMs);
}

void YouTube::onSendChatMessageFinished(int id, QNetworkReply::NetworkError error,
                                        const QByteArray &body)
{
    static const StepTexts texts{
        "Chat message", QStringLiteral("Unable to send chat message. Error: %1"),
        QStringLiteral("Unable to send chat message. Please make sure that live chat is enabled. "),
        QStringLiteral("Account response is undefined or null!"),
        &YouTube::updateSendChatMessageRequestResult};
    QJsonObject reply;
    if (!acceptReply(id, m_chatRequestId, error, body, texts, &reply))
        return;
    qInfo() << "Send chat message successfully!";
    emit updateSendChatMessageRequestResult(QStringLiteral("Send chat message successfully!"));
}

// ---- Shared steps ----

void YouTube::findBroadcast(int &pending, GoogleRequestor *requestor)
{
    // pending is taken by reference, so one helper starts the first step of both flows and stores
    // the id in the flow's own member.
    pending = requestor->get(apiRequest(m_googleApiUrl, QString::fromLatin1(kBroadcastsPath),
                                        QString::fromLatin1(kBroadcastsQuery)),
                             kRequestTimeoutMs);
}

QNetworkRequest YouTube::apiRequest(const QUrl &base, const QString &path,
                                    const QString &query) const
{
    // A configured address may carry a path of its own (a proxy, a
    // gateway): the API's path goes below it.
    QUrl url = base;
    // For a base path of /api/ and a path of /youtube/v3/videos, the trailing slashes are chopped
    // and the result is /api/youtube/v3/videos.
    QString prefix = base.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    // The given query replaces any query the base carried.
    url.setQuery(query);
    return QNetworkRequest(url);
}

bool YouTube::ensureLinked(Report report)
{
    if (m_authenticator->linked())
        return true;
    qWarning() << kNotLinked;
    emit linkingFailed();
    // report may be null, and then only the log and linkingFailed tell of it.
    if (report)
        (this->*report)(QString::fromLatin1(kNotLinked));
    return false;
}

bool YouTube::acceptReply(int id, int &pending, QNetworkReply::NetworkError error,
                          const QByteArray &body, const StepTexts &texts, QJsonObject *object)
{
    // As 0 is never issued, a pending value of 0 means no reply is awaited.
    if (id == 0 || id != pending)
        return false; // superseded: no signal, no log
    // Cleared before anything is reported, so a step ends at most once per id.
    pending = 0;
    if (error != QNetworkReply::NoError) {
        QString text = texts.transport.arg(int(error));
        if (texts.namesError)
            text += QLatin1Char(' ') + errorName(error);
        qWarning().noquote() << texts.step << "request failed, network error" << int(error);
        (this->*texts.report)(text);
        // Several flows refused at once lead to one sign-in, not one each.
        if (error == QNetworkReply::AuthenticationRequiredError && !m_authenticator->signingIn())
            handleAuthenticationRequiredError();
        return false;
    }
    *object = QJsonDocument::fromJson(body).object();
    if (object->contains(QStringLiteral("error"))) {
        qWarning().noquote() << texts.step << "request answered with error"
                             << errorCode(object->value(QStringLiteral("error")));
        (this->*texts.report)(texts.errorPrefix + QString::fromUtf8(body));
        return false;
    }
    if (object->isEmpty()) {
        qWarning().noquote() << texts.step << "request:" << texts.emptyObject;
        (this->*texts.report)(texts.emptyObject);
        return false;
    }
    return true;
}
