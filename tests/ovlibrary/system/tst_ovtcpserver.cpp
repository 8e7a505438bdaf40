// The server of the network keypads against real TCP clients on 127.0.0.1:
// the hello, key messages, the cap on clients, bad input, and where it
// listens.
#include <QHostAddress>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include "devicecanvas/ovnetworkkeysettings.h"
#include "ovlibrary/system/ovtcpserver.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

namespace {

// Upper bound in milliseconds for every wait in these tests, and the default for both server time
// limits; the tests that check a limit set shorter ones so that they finish well inside this
// bound.
constexpr int kWait = 5000;
// One complete, newline-terminated hello. Tests split it or join it with key messages to check
// that the server frames messages by newline and not by packet; its three values are the ones
// compared with the sigClientConnected arguments and the log.
const QByteArray kHello = R"({"event":"hello","VID":"5548","PID":"6670","DeviceID":"SAMBREX"})" "\n";

// True when any captured sigPrintLog line contains the text as a substring, false for an empty
// spy; substring matching lets a test check a prefix such as "closed: a hello without".
bool logged(const QSignalSpy &log, const QString &text)
{
    for (const QList<QVariant> &line : log) {
        if (line.first().toString().contains(text))
            return true;
    }
    return false;
}

} // namespace

// init builds a fresh server for each test and each data row, so spies, client counts and time
// limits never carry over.
class TestOVTcpServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void helloAdmitsAndKeysArrive();
    void keyMessagesBeforeHelloAreDropped();
    void badInputClosesTheClient_data();
    void badInputClosesTheClient();
    void eachMessageHasItsOwnTimeLimit();
    void clientsAreCapped();
    void startsOnlyInTheEditionWithNetworkKeypads_data();
    void startsOnlyInTheEditionWithNetworkKeypads();

private:
    // Returns null when the connection is not made within kWait, which every caller checks with
    // QVERIFY.
    std::unique_ptr<QTcpSocket> connectClient();

    std::unique_ptr<OVTcpServer> m_server;
};

void TestOVTcpServer::initTestCase()
{
    // When the private home cannot be set up, the whole run fails with a message saying how the
    // test must be started.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestOVTcpServer::init()
{
    // Generous by default, so that a loaded machine closes nobody; the tests
    // of the time limits shorten them.
    m_server = std::make_unique<OVTcpServer>();
    // The first argument is the time allowed for the hello and the second the time to complete one
    // message, both in milliseconds: with (300, 200) the close reasons read "no hello within 300
    // ms" and "message not completed within 200 ms".
    m_server->setTimeouts(kWait, kWait);
    // Port 0 lets the system pick a free port, which connectClient reads back through serverPort;
    // 2 is the client cap whose refusal is logged as "refused: 2 clients already".
    QVERIFY(m_server->start(QHostAddress::LocalHost, 0, 2));
}

void TestOVTcpServer::cleanup()
{
    m_server.reset();
}

std::unique_ptr<QTcpSocket> TestOVTcpServer::connectClient()
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    if (!client->waitForConnected(kWait))
        return nullptr;
    return client;
}

void TestOVTcpServer::helloAdmitsAndKeysArrive()
{
    QSignalSpy connected(m_server.get(), &OVTcpServer::sigClientConnected);
    QSignalSpy down(m_server.get(), &OVTcpServer::sigClientKeyDown);
    QSignalSpy up(m_server.get(), &OVTcpServer::sigClientKeyUp);
    QSignalSpy gone(m_server.get(), &OVTcpServer::sigClientDisconnected);
    QSignalSpy log(m_server.get(), &OVTcpServer::sigPrintLog);
    // The later 800 ms of silence outlasts both of these limits, so any close during it would come
    // from a limit wrongly applied to an admitted client.
    m_server->setTimeouts(300, 600);
    std::unique_ptr<QTcpSocket> client = connectClient();
    QVERIFY(client);

    // Messages may arrive split anywhere and several in one packet.
    client->write(kHello.left(10));
    client->flush();
    client->write(kHello.mid(10) + R"({"event":"keyDown","location":3})" "\n" R"({"event":"keyUp",)");
    client->flush();
    // Waiting for the keyDown before sending the rest of the keyUp checks that the partial keyUp
    // stayed buffered while the earlier messages were handled.
    QTRY_COMPARE_WITH_TIMEOUT(down.size(), 1, kWait);
    client->write(R"("location":3})" "\n");
    QTRY_COMPARE_WITH_TIMEOUT(up.size(), 1, kWait);

    QCOMPARE(connected.size(), 1);
    // The first argument of sigClientConnected is the server-side socket; the key signals carry
    // the same pointer, then the location, then 1 for down or 0 for up.
    auto *socket = connected.first().at(0).value<QTcpSocket *>();
    QVERIFY(socket);
    QCOMPARE(connected.first().mid(1),
             (QList<QVariant>{QString("5548"), QString("6670"), QString("SAMBREX")}));
    QCOMPARE(down.first(), (QList<QVariant>{QVariant::fromValue(socket), 3, 1}));
    QCOMPARE(up.first(), (QList<QVariant>{QVariant::fromValue(socket), 3, 0}));
    QVERIFY(logged(log, "admitted: VID 5548, PID 6670, DeviceID SAMBREX"));
    // An admitted client may stay silent longer than any timeout.
    QSignalSpy closed(client.get(), &QTcpSocket::disconnected);
    // wait returns false when disconnected was not emitted within 800 ms.
    QVERIFY(!closed.wait(800));

    client->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, kWait);
    QCOMPARE(gone.first().first().value<QTcpSocket *>(), socket);
    QCOMPARE(m_server->clientCount(), 0);
}

