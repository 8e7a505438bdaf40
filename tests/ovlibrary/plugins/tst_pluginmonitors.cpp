// The monitors the main window starts at its first show, with the real test
// plugin and real processes: the applications a plugin's manifest watches,
// and a plugin process that can no longer work. Neither polls while it has
// nothing to watch.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>

#include "ovlibrary/plugins/monitorapplicationstool.h"
#include "ovlibrary/plugins/monitorpluginprogresstool.h"
#include "shell/orvane.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "testpluginrun.h"
#include "testmain.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

constexpr int kWait = 15000;
const QString kAction = QStringLiteral("com.nevric.test.monitors.action");

const QString kPluginFolder = QStringLiteral("monitors.ovPlugin");

// Builds the test plugin's manifest; with `watchesApplications` false it leaves out
// "ApplicationsToMonitor", so the plugin runs but gives the applications monitor nothing to watch.
QJsonObject manifest(bool watchesApplications = true)
{
    QJsonObject manifest{{"Name", "Monitors"},
                         {"CodePath", "testplugin"},
                         {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}}}}};
    // Two lists, as plugins carry them; the ".exe" form names the same
    // program here.
    if (watchesApplications)
        manifest.insert("ApplicationsToMonitor",
                        QJsonObject{{"mac", QJsonArray{"ovwatchedmac"}},
                                    {"windows", QJsonArray{"ovwatched.exe"}}});
    return manifest;
}

// A running program of the given name: a copy of sleep.
class NamedProgram
{
public:
    // Copies /bin/sleep under the given name so the running process carries that name. A copy left
    // by an earlier row is reused. The 60 s argument keeps it alive past every check. Returns
    // false if the copy fails or the process does not start within kWait.
    bool start(const QString &folder, const QString &name)
    {
        const QString path = folder + '/' + name;
        if (!QFile::exists(path) && !QFile::copy("/bin/sleep", path))
            return false;
        m_process.start(path, {"60"});
        return m_process.waitForStarted(kWait);
    }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished(kWait);
    }
    // Stopping in the destructor ends the program even when a QVERIFY returns early; a second stop
    // on an already killed process only waits.
    ~NamedProgram() { stop(); }

private:
    QProcess m_process;
};

// Takes the first key of the running-process map, or an empty string when nothing runs. The tests
// run a single plugin, so the first key is its registration.
QString runningRegistration()
{
    const auto processes = OVPluginManager::instance()->runningPluginProcesses();
    return processes.isEmpty() ? QString() : processes.constBegin().key();
}

} // namespace

class TestPluginMonitors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void watchedApplicationsStartAndEnd_data();
    void watchedApplicationsStartAndEnd();
    void stoppedPluginIsRestartedOnceAfterTheDelay();
    void pollsRunOnlyWhilePluginsNeedThem_data();
    void pollsRunOnlyWhilePluginsNeedThem();

private:
    bool startPlugin(bool watchesApplications = true);

    QTemporaryDir m_programs;
    QTemporaryDir m_plugins;
    std::unique_ptr<Orvane> m_window;
};

void TestPluginMonitors::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    QVERIFY(m_programs.isValid() && m_plugins.isValid());
}

// Each case gets an empty data folder, a new window and an emptied plugin folder. The 50 ms poll
// intervals let the QTRY waits end quickly.
void TestPluginMonitors::init()
{
    clearDataFolder();
    m_window = std::make_unique<Orvane>(nullptr);
    MonitorApplicationsTool::instance(nullptr)->setPollInterval(50);
    MonitorPluginProgressTool::instance(nullptr)->setPollInterval(50);
    QDir(m_plugins.path()).removeRecursively();
}

bool TestPluginMonitors::startPlugin(bool watchesApplications)
{
    // TestPluginRun::start returns an empty string on failure, so a non-empty result means the
    // plugin process is up.
    return !TestPluginRun::start(m_plugins.path(), kPluginFolder, OV_TEST_PLUGIN,
                                 manifest(watchesApplications), kWait)
                .isEmpty();
}

void TestPluginMonitors::cleanup()
{
    // Deleting the window here means the next init() builds a fresh one.
    m_window.reset();
}

void TestPluginMonitors::watchedApplicationsStartAndEnd_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("runningBefore");
    QTest::newRow("started after the first show") << "ovwatched" << false;
    QTest::newRow("running before the first show") << "ovwatched" << true;
    QTest::newRow("named in the other list") << "ovwatchedmac" << false;
}

