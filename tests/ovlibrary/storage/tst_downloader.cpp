// Documents fetched from a local HTTPS server whose certificate a test
// authority signed, or over plain HTTP from this machine: what is fetched and
// what is refused. Files downloaded from a local HTTP server into a temporary
// folder: what lands on disk, and what is left behind when a download fails or
// is cancelled.
#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include "ovlibrary/storage/downloader.h"
#include "testhttpserver.h"
#include "testhttpsserver.h"

namespace {

// Upper bound in milliseconds for every signal wait. QSignalSpy::wait returns as soon as the
// signal arrives, so this only lengthens a run that is already failing.
constexpr int kWait = 10000;
// Redirect limit passed to every file download. The looping-redirect row sends /file back to
// /file, so it goes past this count and must end in TooManyRedirectsError.
constexpr int kMaxRedirects = 2;
// Held as qint64 so the progress rows can form kIntMax + 1 (2147483648) without overflowing an
// int.
constexpr qint64 kIntMax = std::numeric_limits<int>::max();
// Path served for the app-information fetches. The "not found" row asks for /missing.json instead,
// which is never served.
const QString kPath = QStringLiteral("/Custom/Test/TestDevice.json");
// Body of the app-information answer. The "too large" row sets its limit to kBody.size() - 1, one
// byte short of this.
const QByteArray kBody = R"({"DeviceList":[]})";
// What a successful file download must leave at the target, byte for byte.
const QByteArray kFileBody = "firmware image bytes, not a real one\n";
// Written to the target before some downloads, so a test can tell whether a failed or refused
// download kept the earlier file.
const QByteArray kOldBody = "the file as it was before";
const QByteArray kBinary = "application/octet-stream";

// Returns an empty array when the file cannot be opened, so a missing target fails the comparison
// against an expected body instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte was written. WriteOnly truncates a file that is
// already there.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lower-case hex digest, the form given to setExpectedSha256. One row upper-cases it to show that
// case does not matter.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A whole HTTP answer, for serveRaw; no length header when `length` is negative.
QByteArray rawAnswer(const QByteArray &status, qint64 length, const QByteArray &body,
                     const QByteArray &headers = {})
{
    // rawAnswer("200 OK", 5, "hello") yields "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection:
    // close\r\n\r\nhello". Any extra headers must already end in "\r\n".
    QByteArray head = "HTTP/1.1 " + status + "\r\n" + headers;
    // A negative length leaves out the header, so the only end of the body is the server closing
    // the connection, which "Connection: close" announces.
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return head + "Connection: close\r\n\r\n" + body;
}

// With a short page of its own, as servers send, which is not the file.
QByteArray redirectTo(const QByteArray &location)
{
    const QByteArray page = "<a href=\"" + location + "\">moved</a>";
    // Content-Length is the page's own length. A downloader that saved the page would leave the
    // link text at the target, whereas the redirect row expects kFileBody.
    return rawAnswer("302 Found", page.size(), page, "Location: " + location + "\r\n");
}

// One file download from a local server into a temporary folder, with every
// signal recorded.
struct FileDownload
{
    // Declared first because members are built in declaration order and target reads the folder's
    // path. In reverse order, the folder is removed only after the downloader and server are gone.
    QTemporaryDir dir;
    TestHttpServer server;
    // Comes before the spies, because each QSignalSpy connects to the downloader when it is built.
    Downloader downloader;
    QString target = dir.filePath(QStringLiteral("device.bin"));
    // The tests expect one entry per download: the announced Content-Length, or -1 when the answer
    // gives none.
    QSignalSpy length{&downloader, &Downloader::sigGetContentLength};
    QSignalSpy progress{&downloader, &Downloader::sigUpdateDownloadProgress};
    QSignalSpy completed{&downloader, &Downloader::sigDownloadCompleted};
    QSignalSpy failed{&downloader, &Downloader::sigDownloadError};

