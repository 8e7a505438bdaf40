/*
 * Tests Utilities' outgoing HTTP requests and its opening of web and file addresses, with no
 * outside network or browser. A local TinyHttpServer records each request and answers with a
 * chosen status and body size. recordMessage collects critical log lines, so tests can check what
 * was logged. init makes a fresh server and registers a UrlRecorder as the QDesktopServices
 * handler for each scheme in kSchemes; cleanup unregisters them. Tests that need an open to fail
 * remove a handler and run only on the offscreen platform.
 */
#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "urlrecorder.h"
#include "OVCommon/src/utilities.h"

namespace {

// A parsed request: the request line and the headers, without the body.
struct ReceivedRequest
{
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

// Answers every request with a fixed status and no body, then closes.
class TinyHttpServer : public QObject
{
    Q_OBJECT

public:
    // The slot is connected before listening, so no early connection is missed. Port 0 lets the
    // system pick a free port.
    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &TinyHttpServer::onNewConnection);
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString address(const QString &pathAndQuery, const QString &userInfo = QString()) const
    {
        const QString user = userInfo.isEmpty() ? QString() : userInfo + "@";
        return "http://" + user + "127.0.0.1:" + QString::number(m_server.serverPort())
            + pathAndQuery;
    }

    // Tests set status and bodySize before making a request, and read requests afterwards.
    QList<ReceivedRequest> requests;
    int status = 200;
    qint64 bodySize = 0; // bytes of body each answer carries

private:
    void onNewConnection()
    {
        // The loop takes every pending connection. Each socket gets its own buffer, held by the
        // lambda so it lives as long as the connection. Sockets delete themselves on disconnect.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, buffer] { onReadyRead(socket, *buffer); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void onReadyRead(QTcpSocket *socket, QByteArray &buffer)
    {
        // Data can arrive in pieces, so it builds up until the blank line that ends the headers.
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Lines are split on '\n' and trimmed to drop the '\r'. Header lines with no colon, or a
        // colon first, are skipped.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        ReceivedRequest request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        requests.append(request);
        buffer.clear();
        // Any status other than 200 is sent with the reason "Not Found".
        const QByteArray reason = status == 200 ? "OK" : "Not Found";
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason
                      + "\r\nContent-Length: " + QByteArray::number(bodySize)
                      + "\r\nConnection: close\r\n\r\n");
        // The body is bodySize bytes of 'x', after which the server closes the connection.
        socket->write(QByteArray(bodySize, 'x'));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

// Messages may come from any thread, so the mutex guards the list.
QMutex g_logMutex;
// The list is never cleared, so it holds lines from earlier tests in the same run.
QStringList g_criticalLines;
QtMessageHandler g_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg) {
        QMutexLocker locker(&g_logMutex);
        g_criticalLines.append(message);
    }
    // Messages are passed on to the previous handler, so they still appear in the test output.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QStringList criticalLinesContaining(const QString &text)
{
    QMutexLocker locker(&g_logMutex);
    // filter matches substrings, case-sensitively.
    return g_criticalLines.filter(text);
}

const QStringList kSchemes = {"http", "https", "file"};

} // namespace

class TestWebRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestMethods_data();
    void requestMethods();
    void failedRequestLogHidesCredentials();
    void oversizedReplyIsAbandoned();

    void openWebUrl_data();
    void openWebUrl();
    void openWebUrlFallsBackToHttps();
    void failedWebUrlLogHidesCredentials();

    void openFileUrl_data();
    void openFileUrl();
    void openFileNeedsExistingPath();
    void failedFileUrlIsLogged();

private:
    void requireOffscreen();

    std::unique_ptr<TinyHttpServer> m_server;
    std::unique_ptr<UrlRecorder> m_recorder;
};

void TestWebRequests::initTestCase()
{
    // Test mode keeps standard-path writes out of the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    g_previousHandler = qInstallMessageHandler(recordMessage);
}

void TestWebRequests::init()
{
    // A fresh server each test means its requests list starts empty.
    m_server = std::make_unique<TinyHttpServer>();
    QVERIFY(m_server->listen());
    // Every scheme in use has a handler, so no test ever reaches a real browser.
    m_recorder = std::make_unique<UrlRecorder>();
    for (const QString &scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, m_recorder.get(), "open");
}