// The plugin hears of the watched program's start and end through the
// window's wiring to the plugin server.
void TestPluginMonitors::watchedApplicationsStartAndEnd()
{
    QFETCH(QString, program);
    QFETCH(bool, runningBefore);
    // The "ovwatched" rows are reported under the name in the windows list, "ovwatched.exe";
    // "ovwatchedmac" comes from the mac list and is reported as it stands.
    const QString application = program == "ovwatched" ? "ovwatched.exe" : program;
    QVERIFY(startPlugin());
    QSignalSpy changes(MonitorApplicationsTool::instance(nullptr),
                       &MonitorApplicationsTool::applicationLaunchedStateChanged);
    NamedProgram watched;
    NamedProgram unwatched;
    // An unwatched program runs throughout, so exactly one change after the show shows that only
    // listed names are reported.
    QVERIFY(unwatched.start(m_programs.path(), "ovnotwatched"));
    if (runningBefore)
        QVERIFY(watched.start(m_programs.path(), program));
    // Drains what the plugin received before the show, so the later call returns only the launch
    // and termination events.
    TestPluginRun::received(kAction, kWait); // what came before
    m_window->show();
    if (!runningBefore)
        QVERIFY(watched.start(m_programs.path(), program));

    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, kWait);
    // The signal carries the plugin's registration, the application name and whether it is now
    // running.
    QCOMPARE(changes.at(0), QVariantList({runningRegistration(), application, true}));
    watched.stop();
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 2, kWait);
    QCOMPARE(changes.at(1), QVariantList({runningRegistration(), application, false}));

    const QJsonArray received = TestPluginRun::received(kAction, kWait);
    QCOMPARE(TestPluginRun::eventsOf(received),
             QStringList({"applicationDidLaunch", "applicationDidTerminate"}));
    QCOMPARE(received.at(0).toObject().value("payload").toObject().value("application").toString(),
             application);
}

// A stopped plugin process does no work and the plugin manager sees no
// exit: the window asks for its restart once the watch delay is over.
void TestPluginMonitors::stoppedPluginIsRestartedOnceAfterTheDelay()
{
    QVERIFY(startPlugin());
    const QString firstRun = runningRegistration();
    const qint64 firstPid = OVPluginManager::instance()->runningPluginProcesses().value(firstRun);
    QVERIFY(firstPid > 0);
    QSignalSpy asked(MonitorPluginProgressTool::instance(nullptr),
                     &MonitorPluginProgressTool::sigPluginProgressNeedToRestart);
    // A short delay keeps the wait for the restart well inside kWait.
    m_window->setPluginWatchDelay(300);
    m_window->show();
    // Right after the show the progress monitor is not yet running; the wait below checks that it
    // starts later.
    QVERIFY(!MonitorPluginProgressTool::instance(nullptr)->isRunning());
    // SIGSTOP freezes the process without ending it, so only the progress monitor can notice it.
    QCOMPARE(::kill(pid_t(firstPid), SIGSTOP), 0);

    QTRY_VERIFY_WITH_TIMEOUT(MonitorPluginProgressTool::instance(nullptr)->isRunning(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kWait);
    QCOMPARE(asked.at(0).at(0).toString(), firstRun);
    // A new registration shows the manager started the plugin again rather than the old run
    // carrying on.
    QTRY_VERIFY_WITH_TIMEOUT(!runningRegistration().isEmpty() && runningRegistration() != firstRun,
                             kWait);
    // A different pid shows a new process, not the stopped one resumed.
    QVERIFY(OVPluginManager::instance()->runningPluginProcesses().value(runningRegistration())
            != firstPid);
    // Once the restarted plugin runs, no second restart is asked for.
    QCOMPARE(asked.size(), 1);
}

void TestPluginMonitors::pollsRunOnlyWhilePluginsNeedThem_data()
{
    QTest::addColumn<bool>("watchesApplications");
    QTest::newRow("plugin watching applications") << true;
    QTest::newRow("plugin watching none") << false;
}

// Both monitors sleep until a plugin process runs (and, for the
// applications, watches something), and sleep again once it is gone.
void TestPluginMonitors::pollsRunOnlyWhilePluginsNeedThem()
{
    QFETCH(bool, watchesApplications);
    // Only the test's (empty) plugin folders: nothing runs.
    OVPluginManager::instance()->setPluginFolders(m_plugins.path() + "/builtin",
                                                  m_plugins.path() + "/plugins");
    OVPluginManager::instance()->loadPlugins();
    MonitorApplicationsTool *applications = MonitorApplicationsTool::instance(nullptr);
    MonitorPluginProgressTool *progress = MonitorPluginProgressTool::instance(nullptr);
    // No window is shown here, so the monitors are started by hand. With nothing to watch, they
    // stay idle.
    applications->startThread();
    progress->startThread();
    QVERIFY(!applications->isRunning());
    QVERIFY(!progress->isRunning());

    QVERIFY(startPlugin(watchesApplications));
    QVERIFY(progress->isRunning());
    QCOMPARE(applications->isRunning(), watchesApplications);

    // Uninstalling ends the plugin process, which leaves both monitors with nothing to watch.
    OVPluginManager::instance()->onUninstallPlugin(kPluginFolder, m_plugins.path() + "/plugins");
    QVERIFY(!applications->isRunning());
    QVERIFY(!progress->isRunning());
}

OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestPluginMonitors)

#include "tst_pluginmonitors.moc"