    // An address containing "://" is taken whole, as for the refused example.invalid URLs.
    // Anything else is a path appended to the local server's base URL.
    QString url(const QString &address) const
    {
        return address.contains(QLatin1String("://")) ? address : server.baseUrl() + address;
    }
    // The tests expect the bytes to go to this side file while a download runs. It must be gone
    // after completion, failure or cancel.
    QString partFile() const { return target + QLatin1String(".part"); }
    // Sum of success and failure reports. Zero right after readyToDownload returns shows that
    // nothing is reported from inside the call.
    int reports() const { return int(completed.size() + failed.size()); }
    // First argument of each progress signal from index `from` on. The cancel test passes the
    // count taken before the second download so the cancelled one's values are skipped.
    QList<int> progressValues(qsizetype from = 0) const
    {
        QList<int> values;
        for (qsizetype i = from; i < progress.size(); ++i)
            values.append(progress.at(i).first().toInt());
        return values;
    }
};

} // namespace

// QTest runs these private slots in declaration order. Each _data slot fills the rows that the
// slot of the same name then runs once per row.
class TestDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fetchesFromAllowedAddresses_data();
    void fetchesFromAllowedAddresses();
    void refusesWhatItCannotTrust_data();
    void refusesWhatItCannotTrust();
    void allowsHttpsAndLoopbackHttpOnly_data();
    void allowsHttpsAndLoopbackHttpOnly();

    void completesIntoTheTarget_data();
    void completesIntoTheTarget();
    void failedDownloadLeavesNoFile_data();
    void failedDownloadLeavesNoFile();
    void cancelIsSilentAndRemovesThePartFile_data();
    void cancelIsSilentAndRemovesThePartFile();
    void progressMovesUpToTheTotal();
    void expectedChecksumIsForOneFile();
    void progressUnitsFitAnInt_data();
    void progressUnitsFitAnInt();
};

// Runs once before every test function. The trusted-certificate HTTPS rows depend on this; the
// "unknown authority" row starts its server untrusted instead.
void TestDownloader::initTestCase()
{
    QVERIFY(TestHttpsServer::trustTestAuthority());
}

void TestDownloader::fetchesFromAllowedAddresses_data()
{
    QTest::addColumn<bool>("secure");
    QTest::newRow("https with a trusted certificate") << true;
    QTest::newRow("plain http to this machine") << false;
}

void TestDownloader::fetchesFromAllowedAddresses()
{
    QFETCH(bool, secure);
    // Both servers are built so either row can use one. Only the row's server is started, and its
    // base URL forms the request.
    TestHttpsServer httpsServer;
    TestHttpServer httpServer;
    QVERIFY(secure ? httpsServer.start() : httpServer.start());
    httpsServer.serve(kPath, kBody);
    httpServer.serve(kPath, kBody, "application/json");
    Downloader downloader;
    QSignalSpy done(&downloader, &Downloader::sigAppInformationDownloaded);
    QSignalSpy failed(&downloader, &Downloader::sigAppInformationFailed);
    const QUrl url((secure ? httpsServer.baseUrl() : httpServer.baseUrl()) + kPath);

    downloader.downloadAppInformation(url);

    QVERIFY(done.wait(kWait));
    // The success signal carries the requested URL and the exact body, in that order.
    QCOMPARE(done.first(), (QList<QVariant>{url, kBody}));
    QCOMPARE(failed.size(), 0);
}

void TestDownloader::refusesWhatItCannotTrust_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host"); // empty: the server's own
    QTest::addColumn<bool>("held");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // Each row changes one thing from a working fetch: the certificate, the scheme and host, the
    // size limit, the server's promptness, or the path.
    QTest::newRow("unknown authority")
        << false << "https" << "" << false << qint64(1024) << kPath << "SSL handshake failed";
    QTest::newRow("plain http to another machine") << true << "http" << "example.invalid" << false
                                                   << qint64(1024) << kPath << "not an https address";
    // The limit is one byte short of kBody, so the answer is refused even though it arrives whole.
    QTest::newRow("too large") << true << "https" << "" << false << qint64(kBody.size() - 1) << kPath
                               << "larger than";
    QTest::newRow("no answer in time")
        << true << "https" << "" << true << qint64(1024) << kPath << "no answer within 300 ms";
    QTest::newRow("not found")
        << true << "https" << "" << false << qint64(1024) << "/missing.json" << "Not Found";
}