void TestOVTcpServer::keyMessagesBeforeHelloAreDropped()
{
    QSignalSpy connected(m_server.get(), &OVTcpServer::sigClientConnected);
    QSignalSpy down(m_server.get(), &OVTcpServer::sigClientKeyDown);
    QSignalSpy log(m_server.get(), &OVTcpServer::sigPrintLog);
    std::unique_ptr<QTcpSocket> client = connectClient();
    QVERIFY(client);

    const QByteArray early = R"({"event":"keyDown","location":1})" "\n";
    // Three identical early key messages, yet only one "dropped" log line is expected below.
    client->write(early + early + early);
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, "dropped: no hello yet"), kWait);
    // Of all key messages, only the one after the hello counts: location 2 arrives while the three
    // location-1 keys never do, so down ends with exactly one entry.
    client->write(kHello + R"({"event":"keyDown","location":2})" "\n");
    QTRY_COMPARE_WITH_TIMEOUT(down.size(), 1, kWait);
    QCOMPARE(down.first().at(1).toInt(), 2);
    QCOMPARE(connected.size(), 1);
    // A flood of early keys fills no log.
    int dropLines = 0;
    for (const QList<QVariant> &line : log)
        dropLines += line.first().toString().contains("dropped") ? 1 : 0;
    QCOMPARE(dropLines, 1);
}

// Each row writes its bytes once after connecting. admittedFirst says whether the hello was
// accepted before the close, so that sigClientConnected and sigClientDisconnected each fire once;
// reason is the text expected after "closed: " in the log.
void TestOVTcpServer::badInputClosesTheClient_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("admittedFirst");
    QTest::addColumn<QString>("reason");
    QTest::newRow("garbage") << QByteArray("hello world\n") << false << "not a JSON object";
    QTest::newRow("JSON array") << QByteArray("[1,2]\n") << false << "not a JSON object";
    QTest::newRow("unknown event") << QByteArray(R"({"event":"reboot"})" "\n") << false
                                   << "unknown event";
    QTest::newRow("hello without DeviceID")
        << QByteArray(R"({"event":"hello","VID":"5548","PID":"6670"})" "\n") << false
        << "a hello without";
    QTest::newRow("VID not hexadecimal")
        << QByteArray(R"({"event":"hello","VID":"55G8","PID":"6670","DeviceID":"X"})" "\n")
        << false << "a hello without";
    // A DeviceID of 65 characters is refused as a bad hello.
    QTest::newRow("DeviceID too long")
        << QByteArray(R"({"event":"hello","VID":"5548","PID":"6670","DeviceID":")" + QByteArray(65, 'x')
                      + "\"}\n")
        << false << "a hello without";
    // One byte over kMaxMessageBytes with no newline is closed as oversized rather than by the 200
    // ms message limit.
    QTest::newRow("oversized") << QByteArray(OVTcpServer::kMaxMessageBytes + 1, '{') << false
                               << "message longer than";
    // No newline: the 200 ms message limit ends this before the 300 ms hello limit would.
    QTest::newRow("truncated") << QByteArray(R"({"event":"hel)") << false
                               << "message not completed within 200 ms";
    // Nothing is sent, so only the 300 ms hello limit can close the client.
    QTest::newRow("no hello") << QByteArray() << false << "no hello within 300 ms";
    QTest::newRow("location not a number")
        << kHello + R"({"event":"keyDown","location":"3"})" "\n" << true << "a key message without a location";
    QTest::newRow("location negative")
        << kHello + R"({"event":"keyUp","location":-1})" "\n" << true << "a key message without a location";
    QTest::newRow("second hello") << kHello + kHello << true << "a second hello";
}

