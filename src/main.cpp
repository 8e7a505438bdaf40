#include <QApplication>

#include "orvane.h"
#include "ovquitsignals.h"

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName("Nevric");
    QApplication::setApplicationName("Orvane");
    // Web pages (plugin pages, inspectors) need contexts shared before start.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // SIGTERM and SIGINT end the event loop like a quit, so the window's
    // destructor releases the plugins and closes the keypads.
    OVQuitSignals quitSignals;

    Orvane window(nullptr);
    // A quit asked for during construction ended only a nested event loop
    // (the default-profile import waits in one).
    if (quitSignals.receivedSignal() != 0)
        return 0;
    window.show();
    return app.exec();
}