void TestDownloader::refusesWhatItCannotTrust()
{
    QFETCH(bool, trusted);
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(bool, held);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    TestHttpsServer server;
    // With trusted false, the row expects the certificate to fail the handshake.
    QVERIFY(server.start(trusted));
    server.serve(kPath, kBody);
    // Only the "no answer in time" row holds the server, so its request can end only through the
    // 300 ms timeout.
    if (held)
        server.hold();
    Downloader downloader;
    // Only the held server is meant to run out of time.
    downloader.setTimeout(held ? 300 : kWait);
    downloader.setMaxBytes(maxBytes);
    QSignalSpy done(&downloader, &Downloader::sigAppInformationDownloaded);
    QSignalSpy failed(&downloader, &Downloader::sigAppInformationFailed);
    // The URL starts from the started server and then swaps scheme and host. The http row keeps
    // the server's port, but the host is example.invalid, so it is refused by address.
    QUrl url(server.baseUrl() + path);
    url.setScheme(scheme);
    if (!host.isEmpty())
        url.setHost(host);

    downloader.downloadAppInformation(url);

    QCOMPARE(failed.size(), 0); // never answered before the call returns
    QVERIFY(failed.wait(kWait));
    // The failure signal's first argument is the requested URL and its last is the reason text,
    // which only needs to contain the row's phrase.
    QCOMPARE(failed.first().first().toUrl(), url);
    QVERIFY2(failed.first().last().toString().contains(reason),
             qPrintable(failed.first().last().toString()));
    // Waiting 200 ms catches a success reported after the failure. The size check then shows the
    // failure was reported exactly once.
    QVERIFY(!done.wait(200));
    QCOMPARE(failed.size(), 1);
}

void TestDownloader::allowsHttpsAndLoopbackHttpOnly_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://example.com/app.json" << true;
    // HTTPS still needs a host; an empty one is refused.
    QTest::newRow("https without a host") << "https:///app.json" << false;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/app.json" << true;
    QTest::newRow("http to ::1") << "http://[::1]:8080/app.json" << true;
    QTest::newRow("http to localhost") << "http://localhost/app.json" << true;
    QTest::newRow("http to localhost.") << "http://localhost./app.json" << true;
    QTest::newRow("http to a name under localhost") << "http://a.localhost/app.json" << true;
    QTest::newRow("http to 0.0.0.0") << "http://0.0.0.0:8080/app.json" << true;
    QTest::newRow("http to another machine") << "http://example.invalid/app.json" << false;
    // Only the whole host counts. A name that merely begins with a loopback address or
    // "localhost." belongs to another domain and is refused.
    QTest::newRow("http to a name that starts like loopback")
        << "http://127.0.0.1.example.invalid/app.json" << false;
    QTest::newRow("http to a name that starts like localhost")
        << "http://localhost.example.invalid/app.json" << false;
    // Loopback is allowed only over http. ftp and file URLs are refused whatever the host.
    QTest::newRow("ftp to this machine") << "ftp://127.0.0.1/app.json" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
}

void TestDownloader::allowsHttpsAndLoopbackHttpOnly()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // Static check, so no server or network is involved.
    QCOMPARE(Downloader::isAllowedAddress(QUrl(url)), allowed);
}

