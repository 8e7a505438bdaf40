#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>

class GoogleAuthenticator;
class QNetworkAccessManager;

// Sends Google API requests on behalf of the linked account and reports
// each with exactly one finished(id, error, body), always after get or post
// has returned its id. The access token travels only in the Authorization
// header, and only over https or to this machine. A transfer that stalls
// past its time-out reads as TimeoutError, an HTTP 401 as
// AuthenticationRequiredError; a 401 is first met with one token refresh
// and one retry, as an expired access token is the usual cause. Ids are
// unique across all requestors.
class GoogleRequestor : public QObject
{
    Q_OBJECT

public:
    // Larger replies are cut off: nothing Google sends here comes near it.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;

    GoogleRequestor(QNetworkAccessManager *manager, GoogleAuthenticator *authenticator,
                    QObject *parent);

    int get(const QNetworkRequest &request, int timeout);
    int post(const QNetworkRequest &request, const QByteArray &body, int timeout);

    // Bounds a reply in size and in total time; errorOf tells why it ended.
    static void limitReply(QNetworkReply *reply, int timeout);
    // A whole request ends after this many times its silence limit.
    static constexpr int kWholeRequestFactor = 10;
    static QNetworkReply::NetworkError errorOf(QNetworkReply *reply);
    static QByteArray bodyOf(QNetworkReply *reply);

signals:
    void finished(int id, QNetworkReply::NetworkError error, const QByteArray &body);

private:
    struct Call
    {
        int id = 0;
        QByteArray verb;
        QNetworkRequest request;
        QByteArray body;
        int timeout = 0;
        bool retried = false;
        QByteArray refusal; // the body of the 401 that started a retry
    };

    int sendRequest(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
              int timeout);
    int start(Call call);
    void send(const Call &call);
    void onReplyFinished(QNetworkReply *reply, Call call);
    void waitForToken(Call call);
    void onRefreshFinished(bool ok);
    void finishLater(int id, QNetworkReply::NetworkError error, const QByteArray &body = {});

    QNetworkAccessManager *m_manager;
    GoogleAuthenticator *m_authenticator;
    QList<Call> m_waitingForRefresh;
};
