/*
 * Each get or post becomes a Call with a fresh id, which start and send carry through the network:
 * start takes any access_token out of the URL, refuses addresses Downloader does not allow, and
 * either sends at once or waits for a token. send adds the bearer header and the limits of
 * limitReply. onReplyFinished either emits finished or puts the call into m_waitingForRefresh, and
 * onRefreshFinished sends every waiting call again or fails it. Failures found before anything
 * goes out are emitted through a queued call, never from inside get or post.
 */
#include "youtube/googlerequestor.h"

#include "ovlibrary/storage/downloader.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrlQuery>
#include <QtDebug>

#include <utility>

#include "youtube/googleauthenticator.h"

namespace {

// Property names set on a reply before it is aborted; an abort alone reads as
// OperationCanceledError, so errorOf needs them to tell a cut-off reply from an overdue one.
const char kTooLarge[] = "orvaneReplyTooLarge";
const char kOverdue[] = "orvaneReplyOverdue";
// A transfer that keeps trickling is still ended after this many time-outs.

int nextRequestId()
{
    // The first id handed out is 1, so 0 never names a request and callers can use it to mean that
    // none is pending.
    static int lastId = 0; // the GUI thread only
    return ++lastId;
}

// No token ever goes in a URL, whoever built it.
QNetworkRequest withoutTokenInUrl(QNetworkRequest request)
{
    // For example, a query of access_token=abc&part=id is left as part=id; a URL without that item
    // is returned unchanged.
    QUrl url = request.url();
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("access_token"))) {
        query.removeAllQueryItems(QStringLiteral("access_token"));
        url.setQuery(query);
        request.setUrl(url);
    }
    return request;
}

} // namespace

GoogleRequestor::GoogleRequestor(QNetworkAccessManager *manager,
                                 GoogleAuthenticator *authenticator, QObject *parent)
    : QObject(parent), m_manager(manager), m_authenticator(authenticator)
{
    connect(authenticator, &GoogleAuthenticator::refreshFinished, this,
            &GoogleRequestor::onRefreshFinished);
}

int GoogleRequestor::get(const QNetworkRequest &request, int timeout)
{
    return sendRequest("GET", request, QByteArray(), timeout);
}

int GoogleRequestor::post(const QNetworkRequest &request, const QByteArray &body, int timeout)
{
    return sendRequest("POST", request, body, timeout);
}

int GoogleRequestor::sendRequest(const QByteArray &verb, const QNetworkRequest &request,
                           const QByteArray &body, int timeout)
{
    Call call;
    call.id = nextRequestId();
    call.verb = verb;
    call.request = request;
    call.body = body;
    call.timeout = timeout;
    return start(call);
}

int GoogleRequestor::start(Call call)
{
    // The token is taken out before the address check, so even a refused request never holds one.
    call.request = withoutTokenInUrl(call.request);
    if (!Downloader::isAllowedAddress(call.request.url())) {
        qWarning() << "Google request refused: the address is neither https nor this machine";
        // The id is still returned and still gets its single finished, with ProtocolUnknownError
        // and an empty body.
        finishLater(call.id, QNetworkReply::ProtocolUnknownError);
        return call.id;
    }
    if (m_authenticator->token().isEmpty())
        waitForToken(call); // nothing goes out without a token
    else
        send(call);
    return call.id;
}

void GoogleRequestor::send(const Call &call)
{
    QNetworkRequest request = call.request;
    // The token is read when the call is sent, not when it was made, so a call sent again after a
    // refresh carries the new token.
    request.setRawHeader("Authorization", "Bearer " + m_authenticator->token().toUtf8());
    // This is the silence limit; with a timeout of 3000 ms, limitReply ends the whole transfer
    // after 30000 ms however steadily data arrives.
    request.setTransferTimeout(call.timeout);
    // The bearer header must not follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply *reply = call.verb == "GET" ? m_manager->get(request)
                                              : m_manager->post(request, call.body);
    limitReply(reply, call.timeout);
    // The Call is captured by value, so a retry still has its verb and body.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, call] { onReplyFinished(reply, call); });
}

void GoogleRequestor::onReplyFinished(QNetworkReply *reply, Call call)
{
    // Deleted later, as the reply is still emitting finished when this runs.
    reply->deleteLater();
    const QNetworkReply::NetworkError error = errorOf(reply);
    const QByteArray body = bodyOf(reply);
    // retried lets a call through here only once, so a second 401 goes to the caller instead of
    // starting another refresh.
    if (error == QNetworkReply::AuthenticationRequiredError && !call.retried) {
        // Kept so that, should the refresh fail, the caller still gets the body of the 401 rather
        // than an empty one.
        call.refusal = body;
        return waitForToken(call);
    }
    emit finished(call.id, error, body);
}

// One refresh, then the call goes out again or ends as refused.
void GoogleRequestor::waitForToken(Call call)
{
    if (!m_authenticator->canRefresh())
        return finishLater(call.id, QNetworkReply::AuthenticationRequiredError, call.refusal);
    // Set here as well for a call that arrived without a token, so after its refresh a 401 is
    // final.
    call.retried = true;
    m_waitingForRefresh.append(call);
    m_authenticator->refresh();
}

void GoogleRequestor::onRefreshFinished(bool ok)
{
    // The list is emptied before the calls are handled, so a call that waits from now on is
    // settled by the next refreshFinished and not by this one. Any refreshFinished settles the
    // calls, whoever started that refresh.
    const QList<Call> calls = std::exchange(m_waitingForRefresh, {});
    for (const Call &call : calls) {
        if (ok)
            send(call);
        else
            finishLater(call.id, QNetworkReply::AuthenticationRequiredError, call.refusal);
    }
}

void GoogleRequestor::finishLater(int id, QNetworkReply::NetworkError error, const QByteArray &body)
{
    // Queued, so finished never arrives before get or post has returned the id the caller compares
    // it with.
    QMetaObject::invokeMethod(
        this, [this, id, error, body] { emit finished(id, error, body); }, Qt::QueuedConnection);
}

void GoogleRequestor::limitReply(QNetworkReply *reply, int timeout)
{
    // Both the announced size and the bytes so far are checked; total is -1 when the size is
    // unknown, so then only the bytes received can end the transfer.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxReplyBytes || total > kMaxReplyBytes) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    // The reply is the timer's context, so the timer does nothing once the reply is gone.
    QTimer::singleShot(timeout * kWholeRequestFactor, reply, [reply] {
        reply->setProperty(kOverdue, true);
        reply->abort();
    });
}

QNetworkReply::NetworkError GoogleRequestor::errorOf(QNetworkReply *reply)
{
    // Our own markers are checked first, as each of these aborts would otherwise read as
    // OperationCanceledError and then as a transfer time-out.
    if (reply->property(kTooLarge).toBool())
        return QNetworkReply::UnknownContentError;
    if (reply->property(kOverdue).toBool())
        return QNetworkReply::TimeoutError;
    // A 401 counts as such whatever error the reply itself reports.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401)
        return QNetworkReply::AuthenticationRequiredError;
    // Nothing else aborts a request: this is the transfer time-out.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QNetworkReply::TimeoutError;
    return reply->error();
}

QByteArray GoogleRequestor::bodyOf(QNetworkReply *reply)
{
    // The body of a failed reply is read too, so the text of a 401 or of an API error reaches the
    // caller.
    return reply->isOpen() ? reply->readAll() : QByteArray(); // an aborted reply is closed
}