void TestDownloader::completesIntoTheTarget_data()
{
    QTest::addColumn<QByteArray>("answer"); // served raw at /file
    QTest::addColumn<QString>("sha");
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<QByteArray>("body");
    const QByteArray ok = "200 OK";
    // Announced length row: the length signal reports the Content-Length as sent.
    QTest::newRow("announced length") << rawAnswer(ok, kFileBody.size(), kFileBody) << QString()
                                      << false << qint64(kFileBody.size()) << kFileBody;
    // No Content-Length: the announced value is -1 and the body ends when the server closes.
    QTest::newRow("no length, ends when the server closes")
        << rawAnswer(ok, -1, kFileBody) << QString() << false << qint64(-1) << kFileBody;
    QTest::newRow("matching checksum, any case")
        << rawAnswer(ok, kFileBody.size(), kFileBody) << sha256(kFileBody).toUpper() << false
        << qint64(kFileBody.size()) << kFileBody;
    QTest::newRow("replaces an existing file") << rawAnswer(ok, kFileBody.size(), kFileBody)
                                               << QString() << true << qint64(kFileBody.size())
                                               << kFileBody;
    // /file redirects to /moved. The announced length expected is the moved file's, not that of
    // the redirect page.
    QTest::newRow("after a redirect on this machine")
        << redirectTo("/moved") << QString() << false << qint64(kFileBody.size()) << kFileBody;
}

void TestDownloader::completesIntoTheTarget()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, sha);
    QFETCH(bool, oldFile);
    QFETCH(qint64, announced);
    QFETCH(QByteArray, body);
    FileDownload run;
    QVERIFY(run.server.start());
    // Each row's raw answer sits at /file. /moved is always served, so the redirect row has
    // somewhere to land.
    run.server.serveRaw(QStringLiteral("/file"), answer);
    run.server.serve(QStringLiteral("/moved"), kFileBody, kBinary);
    if (oldFile)
        QVERIFY(writeFile(run.target, kOldBody));
    // An empty QString means no checksum check, as in every row but the checksum one.
    run.downloader.setExpectedSha256(sha);

    // The last argument allows replacing an existing target; the "replaces an existing file" row
    // relies on it.
    QVERIFY(run.downloader.readyToDownload(run.url("/file"), run.target, kMaxRedirects, true));

    // True straight after the call, before any event loop has run.
    QVERIFY(run.downloader.isDownloading());
    QVERIFY(run.completed.wait(kWait));
    QCOMPARE(run.completed.first().first().toString(), run.target);
    QCOMPARE(run.failed.size(), 0);
    // One length report per download, even when a redirect came first.
    QCOMPARE(run.length.size(), 1);
    QCOMPARE(run.length.first().first().toLongLong(), announced);
    QCOMPARE(readAll(run.target), body);
    QVERIFY(!QFile::exists(run.partFile()));
    QVERIFY(!run.downloader.isDownloading());
    QVERIFY(!run.progress.isEmpty());
    // The last progress value equals the body size because small totals are not scaled (50 of 100
    // gives 50).
    QCOMPARE(run.progress.last().first().toInt(), int(body.size()));
}

