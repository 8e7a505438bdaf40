// Downloads from a local HTTPS server whose certificate a test authority
// signed: what is fetched, and what is refused.
#include <QSignalSpy>
#include <QTest>

#include "ovlibrary/storage/downloader.h"
#include "testhttpsserver.h"

namespace {

constexpr int kWait = 10000;
const QString kPath = QStringLiteral("/Custom/Test/TestDevice.json");
const QByteArray kBody = R"({"DeviceList":[]})";

} // namespace

class TestDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fetchesOverCheckedHttps();
    void refusesWhatItCannotTrust_data();
    void refusesWhatItCannotTrust();
};

void TestDownloader::initTestCase()
{
    QVERIFY(TestHttpsServer::trustTestAuthority());
}

void TestDownloader::fetchesOverCheckedHttps()
{
    TestHttpsServer server;
    QVERIFY(server.start());
    server.serve(kPath, kBody);
    Downloader downloader;
    QSignalSpy done(&downloader, &Downloader::sigAppInformationDownloaded);
    QSignalSpy failed(&downloader, &Downloader::sigAppInformationFailed);
    const QUrl url(server.baseUrl() + kPath);

    downloader.downloadAppInformation(url);

    QVERIFY(done.wait(kWait));
    QCOMPARE(done.first(), (QList<QVariant>{url, kBody}));
    QCOMPARE(failed.size(), 0);
}

void TestDownloader::refusesWhatItCannotTrust_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("held");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown authority")
        << false << "https" << false << qint64(1024) << kPath << "SSL handshake failed";
    QTest::newRow("plain http")
        << true << "http" << false << qint64(1024) << kPath << "not an https address";
    QTest::newRow("too large") << true << "https" << false << qint64(kBody.size() - 1) << kPath
                               << "larger than";
    QTest::newRow("no answer in time")
        << true << "https" << true << qint64(1024) << kPath << "no answer within 300 ms";
    QTest::newRow("not found")
        << true << "https" << false << qint64(1024) << "/missing.json" << "Not Found";
}

void TestDownloader::refusesWhatItCannotTrust()
{
    QFETCH(bool, trusted);
    QFETCH(QString, scheme);
    QFETCH(bool, held);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    TestHttpsServer server;
    QVERIFY(server.start(trusted));
    server.serve(kPath, kBody);
    if (held)
        server.hold();
    Downloader downloader;
    // Only the held server is meant to run out of time.
    downloader.setTimeout(held ? 300 : kWait);
    downloader.setMaxBytes(maxBytes);
    QSignalSpy done(&downloader, &Downloader::sigAppInformationDownloaded);
    QSignalSpy failed(&downloader, &Downloader::sigAppInformationFailed);
    QUrl url(server.baseUrl() + path);
    url.setScheme(scheme);

    downloader.downloadAppInformation(url);

    QCOMPARE(failed.size(), 0); // never answered before the call returns
    QVERIFY(failed.wait(kWait));
    QCOMPARE(failed.first().first().toUrl(), url);
    QVERIFY2(failed.first().last().toString().contains(reason),
             qPrintable(failed.first().last().toString()));
    QVERIFY(!done.wait(200));
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
