/*
 * Serves the sign-in and YouTube endpoints over a localhost TCP server. Each connection's bytes
 * build up in a socket property until parse sees a whole request. onReadyRead then records it,
 * respond picks the endpoint by exact path (with any per-endpoint prefix) and writes one answer or
 * stays silent, and the connection is closed. Codes, access tokens and refresh tokens come from
 * mint and live in sets and maps that the grant handlers consult and change. The order of
 * grantCode, token requests and expireAccessTokens therefore decides which later calls succeed.
 */
#include "fakegoogleserver.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include "OVCommon/src/utilities.h"

namespace {

// A request whose head has no blank line within this many bytes is refused with 400.
constexpr int kMaxHeadBytes = 64 * 1024;
// A Content-Length above this, or below zero, is refused with 400.
constexpr int kMaxBodyBytes = 1024 * 1024;

const QByteArray kJson = "application/json; charset=UTF-8";

// Default bodies for the API endpoints; setAnswer replaces them per endpoint.
const QByteArray kBroadcasts = R"({"kind":"youtube#liveBroadcastListResponse","items":[
    {"id":"V","snippet":{"title":"Live","liveChatId":"CHAT-1"},
     "status":{"lifeCycleStatus":"live","privacyStatus":"public"}}]})";
const QByteArray kVideos = R"({"items":[{"id":"V","snippet":{"title":"Live"},
    "liveStreamingDetails":{"concurrentViewers":"42","activeLiveChatId":"CHAT-1"}}]})";
const QByteArray kChatMessage = R"({"kind":"youtube#liveChatMessage","id":"M-1",
    "snippet":{"type":"textMessageEvent"}})";
const QByteArray kUnauthorized = R"({"error":{"code":401,"status":"UNAUTHENTICATED",
    "message":"Request had invalid authentication credentials."}})";

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString challengeOf(const QString &verifier)
{
    // PKCE S256: the unpadded base64url form of the verifier's SHA-256.
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString FakeGoogleServer::Request::formValue(const QString &key) const
{
    // Form encoding writes a space as '+', which QUrlQuery leaves as is. Replacing it before
    // percent-decoding keeps an encoded plus, so "a+b%2Bc" gives "a b+c".
    QByteArray form = body;
    form.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(form)).queryItemValue(key, QUrl::FullyDecoded);
}

bool FakeGoogleServer::start()
{
    // Drains every waiting connection each time. The readyRead connection uses this as its
    // context, so a later socket->disconnect(this) stops any further reading.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Listens on IPv4 loopback with port 0, so the system picks the port that baseUrl and port
    // report.
    return m_server.listen(QHostAddress::LocalHost);
}

QString FakeGoogleServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

quint16 FakeGoogleServer::port() const
{
    return m_server.serverPort();
}

void FakeGoogleServer::writeClientSettings(const QString &tokenUrl) const
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue("YouTube/ClientId", kClientId);
    settings.setValue("YouTube/ClientSecret", kClientSecret);
    settings.setValue("YouTube/AuthorizationUrl", baseUrl() + "/auth");
    settings.setValue("YouTube/TokenUrl", tokenUrl.isEmpty() ? baseUrl() + "/token" : tokenUrl);
    settings.setValue("YouTube/GoogleApiUrl", baseUrl());
    settings.setValue("YouTube/YouTubeApiUrl", baseUrl());
    // Synced so that a client reading the file at once sees the values.
    settings.sync();
}

QString FakeGoogleServer::grantCode(const QString &challenge, const QString &redirectUri)
{
    const QString code = mint("code/");
    // The code stays valid until one token request takes it, whether or not it verifies.
    m_codes.insert(code, {challenge, redirectUri});
    return code;
}

void FakeGoogleServer::setBehaviour(Endpoint endpoint, Behaviour behaviour)
{
    m_behaviours.insert(int(endpoint), behaviour);
}

void FakeGoogleServer::setPathPrefix(Endpoint endpoint, const QByteArray &prefix)
{
    m_pathPrefixes.insert(int(endpoint), prefix);
}

void FakeGoogleServer::setAnswer(Endpoint endpoint, const QByteArray &body,
                                 const QByteArray &status)
{
    m_answers.insert(int(endpoint), {status, body});
}

QList<FakeGoogleServer::Request> FakeGoogleServer::requestsTo(Endpoint endpoint) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        // Classification uses the prefixes as they are now. Requests to unknown paths are recorded
        // but never match.
        Endpoint target;
        if (endpointOf(request.path, &target) && target == endpoint)
            found.append(request);
    }
    return found;
}

