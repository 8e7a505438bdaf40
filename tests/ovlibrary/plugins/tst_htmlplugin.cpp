// Plugins whose code is a web page: the manager loads the page in a hidden
// web engine page, hands it the registration values, and the page joins the
// plugin server like any plugin. The pages are written at test time.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <signal.h>
#include <unistd.h>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testmain.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// Action UUID, context and device id come back in the page's title, so verifyKeyDownAnswered can
// match them exactly.
const QString kAction = QStringLiteral("com.example.page.action");
const QString kContext = QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9");
const QString kModel = QStringLiteral("TamblinDidaVur");
constexpr int kWait = 20000; // the first page also starts the web engine

// Registers with the values it is handed; answers keyDown with a setTitle
// whose title shows what it received.
const QByteArray kPluginPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
function connectOrvaneSocket(port, uuid, registerEvent, info) {
  console.log('log line of ' + registerEvent);
  console.warn('warning line');
  console.error('error line');
  const socket = new WebSocket('ws://127.0.0.1:' + port);
  socket.onopen = () => socket.send(JSON.stringify({event: registerEvent, uuid: uuid}));
  socket.onmessage = (message) => {
    const event = JSON.parse(message.data);
    if (event.event !== 'keyDown')
      return;
    const payload = event.payload;
    const title = [event.action, event.device,
                   payload.coordinates.column + ',' + payload.coordinates.row,
                   typeof port + ':' + port, registerEvent, JSON.parse(info).plugin.version,
                   document.visibilityState].join('|');
    socket.send(JSON.stringify({event: 'setTitle', context: event.context,
                                payload: {title: title, target: 2, state: payload.state}}));
  };
}
</script></head><body></body></html>
)";

// Builds a page that navigates to target as soon as its script runs; it is used to make the load
// fail or to leave plugin.html.
QByteArray pageGoingTo(const QByteArray &target)
{
    return "<!DOCTYPE html><html><head><script>location.href = '" + target
        + "';</script></head><body></body></html>\n";
}

} // namespace

// init gives each test a fresh plugin folder, server and manager, and cleanup releases them, so
// registrations and log lines never carry over from one test to the next.
class TestHtmlPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageRegistersAndAnswersKeyDown();
    void endedRenderProcessIsRestarted();
    void reloadedPageRegistersAgain();
    void pageThatFailsToLoadIsGivenUp();
    void rootWithTheSandboxOnStartsNoPage();
    void pageIsNotRegistered_data();
    void pageIsNotRegistered();
    void releaseDeletesThePages();

private:
    QString makePlugin(const QString &name, const QByteArray &page,
                       const QString &action = kAction);
    bool waitForRegistration(const QString &folder);
    void verifyKeyDownAnswered();

    // Temporary root for the plugin folders; each init replaces it, which deletes the previous
    // one.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_installed;
    OVPluginServer *m_server = nullptr;
    OVPluginManager *m_manager = nullptr;
    // Records every sigRegisterPlugin; its first argument is the UUID a plugin registered with.
    std::unique_ptr<QSignalSpy> m_registered;
};

void TestHtmlPlugin::initTestCase()
{
    // The log is started once for the whole case and cleared before each test, so loggedCount sees
    // only the current test's lines.
    startMessageLog();
}

void TestHtmlPlugin::init()
{
    clearMessageLog();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_installed = m_dir->filePath("data/plugins");
    m_server = OVPluginServer::instance();
    // The spy is attached before the manager loads anything, so no registration can be missed.
    m_registered = std::make_unique<QSignalSpy>(m_server, &OVPluginServer::sigRegisterPlugin);
    m_manager = OVPluginManager::instance();
    // Tests write plugins only into the installed folder; nothing is written under
    // Resources/plugins.
    m_manager->setPluginFolders(m_dir->filePath("Resources/plugins"), m_installed);
}

void TestHtmlPlugin::cleanup()
{
    // The manager is released first, closing its pages while the server still exists; the spy is
    // dropped before the server it watches is released.
    OVPluginManager::release();
    m_registered.reset();
    OVPluginServer::release();
    m_manager = nullptr;
    m_server = nullptr;
}

QString TestHtmlPlugin::makePlugin(const QString &name, const QByteArray &page,
                                   const QString &action)
{
    // The folder name <name>.ovPlugin is how the plugin appears in the log lines the tests count.
    const QString folder = m_installed + "/" + name + ".ovPlugin";
    QDir().mkpath(folder);
    // Version 1.2.0 reaches the page through its info argument and is checked in the title; the
    // action declares two states.
    const QJsonObject manifest{
        {"Name", name},
        {"Version", "1.2.0"},
        {"CodePath", "plugin.html"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", action},
                                           {"Name", name + " action"},
                                           {"States", QJsonArray{QJsonObject(), QJsonObject()}}}}},
    };
    writeBytes(folder + "/manifest.json", QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    writeBytes(folder + "/plugin.html", page);
    // other.html always holds the registering page, so a page that navigates to it would register
    // if it were handed the values.
    writeBytes(folder + "/other.html", kPluginPage);
    return folder;
}

