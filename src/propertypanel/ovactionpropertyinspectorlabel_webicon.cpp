// The icon of the web site a web action opens: the page's icon link, else
// the site's "/favicon.ico". Only http and https are requested, each
// request bounded in size and time; a lookup that finds no image leaves the
// key's image as it is.
#include "propertypanel/ovactionpropertyinspectorlabel.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "ovlibrary/storage/downloader.h"
#include "keyslot/ovactioncanvaslabel.h"

namespace {

// Dynamic property set on a reply aborted for its size or its time. onWebReply uses it to tell
// these aborts from network errors and stops without retrying.
const char kFailedProperty[] = "ovLookupFailed";
// The prefixes include the slashes, so they are matched against the start of the full text.
const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");

QString schemeOf(const QString &url)
{
    if (url.startsWith(kHttp))
        return kHttp;
    if (url.startsWith(kHttps))
        return kHttps;
    return QString();
}

// The first icon link of the page, as written in it; empty when none.
QString iconLink(const QString &page)
{
    // Only these exact attribute orders match: <link rel="icon" href=...> does, <link href=...
    // rel="icon"> does not.
    static const QStringList prefixes{QStringLiteral("link rel=\"shortcut icon\""),
                                      QStringLiteral("link rel=\"icon\""),
                                      QStringLiteral("link data-rh=\"true\" rel=\"apple-touch-icon\"")};
    // Splitting on '<' puts each tag's text at the start of a piece.
    for (const QString &piece : page.split(QLatin1Char('<'))) {
        const bool matches = std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString &p) {
            return piece.startsWith(p);
        });
        if (!matches)
            continue;
        // Example: the piece link rel="icon" href="/a.png"> gives "/a.png"> after href=, and
        // splitting that on quotes gives the parts "", /a.png and >, so /a.png is returned.
        const QStringList afterHref = piece.split(QStringLiteral("href="));
        if (afterHref.size() < 2)
            continue;
        const QStringList quoted = afterHref.at(1).split(QLatin1Char('"'));
        // An unquoted href has no quote to split on and is skipped.
        if (quoted.size() >= 2)
            return quoted.at(1);
    }
    return QString();
}

QPixmap lastIcoImage(const QByteArray &body)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // The last image of the ico is taken: with 3 images the reader jumps to index 2. A single
    // image is read without jumping.
    const int count = reader.imageCount();
    if (count <= 0 || (count > 1 && !reader.jumpToImage(count - 1)))
        return QPixmap();
    return QPixmap::fromImage(reader.read());
}

} // namespace

void OVActionPropertyInspectorLabel::tryToGetWebUrlIcon(const QString &address,
                                                        QString previousScheme, bool appendFavicon)
{
    // A Favicon lookup fetches the address as given, or with "/favicon.ico" appended, and decodes
    // the body directly.
    startWebRequest(Lookup::Favicon, appendFavicon ? address + "/favicon.ico" : address,
                    previousScheme);
}

void OVActionPropertyInspectorLabel::tryToGetWebUrlIconUseZizi(const QString &address,
                                                               QString previousScheme)
{
    // A Page lookup fetches the page first and looks in it for an icon link.
    startWebRequest(Lookup::Page, address, previousScheme);
}

void OVActionPropertyInspectorLabel::dropWebFetcher()
{
    // A new request and a key change both replace the manager, so only the latest one is kept.
    delete m_webFetcher;
    m_webFetcher = nullptr;
}

void OVActionPropertyInspectorLabel::startWebRequest(Lookup lookup, const QString &address,
                                                     const QString &previousScheme)
{
    // With the network offline or a key that takes no web icon, nothing is requested and nothing
    // is retried.
    if (!m_key || !m_key->isSupportGetWebIcon() || !Downloader(nullptr).checkIsNetworkOnline())
        return;
    dropWebFetcher();
    // In tolerant mode, "example.com" parses with an empty scheme.
    const QUrl url(address, QUrl::TolerantMode);
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        // Never requested: the attempt fails, and a scheme-less text (all
        // such texts) goes on to "http://".
        retryLookup(lookup, address, previousScheme);
        return;
    }
    // Parentless; dropWebFetcher deletes it.
    m_webFetcher = new QNetworkAccessManager(nullptr);
    QNetworkRequest request(url);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_webFetcher->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The announced total is checked as well as the bytes received, so a 3 MiB Content-Length
        // aborts at the first progress report.
        if (received > kMaxWebIconBytes || total > kMaxWebIconBytes) {
            reply->setProperty(kFailedProperty, QStringLiteral("larger than 2 MiB"));
            reply->abort();
        }
    });
    // The timer is a child of the reply and goes away with it.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kFailedProperty, QStringLiteral("no answer within 10 s"));
        reply->abort();
    });
    // The 10 seconds cover the whole request, not only the time until the first byte.
    deadline->start(kWebIconTimeoutMs);
    // finished also comes after an abort. The failure property set before the abort tells the two
    // cases apart.
    connect(reply, &QNetworkReply::finished, this, [this, reply, lookup, previousScheme] {
        onWebReply(reply, lookup, previousScheme);
    });
}

