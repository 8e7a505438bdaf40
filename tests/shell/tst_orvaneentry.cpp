// The Orvane program's start under a real X server: the splash program, the
// per-start log, one instance per user, a stale lock, a restart and the web
// engine's environment. The processes are the real entry with a recorder
// (orvaneprobe).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include "testsupport.h"
#include "xvfbserver.h"

namespace {

// Timeout in milliseconds for process starts, exits and every QTRY wait in this file.
constexpr int kWait = 20000;

// One line of the probe log: the pid before the first space, and everything after that space as
// text.
struct Event
{
    qint64 pid = 0;
    QByteArray text;
};

} // namespace

// init gives every test its own home, where all processes write probe.log; cleanup reads that log
// and kills each process it names.
class TestOrvaneEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartShowsSplashAndWritesLog();
    void secondStartIsHandedOver();
    void staleLockIsTakenOver();
    void restartLeavesOneSuccessorWithTheArguments();
    void missingSplashProgramDoesNotStopStart();
    void webEngineEnvironment_data();
    void webEngineEnvironment();

private:
    QProcessEnvironment environment() const;
    void start(QProcess &process, const QStringList &arguments = {}, const QString &program = QStringLiteral(OV_PROBE));
    QList<Event> events() const;
    bool has(qint64 pid, const QByteArray &text) const;
    QList<QByteArray> of(qint64 pid, const QByteArray &prefix) const;
    void stop(qint64 pid);

    XvfbServer m_xvfb;
    QScopedPointer<QTemporaryDir> m_home;
};

void TestOrvaneEntry::initTestCase()
{
    OV_START_XVFB_OR_SKIP(m_xvfb);
}

void TestOrvaneEntry::init()
{
    // Resetting deletes the previous home, with its probe.log, so events() sees only this test's
    // processes.
    m_home.reset(new QTemporaryDir);
    QVERIFY(m_home->isValid());
}

void TestOrvaneEntry::cleanup()
{
    // Successors are not our children: end every process the log names.
    for (const Event &event : events()) {
        // SIGKILL, since a successor started by the program is not a QProcess child this test can
        // stop.
        if (TestSupport::isAlive(event.pid))
            ::kill(pid_t(event.pid), SIGKILL);
    }
}

// Points HOME, the XDG folders and the probe log into the temporary home and runs on the Xvfb
// display; both remote-debugging variables are removed so only webEngineEnvironment's rows set
// them.
QProcessEnvironment TestOrvaneEntry::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = m_home->path();
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", m_xvfb.display());
    environment.insert("ORVANE_PROBE_LOG", home + "/probe.log");
    environment.remove("QTWEBENGINE_REMOTE_DEBUGGING");
    environment.remove("ORVANE_REMOTE_DEBUGGING");
    return environment;
}

void TestOrvaneEntry::start(QProcess &process, const QStringList &arguments, const QString &program)
{
    // Tests that set their own environment keep it; only a process with none gets the default.
    if (process.processEnvironment().isEmpty())
        process.setProcessEnvironment(environment());
    // The children's output goes straight to the test's own output.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    QVERIFY2(process.waitForStarted(kWait), qPrintable(process.errorString()));
}

// Rereads the file on each call, so QTRY macros calling has or of see lines written meanwhile.
QList<Event> TestOrvaneEntry::events() const
{
    QList<Event> result;
    if (!m_home)
        return result;
    for (const QByteArray &line : TestSupport::readBytes(m_home->filePath("probe.log")).split('\n')) {
        const int blank = line.indexOf(' ');
        if (blank > 0)
            result.append({line.left(blank).toLongLong(), line.mid(blank + 1)});
    }
    return result;
}

bool TestOrvaneEntry::has(qint64 pid, const QByteArray &text) const
{
    for (const Event &event : events()) {
        if (event.pid == pid && event.text == text)
            return true;
    }
    return false;
}

QList<QByteArray> TestOrvaneEntry::of(qint64 pid, const QByteArray &prefix) const
{
    QList<QByteArray> found;
    for (const Event &event : events()) {
        // pid 0 matches every process; for the line splash 5678 and the prefix splash , the result
        // holds 5678.
        if ((pid == 0 || event.pid == pid) && event.text.startsWith(prefix))
            found.append(event.text.mid(prefix.size()));
    }
    return found;
}

