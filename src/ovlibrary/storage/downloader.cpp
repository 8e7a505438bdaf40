/*
 * Runs two kinds of transfer on one QNetworkAccessManager: fetches into memory, keyed by reply in
 * m_bodies and answered by sigAppInformationDownloaded or sigAppInformationFailed, and at most one
 * file download at a time. The download is written to a ".part" file beside its target while it is
 * hashed, then checked and renamed. Both start through startGet(), which takes only https or
 * loopback http and checks each redirect the same way. The run counters m_fetchRun and m_fileRun
 * keep queued reports from being emitted after a cancel.
 */
#include "ovlibrary/storage/downloader.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <limits>
#include <memory>

namespace {

constexpr int kMaxRedirects = 3;
// Process-wide: when set, it answers checkIsNetworkOnline for every Downloader.
Downloader::OnlineOverride s_onlineOverride = Downloader::OnlineOverride::None;

} // namespace

// Certificates are checked by default; each redirect must again be an allowed
// address, so a loopback HTTP server cannot send us to a remote one in clear.
QNetworkReply *Downloader::startGet(const QUrl &url, int maxRedirects,
                                    const std::function<void(QNetworkReply *)> &onRefusedRedirect)
{
    QNetworkRequest request(url);
    // Qt holds each redirect until redirectAllowed() is emitted, so the lambda below decides every
    // hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    // Files are kept as the server has them: no transparent unpacking of a
    // ".gz" that a server marks as gzip-encoded.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = m_network->get(request);
    // A remote server may not point us at services of this machine.
    const bool local = isLoopbackHost(url);
    connect(reply, &QNetworkReply::redirected, this,
            [reply, onRefusedRedirect, local](const QUrl &to) {
        if (isAllowedAddress(to) && (local || !isLoopbackHost(to)))
            emit reply->redirectAllowed();
        else
            onRefusedRedirect(reply);
    });
    return reply;
}

Downloader::Downloader(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

Downloader::~Downloader()
{
    // Replies still running die with the manager; nobody waits for them now.
    for (QNetworkReply *reply : m_bodies.keys())
        reply->disconnect(this);
    dropFile();
}

// Every name and address that reaches this machine: the unspecified
// addresses connect here too, and any name under "localhost" resolves here.
bool Downloader::isLoopbackHost(const QUrl &url)
{
    // Case and one trailing dot are ignored, so "LocalHost." counts.
    QString host = url.host().toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    // A name that is not an address gives a null QHostAddress, which matches none of these.
    const QHostAddress address(host);
    return address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6);
}

bool Downloader::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && isLoopbackHost(url));
}

bool Downloader::checkIsNetworkOnline() const
{
    if (s_onlineOverride != OnlineOverride::None)
        return s_onlineOverride == OnlineOverride::Online;
    // With no reachability backend to load, the network counts as online, so transfers are tried
    // rather than refused.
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
    if (!isAllowedAddress(url)) {
        // Queued, so that every caller gets its answer after the call returns;
        // dropped with the other fetches by cancelDownload.
        QMetaObject::invokeMethod(
            this,
            [this, url, run = m_fetchRun] {
                if (run == m_fetchRun)
                    emit sigAppInformationFailed(url, QStringLiteral("not an https address"));
            },
            Qt::QueuedConnection);
        return;
    }
    // A refused redirect fails the fetch like any other error, taking it out of m_bodies.
    QNetworkReply *reply = startGet(url, kMaxRedirects, [this](QNetworkReply *refused) {
        fail(refused, QStringLiteral("redirected to an address that is not allowed"));
    });
    // An entry in m_bodies marks a fetch as live; every handler returns once fail or onFinished
    // has taken it out.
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
    // Checked before reading, against what is held plus what waits: with m_maxBytes 1000, 900 held
    // and 200 available, the fetch fails without reading.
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
    // Reads what came with the end, which can itself pass the limit and fail the fetch; hence the
    // second look.
    onReadyRead(reply);
    if (!m_bodies.contains(reply))
        return;
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply, reply->errorString());
        return;
    }
    // Taken out of the map before the signal, so a slot that cancels or starts fetches no longer
    // finds this reply.
    const QByteArray body = m_bodies.take(reply);
    const QUrl url = reply->request().url();
    reply->deleteLater();
    emit sigAppInformationDownloaded(url, body);
}

void Downloader::fail(QNetworkReply *reply, const QString &reason)
{
    // Only a fetch still in the map is failed; a second failure of the same reply, such as the
    // deadline after a refusal, does nothing.
    if (m_bodies.remove(reply) == 0)
        return;
    const QUrl url = reply->request().url();
    // Disconnected before abort, so the finished signal that abort emits does not reach
    // onFinished.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit sigAppInformationFailed(url, reason);
}

