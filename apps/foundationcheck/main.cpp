// Starts the foundation without a GUI and reads the edition's configuration,
// so the program proves it links and runs on the foundation alone.
#include <QCoreApplication>
#include <QTextStream>

#include "core/ovcoreconfiguration.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList devices = OVCoreConfiguration::getSupportDevice();
    QTextStream(stdout) << OVCoreConfiguration::getSoftwareName() << ": " << devices.size()
                        << " supported device models\n";
    return devices.isEmpty() ? 1 : 0;
}