QStringList FakeGoogleServer::requestLines() const
{
    QStringList lines;
    for (const Request &request : m_requests)
        lines.append(QString::fromUtf8(request.method + ' ' + request.target));
    return lines;
}

void FakeGoogleServer::onReadyRead(QTcpSocket *socket)
{
    // Bytes that arrived earlier on this socket are kept in its "request" property, so a request
    // split over several reads is parsed whole each time.
    const QByteArray data = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", data);
    Request request;
    bool complete = false;
    if (!parse(data, &request, &complete)) {
        // Disconnecting first stops later bytes from being parsed again after the 400.
        socket->disconnect(this);
        socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // The head or body is still short, so wait for more bytes.
    if (!complete)
        return;
    socket->disconnect(this); // one request per connection
    // Recorded before respond, so a request to a silent endpoint still shows up, and before the
    // signal, so a handler sees it.
    m_requests.append(request);
    respond(socket, request);
    emit requestReceived();
}

bool FakeGoogleServer::parse(const QByteArray &data, Request *request, bool *complete) const
{
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    // With no blank line yet, parsing keeps waiting with complete left false until the buffer
    // reaches kMaxHeadBytes, then fails.
    if (headEnd < 0)
        return data.size() < kMaxHeadBytes;
    // Splitting on '\n' and trimming each part drops the '\r' of CRLF line ends.
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3)
        return false;
    request->method = requestLine.at(0);
    request->target = requestLine.at(1);
    const qsizetype query = request->target.indexOf('?');
    request->path = query < 0 ? request->target : request->target.left(query);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Lines without a colon, or starting with one, are skipped; a repeated header keeps its
        // last value.
        if (colon > 0)
            request->headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                    lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing header means no body, and a value that is not a number also reads as 0.
    const qsizetype length = request->headers.value("content-length", "0").toLongLong();
    if (length < 0 || length > kMaxBodyBytes)
        return false;
    // Example: the head ends at offset 100 and length is 5, so the body is bytes 104 to 108. Until
    // all five have arrived, complete stays false. Bytes past the body are ignored.
    request->body = data.mid(headEnd + 4, length);
    *complete = request->body.size() == length;
    return true;
}

void FakeGoogleServer::respond(QTcpSocket *socket, const Request &request)
{
    Endpoint endpoint;
    if (!endpointOf(request.path, &endpoint)) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const Behaviour behaviour = m_behaviours.value(int(endpoint), Behaviour::Answer);
    // Silent writes nothing and keeps the socket open, so the client runs into its own time-out.
    if (behaviour == Behaviour::Silent)
        return; // the connection stays open, unanswered
    // Unauthorized answers 401 before any token check or replaced answer.
    Answer answer = behaviour == Behaviour::Unauthorized ? Answer{"401 Unauthorized", kUnauthorized}
                                                         : answerFor(endpoint, request);
    QByteArray head = "HTTP/1.1 " + answer.status + "\r\nContent-Type: " + kJson
                      + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    // Every 401, whether forced or from a failed check, carries a bearer challenge header.
    if (answer.status.startsWith("401"))
        head += "WWW-Authenticate: Bearer realm=\"https://accounts.google.com/\"\r\n";
    socket->write(head + "Connection: close\r\n\r\n" + answer.body);
    // The answer is written in one piece, and the connection is closed after it, as the head
    // announced.
    socket->disconnectFromHost();
}

FakeGoogleServer::Answer FakeGoogleServer::answerFor(Endpoint endpoint, const Request &request)
{
    // A replaced token answer skips the client and grant checks altogether, so no code or refresh
    // token is used up.
    if (endpoint == Endpoint::Token)
        return m_answers.contains(int(endpoint)) ? m_answers.value(int(endpoint))
                                                 : tokenAnswer(request);
    const QByteArray bearer = request.headers.value("authorization");
    // "Bearer " is seven bytes; the rest must be an access token still in m_accessTokens.
    if (!bearer.startsWith("Bearer ")
        || !m_accessTokens.contains(QString::fromUtf8(bearer.mid(7))))
        return {"401 Unauthorized", kUnauthorized};
    if (m_answers.contains(int(endpoint)))
        return m_answers.value(int(endpoint));
    switch (endpoint) {
    case Endpoint::UserInfo:
        return {"200 OK", json({{"id", "1001"}, {"email", kEmail}, {"verified_email", true}})};
    case Endpoint::Broadcasts:
        return {"200 OK", kBroadcasts};
    case Endpoint::Videos:
        return {"200 OK", kVideos};
    // Only ChatMessages reaches the default case.
    default:
        return {"200 OK", kChatMessage};
    }
}

