#include "testpluginrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include "ovpluginmanager.h"
#include "ovpluginserver.h"
#include "testsupport.h"

namespace TestPluginRun {

namespace {

// A context no key has: the plugin answers it all the same.
const QString kProbeContext = QStringLiteral("ffffffffffffffffffffffffffffffff");

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QString start(const QString &root, const QString &folderName, const QString &program,
              const QJsonObject &manifest, int waitMs)
{
    const QString folder = root + "/plugins/" + folderName;
    // The code must lie inside the plugin folder.
    if (!QDir().mkpath(folder) || !QFile::copy(program, folder + "/testplugin")
        || !TestSupport::writeBytes(folder + "/manifest.json", compact(manifest)))
        return QString();
    QSignalSpy registered(OVPluginServer::instance(), &OVPluginServer::sigRegisterPlugin);
    OVPluginManager *manager = OVPluginManager::instance();
    manager->setPluginFolders(root + "/builtin", root + "/plugins");
    if (manager->loadPlugins() != 1
        || !TestSupport::waitForPluginRegistration(manager, registered, folder, waitMs))
        return QString();
    return folder;
}

QJsonArray received(const QString &actionUuid, int waitMs)
{
    OVPluginServer *server = OVPluginServer::instance();
    QSignalSpy logs(server, &OVPluginServer::sigPrintLog);
    server->sendToPlugin(actionUuid, kProbeContext, compact({{"command", "received"}}));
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

QStringList eventsOf(const QJsonArray &messages)
{
    QStringList events;
    for (const QJsonValue &message : messages)
        events.append(message.toObject().value("event").toString());
    return events;
}

} // namespace TestPluginRun