void TestOrvaneEntry::stop(qint64 pid)
{
    // kill must accept the SIGTERM, and then the process must be gone within kWait.
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!TestSupport::isAlive(pid), kWait);
}

void TestOrvaneEntry::firstStartShowsSplashAndWritesLog()
{
    QProcess orvane;
    start(orvane);
    const qint64 pid = orvane.processId();
    QTRY_VERIFY_WITH_TIMEOUT(has(pid, "shown splash-gone"), kWait);
    // The splash ran while the window was built, and was ended before it showed.
    const QList<QByteArray> splash = of(pid, "splash ");
    QCOMPARE(splash.size(), 1);
    // The splash line must hold a positive number.
    QVERIFY2(splash.first().toLongLong() > 0, splash.first().constData());
    // Its output goes nowhere rather than into a pipe nobody reads.
    QCOMPARE(of(pid, "splash-output "), QList<QByteArray>{"/dev/null,/dev/null"});

    const QDir logs(m_home->filePath(".local/share/Nevric/Orvane/logs"));
    const QStringList files = logs.entryList({"log-*.txt"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression("^log-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.txt$").match(files.first()).hasMatch());
    // Only the first line is taken; splitting on the newline keeps the carriage return that the
    // pattern below expects at its end.
    const QByteArray firstLine = TestSupport::readBytes(logs.filePath(files.first())).split('\n').first();
    QVERIFY2(QRegularExpression("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] Info: " + QRegularExpression::escape(QT_VERSION_STR) + "\r$")
                 .match(QString::fromUtf8(firstLine))
                 .hasMatch(),
             firstLine.constData());
    stop(pid);
}

void TestOrvaneEntry::secondStartIsHandedOver()
{
    QProcess first;
    start(first);
    QTRY_VERIFY_WITH_TIMEOUT(has(first.processId(), "shown splash-gone"), kWait);

    QProcess second;
    // Started with an argument, unlike the first instance.
    start(second, {"second"});
    const qint64 secondPid = second.processId();
    QVERIFY(second.waitForFinished(kWait));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The first instance must log instanceStarted, while the second must exit with code 0 and
    // never log shown.
    QTRY_VERIFY_WITH_TIMEOUT(has(first.processId(), "instanceStarted"), kWait);
    QVERIFY(of(secondPid, "shown").isEmpty());
    QCOMPARE(first.state(), QProcess::Running);
    stop(first.processId());
}

void TestOrvaneEntry::staleLockIsTakenOver()
{
    QProcess dead;
    start(dead);
    QTRY_VERIFY_WITH_TIMEOUT(has(dead.processId(), "shown splash-gone"), kWait);
    dead.kill(); // lock file and socket stay behind
    QVERIFY(dead.waitForFinished(kWait));

    QProcess heir;
    start(heir);
    QTRY_VERIFY_WITH_TIMEOUT(has(heir.processId(), "shown splash-gone"), kWait);
    // The heir listens where the dead one did: a further start reaches it.
    QProcess third;
    start(third);
    QVERIFY(third.waitForFinished(kWait));
    QCOMPARE(third.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(has(heir.processId(), "instanceStarted"), kWait);
    stop(heir.processId());
}

void TestOrvaneEntry::restartLeavesOneSuccessorWithTheArguments()
{
    // A word with a space and an empty string check that arguments reach the successor unchanged.
    const QStringList arguments = {"alpha", "two words", "--RunInBackground", ""};
    QProcess original;
    QProcessEnvironment env = environment();
    // With this variable the original exits on its own, and its successor logs successor.
    env.insert("ORVANE_PROBE_RESTART", m_home->filePath("restarted"));
    original.setProcessEnvironment(env);
    start(original, arguments);
    const qint64 originalPid = original.processId();
    QVERIFY(original.waitForFinished(kWait));
    QCOMPARE(original.exitStatus(), QProcess::NormalExit);
    QCOMPARE(original.exitCode(), 0);

    qint64 successor = 0;
    // Two shown lines from any process: one from the original and one from its successor.
    QTRY_VERIFY_WITH_TIMEOUT(of(0, "shown").size() >= 2, kWait);
    for (const Event &event : events()) {
        if (event.text == "successor")
            successor = event.pid;
    }
    QVERIFY(successor > 0 && successor != originalPid);
    QVERIFY(has(originalPid, "shown splash-gone"));
    QVERIFY(has(successor, "shown splash-gone"));
    const QList<QByteArray> processArguments = of(successor, "process ");
    QCOMPARE(processArguments.size(), 1);
    // The successor logs its arguments as a JSON array, which must equal those given to the
    // original.
    QCOMPARE(QJsonDocument::fromJson(processArguments.first()).array().toVariantList(),
             QJsonArray::fromStringList(arguments).toVariantList());

    // The successor is the running instance now.
    QProcess later;
    start(later);
    QVERIFY(later.waitForFinished(kWait));
    QCOMPARE(later.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(has(successor, "instanceStarted"), kWait);
    stop(successor);
    // Asked twice, the original started exactly one process.
    QCOMPARE(of(0, "successor").size(), 1);
    // Three processes ran in this test: the original, the successor and the later start.
    QCOMPARE(of(0, "process ").size(), 3);
}

void TestOrvaneEntry::missingSplashProgramDoesNotStopStart()
{
    // A copy of the program in a folder without LaunchBanner, beside the
    // same Resources.
    const QString folder = m_home->filePath("install/bin");
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + "/orvaneprobe";
    QVERIFY(QFile::copy(QStringLiteral(OV_PROBE), program));
    // The copy keeps the program's permissions, so it can still be run.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(OV_PROBE)));
    const QString resources = QFileInfo(QStringLiteral(OV_PROBE)).dir().absoluteFilePath("../Resources");
    // Links Resources beside bin, at the same ../Resources place the installed program has next to
    // its own folder.
    QVERIFY(QFile::link(QDir::cleanPath(resources), m_home->filePath("install/Resources")));

    QProcess orvane;
    start(orvane, {}, program);
    QTRY_VERIFY_WITH_TIMEOUT(has(orvane.processId(), "shown splash-gone"), kWait);
    // With no splash program beside the copy, the probe logs none and the start goes on.
    QCOMPARE(of(orvane.processId(), "splash "), QList<QByteArray>{"none"});
    stop(orvane.processId());
}

void TestOrvaneEntry::webEngineEnvironment_data()
{
    QTest::addColumn<QString>("developerRequest"); // empty: not set
    QTest::addColumn<QString>("disableSandbox");   // empty: not set
    QTest::addColumn<QByteArray>("remoteDebugging");
    QTest::addColumn<QByteArray>("sandboxAfterStart");
    QTest::newRow("product") << QString() << QString() << QByteArray("<unset>") << QByteArray("<unset>");
    QTest::newRow("developer asks") << "1" << QString() << QByteArray("127.0.0.1:23519") << QByteArray("<unset>");
    QTest::newRow("test environment") << QString() << "1" << QByteArray("<unset>") << QByteArray("1");
}

void TestOrvaneEntry::webEngineEnvironment()
{
    QFETCH(QString, developerRequest);
    QFETCH(QString, disableSandbox);
    QFETCH(QByteArray, remoteDebugging);
    QFETCH(QByteArray, sandboxAfterStart);
    QProcessEnvironment env = environment();
    // Removed from the base environment so that only the row's value, if any, is present.
    env.remove("QTWEBENGINE_DISABLE_SANDBOX");
    if (!developerRequest.isEmpty())
        env.insert("ORVANE_REMOTE_DEBUGGING", developerRequest);
    if (!disableSandbox.isEmpty())
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", disableSandbox);
    QProcess orvane;
    orvane.setProcessEnvironment(env);
    start(orvane);
    const qint64 pid = orvane.processId();
    QTRY_VERIFY_WITH_TIMEOUT(has(pid, "shown splash-gone"), kWait);
    QCOMPARE(of(pid, "env QTWEBENGINE_REMOTE_DEBUGGING="), QList<QByteArray>{remoteDebugging});
    QCOMPARE(of(pid, "env QTWEBENGINE_DISABLE_SANDBOX="), QList<QByteArray>{sandboxAfterStart});
    // Every row expects the same flags, whatever the other variables are.
    QCOMPARE(of(pid, "env QTWEBENGINE_CHROMIUM_FLAGS="),
             QList<QByteArray>{"--disable-gpu --use-gl=false --disable-speech-api "});
    stop(pid);
}

QTEST_GUILESS_MAIN(TestOrvaneEntry)
#include "tst_orvaneentry.moc"
