#include "ovlibrary/storage/downloader.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

constexpr int kMaxRedirects = 3;
Downloader::OnlineOverride s_onlineOverride = Downloader::OnlineOverride::None;

} // namespace

Downloader::Downloader(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

Downloader::~Downloader()
{
    // Replies still running die with the manager; nobody waits for them now.
    for (QNetworkReply *reply : m_bodies.keys())
        reply->disconnect(this);
}

bool Downloader::checkIsNetworkOnline() const
{
    if (s_onlineOverride != OnlineOverride::None)
        return s_onlineOverride == OnlineOverride::Online;
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    return QNetworkInformation::instance()->reachability()
        != QNetworkInformation::Reachability::Disconnected;
}

void Downloader::overrideNetworkOnlineForTesting(OnlineOverride value)
{
    s_onlineOverride = value;
}

void Downloader::downloadAppInformation(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        // Queued, so that every caller gets its answer after the call returns.
        QMetaObject::invokeMethod(
            this, [this, url] { emit sigAppInformationFailed(url, QStringLiteral("not an https address")); },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // Certificates are checked by default; a redirect may not leave HTTPS.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply *reply = m_network->get(request);
    m_bodies.insert(reply, QByteArray());
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    // The whole transfer is bounded, not only the silence between packets.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply] {
        fail(reply, QStringLiteral("no answer within %1 ms").arg(m_timeoutMs));
    });
    deadline->start(m_timeoutMs);
}

void Downloader::onReadyRead(QNetworkReply *reply)
{
    auto body = m_bodies.find(reply);
    if (body == m_bodies.end())
        return;
    if (body->size() + reply->bytesAvailable() > m_maxBytes) {
        fail(reply, QStringLiteral("larger than %1 bytes").arg(m_maxBytes));
        return;
    }
    body->append(reply->readAll());
}

void Downloader::onFinished(QNetworkReply *reply)
{
    if (!m_bodies.contains(reply))
        return;
    onReadyRead(reply);
    if (!m_bodies.contains(reply))
        return;
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply, reply->errorString());
        return;
    }
    const QByteArray body = m_bodies.take(reply);
    const QUrl url = reply->request().url();
    reply->deleteLater();
    emit sigAppInformationDownloaded(url, body);
}

void Downloader::fail(QNetworkReply *reply, const QString &reason)
{
    if (m_bodies.remove(reply) == 0)
        return;
    const QUrl url = reply->request().url();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit sigAppInformationFailed(url, reason);
}
