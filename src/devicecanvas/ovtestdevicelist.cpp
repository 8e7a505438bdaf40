/*
 * Fetches, checks and caches the list of admitted network keypads. request answers from the cache
 * while the list is younger than kCacheSeconds. Otherwise it queues the caller, and only the first
 * waiter starts a Downloader fetch of listUrl. The downloader's success or failure signal lands in
 * onDownloaded or onFailed, and both end in answer, which empties the queue.
 */
#include "devicecanvas/ovtestdevicelist.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <utility>

#include "ovlibrary/storage/downloader.h"
#include "OVCommon/src/utilities.h"

namespace {

const QString kServerSetting = QStringLiteral("NetworkKeys/TestDeviceListServer");
// No real server exists yet; a name under .invalid never resolves.
const QString kDefaultServer = QStringLiteral("https://download.orvane.invalid");
const QString kListPath = QStringLiteral("/Custom/Test/TestDevice.json");

bool isLoopbackHost(const QUrl &url)
{
    return url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
}

} // namespace

OVTestDeviceList::OVTestDeviceList(QObject *parent)
    : QObject(parent), m_downloader(new Downloader(this))
{
    connect(m_downloader, &Downloader::sigAppInformationDownloaded, this,
            &OVTestDeviceList::onDownloaded);
    connect(m_downloader, &Downloader::sigAppInformationFailed, this, &OVTestDeviceList::onFailed);
}

QUrl OVTestDeviceList::listUrl()
{
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    QString server = settings.value(kServerSetting, kDefaultServer).toString();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return QUrl(server + kListPath);
}

QList<OVTestDeviceList::Entry> OVTestDeviceList::parse(const QByteArray &document, bool *ok)
{
    *ok = false;
    const QJsonValue devices = QJsonDocument::fromJson(document).object().value("DeviceList");
    // Bad JSON, a non-object or a missing key gives an undefined value and fails here. A list
    // longer than kMaxEntries is refused whole, before any entry is read.
    if (!devices.isArray() || devices.toArray().size() > kMaxEntries)
        return {};
    QList<Entry> list;
    for (const QJsonValue &value : devices.toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue vid = entry.value("VID");
        const QJsonValue pid = entry.value("PID");
        const QJsonValue deviceId = entry.value("DeviceID");
        // A single bad entry, including one that is not an object, rejects the whole list rather
        // than being skipped.
        if (!vid.isString() || !pid.isString() || !deviceId.isString())
            return {};
        list.append(Entry{vid.toString(), pid.toString(), deviceId.toString()});
    }
    *ok = true;
    return list;
}

bool OVTestDeviceList::contains(const QList<Entry> &list, const QString &vid, const QString &pid,
                                const QString &deviceId)
{
    for (const Entry &entry : list) {
        // Matching is exact and case-sensitive on all three strings.
        if (entry.vid == vid && entry.pid == pid && entry.deviceId == deviceId)
            return true;
    }
    return false;
}

void OVTestDeviceList::request(QObject *context, const Callback &done)
{
    // m_fetchedAt is invalid until a fetch succeeds, and a failure never sets it, so the request
    // after a failure downloads again.
    if (m_fetchedAt.isValid() && m_fetchedAt.secsTo(QDateTime::currentDateTimeUtc()) < kCacheSeconds) {
        done(m_cached);
        return;
    }
    m_waiting.append(Waiting{context, done});
    if (m_waiting.size() > 1)
        return; // the download already running answers this one too
    const QUrl url = listUrl();
    // The offline check is skipped for a loopback host. When offline, onFailed runs before request
    // returns, so done may be called synchronously.
    if (!isLoopbackHost(url) && !m_downloader->checkIsNetworkOnline()) {
        onFailed(url, QStringLiteral("the network is offline"));
        return;
    }
    m_downloader->downloadAppInformation(url);
}

void OVTestDeviceList::onDownloaded(const QUrl &url, const QByteArray &body)
{
    bool ok = false;
    const QList<Entry> list = parse(body, &ok);
    // A body that fails to parse leaves the cache and its timestamp as they were.
    if (!ok) {
        onFailed(url, QStringLiteral("not a device list"));
        return;
    }
    m_cached = list;
    m_fetchedAt = QDateTime::currentDateTimeUtc();
    answer(list);
}

void OVTestDeviceList::onFailed(const QUrl &url, const QString &reason)
{
    const QString line =
        QStringLiteral("Test-device list %1 not fetched (%2): no network keypad admitted")
            .arg(url.toDisplayString(), reason);
    qWarning().noquote() << line;
    emit sigPrintLog(line);
    answer({});
}

void OVTestDeviceList::answer(const QList<Entry> &list)
{
    // The queue is taken out before any callback runs. A request made from inside a callback is
    // therefore answered from the fresh cache or starts a new fetch, rather than joining this
    // batch.
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting &request : waiting) {
        // The QPointer is null once its context object is destroyed, so callers that are gone are
        // skipped.
        if (request.context)
            request.done(list);
    }
}