// True once the plugin's current registration UUID has registered.
bool TestHtmlPlugin::waitForRegistration(const QString &folder)
{
    // Polls because the UUID changes on each restart or reload: each round fetches the current
    // UUID, matches it against every registration so far, and then waits up to 100 ms for a new
    // one; an empty UUID never matches.
    QDeadlineTimer deadline(kWait);
    while (!deadline.hasExpired()) {
        const QString uuid = m_manager->getPluginCode(QString(), folder).uuid;
        for (const QList<QVariant> &arguments : std::as_const(*m_registered)) {
            if (!uuid.isEmpty() && arguments.at(0).toString() == uuid)
                return true;
        }
        m_registered->wait(100);
    }
    return false;
}

void TestHtmlPlugin::verifyKeyDownAnswered()
{
    QSignalSpy titles(m_server, &OVPluginServer::sigSetTitle);
    // The key appears before it is pressed; both calls pass column 2 and row 1, which the title
    // shows as 2,1.
    m_server->willAppear(kAction, kContext, kModel, QJsonObject(), 2, 1, 0, false);
    m_server->keyDown(kAction, kContext, kModel, "Keypad", QJsonObject(), 2, 1, 1, false);
    QVERIFY(titles.wait(kWait));
    QCOMPARE(titles.first().at(0).toString(), kContext);
    // The page joins action, device, column and row, the type and value of its port argument, the
    // register event, the manifest version and document visibility; string:<port> shows the port
    // arrives as text, and visible shows the page reports itself visible.
    QCOMPARE(titles.first().at(1).toString(),
             QStringLiteral("%1|%2|2,1|string:%3|registerPlugin|1.2.0|visible")
                 .arg(kAction, kModel)
                 .arg(m_server->getServerPort()));
    // Target 2 is set by the page, and the state 1 is the one keyDown passed in.
    QCOMPARE(titles.first().at(2).toInt(), 2);
    QCOMPARE(titles.first().at(3).toInt(), 1);
}

void TestHtmlPlugin::pageRegistersAndAnswersKeyDown()
{
    const QString folder = makePlugin("page", kPluginPage);
    QCOMPARE(m_manager->loadPlugins(), 1);
    QVERIFY(waitForRegistration(folder));
    const PluginCodeInfo code = m_manager->getPluginCode(QString(), folder);
    QVERIFY(code.socket != nullptr);
    QCOMPARE(m_manager->pluginFolderForRegistration(code.uuid), folder);
    verifyKeyDownAnswered();
    // Every console level reaches the log, under the plugin's name.
    for (const QString line : {"log line of registerPlugin", "warning line", "error line"})
        QCOMPARE(loggedCount("): " + line), 1);
    QCOMPARE(loggedCount("Plugin page.ovPlugin page console (plugin.html:"), 3);
}

void TestHtmlPlugin::endedRenderProcessIsRestarted()
{
    // The first limit, 200, appears below as the logged restart delay.
    m_manager->setLimits({200, 1000, 5, 60000, 3000});
    const QString folder = makePlugin("page", kPluginPage);
    QCOMPARE(m_manager->loadPlugins(), 1);
    QVERIFY(waitForRegistration(folder));
    const QString oldUuid = m_manager->getPluginCode(QString(), folder).uuid;
    // The page's render process is killed outright to make the page end without warning.
    const qint64 pid = m_manager->pluginProcessId(folder);
    QVERIFY(pid > 0);

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(loggedCount("page.ovPlugin page ended unexpectedly: render process"), kWait);
    QVERIFY(waitForRegistration(folder));
    // The restarted page registers under a fresh UUID, and the old one no longer maps to the
    // folder.
    QVERIFY(m_manager->getPluginCode(QString(), folder).uuid != oldUuid);
    QVERIFY(m_manager->pluginFolderForRegistration(oldUuid).isEmpty());
    QCOMPARE(loggedCount("page.ovPlugin restarts in 200 ms"), 1);
    verifyKeyDownAnswered();
}

