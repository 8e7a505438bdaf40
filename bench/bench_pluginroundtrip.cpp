// Round trip of a key press to a plugin process: from OVPluginServer::keyDown
// until the plugin's setTitle answer raises sigSetTitle (timed in the signal's
// handler, as the echo is timed in textMessageReceived's), with the test plugin
// (tests/ovlibrary/testplugin) started by OVPluginManager. The floor is a bare
// WebSocket echo on 127.0.0.1 through another process (this program started
// with --echo-peer), carrying a message of the same size.
//
//   bench_pluginroundtrip [--samples N]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"

namespace {

const QString kAction = QStringLiteral("com.example.bench.action");
const QString kContext = QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9");
const QString kModel = QStringLiteral("TamblinDidaVur");
const QJsonObject kSettings{{"volume", 4}, {"label", "bench"}};
constexpr int kWarmUp = 200;

struct Summary
{
    double median = 0;
    double p99 = 0;
};

Summary summarise(std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    const auto at = [&](double q) {
        return double(nanoseconds[size_t(q * double(nanoseconds.size() - 1))]) / 1000.0;
    };
    return {at(0.5), at(0.99)};
}

// The event loop of the wait in progress; the handlers of the awaited
// signals wake it.
QEventLoop *s_waiting = nullptr;

void wake()
{
    if (s_waiting)
        s_waiting->quit();
}

// Waits in an event loop, blocked until an event arrives as the application
// is, until `done` holds; false when it takes over 5 s.
template <typename Predicate>
bool waitUntil(Predicate done)
{
    QEventLoop loop;
    bool expired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        expired = true;
        loop.quit();
    });
    watchdog.start(5000);
    s_waiting = &loop;
    while (!done() && !expired)
        loop.exec();
    s_waiting = nullptr;
    return done();
}

// What the server sends for the keyDown below, for a floor of equal size.
QString keyDownMessage()
{
    const QJsonObject payload{{"controller", "Keypad"},
                              {"coordinates", QJsonObject{{"column", 2}, {"row", 1}}},
                              {"isInMultiAction", false},
                              {"settings", kSettings},
                              {"state", 0}};
    const QJsonObject message{{"action", kAction}, {"context", kContext}, {"device", kModel},
                              {"event", "keyDown"}, {"payload", payload}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

int runEchoPeer(quint16 port)
{
    QWebSocket socket;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                     [&socket](const QString &text) {
                         socket.sendTextMessage(text);
                         socket.flush(); // as the test plugin sends its answers
                     });
    QObject::connect(&socket, &QWebSocket::disconnected, qApp, &QCoreApplication::quit);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    return QCoreApplication::exec();
}

// The floor: a server socket whose peer process echoes what it gets.
class EchoFloor
{
public:
    bool start()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        m_peer.start(QCoreApplication::applicationFilePath(),
                     {"--echo-peer", QString::number(m_server.serverPort())});
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [] { wake(); });
        if (!waitUntil([&] { return m_server.hasPendingConnections(); }))
            return false;
        m_socket.reset(m_server.nextPendingConnection());
        QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, [this] {
            ++m_received;
            m_receivedAt = m_timer.nsecsElapsed();
            wake();
        });
        return true;
    }

    // Nanoseconds from the send until the echo arrived; -1 when it did not.
    qint64 sample()
    {
        const int before = m_received;
        m_timer.start();
        m_socket->sendTextMessage(m_message);
        m_socket->flush(); // as the server sends a key event
        return waitUntil([&] { return m_received > before; }) ? m_receivedAt : -1;
    }

    ~EchoFloor()
    {
        if (m_socket)
            m_socket->close();
        m_peer.waitForFinished(3000);
    }

private:
    QWebSocketServer m_server{QStringLiteral("echo floor"), QWebSocketServer::NonSecureMode};
    QProcess m_peer;
    std::unique_ptr<QWebSocket> m_socket;
    QElapsedTimer m_timer;
    int m_received = 0;
    qint64 m_receivedAt = 0;
    const QString m_message = keyDownMessage();
};

