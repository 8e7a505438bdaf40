// Writes the files a Linux install needs beside the program, from the
// edition and the device-model registry the program itself is built with,
// so they never drift from what it opens:
//   InstallFileMaker <udev rule file> <desktop entry template>
// The desktop entry template holds @PREFIX@ where the install prefix goes.

#include "core/ovcoreconfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

QString hex4(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

QString udevRule()
{
    QString text = QStringLiteral(
        "# Gives the user at the seat access to the keypads' hidraw nodes.\n"
        "# Generated at build time from the device-model registry; do not edit.\n");
    for (const auto &id : OVCoreConfiguration::getSupportedUsbIds())
        text += QStringLiteral("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%1\", "
                               "ATTRS{idProduct}==\"%2\", TAG+=\"uaccess\"\n")
                    .arg(hex4(id.first), hex4(id.second));
    return text;
}

QString desktopEntry()
{
    const QString icon = QDir::cleanPath(QStringLiteral("@PREFIX@/Resources/")
                                         + OVCoreConfiguration::getSoftwareIcon());
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=Set up the keys of your keypads\n"
                          "Exec=\"@PREFIX@/bin/Orvane\"\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "Categories=Utility;\n")
        .arg(OVCoreConfiguration::getSoftwareName(), icon);
}

bool writeText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: InstallFileMaker <udev rule file> <desktop entry template>\n");
        return 2;
    }
    if (!writeText(args.at(1), udevRule()) || !writeText(args.at(2), desktopEntry())) {
        std::fprintf(stderr, "InstallFileMaker: cannot write the install files\n");
        return 1;
    }
    return 0;
}
