#include <QApplication>
#include <QMainWindow>

#include "ovcoreconfiguration.h"

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName("Nevric");
    QApplication::setApplicationName("Orvane");
    // Web pages (plugin pages, inspectors) need contexts shared before start.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle(OVCoreConfiguration::getSoftwareName());
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