void TestDownloader::failedDownloadLeavesNoFile_data()
{
    QTest::addColumn<QString>("address"); // a path on the test server, or a whole URL
    QTest::addColumn<QByteArray>("answer"); // served raw at /file; empty: none
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("sha");
    QTest::addColumn<qint64>("maxFileBytes"); // 0: the default
    QTest::addColumn<bool>("oldFile");
    // False refuses an existing target; only the last row sets it so.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QNetworkReply::NetworkError>("code");
    QTest::addColumn<QString>("message");
    const QByteArray ok = "200 OK";
    const QByteArray whole = rawAnswer(ok, kFileBody.size(), kFileBody);
    // Refused by address before any connection is made.
    QTest::newRow("plain http to another machine")
        << "http://example.invalid/file" << QByteArray() << false << QString() << qint64(0) << false
        << true << QNetworkReply::ProtocolUnknownError << "not an https address";
    // The first hop is allowed. The refusal comes from where the redirect points.
    QTest::newRow("redirected to another machine in plain http")
        << "/file" << redirectTo("http://example.invalid/file") << false << QString() << qint64(0)
        << false << true << QNetworkReply::ProtocolUnknownError
        << "redirected to an address that is not allowed";
    // /file redirects to itself and passes kMaxRedirects (2). An empty message matches any text,
    // since QString::contains("") is true.
    QTest::newRow("redirected in a loop")
        << "/file" << redirectTo("/file") << false << QString() << qint64(0) << false << true
        << QNetworkReply::TooManyRedirectsError << "";
    QTest::newRow("not found") << "/missing" << QByteArray() << false << QString() << qint64(0)
                               << false << true << QNetworkReply::ContentNotFoundError
                               << "Not Found";
    // No raw answer for this row: the test body serves /file through serveHeld, and the 300 ms
    // stall timeout ends the download.
    QTest::newRow("stalls halfway") << "/file" << QByteArray() << true << QString() << qint64(0)
                                    << false << true << QNetworkReply::TimeoutError
                                    << "no data for 300 ms";
    // HTTP keeps only the announced bytes of a longer body; the checksum is
    // what tells the cut file from the real one.
    QTest::newRow("more bytes than announced, with a checksum")
        << "/file" << rawAnswer(ok, 10, kFileBody) << false << sha256(kFileBody) << qint64(0)
        << false << true << QNetworkReply::UnknownContentError << "SHA-256";
    // The answer announces twice the body's length and then the connection closes, so the download
    // ends short.
    QTest::newRow("fewer bytes than announced")
        << "/file" << rawAnswer(ok, kFileBody.size() * 2, kFileBody) << false << QString()
        << qint64(0) << false << true << QNetworkReply::RemoteHostClosedError << "";
    // kFileBody is longer than 10 bytes and has no announced length, so the limit is met while the
    // bytes arrive.
    QTest::newRow("no length, more than the size limit")
        << "/file" << rawAnswer(ok, -1, kFileBody) << false << QString() << qint64(10) << false
        << true << QNetworkReply::UnknownContentError << "more than the 10 bytes";
    // A 200 with zero length is a failure, not an empty file.
    QTest::newRow("empty answer")
        << "/file" << rawAnswer(ok, 0, {}) << false << QString() << qint64(0) << false << true
        << QNetworkReply::ProtocolFailure << "sent no file";
    // 204 and 304 carry no body. Each is refused with its status in the message.
    QTest::newRow("no content")
        << "/file" << rawAnswer("204 No Content", -1, {}) << false << QString() << qint64(0)
        << false << true << QNetworkReply::ProtocolFailure << "status 204";
    QTest::newRow("not modified")
        << "/file" << rawAnswer("304 Not Modified", 0, {}) << false << QString() << qint64(0)
        << false << true << QNetworkReply::ProtocolFailure << "status 304";
    // The checksum is of other bytes. The old file must stay as it was.
    QTest::newRow("checksum mismatch keeps the old file")
        << "/file" << whole << false << sha256("something else") << qint64(0) << true << true
        << QNetworkReply::UnknownContentError << "SHA-256";
    // A complete, valid answer is still refused because replace is false and the target exists.
    QTest::newRow("existing file not to be replaced")
        << "/file" << whole << false << QString() << qint64(0) << true << false
        << QNetworkReply::ContentAccessDenied << "the file exists";
}

void TestDownloader::failedDownloadLeavesNoFile()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, answer);
    QFETCH(bool, held);
    QFETCH(QString, sha);
    QFETCH(qint64, maxFileBytes);
    QFETCH(bool, oldFile);
    QFETCH(bool, replace);
    QFETCH(QNetworkReply::NetworkError, code);
    QFETCH(QString, message);
    FileDownload run;
    QVERIFY(run.server.start());
    // An empty answer means nothing raw at /file. The held row serves it through serveHeld, and
    // the remaining rows ask for other addresses.
    if (!answer.isEmpty())
        run.server.serveRaw(QStringLiteral("/file"), answer);
    if (held)
        run.server.serveHeld(QStringLiteral("/file"), kFileBody, kBinary);
    if (oldFile)
        QVERIFY(writeFile(run.target, kOldBody));
    // Only the held server is meant to run out of time.
    run.downloader.setStallTimeout(held ? 300 : kWait);
    // Zero keeps the downloader's own limit; only the size-limit row sets 10.
    if (maxFileBytes > 0)
        run.downloader.setMaxFileBytes(maxFileBytes);
    run.downloader.setExpectedSha256(sha);

    QVERIFY(run.downloader.readyToDownload(run.url(address), run.target, kMaxRedirects, replace));

    QCOMPARE(run.reports(), 0); // never answered before the call returns
    QVERIFY(run.failed.wait(kWait));
    const QString reported = run.failed.first().last().toString();
    // The failure signal carries the QNetworkReply error code first and the message last.
    QCOMPARE(run.failed.first().first().value<QNetworkReply::NetworkError>(), code);
    QVERIFY2(reported.contains(message), qPrintable(reported));
    QVERIFY(!run.downloader.isDownloading());
    // Whatever the cause, the side file is gone and the target is either the untouched old bytes
    // or absent.
    QVERIFY(!QFile::exists(run.partFile()));
    if (oldFile)
        QCOMPARE(readAll(run.target), kOldBody);
    else
        QVERIFY(!QFile::exists(run.target));
    // No completion may follow a reported failure.
    QVERIFY(!run.completed.wait(200));
    QCOMPARE(run.failed.size(), 1);
}

