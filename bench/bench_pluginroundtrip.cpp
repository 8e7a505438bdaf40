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
                     [&socket](const QString &text) { socket.sendTextMessage(text); });
    QObject::connect(&socket, &QWebSocket::disconnected, qApp, &QCoreApplication::quit);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    return QCoreApplication::exec();
}

bool measureEcho(int samples, std::vector<qint64> &out)
{
    QWebSocketServer server(QStringLiteral("echo floor"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost, 0))
        return false;
    QProcess peer;
    peer.start(QCoreApplication::applicationFilePath(),
               {"--echo-peer", QString::number(server.serverPort())});
    QObject::connect(&server, &QWebSocketServer::newConnection, [] { wake(); });
    if (!waitUntil([&] { return server.hasPendingConnections(); }))
        return false;
    QWebSocket *socket = server.nextPendingConnection();
    QElapsedTimer timer;
    int received = 0;
    qint64 receivedAt = 0;
    QObject::connect(socket, &QWebSocket::textMessageReceived, [&] {
        ++received;
        receivedAt = timer.nsecsElapsed();
        wake();
    });

    const QString message = keyDownMessage();
    for (int i = 0; i < kWarmUp + samples; ++i) {
        const int before = received;
        timer.start();
        socket->sendTextMessage(message);
        if (!waitUntil([&] { return received > before; }))
            return false;
        if (i >= kWarmUp)
            out.push_back(receivedAt);
    }
    socket->close();
    peer.waitForFinished(3000);
    delete socket;
    return true;
}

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

bool measurePlugin(int samples, std::vector<qint64> &out)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("plugins");
    if (!makePlugin(root + "/bench.ovPlugin"))
        return false;
    OVPluginServer *server = OVPluginServer::instance();
    // Back-to-back presses exceed what the server allows a plugin in normal use.
    server->setMessageRateLimit(1000000);
    QElapsedTimer timer;
    int registered = 0;
    int titles = 0;
    qint64 titleAt = 0;
    int states = 0;
    QObject::connect(server, &OVPluginServer::sigRegisterPlugin, [&registered] {
        ++registered;
        wake();
    });
    // Timed when the title is handed on: the answers the plugin sent with
    // it are handled in the same turn of the event loop, after it.
    QObject::connect(server, &OVPluginServer::sigSetTitle, [&] {
        ++titles;
        titleAt = timer.nsecsElapsed();
        wake();
    });
    QObject::connect(server, &OVPluginServer::sigSetState, [&states] {
        ++states;
        wake();
    });
    OVPluginManager *manager = OVPluginManager::instance();
    manager->setPluginFolders(dir.filePath("none"), root);
    manager->loadPlugins();
    bool ok = waitUntil([&] { return registered > 0; });
    server->willAppear(kAction, kContext, kModel, kSettings, 2, 1, 0, false);

    for (int i = 0; ok && i < kWarmUp + samples; ++i) {
        const int titlesBefore = titles;
        const int statesBefore = states;
        timer.start();
        server->keyDown(kAction, kContext, kModel, "Keypad", kSettings, 2, 1, 0, false);
        ok = waitUntil([&] { return titles > titlesBefore; });
        // The plugin also answers setSettings and setState; let them pass
        // before the next press so that they are not counted.
        ok = ok && waitUntil([&] { return states > statesBefore; });
        if (i >= kWarmUp)
            out.push_back(titleAt);
    }
    OVPluginManager::release();
    OVPluginServer::release();
    return ok;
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
    if (!measureEcho(samples, echo) || !measurePlugin(samples, plugin)) {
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
