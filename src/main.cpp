#include <QApplication>
#include <QMainWindow>

#include "ovcoreconfiguration.h"

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName("Nevric");
    QApplication::setApplicationName("Orvane");
    QApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle(OVCoreConfiguration::getSoftwareName());
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