void TestDownloader::cancelIsSilentAndRemovesThePartFile_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("refused"); // cancelled before a refusal is reported
    QTest::newRow("single, halfway") << false << false;
    QTest::newRow("all, halfway") << true << false;
    QTest::newRow("single, before a refusal is reported") << false << true;
}

void TestDownloader::cancelIsSilentAndRemovesThePartFile()
{
    QFETCH(bool, all);
    QFETCH(bool, refused);
    FileDownload run;
    QVERIFY(run.server.start());
    // 64 KiB served slowly, so the download is still running when the cancel comes.
    run.server.serveSlowly(QStringLiteral("/slow"), QByteArray(64 * 1024, 'x'), kBinary, 1024, 20);
    run.server.serve(QStringLiteral("/next"), kFileBody, kBinary);
    // The refused row uses plain http to another machine. Its refusal is reported later, so the
    // cancel lands before it.
    const QString url = refused ? QStringLiteral("http://example.invalid/slow") : run.url("/slow");

    QVERIFY(run.downloader.readyToDownload(url, run.target, kMaxRedirects, true));
    // Waiting for the first progress makes sure the side file exists, so its removal is the
    // cancel's doing.
    if (!refused) {
        QVERIFY(run.progress.wait(kWait));
        QVERIFY(QFile::exists(run.partFile()));
    }
    // Cancelling all and cancelling the single download must have the same effect here, with one
    // download running.
    all ? run.downloader.cancelDownload() : run.downloader.cancelSingleDownload();

    // Checked right after the call returns, with no event loop in between, so the cancel takes
    // effect at once.
    QVERIFY(!run.downloader.isDownloading());
    QVERIFY(!QFile::exists(run.partFile()));
    QVERIFY(!QFile::exists(run.target));
    // The next download runs as if the first had never been: nothing of the
    // cancelled one is reported meanwhile (its progress is beyond this file's
    // few bytes).
    const qsizetype progressBefore = run.progress.size();
    const QString next = run.dir.filePath(QStringLiteral("next.bin"));
    // The same downloader is reused to show that the cancel left it able to start again.
    QVERIFY(run.downloader.readyToDownload(run.url("/next"), next, kMaxRedirects, true));
    QVERIFY(run.completed.wait(kWait));
    QCOMPARE(run.completed.first().first().toString(), next);
    QCOMPARE(readAll(next), kFileBody);
    // A late failure here would be the cancelled or refused download reporting after all.
    QVERIFY(!run.failed.wait(200));
    QCOMPARE(run.completed.size(), 1);
    for (int value : run.progressValues(progressBefore))
        QVERIFY(value <= kFileBody.size());
    // The cancelled download's target never appears, even after the next one ran.
    QVERIFY(!QFile::exists(run.target));
}