FakeGoogleServer::Answer FakeGoogleServer::tokenAnswer(const Request &request)
{
    // Client credentials are checked in the form body, not in an Authorization header.
    if (request.method != "POST" || request.formValue("client_id") != QLatin1String(kClientId)
        || request.formValue("client_secret") != QLatin1String(kClientSecret))
        return {"401 Unauthorized", json({{"error", "invalid_client"}})};
    const QString grant = request.formValue("grant_type");
    if (grant == QLatin1String("authorization_code"))
        return codeGrant(request);
    if (grant == QLatin1String("refresh_token"))
        return refreshGrant(request);
    return {"400 Bad Request", json({{"error", "unsupported_grant_type"}})};
}

FakeGoogleServer::Answer FakeGoogleServer::codeGrant(const Request &request)
{
    // take removes the code even when the checks fail. An unknown code yields an empty Grant,
    // whose empty challenge never verifies.
    const Grant grant = m_codes.take(request.formValue("code")); // good once
    const bool verified = !grant.challenge.isEmpty()
                          && challengeOf(request.formValue("code_verifier")) == grant.challenge
                          && request.formValue("redirect_uri") == grant.redirectUri;
    if (!verified)
        return {"400 Bad Request", json({{"error", "invalid_grant"}})};
    return tokens(true);
}

FakeGoogleServer::Answer FakeGoogleServer::refreshGrant(const Request &request)
{
    const QString refreshToken = request.formValue("refresh_token");
    if (!m_refreshTokens.contains(refreshToken))
        return {"400 Bad Request", json({{"error", "invalid_grant"}})};
    // With omission on, the refresh token stays valid and can be used again. Otherwise it is
    // swapped for the new one that tokens adds.
    if (m_refreshOmitsRefreshToken)
        return tokens(false);
    m_refreshTokens.remove(refreshToken);
    return tokens(true);
}

FakeGoogleServer::Answer FakeGoogleServer::tokens(bool withRefreshToken)
{
    // Each call mints a new access token; earlier ones stay honoured until expireAccessTokens.
    m_lastAccessToken = mint("access-");
    m_accessTokens.insert(m_lastAccessToken);
    QJsonObject answer{{"access_token", m_lastAccessToken},
                       {"expires_in", 3599},
                       {"token_type", "Bearer"},
                       {"scope", "openid https://www.googleapis.com/auth/youtube"},
                       {"id_token", mint("id.")}};
    if (withRefreshToken) {
        m_lastRefreshToken = mint("refresh-");
        m_refreshTokens.insert(m_lastRefreshToken);
        answer.insert("refresh_token", m_lastRefreshToken);
    }
    return {"200 OK", json(answer)};
}

QString FakeGoogleServer::mint(const char *kind)
{
    // Long and unlike any other text, so that a search of logs finds only it.
    const int number = ++m_minted;
    const QByteArray digest = QCryptographicHash::hash(QByteArray::number(number) + kind,
                                                       QCryptographicHash::Sha1)
                                  .toHex();
    // For example, the first mint("access-") gives "access-1-" followed by the 40 hex digits of
    // SHA-1 over "1access-".
    const QString secret = QStringLiteral("%1%2-%3").arg(QLatin1String(kind)).arg(number).arg(
        QString::fromLatin1(digest));
    // Every minted value, id tokens included, is listed for secretsHandedOut.
    m_secrets.append(secret);
    return secret;
}

bool FakeGoogleServer::endpointOf(const QByteArray &path, Endpoint *endpoint) const
{
    static const QHash<QByteArray, Endpoint> paths{
        {"/token", Endpoint::Token},
        {"/oauth2/v1/userinfo", Endpoint::UserInfo},
        {"/youtube/v3/liveBroadcasts", Endpoint::Broadcasts},
        {"/youtube/v3/videos", Endpoint::Videos},
        {"/youtube/v3/liveChat/messages", Endpoint::ChatMessages}};
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        // An endpoint without a prefix compares against the empty array, so its bare path matches.
        // With a prefix, only the prefixed path matches and the bare one gets 404.
        if (path == m_pathPrefixes.value(int(it.value())) + it.key()) {
            *endpoint = it.value();
            return true;
        }
    }
    return false;
}