void TestOVTcpServer::badInputClosesTheClient()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, admittedFirst);
    QFETCH(QString, reason);
    // Changing these limits requires changing the numbers in the "truncated" and "no hello"
    // reasons.
    m_server->setTimeouts(300, 200);
    QSignalSpy connected(m_server.get(), &OVTcpServer::sigClientConnected);
    QSignalSpy gone(m_server.get(), &OVTcpServer::sigClientDisconnected);
    QSignalSpy keys(m_server.get(), &OVTcpServer::sigClientKeyDown);
    QSignalSpy log(m_server.get(), &OVTcpServer::sigPrintLog);
    std::unique_ptr<QTcpSocket> client = connectClient();
    QVERIFY(client);
    QSignalSpy closed(client.get(), &QTcpSocket::disconnected);

    client->write(bytes);
    client->flush();

    QVERIFY(closed.wait(kWait));
    // On failure the last log line is printed, to show which reason was given instead.
    QVERIFY2(logged(log, "closed: " + reason), qPrintable(log.last().first().toString()));
    // A client closed before admission emits neither signal; an admitted one emits each exactly
    // once.
    QCOMPARE(connected.size(), admittedFirst ? 1 : 0);
    QCOMPARE(gone.size(), admittedFirst ? 1 : 0);
    // Even in the rows where a key message follows the hello, a rejected key emits no keyDown.
    QCOMPARE(keys.size(), 0);
    QCOMPARE(m_server->clientCount(), 0);
}

// A message begun in the packet that ends the one before it has the whole
// time limit; the limit is not counted from the earlier message's start.
void TestOVTcpServer::eachMessageHasItsOwnTimeLimit()
{
    QSignalSpy connected(m_server.get(), &OVTcpServer::sigClientConnected);
    QSignalSpy down(m_server.get(), &OVTcpServer::sigClientKeyDown);
    // The per-message limit is 2000 ms; the hello limit stays at kWait.
    m_server->setTimeouts(kWait, 2000);
    std::unique_ptr<QTcpSocket> client = connectClient();
    QVERIFY(client);
    QSignalSpy closed(client.get(), &QTcpSocket::disconnected);

    client->write(kHello + R"({"event":"keyDown",)");
    QVERIFY(connected.wait(kWait));
    // The keyDown begun with the hello has now been open for about 1 s without being closed.
    QVERIFY(!closed.wait(1000));
    // This write completes the first keyDown and begins the second one in the same packet.
    client->write(R"("location":1})" "\n" R"({"event":"keyDown",)");
    QVERIFY(down.wait(kWait));
    // By now the first keyDown began more than 1000 + 1400 = 2400 ms ago, so a limit counted from
    // that start would already have closed the client at 2000 ms.
    QVERIFY(!closed.wait(1400));
    client->write(R"("location":2})" "\n");

    QTRY_COMPARE_WITH_TIMEOUT(down.size(), 2, kWait);
    QCOMPARE(closed.size(), 0);
}

void TestOVTcpServer::clientsAreCapped()
{
    QSignalSpy log(m_server.get(), &OVTcpServer::sigPrintLog);
    // Neither client sends a hello, yet both count toward clientCount and the cap.
    std::unique_ptr<QTcpSocket> first = connectClient();
    std::unique_ptr<QTcpSocket> second = connectClient();
    QVERIFY(first && second);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->clientCount(), 2, kWait);

    std::unique_ptr<QTcpSocket> third = connectClient();
    QVERIFY(third);
    QSignalSpy thirdClosed(third.get(), &QTcpSocket::disconnected);
    // The third connection is accepted at the TCP level and then closed by the server.
    QVERIFY(thirdClosed.wait(kWait));
    QVERIFY(logged(log, "refused: 2 clients already"));

    first->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->clientCount(), 1, kWait);
    // The spy is made after the first client leaves, so it sees only the fourth client's
    // admission.
    QSignalSpy connected(m_server.get(), &OVTcpServer::sigClientConnected);
    std::unique_ptr<QTcpSocket> fourth = connectClient();
    QVERIFY(fourth);
    fourth->write(kHello);
    QVERIFY(connected.wait(kWait));
}

void TestOVTcpServer::startsOnlyInTheEditionWithNetworkKeypads_data()
{
    // The edition passed to startServer, the optional ListenAddress setting, and whether the
    // server should end up listening.
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QVariant>("address");
    QTest::addColumn<bool>("listens");
    QTest::newRow("other edition") << "Cadmira" << QVariant() << false;
    QTest::newRow("default interface") << "SAMBREX" << QVariant() << true;
    QTest::newRow("not an address") << "SAMBREX" << QVariant("0.0.0.0.0") << true;
}

void TestOVTcpServer::startsOnlyInTheEditionWithNetworkKeypads()
{
    QFETCH(QString, edition);
    QFETCH(QVariant, address);
    QFETCH(bool, listens);
    {
        // QSettings writes its changes when it is destroyed, so the block closes before
        // startServer reads the file; a port of 0 lets the system pick a free one.
        QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
        settings.setValue("NetworkKeys/Port", 0);
        if (address.isValid())
            settings.setValue("NetworkKeys/ListenAddress", address);
        else
            settings.remove("NetworkKeys/ListenAddress");
    }
    OVTcpServer server;

    QCOMPARE(OVNetworkKeySettings::startServer(&server, edition), listens);

    QCOMPARE(server.isListening(), listens);
    // Both listening rows end up on 127.0.0.1.
    if (listens)
        QCOMPARE(server.serverAddress(), QHostAddress(QHostAddress::LocalHost));
}

QTEST_GUILESS_MAIN(TestOVTcpServer)
#include "tst_ovtcpserver.moc"
