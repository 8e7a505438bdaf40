// Owns a plugin manager the way the application does, for the tests of how
// plugins end with their owner:
//   ovpluginowner <installed plugin folder>
// Starts every plugin there, prints "pid <n>" for each running one and then
// "ready"; SIGTERM and SIGINT quit it, after which it releases the plugins
// and prints "released". Stop timeout 500 ms.
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "shell/ovquitsignals.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    const QString folder = app.arguments().at(1);
    OVQuitSignals quitSignals;
    if (!quitSignals.isInstalled())
        return 3;

    OVPluginServer::instance();
    OVPluginManager *manager = OVPluginManager::instance();
    OVPluginManager::Limits limits;
    limits.stopTimeout = 500;
    manager->setLimits(limits);
    manager->setPluginFolders(folder + "/none", folder);
    manager->loadPlugins();

    QTextStream out(stdout);
    for (const QString &name : QDir(folder).entryList({"*.ovPlugin"}, QDir::Dirs))
        out << "pid " << manager->pluginProcessId(folder + "/" + name) << "\n";
    out << "ready\n";
    out.flush();

    const int code = app.exec();
    OVPluginManager::release();
    OVPluginServer::release();
    out << "released\n";
    out.flush();
    return code;
}