int Downloader::progressUnits(qint64 bytes, qint64 total)
{
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    // Only bytes are scaled, so the value fits an int: a total of 5,000,000,000 divides bytes by
    // 3, since 5e9 / 2,147,483,647 is 2. An unknown total (-1) leaves bytes as they are, clamped.
    if (total > intMax)
        bytes /= total / intMax + 1;
    return int(qBound<qint64>(0, bytes, intMax));
}

bool Downloader::isDownloading() const
{
    return m_partFile != nullptr;
}

bool Downloader::readyToDownload(const QString &url, const QString &filePath, int maxRedirects,
                                 bool replaceExisting)
{
    // Refused while one runs: the caller gets false and no signal.
    if (isDownloading())
        return false;
    // A new run: any error queued by an earlier run no longer matches it.
    ++m_fileRun;
    // The expected digest serves this download only and is cleared for the next.
    m_fileSha256 = m_expectedSha256;
    m_expectedSha256.clear();
    const QUrl address(url);
    if (!isAllowedAddress(address)) {
        // Refusals return true as well; the error comes by signal after the call returns.
        failFileLater(QNetworkReply::ProtocolUnknownError, QStringLiteral("not an https address"));
        return true;
    }
    if (filePath.isEmpty() || (!replaceExisting && QFile::exists(filePath))) {
        failFileLater(QNetworkReply::ContentAccessDenied,
                      QStringLiteral("cannot write \"%1\": no name, or the file exists").arg(filePath));
        return true;
    }
    // Written under ".part" and renamed only when complete, so the target never holds a partial
    // file.
    auto partFile = std::make_unique<QFile>(filePath + QLatin1String(".part"));
    if (!partFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failFileLater(QNetworkReply::ContentAccessDenied,
                      QStringLiteral("cannot write %1: %2")
                          .arg(partFile->fileName(), partFile->errorString()));
        return true;
    }
    m_partFile = partFile.release();
    m_filePath = filePath;
    m_replaceExisting = replaceExisting;
    m_announcedBytes = -1;
    m_receivedBytes = 0;
    m_fileHash = new QCryptographicHash(QCryptographicHash::Sha256);
    m_fileReply = startGet(address, maxRedirects, [this](QNetworkReply *) {
        failFile(QNetworkReply::ProtocolUnknownError,
                 QStringLiteral("redirected to an address that is not allowed"));
    });
    connect(m_fileReply, &QNetworkReply::readyRead, this, &Downloader::onFileData);
    connect(m_fileReply, &QNetworkReply::finished, this, &Downloader::onFileFinished);
    // Restarted with each chunk written, so it bounds silence rather than the whole transfer.
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, [this] {
        failFile(QNetworkReply::TimeoutError,
                 QStringLiteral("no data for %1 ms").arg(m_stallTimeoutMs));
    });
    m_stallTimer->start(m_stallTimeoutMs);
    return true;
}

// A download refused before it started still reports after the call returns,
// and not at all once it was cancelled or another one began.
void Downloader::failFileLater(QNetworkReply::NetworkError code, const QString &message)
{
    QMetaObject::invokeMethod(
        this,
        [this, code, message, run = m_fileRun] {
            if (run == m_fileRun)
                emit sigDownloadError(code, message);
        },
        Qt::QueuedConnection);
}

void Downloader::reportLengthOnce()
{
    if (m_lengthReported)
        return;
    m_lengthReported = true;
    const QVariant length = m_fileReply->header(QNetworkRequest::ContentLengthHeader);
    // -1 when the server sends no length; the size check then falls back to m_maxFileBytes.
    m_announcedBytes = length.isValid() ? length.toLongLong() : -1;
    emit sigGetContentLength(m_announcedBytes);
}

void Downloader::onFileData()
{
    if (!m_fileReply)
        return;
    // An error page is neither the file nor progress; the error follows.
    if (m_fileReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 300) {
        // The body is drained and dropped, so it neither counts nor reaches the file.
        m_fileReply->readAll();
        return;
    }
    reportLengthOnce();
    const QByteArray chunk = m_fileReply->readAll();
    m_receivedBytes += chunk.size();
    // Example: with 1000 bytes announced, a chunk bringing the total to 1001 fails even when that
    // is below m_maxFileBytes.
    if (m_receivedBytes > m_maxFileBytes
        || (m_announcedBytes >= 0 && m_receivedBytes > m_announcedBytes)) {
        failFile(QNetworkReply::UnknownContentError,
                 QStringLiteral("the server sent more than the %1 bytes it announced")
                     .arg(m_announcedBytes >= 0 ? m_announcedBytes : m_maxFileBytes));
        return;
    }
    if (m_partFile->write(chunk) != chunk.size()) {
        failFile(QNetworkReply::ContentAccessDenied,
                 QStringLiteral("cannot write %1: %2")
                     .arg(m_partFile->fileName(), m_partFile->errorString()));
        return;
    }
    m_fileHash->addData(chunk);
    m_stallTimer->start(m_stallTimeoutMs);
    emit sigUpdateDownloadProgress(progressUnits(m_receivedBytes, m_announcedBytes));
}

