#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A stand-in for Google's sign-in and YouTube Data API on 127.0.0.1 (a port
// of the system's choosing), speaking plain HTTP/1.1, one request per
// connection. The token endpoint takes both grants: an authorization code
// that grantCode() handed out, with the PKCE verifier checked against its
// challenge, and a refresh token it handed out. The API endpoints want a bearer
// token it handed out and still honours, else they answer 401. Every endpoint
// can instead stay silent (past any 3000 ms time-out) or answer 401, and its
// body can be replaced. Every request is recorded.
class FakeGoogleServer : public QObject
{
    Q_OBJECT

public:
    enum class Endpoint { Token, UserInfo, Broadcasts, Videos, ChatMessages };
    Q_ENUM(Endpoint)
    enum class Behaviour { Answer, Silent, Unauthorized };
    Q_ENUM(Behaviour)

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query, as sent
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        // A form body's value, decoded.
        QString formValue(const QString &key) const;
    };

    static constexpr const char *kClientId = "test-client.apps.example";
    static constexpr const char *kClientSecret = "test-secret_42";
    static constexpr const char *kEmail = "viewer@example.com";

    bool start();
    QString baseUrl() const;
    quint16 port() const;
    // Points the YouTube client's settings at this server, with this token
    // address (the server's own when empty).
    void writeClientSettings(const QString &tokenUrl = QString()) const;

    // The code a sign-in in the browser ends with, good once, for this
    // challenge and redirect address.
    QString grantCode(const QString &challenge, const QString &redirectUri);

    void setBehaviour(Endpoint endpoint, Behaviour behaviour);
    // Replaces what the endpoint answers (API endpoints still check the
    // bearer token first).
    void setAnswer(Endpoint endpoint, const QByteArray &body, const QByteArray &status = "200 OK");
    // The endpoint is served below this path only ("/gateway" serves
    // "/gateway/oauth2/v1/userinfo"); elsewhere it answers 404.
    void setPathPrefix(Endpoint endpoint, const QByteArray &prefix);
    // Refresh answers leave out "refresh_token", as Google's mostly do;
    // otherwise they hand out a new one and the old one stops working.
    void setRefreshOmitsRefreshToken(bool omits) { m_refreshOmitsRefreshToken = omits; }
    // Every access token handed out so far stops being honoured: they expired.
    void expireAccessTokens() { m_accessTokens.clear(); }

    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsTo(Endpoint endpoint) const;
    // "GET /path?query" for every request, oldest first.
    QStringList requestLines() const;
    // Every access and refresh token handed out, and every code.
    QStringList secretsHandedOut() const { return m_secrets; }
    QString lastAccessToken() const { return m_lastAccessToken; }
    QString lastRefreshToken() const { return m_lastRefreshToken; }

signals:
    void requestReceived();

private:
    struct Answer
    {
        QByteArray status;
        QByteArray body;
    };
    struct Grant
    {
        QString challenge;
        QString redirectUri;
    };

    void onReadyRead(QTcpSocket *socket);
    bool parse(const QByteArray &data, Request *request, bool *complete) const;
    void respond(QTcpSocket *socket, const Request &request);
    Answer answerFor(Endpoint endpoint, const Request &request);
    Answer tokenAnswer(const Request &request);
    Answer codeGrant(const Request &request);
    Answer refreshGrant(const Request &request);
    Answer tokens(bool withRefreshToken);
    QString mint(const char *kind);
    bool endpointOf(const QByteArray &path, Endpoint *endpoint) const;

    QTcpServer m_server;
    QHash<int, Behaviour> m_behaviours;
    QHash<int, Answer> m_answers;
    QHash<int, QByteArray> m_pathPrefixes;
    QHash<QString, Grant> m_codes;
    QSet<QString> m_accessTokens;
    QSet<QString> m_refreshTokens;
    QString m_lastAccessToken;
    QString m_lastRefreshToken;
    QStringList m_secrets;
    bool m_refreshOmitsRefreshToken = false;
    int m_minted = 0;
    QList<Request> m_requests;
};
