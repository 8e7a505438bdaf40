#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QCryptographicHash;
class QFile;
class QNetworkAccessManager;
class QTimer;

// Documents and files from the download server, fetched without blocking the
// calling thread. Only HTTPS addresses are fetched, the server's certificate
// checked against the system's (or the process's default) authorities; plain
// HTTP only to this machine. Sizes and times are bounded.
class Downloader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
    // A file download fails when no byte arrives for this long.
    static constexpr int kDefaultStallTimeoutMs = 30000;
    static constexpr qint64 kDefaultMaxFileBytes = qint64(4) * 1024 * 1024 * 1024;

    explicit Downloader(QObject *parent = nullptr);
    ~Downloader() override;

    // HTTPS with a host, or HTTP to a loopback host.
    static bool isAllowedAddress(const QUrl &url);
    static bool isLoopbackHost(const QUrl &url);

    // Whether a download can be tried at all: false only when Qt's
    // reachability backend reports the network disconnected; without such a
    // backend the network counts as online.
    bool checkIsNetworkOnline() const;
    // Test seam: forces the answer of checkIsNetworkOnline; unset restores it.
    enum class OnlineOverride { None, Online, Offline };
    static void overrideNetworkOnlineForTesting(OnlineOverride value);
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

    // Starts the download and returns at once; sigAppInformationDownloaded
    // or sigAppInformationFailed follows exactly once, also for a refused
    // address.
    void downloadAppInformation(const QUrl &url);

    // File downloads, one at a time. The file is written as "<filePath>.part"
    // and renamed to `filePath` once complete; on an error or a cancel the
    // part file is removed. `maxRedirects` bounds the redirects followed
    // (none may leave the allowed addresses); `replaceExisting` false makes
    // an existing `filePath` an error instead of replacing it. Progress is
    // reported as sigGetContentLength (the announced size in bytes, -1 when
    // unknown) and sigUpdateDownloadProgress (see progressUnits); then
    // exactly one of sigDownloadCompleted and sigDownloadError, never after
    // a cancel. Returns false, and reports nothing, while a download runs.
    bool readyToDownload(const QString &url, const QString &filePath, int maxRedirects,
                         bool replaceExisting);
    // The hex SHA-256 the file of the next readyToDownload must have; that
    // call takes it, so a later download checks nothing unless set again.
    // Empty checks nothing. A mismatch is a download error and leaves no file.
    void setExpectedSha256(const QString &hexDigest) { m_expectedSha256 = hexDigest; }
    void setStallTimeout(int milliseconds) { m_stallTimeoutMs = milliseconds; }
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }
    bool isDownloading() const;
    // Stops the running file download and removes its part file; silent.
    void cancelSingleDownload();
    // Also drops every pending document fetch, silently.
    void cancelDownload();

    // Progress values fit an int: `bytes` scaled as `total` must be to fit.
    // With an unknown total (negative), bytes beyond the int range saturate.
    static int progressUnits(qint64 bytes, qint64 total);

signals:
    void sigAppInformationDownloaded(const QUrl &url, const QByteArray &body);
    void sigAppInformationFailed(const QUrl &url, const QString &reason);

    void sigGetContentLength(long long total);
    void sigUpdateDownloadProgress(int value);
    void sigDownloadCompleted(const QString &filePath);
    void sigDownloadError(QNetworkReply::NetworkError code, const QString &message);

private:
    QNetworkReply *startGet(const QUrl &url, int maxRedirects,
                            const std::function<void(QNetworkReply *)> &onRefusedRedirect);
    void onReadyRead(QNetworkReply *reply);
    void onFinished(QNetworkReply *reply);
    void fail(QNetworkReply *reply, const QString &reason);

    void onFileData();
    void onFileFinished();
    void failFile(QNetworkReply::NetworkError code, const QString &message);
    void failFileLater(QNetworkReply::NetworkError code, const QString &message);
    void reportLengthOnce();
    void finishFile();
    void dropFile();

    QNetworkAccessManager *m_network;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maxBytes = kDefaultMaxBytes;
    QHash<QNetworkReply *, QByteArray> m_bodies;

    // The running file download.
    QPointer<QNetworkReply> m_fileReply;
    QFile *m_partFile = nullptr;
    QCryptographicHash *m_fileHash = nullptr;
    QTimer *m_stallTimer = nullptr;
    QString m_filePath;
    bool m_replaceExisting = true;
    quint64 m_fileRun = 0;
    quint64 m_fetchRun = 0;
    bool m_lengthReported = false;
    qint64 m_announcedBytes = -1;
    qint64 m_receivedBytes = 0;
    QString m_expectedSha256;
    QString m_fileSha256; // what the running download is checked against
    int m_stallTimeoutMs = kDefaultStallTimeoutMs;
    qint64 m_maxFileBytes = kDefaultMaxFileBytes;
};