void TestDownloader::progressMovesUpToTheTotal()
{
    FileDownload run;
    QVERIFY(run.server.start());
    const QByteArray body(48 * 1024, 'x');
    // 48 KiB delivered slowly, so several progress reports arrive while the body comes in.
    run.server.serveSlowly(QStringLiteral("/slow"), body, kBinary, 4096, 20);
    run.server.serve(QStringLiteral("/other"), kFileBody, kBinary);
    const QString other = run.dir.filePath(QStringLiteral("other.bin"));

    QVERIFY(run.downloader.readyToDownload(run.url("/slow"), run.target, kMaxRedirects, true));
    // One at a time: a second download is refused, silently.
    QVERIFY(!run.downloader.readyToDownload(run.url("/other"), other, kMaxRedirects, true));

    QVERIFY(run.completed.wait(kWait));
    QCOMPARE(run.failed.size(), 0);
    // The refused second download reports neither success nor failure.
    QCOMPARE(run.completed.size(), 1);
    QCOMPARE(run.length.size(), 1);
    QCOMPARE(run.length.first().first().toLongLong(), qint64(body.size()));
    const QList<int> values = run.progressValues();
    // More than two values, so the check covers progress during the body and not just a start and
    // an end.
    QVERIFY2(values.size() > 2, "progress should be reported while the body arrives");
    for (qsizetype i = 1; i < values.size(); ++i)
        QVERIFY2(values.at(i) >= values.at(i - 1), "progress went back");
    QVERIFY(values.first() < values.last());
    // progressUnits(49152, 49152) stays 49152, since the total is below the int limit.
    QCOMPARE(values.last(), Downloader::progressUnits(body.size(), body.size()));
    QCOMPARE(readAll(run.target), body);
    // The refused download never wrote its file.
    QVERIFY(!QFile::exists(other));
}

// A checksum set for one file must not fail the next download, which has none.
void TestDownloader::expectedChecksumIsForOneFile()
{
    FileDownload run;
    QVERIFY(run.server.start());
    run.server.serve(QStringLiteral("/first"), kFileBody, kBinary);
    run.server.serve(QStringLiteral("/second"), kOldBody, kBinary);
    // Set before the first download only; it matches the first file.
    run.downloader.setExpectedSha256(sha256(kFileBody));
    QVERIFY(run.downloader.readyToDownload(run.url("/first"), run.target, kMaxRedirects, true));
    QVERIFY(run.completed.wait(kWait));

    // The second file is kOldBody and no checksum is set again. A checksum carried over would fail
    // it on SHA-256.
    QVERIFY(run.downloader.readyToDownload(run.url("/second"), run.target, kMaxRedirects, true));

    // The spy waits for a new signal, so this is the second completion.
    QVERIFY(run.completed.wait(kWait));
    QCOMPARE(run.failed.size(), 0);
    QCOMPARE(readAll(run.target), kOldBody);
}

void TestDownloader::progressUnitsFitAnInt_data()
{
    // The expected units fit a divisor of the total over INT_MAX, rounded up, applied to the
    // bytes. A total at or below INT_MAX gives 1.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("units");
    // 10737418240 bytes.
    const qint64 tenGiB = qint64(10) * 1024 * 1024 * 1024;
    QTest::newRow("small total, unscaled") << qint64(50) << qint64(100) << 50;
    QTest::newRow("total at the int limit") << kIntMax << kIntMax << int(kIntMax);
    // 2147483648 over INT_MAX rounds up to 2, so the units are 1073741824.
    QTest::newRow("total just beyond the int limit")
        << kIntMax + 1 << kIntMax + 1 << int((kIntMax + 1) / 2);
    // 10737418240 / 5 is 2147483648, one past INT_MAX, so the divisor is 6 and gives 1789569706.
    QTest::newRow("10 GiB, all of it") << tenGiB << tenGiB << int(tenGiB / 6);
    QTest::newRow("10 GiB, half of it") << tenGiB / 2 << tenGiB << int(tenGiB / 2 / 6);
    // With no known total the bytes are capped at INT_MAX.
    QTest::newRow("unknown total, beyond the int limit") << tenGiB << qint64(-1) << int(kIntMax);
}

void TestDownloader::progressUnitsFitAnInt()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, total);
    QFETCH(int, units);
    QCOMPARE(Downloader::progressUnits(bytes, total), units);
}

// Only a core application is created. QSignalSpy::wait still needs its event loop to deliver the
// network signals.
QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
