// How the program and its plugins end: SIGTERM, SIGINT and SIGHUP end the event
// loop so that the plugins are released, and a plugin process never
// outlives the process that started it, even one killed outright.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include "testsupport.h"

namespace {

using namespace TestSupport;

constexpr int kWait = 10000;

// True once `pid` handles `signal` itself (SigCgt of /proc/<pid>/status).
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

} // namespace

class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void orvaneEndsCleanly_data();
    void orvaneEndsCleanly();
    void pluginsEndWithTheirOwner_data();
    void pluginsEndWithTheirOwner();
};

void TestQuitSignals::orvaneEndsCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestQuitSignals::orvaneEndsCleanly()
{
    QFETCH(int, signal);
    QProcess orvane;
    orvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    orvane.start(QStringLiteral(OV_ORVANE));
    QVERIFY(orvane.waitForStarted(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(catches(orvane.processId(), signal), kWait);

    QCOMPARE(::kill(pid_t(orvane.processId()), signal), 0);
    QVERIFY(orvane.waitForFinished(kWait));
    QCOMPARE(orvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orvane.exitCode(), 0);
}

void TestQuitSignals::pluginsEndWithTheirOwner_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("released"); // the owner ended cleanly and released its plugins
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("SIGINT") << int(SIGINT) << true;
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
}

void TestQuitSignals::pluginsEndWithTheirOwner()
{
    QFETCH(int, signal);
    QFETCH(bool, released);
    // A plugin that ignores SIGTERM and its connection: only being killed ends it.
    QTemporaryDir dir;
    const QString folder = dir.filePath("plugins/stubborn.ovPlugin");
    QVERIFY(writeBytes(folder + "/run.sh", "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.2; done\n", true));
    QVERIFY(writeBytes(folder + "/manifest.json",
                       R"({"Name":"stubborn","CodePath":"run.sh","Actions":[{"UUID":"com.example.stubborn"}]})"));

    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(QStringLiteral(OV_PLUGIN_OWNER), {dir.filePath("plugins")});
    QTRY_VERIFY_WITH_TIMEOUT(owner.canReadLine() && owner.peek(4096).contains("ready\n"), kWait);
    const QList<QByteArray> lines = owner.readAll().split('\n');
    QCOMPARE(lines.value(0).left(4), QByteArray("pid "));
    const qint64 plugin = lines.value(0).mid(4).toLongLong();
    QVERIFY(plugin > 0 && isAlive(plugin));

    QCOMPARE(::kill(pid_t(owner.processId()), signal), 0);
    QVERIFY(owner.waitForFinished(kWait));
    if (released) {
        QCOMPARE(owner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(owner.exitCode(), 0);
        QVERIFY(owner.readAll().contains("released"));
    } else {
        QCOMPARE(owner.exitStatus(), QProcess::CrashExit);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(plugin), kWait);
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_ovquitsignals.moc"