void Downloader::onFileFinished()
{
    if (!m_fileReply)
        return;
    // Takes data delivered with the finish; that can fail the download and clear m_fileReply,
    // hence the check after it.
    onFileData();
    if (!m_fileReply)
        return;
    if (m_fileReply->error() != QNetworkReply::NoError) {
        failFile(m_fileReply->error(), m_fileReply->errorString());
        return;
    }
    // Qt reports no error below 400: a 204, a 304 or a redirect without a
    // target would otherwise count as a downloaded (empty) file.
    const int status = m_fileReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status / 100 != 2 || m_receivedBytes == 0) {
        failFile(QNetworkReply::ProtocolFailure,
                 QStringLiteral("the server sent no file (HTTP status %1)").arg(status));
        return;
    }
    // A body shorter than announced means the connection closed early.
    if (m_announcedBytes >= 0 && m_receivedBytes < m_announcedBytes) {
        failFile(QNetworkReply::RemoteHostClosedError,
                 QStringLiteral("the server sent %1 of %2 bytes")
                     .arg(m_receivedBytes)
                     .arg(m_announcedBytes));
        return;
    }
    finishFile();
}

void Downloader::finishFile()
{
    // An empty expected digest skips the check; the comparison ignores case and the spaces around
    // the expected value.
    const QString digest = QString::fromLatin1(m_fileHash->result().toHex());
    if (!m_fileSha256.isEmpty()
        && digest.compare(m_fileSha256.trimmed(), Qt::CaseInsensitive) != 0) {
        qWarning().noquote() << "Downloaded" << m_filePath << "has the SHA-256" << digest
                             << "instead of" << m_fileSha256;
        failFile(QNetworkReply::UnknownContentError,
                 QStringLiteral("the file's SHA-256 differs from the expected one"));
        return;
    }
    // Flushed before closing, so a write error shows here and fails the download.
    if (!m_partFile->flush()) {
        failFile(QNetworkReply::ContentAccessDenied,
                 QStringLiteral("cannot write %1: %2")
                     .arg(m_partFile->fileName(), m_partFile->errorString()));
        return;
    }
    m_partFile->close();
    // The old file is removed first because QFile::rename does not overwrite an existing file.
    if (m_replaceExisting && QFile::exists(m_filePath))
        QFile::remove(m_filePath);
    if (!m_partFile->rename(m_filePath)) {
        failFile(QNetworkReply::ContentAccessDenied,
                 QStringLiteral("cannot rename %1: %2")
                     .arg(m_partFile->fileName(), m_partFile->errorString()));
        return;
    }
    // Copied before the signal, whose slot may start another download and change m_filePath.
    const QString path = m_filePath;
    delete m_partFile;
    m_partFile = nullptr; // renamed: dropFile must not remove it
    dropFile();
    emit sigDownloadCompleted(path);
}

void Downloader::failFile(QNetworkReply::NetworkError code, const QString &message)
{
    // A second failure of the same download, or one after a cancel, does nothing.
    if (!isDownloading())
        return;
    // Dropped before the signal, so a slot can start the next download at once.
    dropFile();
    emit sigDownloadError(code, message);
}

void Downloader::dropFile()
{
    if (m_fileReply) {
        // Disconnected first: abort emits finished, which would otherwise reach onFileFinished.
        m_fileReply->disconnect(this);
        m_fileReply->abort();
        m_fileReply->deleteLater();
    }
    m_fileReply = nullptr;
    if (m_partFile) {
        m_partFile->close();
        // The part file is removed, so a failed or cancelled download leaves nothing on disk.
        m_partFile->remove();
        delete m_partFile;
        m_partFile = nullptr;
    }
    delete m_fileHash;
    m_fileHash = nullptr;
    if (m_stallTimer) {
        m_stallTimer->stop();
        // deleteLater, since this can run from the timer's own timeout.
        m_stallTimer->deleteLater();
    }
    m_stallTimer = nullptr;
    m_lengthReported = false;
}

void Downloader::cancelSingleDownload()
{
    // Bumping the run also drops a queued refusal; the running download ends without any signal.
    ++m_fileRun;
    dropFile();
}

void Downloader::cancelDownload()
{
    cancelSingleDownload();
    // Bumping m_fetchRun silences refused fetches whose answer is still queued.
    ++m_fetchRun;
    const auto replies = m_bodies.keys();
    // Cleared before the aborts, so any handler reached during them finds nothing to report.
    m_bodies.clear();
    for (QNetworkReply *reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}
