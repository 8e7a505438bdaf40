/*
 * Installs the test plugin as the only plugin of a new plugins folder and runs it through the
 * process's plugin manager and server. `start` copies the program, writes the manifest, points the
 * manager at the folders, loads, and waits for registration. `received` and `eventsOf` reuse
 * TestPluginHost's probe and its event extraction.
 */
#include "testpluginrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testpluginhost.h"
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
    // The spy exists before loading, so a registration emitted during `loadPlugins` is still
    // recorded.
    QSignalSpy registered(OVPluginServer::instance(), &OVPluginServer::sigRegisterPlugin);
    OVPluginManager *manager = OVPluginManager::instance();
    manager->setPluginFolders(root + "/builtin", root + "/plugins");
    // Exactly one plugin must load, so the builtin folder has to hold none.
    if (manager->loadPlugins() != 1
        || !TestSupport::waitForPluginRegistration(manager, registered, folder, waitMs))
        return QString();
    return folder;
}

QJsonArray received(const QString &actionUuid, int waitMs)
{
    return TestPluginHost::probe(OVPluginServer::instance(), actionUuid, waitMs).messages;
}

QStringList eventsOf(const QJsonArray &messages)
{
    return TestPluginHost::Received{messages, {}}.events();
}

} // namespace TestPluginRun
