#include <QApplication>
#include <QMainWindow>

#include "ovcoreconfiguration.h"
#include "ovpluginmanager.h"
#include "ovpluginserver.h"
#include "ovquitsignals.h"

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName("Nevric");
    QApplication::setApplicationName("Orvane");
    // Web pages (plugin pages, inspectors) need contexts shared before start.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // SIGTERM and SIGINT end the event loop like a quit, so the plugins are
    // released below instead of left running.
    OVQuitSignals quitSignals;

    int code = 0;
    {
        QMainWindow window;
        window.setWindowTitle(OVCoreConfiguration::getSoftwareName());
        window.resize(1000, 700);
        window.show();
        code = app.exec();
    }
    OVPluginManager::release();
    OVPluginServer::release();
    return code;
}
