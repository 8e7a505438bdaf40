/*
 * Lets a test drive the test plugin. `start` builds the plugin folder through TestPluginRun::start
 * and keeps two things: the compact manifest bytes and the process-wide plugin server. `stop`
 * releases the manager and server singletons. The plugin is questioned by sending a "received"
 * command through the server to one of its actions. `probe` then watches the server's log signal
 * for a line holding a JSON answer with the messages and their times. `receiveUntil` repeats that
 * question and collects the answers until an awaited event for a context shows up.
 * `restoreManifest` rewrites the bytes that `start` saved, so it needs a `start` first.
 */
#include "testpluginhost.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testpluginrun.h"
#include "testsupport.h"

namespace {

// Routes the probe to the plugin; no key of the tests has it.
const QString kProbeContext = QStringLiteral("ffffffffffffffffffffffffffffffff");

// Compact output makes the manifest that `restoreManifest` writes byte for byte the same as the
// one `start` wrote, since both come from `withCode`.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TestPluginHost::TestPluginHost() = default;

TestPluginHost::~TestPluginHost()
{
    stop();
}

bool TestPluginHost::start(const QString &program, const QJsonObject &manifest, int waitMs)
{
    // If the temporary directory could not be made, nothing is written and `m_server` stays null.
    if (!m_dir.isValid())
        return false;
    QJsonObject withCode = manifest;
    // Points the manifest at the copy named "testplugin" that TestPluginRun::start puts in the
    // folder.
    withCode.insert("CodePath", "testplugin");
    m_manifest = compact(withCode);
    m_server = OVPluginServer::instance();
    m_folder = TestPluginRun::start(m_dir.path(), "test.ovPlugin", program, withCode, waitMs);
    return !m_folder.isEmpty();
}

void TestPluginHost::stop()
{
    // `m_server` is set once `start` passes the folder check, so a second `stop` does nothing.
    // That second call may be the destructor's after an explicit `stop`.
    if (!m_server)
        return;
    OVPluginManager::release();
    OVPluginServer::release();
    m_server = nullptr;
}

QStringList TestPluginHost::Received::events() const
{
    QStringList names;
    for (const QJsonValue &message : messages)
        names.append(message.toObject().value("event").toString());
    return names;
}

TestPluginHost::Received TestPluginHost::received(const QString &action, int waitMs)
{
    return probe(m_server, action, waitMs);
}

TestPluginHost::Received TestPluginHost::probe(OVPluginServer *server, const QString &action,
                                               int waitMs)
{
    // The spy is attached before the command is sent, so an answer logged at once is not missed.
    QSignalSpy logs(server, &OVPluginServer::sigPrintLog);
    server->sendToPlugin(action, kProbeContext, compact({{"command", "received"}}));
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        for (const QList<QVariant> &arguments : std::as_const(logs)) {
            const QString line = arguments.at(0).toString();
            // The answer is the part of a log line after ": ". For a line `x: {"received":[...]}`,
            // `at` points at the colon and `mid(at + 2)` starts at the brace.
            const int at = line.indexOf(": {\"received\"");
            if (at < 0)
                continue;
            const QJsonObject answer = QJsonDocument::fromJson(line.mid(at + 2).toUtf8()).object();
            Received result{answer.value("received").toArray(), {}};
            for (const QJsonValue &time : answer.value("receivedAt").toArray())
                result.atMs.append(time.toInteger());
            return result;
        }
        // Waits at most 100 ms for more lines. Every recorded line, old ones included, is scanned
        // again on the next pass.
        logs.wait(100);
    }
    qWarning("the test plugin did not answer");
    // On timeout the messages hold a single string, so a test that compares messages fails visibly
    // instead of seeing an empty list.
    return Received{QJsonArray{"no answer"}, {}};
}

bool TestPluginHost::receiveUntil(const QString &action, const QString &context,
                                  const QString &event, Received &all, int waitMs)
{
    // `received` reports only what is new since the last question, so each poll's batch is
    // appended to `all`. `found` becomes true when any message in this batch matches both `event`
    // and `context`.
    const auto arrived = [&] {
        const Received more = received(action, waitMs);
        all.atMs += more.atMs;
        bool found = false;
        for (const QJsonValue &message : more.messages) {
            all.messages.append(message);
            found = found
                    || (message.toObject().value("event").toString() == event
                        && message.toObject().value("context").toString() == context);
        }
        return found;
    };
    // Each poll can itself wait up to `waitMs`, so the total time may exceed `waitMs`.
    return QTest::qWaitFor(arrived, waitMs);
}

bool TestPluginHost::removeManifest()
{
    return QFile::remove(m_folder + "/manifest.json");
}

bool TestPluginHost::restoreManifest()
{
    return TestSupport::writeBytes(m_folder + "/manifest.json", m_manifest);
}
