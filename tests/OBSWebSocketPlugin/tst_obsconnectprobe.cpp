// The one-attempt TCP probe against real loopback ports: one that listens,
// one that refuses, one whose queue is full and so never answers.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "OBSWebSocketPlugin/obsconnectprobe.h"

namespace {

// A generous bound for any wait whose event is expected, so a slow machine does not fail a passing
// test.
constexpr int kWait = 10000;
// The probe's time-out in the queue-full case, and the wait used to show that no further signal
// comes.
constexpr int kProbeTimeoutMs = 500;

// Listens on a port the system chooses and closes it when the server leaves scope, so the port is
// free and is expected to refuse. It returns 0 when listening fails, which is checked later.
quint16 refusingPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}

} // namespace

class TestOBSConnectProbe : public QObject
{
    Q_OBJECT

private slots:
    void results_data();
    void results();
    void openConnectionIsClosed();
    void cancelledOrRestartedProbeGivesOneResult();
};

void TestOBSConnectProbe::results_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<OBSConnectProbe::Result>("result");
    QTest::addColumn<QString>("reason");
    QTest::newRow("listening") << "listening" << OBSConnectProbe::Result::Open << QString();
    QTest::newRow("refusing") << "refusing" << OBSConnectProbe::Result::Closed << "Connection refused";
    QTest::newRow("queue full") << "queue full" << OBSConnectProbe::Result::TimedOut << QString();
    // An empty host gives Unknown with Qt's reason text, even though the port is valid.
    QTest::newRow("no host") << "no host" << OBSConnectProbe::Result::Unknown << "No host name given";
}

void TestOBSConnectProbe::results()
{
    QFETCH(QString, target);
    QFETCH(OBSConnectProbe::Result, result);
    QFETCH(QString, reason);
    QTcpServer server;
    QTcpSocket waiting;
    // The refusing port is the default; the listening cases replace it with their own server's
    // port.
    quint16 port = refusingPort();
    if (target == "queue full")
        server.setListenBacklogSize(0); // holds one connection; further ones go unanswered
    if (target == "listening" || target == "queue full") {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        port = server.serverPort();
    }
    if (target == "queue full") {
        // The server stops accepting, so `waiting` takes the single queue slot and the probe's
        // connection is left without an answer.
        server.pauseAccepting();
        waiting.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(waiting.waitForConnected(kWait));
    }
    QVERIFY(port != 0);

    // Short only where the time-out is the outcome: a busy machine must not
    // turn a refusal into one.
    OBSConnectProbe probe(target == "queue full" ? kProbeTimeoutMs : kWait);
    QSignalSpy finished(&probe, &OBSConnectProbe::finished);
    probe.start(target == "no host" ? QString() : QStringLiteral("127.0.0.1"), port);
    QVERIFY(probe.isRunning());
    QCOMPARE(finished.size(), 0); // never from within start()
    QVERIFY(finished.wait(kWait));
    // The first argument of finished is the result and the second is the reason text.
    QCOMPARE(finished.first().at(0).value<OBSConnectProbe::Result>(), result);
    QCOMPARE(finished.first().at(1).toString(), reason);
    QVERIFY(!probe.isRunning());
}

// What got through is closed: the host sees a connection that ends.
void TestOBSConnectProbe::openConnectionIsClosed()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    OBSConnectProbe probe(kWait);
    QSignalSpy finished(&probe, &OBSConnectProbe::finished);
    // Uses a host name rather than an address, so the lookup path is also exercised.
    probe.start(QStringLiteral("localhost"), server.serverPort());
    QSignalSpy arrived(&server, &QTcpServer::newConnection);
    QVERIFY(arrived.wait(kWait));
    QTcpSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);
    // Polls until the server side sees the probe close its connection.
    QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, kWait);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<OBSConnectProbe::Result>(), OBSConnectProbe::Result::Open);
}

void TestOBSConnectProbe::cancelledOrRestartedProbeGivesOneResult()
{
    const quint16 refusing = refusingPort();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    OBSConnectProbe probe(kWait);
    QSignalSpy finished(&probe, &OBSConnectProbe::finished);
    probe.start(QStringLiteral("127.0.0.1"), refusing);
    // After cancel no finished signal comes at all, which the wait below checks for
    // kProbeTimeoutMs.
    probe.cancel();
    QVERIFY(!probe.isRunning());
    QVERIFY(!finished.wait(kProbeTimeoutMs));

    probe.start(QStringLiteral("127.0.0.1"), refusing);
    // Restarting replaces the refusing attempt: only the second target's Open is reported, exactly
    // once.
    probe.start(QStringLiteral("127.0.0.1"), server.serverPort());
    QVERIFY(finished.wait(kWait));
    QVERIFY(!finished.wait(kProbeTimeoutMs));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).value<OBSConnectProbe::Result>(), OBSConnectProbe::Result::Open);
}

QTEST_GUILESS_MAIN(TestOBSConnectProbe)
#include "tst_obsconnectprobe.moc"