void OVActionPropertyInspectorLabel::onWebReply(QNetworkReply *reply, Lookup lookup,
                                                const QString &previousScheme)
{
    // deleteLater lets the reply still be read in the rest of this call.
    reply->deleteLater();
    const QString url = reply->url().toString();
    const QVariant failed = reply->property(kFailedProperty);
    // An abort for size or time ends the lookup: no retry and no fallback.
    if (failed.isValid()) {
        qWarning().noquote() << "Web icon lookup of" << url << "failed:" << failed.toString();
        return;
    }
    const bool error = reply->error() != QNetworkReply::NoError;
    // Page success is parsed for a link, and a Page error falls back to the favicon. Favicon
    // success is decoded, and a Favicon error retries with another scheme or, failing that, is
    // logged.
    if (lookup == Lookup::Page && !error) {
        onPageBody(url, reply->readAll(), previousScheme);
    } else if (lookup == Lookup::Page) {
        fallBackToFavicon(url, previousScheme);
    } else if (!error) {
        decodeWebBody(url, reply->readAll());
    } else if (!retryLookup(lookup, url, previousScheme)) {
        qWarning().noquote() << "No web icon found at" << url << ":" << reply->errorString();
    }
}

void OVActionPropertyInspectorLabel::onPageBody(const QString &url, const QByteArray &body,
                                                const QString &previousScheme)
{
    const QString page = QString::fromUtf8(body);
    // A body without "</html>" is taken to be the image itself, for example when a page lookup
    // follows an icon link.
    if (!page.contains(QLatin1String("</html>"))) {
        decodeWebBody(url, body);
        return;
    }
    const QString link = iconLink(page);
    // The key is captured now and compared later, so a deferred step runs only while the same key
    // is still shown.
    QPointer<OVActionCanvasLabel> key = m_key;
    if (!link.isEmpty()) {
        const QString next = QUrl(url).resolved(QUrl(link, QUrl::TolerantMode)).toString();
        // Deferred to a later turn of the event loop, after this reply handler has returned.
        QTimer::singleShot(0, this, [this, key, next, url] {
            if (key && key == m_key)
                tryToGetWebUrlIconUseZizi(next, schemeOf(url));
        });
    } else {
        fallBackToFavicon(url, previousScheme);
    }
}

void OVActionPropertyInspectorLabel::fallBackToFavicon(const QString &url,
                                                       const QString &previousScheme)
{
    // A page with no scheme, or one first tried over http, is retried before falling back to the
    // favicon.
    if (retryLookup(Lookup::Page, url, previousScheme))
        return;
    // The site's host, with its port when it names one.
    const QUrl page(url);
    QString site = page.host(QUrl::FullyDecoded);
    if (page.port() != -1)
        site += QLatin1Char(':') + QString::number(page.port());
    QPointer<OVActionCanvasLabel> key = m_key;
    QTimer::singleShot(0, this, [this, key, site, url] {
        if (key && key == m_key)
            tryToGetWebUrlIcon(site, schemeOf(url), true);
    });
}

bool OVActionPropertyInspectorLabel::retryLookup(Lookup lookup, const QString &url,
                                                 const QString &previousScheme)
{
    const QString scheme = schemeOf(url);
    QString next;
    QString nextPrevious;
    if (scheme.isEmpty()) {
        next = kHttp + url;
    } else if (scheme == kHttp && previousScheme != kHttp) {
        next = kHttps + url.mid(kHttp.size());
        nextPrevious = kHttp;
    } else {
        return false;
    }
    QPointer<OVActionCanvasLabel> key = m_key;
    QTimer::singleShot(0, this, [this, key, lookup, next, nextPrevious] {
        if (!key || key != m_key)
            return;
        if (lookup == Lookup::Page)
            tryToGetWebUrlIconUseZizi(next, nextPrevious);
        else
            tryToGetWebUrlIcon(next, nextPrevious, false);
    });
    // True means another attempt has been scheduled.
    return true;
}

void OVActionPropertyInspectorLabel::decodeWebBody(const QString &url, const QByteArray &body)
{
    QPixmap image;
    // The ico choice goes by the URL's suffix. Any other body is left to loadFromData's format
    // detection.
    if (url.endsWith(QLatin1String(".ico")))
        image = lastIcoImage(body);
    else
        image.loadFromData(body);
    if (image.isNull()) {
        qWarning().noquote() << "The web icon at" << url << "is no image";
        return;
    }
    // Stored like a picked picture: fitted to the key size and saved as png.
    loadPixmap(image, QStringLiteral("png"));
}
