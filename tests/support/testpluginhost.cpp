#include "testpluginhost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include "ovpluginmanager.h"
#include "ovpluginserver.h"
#include "testsupport.h"

namespace {

// Any context: the plugin answers the question whatever key it names.
const QString kProbeContext = QStringLiteral("ffffffffffffffffffffffffffffffff");

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TestPluginHost::TestPluginHost() = default;

TestPluginHost::~TestPluginHost()
{
    if (OVPluginManager::isCreated())
        OVPluginManager::release();
    m_registered.reset();
    if (m_server)
        OVPluginServer::release();
}

bool TestPluginHost::start(const QString &program, const QJsonObject &manifest, int waitMs)
{
    if (!m_dir.isValid())
        return false;
    m_folder = m_dir.filePath("plugins/test.ovPlugin");
    // The code must lie inside the plugin folder.
    if (!QDir().mkpath(m_folder) || !QFile::copy(program, m_folder + "/testplugin")
        || !TestSupport::writeBytes(m_folder + "/manifest.json", compact(manifest)))
        return false;
    m_server = OVPluginServer::instance();
    m_registered = std::make_unique<QSignalSpy>(m_server, &OVPluginServer::sigRegisterPlugin);
    m_manager = OVPluginManager::instance();
    m_manager->setPluginFolders(m_dir.filePath("builtin"), m_dir.filePath("plugins"));
    return m_manager->loadPlugins() == 1
           && TestSupport::waitForPluginRegistration(m_manager, *m_registered, m_folder, waitMs);
}

QJsonArray TestPluginHost::received(const QString &action, int waitMs)
{
    QSignalSpy logs(m_server, &OVPluginServer::sigPrintLog);
    m_server->sendToPlugin(action, kProbeContext, compact({{"command", "received"}}));
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        for (const QList<QVariant> &arguments : std::as_const(logs)) {
            const QString line = arguments.at(0).toString();
            const int at = line.indexOf(": {\"received\"");
            if (at >= 0)
                return QJsonDocument::fromJson(line.mid(at + 2).toUtf8())
                    .object().value("received").toArray();
        }
        logs.wait(100);
    }
    qWarning("the test plugin did not answer");
    return QJsonArray{"no answer"};
}

QStringList TestPluginHost::eventsOf(const QJsonArray &messages)
{
    QStringList events;
    for (const QJsonValue &message : messages)
        events.append(message.toObject().value("event").toString());
    return events;
}
