#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class Downloader;

// The network keypads that may connect, as the download server lists them
// in "/Custom/Test/TestDevice.json". The list is fetched without blocking,
// and a fetched list serves the requests of the next minutes. A list that
// cannot be fetched or is not the expected document admits nobody.
class OVTestDeviceList : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QString vid;
        QString pid;
        QString deviceId;
    };
    using Callback = std::function<void(const QList<Entry> &)>;

    static constexpr int kMaxEntries = 10000;
    static constexpr int kCacheSeconds = 600;

    explicit OVTestDeviceList(QObject *parent = nullptr);

    // The list's address: the server of the setting
    // "NetworkKeys/TestDeviceListServer" and the fixed path.
    static QUrl listUrl();
    // The entries, or nothing when `document` is not {"DeviceList": [...]}
    // with three strings in every entry; `ok` tells which.
    static QList<Entry> parse(const QByteArray &document, bool *ok);
    static bool contains(const QList<Entry> &list, const QString &vid, const QString &pid,
                         const QString &deviceId);

    // Calls `done` with the list once it is known, unless `context` is gone
    // by then: at once while a fetched list is fresh, otherwise after one
    // download shared by every request that waits for it.
    void request(QObject *context, const Callback &done);

signals:
    void sigPrintLog(const QString &line);

private:
    void onDownloaded(const QUrl &url, const QByteArray &body);
    void onFailed(const QUrl &url, const QString &reason);
    void answer(const QList<Entry> &list);

    struct Waiting
    {
        QPointer<QObject> context;
        Callback done;
    };

    Downloader *m_downloader = nullptr;
    QList<Entry> m_cached;
    QDateTime m_fetchedAt;
    QList<Waiting> m_waiting;
};