// A wake-up reloads the page: a fresh run that registers with a new UUID
// and serves, without counting as an exit.
void TestHtmlPlugin::reloadedPageRegistersAgain()
{
    const QString folder = makePlugin("page", kPluginPage);
    QCOMPARE(m_manager->loadPlugins(), 1);
    QVERIFY(waitForRegistration(folder));
    const QString oldUuid = m_manager->getPluginCode(QString(), folder).uuid;

    // The reload must be logged as a reload and never as an unexpected end.
    m_manager->reloadJSPlugins(true);
    QVERIFY(waitForRegistration(folder));
    QVERIFY(m_manager->getPluginCode(QString(), folder).uuid != oldUuid);
    QVERIFY(m_manager->pluginFolderForRegistration(oldUuid).isEmpty());
    QCOMPARE(loggedCount("page.ovPlugin is loaded again"), 1);
    QCOMPARE(loggedCount("ended unexpectedly"), 0);
    verifyKeyDownAnswered();
}

void TestHtmlPlugin::pageThatFailsToLoadIsGivenUp()
{
    // Short delays let three failed loads happen quickly; after the third in a row the manager
    // gives up, having restarted twice.
    m_manager->setLimits({20, 80, 2, 60000, 3000});
    // missing.html is never written, so each load fails.
    const QString folder = makePlugin("failing", pageGoingTo("missing.html"));
    QCOMPARE(m_manager->loadPlugins(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(loggedCount("failing.ovPlugin exited 3 times in a row"), kWait);
    QCOMPARE(loggedCount("failing.ovPlugin page ended unexpectedly: failed to load"), 3);
    QCOMPARE(loggedCount("failing.ovPlugin restarts in"), 2);
    // After giving up, no process is left and nothing has registered.
    QCOMPARE(m_manager->pluginProcessId(folder), 0);
    QVERIFY(m_registered->isEmpty());
}

// The web engine would end the whole program: the page is refused instead.
void TestHtmlPlugin::rootWithTheSandboxOnStartsNoPage()
{
    if (::geteuid() != 0)
        QSKIP("only the root user's start is refused");
    // The sandbox variable is cleared only for the load and restored before any check, so a failed
    // check cannot leave it unset.
    const QByteArray saved = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QString folder = makePlugin("rooted", kPluginPage);
    const int loaded = m_manager->loadPlugins();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved);

    // The plugin still counts as loaded, but its page is refused with a log line and no process
    // starts.
    QCOMPARE(loaded, 1);
    QCOMPARE(loggedCount("rooted.ovPlugin code is a web page, which the web engine does not run for the root user"), 1);
    QCOMPARE(m_manager->pluginProcessId(folder), 0);
}

void TestHtmlPlugin::pageIsNotRegistered_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("logLine");
    // other.html would register if it were handed the values.
    QTest::newRow("page that leaves its file") << pageGoingTo("other.html") << "page went to";
    // A page without connectOrvaneSocket is never handed the values, and the log says so.
    QTest::newRow("page without the function") << QByteArray("<html><body></body></html>")
                                               << "page has no function connectOrvaneSocket";
}

void TestHtmlPlugin::pageIsNotRegistered()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, logLine);
    const QString folder = makePlugin("quiet", page);
    QCOMPARE(m_manager->loadPlugins(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(loggedCount("quiet.ovPlugin " + logLine), kWait);
    // No registration arrives within a second, yet the page keeps running.
    QVERIFY(!m_registered->wait(1000));
    QVERIFY(m_manager->pluginProcessId(folder) > 0);
}

void TestHtmlPlugin::releaseDeletesThePages()
{
    const QString first = makePlugin("first", kPluginPage);
    // The second plugin needs an action UUID of its own.
    const QString second = makePlugin("second", kPluginPage, "com.example.page.second");
    QCOMPARE(m_manager->loadPlugins(), 2);
    QVERIFY(waitForRegistration(first));
    QVERIFY(waitForRegistration(second));
    const QList<qint64> pids{m_manager->pluginProcessId(first), m_manager->pluginProcessId(second)};
    // A profile of its own for each page, hence a render process each.
    QVERIFY(pids.at(0) > 0 && pids.at(1) > 0 && pids.at(0) != pids.at(1));
    // Watches the first page's server socket; its destruction shows the page's connection was
    // closed by the release.
    QSignalSpy gone(m_server->socketForUUID(m_manager->getPluginCode(QString(), first).uuid),
                    &QObject::destroyed);

    OVPluginManager::release();
    m_manager = nullptr;
    QVERIFY(gone.wait(kWait)); // the page's connection closed
    // Both render processes must end, and the release must not be logged as an unexpected end.
    for (qint64 pid : pids)
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pid), kWait);
    QCOMPARE(loggedCount("ended unexpectedly"), 0);
}

// The web engine needs a GUI application with shared OpenGL contexts.
OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestHtmlPlugin)

#include "tst_htmlplugin.moc"