bool makePlugin(const QString &folder)
{
    QDir().mkpath(folder);
    if (!QFile::copy(QStringLiteral(OV_TEST_PLUGIN), folder + "/testplugin"))
        return false;
    QFile manifest(folder + "/manifest.json");
    if (!manifest.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject object{{"Name", "bench"},
                             {"CodePath", "testplugin"},
                             {"Actions", QJsonArray{QJsonObject{
                                 {"UUID", kAction},
                                 // the plugin answers with setState 1
                                 {"States", QJsonArray{QJsonObject(), QJsonObject()}}}}}};
    manifest.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return true;
}

// The measured case: the test plugin, started by the plugin manager.
class PluginCase
{
public:
    bool start()
    {
        if (!makePlugin(m_dir.filePath("plugins/bench.ovPlugin")))
            return false;
        OVPluginServer *server = OVPluginServer::instance();
        // Back-to-back presses exceed what the server allows a plugin in normal use.
        server->setMessageRateLimit(1000000);
        int registered = 0;
        QObject::connect(server, &OVPluginServer::sigRegisterPlugin, [&registered] {
            ++registered;
            wake();
        });
        // Timed when the title is handed on: the answers the plugin sent with
        // it are handled after it.
        QObject::connect(server, &OVPluginServer::sigSetTitle, [this] {
            ++m_titles;
            m_titleAt = m_timer.nsecsElapsed();
            wake();
        });
        QObject::connect(server, &OVPluginServer::sigSetState, [this] {
            ++m_states;
            wake();
        });
        OVPluginManager *manager = OVPluginManager::instance();
        manager->setPluginFolders(m_dir.filePath("none"), m_dir.filePath("plugins"));
        manager->loadPlugins();
        const bool ok = waitUntil([&] { return registered > 0; });
        QObject::disconnect(server, &OVPluginServer::sigRegisterPlugin, nullptr, nullptr);
        server->willAppear(kAction, kContext, kModel, kSettings, 2, 1, 0, false);
        return ok;
    }

    // Nanoseconds from keyDown until sigSetTitle; -1 when it did not come.
    qint64 sample()
    {
        const int titlesBefore = m_titles;
        const int statesBefore = m_states;
        m_timer.start();
        OVPluginServer::instance()->keyDown(kAction, kContext, kModel, "Keypad", kSettings, 2, 1, 0,
                                            false);
        bool ok = waitUntil([&] { return m_titles > titlesBefore; });
        // The plugin also answers setSettings and setState; let them pass
        // before the next press so that they are not counted.
        ok = ok && waitUntil([&] { return m_states > statesBefore; });
        return ok ? m_titleAt : -1;
    }

    ~PluginCase()
    {
        OVPluginManager::release();
        OVPluginServer::release();
    }

private:
    QTemporaryDir m_dir;
    QElapsedTimer m_timer;
    int m_titles = 0;
    qint64 m_titleAt = 0;
    int m_states = 0;
};

// Samples of both, taken in turn, so that both meet the machine in the same
// state (how quickly an idle core wakes drifts from minute to minute).
bool measure(int samples, std::vector<qint64> &echo, std::vector<qint64> &plugin)
{
    EchoFloor floor;
    PluginCase full;
    if (!floor.start() || !full.start())
        return false;
    for (int i = 0; i < kWarmUp + samples; ++i) {
        const qint64 floorTime = floor.sample();
        const qint64 fullTime = full.sample();
        if (floorTime < 0 || fullTime < 0)
            return false;
        if (i >= kWarmUp) {
            echo.push_back(floorTime);
            plugin.push_back(fullTime);
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--echo-peer"))
        return runEchoPeer(arguments.at(2).toUShort());
    int samples = 5000;
    const int at = arguments.indexOf("--samples");
    if (at > 0 && at + 1 < arguments.size())
        samples = qMax(10, arguments.at(at + 1).toInt());
    // Keep the plugin host's info lines out of the table.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));

    std::vector<qint64> echo;
    std::vector<qint64> plugin;
    if (!measure(samples, echo, plugin)) {
        std::fprintf(stderr, "measurement failed\n");
        return 1;
    }
    const Summary floor = summarise(echo);
    const Summary full = summarise(plugin);
    QTextStream output(stdout);
    output << "samples per case: " << samples << " (after " << kWarmUp << " warm-up)\n";
    output << QString("%1 %2 %3\n").arg("case", -36).arg("median us", 10).arg("p99 us", 10);
    output << QString("%1 %2 %3\n").arg("WebSocket echo, other process", -36)
                  .arg(floor.median, 10, 'f', 1).arg(floor.p99, 10, 'f', 1);
    output << QString("%1 %2 %3\n").arg("keyDown -> plugin -> sigSetTitle", -36)
                  .arg(full.median, 10, 'f', 1).arg(full.p99, 10, 'f', 1);
    output << QString("ratio (plugin / echo): median %1, p99 %2\n")
                  .arg(full.median / floor.median, 0, 'f', 2)
                  .arg(full.p99 / floor.p99, 0, 'f', 2);
    return 0;
}
