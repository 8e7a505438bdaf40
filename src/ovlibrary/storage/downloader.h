#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Small documents from the download server, fetched without blocking the
// calling thread: HTTPS only, the server's certificate checked against the
// system's (or the process's default) authorities, the size bounded and the
// whole transfer given up after a timeout.
class Downloader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;

    explicit Downloader(QObject *parent = nullptr);
    ~Downloader() override;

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

signals:
    void sigAppInformationDownloaded(const QUrl &url, const QByteArray &body);
    void sigAppInformationFailed(const QUrl &url, const QString &reason);

private:
    void onReadyRead(QNetworkReply *reply);
    void onFinished(QNetworkReply *reply);
    void fail(QNetworkReply *reply, const QString &reason);

    QNetworkAccessManager *m_network;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maxBytes = kDefaultMaxBytes;
    QHash<QNetworkReply *, QByteArray> m_bodies;
};