void TestWebRequests::cleanup()
{
    // Every scheme is unset, including any a test already removed.
    for (const QString &scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// Without a handler, only a platform that cannot open anything keeps a
// failing attempt away from a real browser.
void TestWebRequests::requireOffscreen()
{
    if (QGuiApplication::platformName() != "offscreen")
        QSKIP("failed opening is only tested on the offscreen platform");
}

void TestWebRequests::requestMethods_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("expected");

    // Method values 2 and 7 both send GET.
    QTest::newRow("0 GET") << 0 << QByteArray("GET");
    QTest::newRow("1 POST") << 1 << QByteArray("POST");
    QTest::newRow("2 GET (website action)") << 2 << QByteArray("GET");
    QTest::newRow("3 PUT") << 3 << QByteArray("PUT");
    QTest::newRow("4 DELETE") << 4 << QByteArray("DELETE");
    QTest::newRow("7 GET") << 7 << QByteArray("GET");
}

void TestWebRequests::requestMethods()
{
    QFETCH(int, method);
    QFETCH(QByteArray, expected);

    const QString trimmed = m_server->address("/hook?a=1");
    QString url = "  " + trimmed + "\t\n";
    // The url is passed by reference and trimmed in place.
    Utilities::sendHttpReqult(url, method);
    QCOMPARE(url, trimmed);

    // The request is asynchronous, so the test waits up to 10 seconds for it to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.size(), 1, 10000);
    const ReceivedRequest request = m_server->requests.first();
    QCOMPARE(request.method, expected);
    QCOMPARE(request.target, QByteArray("/hook?a=1"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
}

void TestWebRequests::failedRequestLogHidesCredentials()
{
    m_server->status = 404;
    QString url = m_server->address("/missing?token=abc", "user:secret");
    Utilities::sendHttpReqult(url, 2);

    const QString prefix = "request protobufHttp found error ... code: 404 ";
    // A 404 leads to exactly one critical line with this prefix.
    QTRY_COMPARE_WITH_TIMEOUT(criticalLinesContaining(prefix).size(), 1, 10000);
    const QString line = criticalLinesContaining(prefix).first();
    // The line has a line break, and it has neither the password nor the query. The server still
    // got the full target, so only the logged text leaves them out.
    QVERIFY2(line.contains('\n'), qPrintable(line));
    QVERIFY2(!line.contains("secret") && !line.contains("token"), qPrintable(line));
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(m_server->requests.first().target, QByteArray("/missing?token=abc"));
}

// The body is dropped as it comes; past 1 MiB the request is given up.
void TestWebRequests::oversizedReplyIsAbandoned()
{
    // A 4 MiB body, four times the limit.
    m_server->bodySize = 4 * 1024 * 1024;
    QString url = m_server->address("/big");
    Utilities::sendHttpReqult(url, 2);

    // A cancelled reply is logged with status 200 followed by QNetworkReply's cancelled error
    // code.
    const QString cancelled = "request protobufHttp found error ... code: 200 "
                              + QString::number(QNetworkReply::OperationCanceledError);
    QTRY_COMPARE_WITH_TIMEOUT(criticalLinesContaining(cancelled).size(), 1, 10000);
}

void TestWebRequests::openWebUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("no scheme, white space")
        << " \texample.org/x \n" << QUrl("http://example.org/x");
    QTest::newRow("http") << "http://example.org/a?b=1" << QUrl("http://example.org/a?b=1");
    QTest::newRow("https") << "https://example.org/y" << QUrl("https://example.org/y");
    // Only a lower-case scheme counts as one.
    QTest::newRow("upper-case scheme")
        << "HTTP://example.org/z" << QUrl("http://HTTP://example.org/z");
}

void TestWebRequests::openWebUrl()
{
    QFETCH(QString, address);
    QFETCH(QUrl, expected);

    Utilities::openWebUrl(address);

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->urls().size(), 1, 5000);
    QCOMPARE(m_recorder->urls().first(), expected);
}

void TestWebRequests::openWebUrlFallsBackToHttps()
{
    requireOffscreen();
    // With no http handler, opening fails on offscreen, and the same address is then opened as
    // https.
    QDesktopServices::unsetUrlHandler("http");

    Utilities::openWebUrl("example.org/x");

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->urls().size(), 1, 5000);
    QCOMPARE(m_recorder->urls().first(), QUrl("https://example.org/x"));
}

void TestWebRequests::failedWebUrlLogHidesCredentials()
{
    requireOffscreen();
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");

    // The address has user info, a query and a fragment, and none of them may reach the log.
    Utilities::openWebUrl("user:secret@example.org/x?token=abc#part");

    const QString expected = QString::fromUtf8("operator() Cannot open the web address: https://example.org/x");
    QTRY_COMPARE_WITH_TIMEOUT(criticalLinesContaining(expected).size(), 1, 5000);
    // Only the https attempt is logged, once.
    QCOMPARE(criticalLinesContaining(QString::fromUtf8("Cannot open the web address")).size(), 1);
    QVERIFY(criticalLinesContaining("secret").isEmpty());
}

void TestWebRequests::openFileUrl_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QUrl>("expected");

    // Surrounding white space is trimmed; the space inside the path stays.
    QTest::newRow("absolute path") << "  /tmp/some file.txt \n"
                                   << QUrl("file:///tmp/some file.txt");
    QTest::newRow("file address kept") << "file:///tmp/x" << QUrl("file:///tmp/x");
}

void TestWebRequests::openFileUrl()
{
    QFETCH(QString, path);
    QFETCH(QUrl, expected);

    Utilities::openFileUrl(path);

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->urls().size(), 1, 5000);
    QCOMPARE(m_recorder->urls().first(), expected);
}

void TestWebRequests::openFileNeedsExistingPath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The missing file is tried first. The first recorded URL is the directory, so the missing
    // path opened nothing.
    Utilities::openFile(dir.filePath("missing.txt"));
    Utilities::openFile(dir.path());

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->urls().size(), 1, 5000);
    QCOMPARE(m_recorder->urls().first(), QUrl::fromLocalFile(dir.path()));
}

void TestWebRequests::failedFileUrlIsLogged()
{
    requireOffscreen();
    QDesktopServices::unsetUrlHandler("file");

    // With no file handler, the failure is logged with the full file address.
    Utilities::openFileUrl("/nowhere/report.pdf");

    const QString expected =
        QString::fromUtf8("operator() Cannot open the file address: file:///nowhere/report.pdf");
    QTRY_COMPARE_WITH_TIMEOUT(criticalLinesContaining(expected).size(), 1, 5000);
}

QTEST_MAIN(TestWebRequests)
#include "tst_webrequests.moc"
