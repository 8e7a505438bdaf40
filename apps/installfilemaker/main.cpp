// Writes the files a Linux install needs beside the program, from the
// edition and the device-model registry the program itself is built with,
// so they never drift from what it opens:
//   InstallFileMaker <udev rule file> <desktop entry template> <icon file> <Resources folder>
// The desktop entry template holds @PREFIX@ where the install prefix goes;
// the icon is the edition's, read from the Resources folder and written at
// the size of the icon theme folder it is installed in.

#include "core/ovcoreconfiguration.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kIconSize = 256;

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
    const QString icon =
        QStringLiteral("@PREFIX@/share/icons/hicolor/%1x%1/apps/orvane.png").arg(kIconSize);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=Set up the keys of your keypads\n"
                          "Exec=\"@PREFIX@/bin/orvane\"\n"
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

// The edition's icon centred on a transparent square of the theme's size.
bool writeIcon(const QString &path, const QString &resources)
{
    const QImage source(QDir(resources).filePath(OVCoreConfiguration::getSoftwareIcon()));
    if (source.isNull())
        return false;
    QImage icon(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const QImage scaled =
        source.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&icon);
    painter.drawImage((kIconSize - scaled.width()) / 2, (kIconSize - scaled.height()) / 2, scaled);
    painter.end();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && icon.save(&file, "PNG") && file.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: InstallFileMaker <udev rule file> <desktop entry template> "
                             "<icon file> <Resources folder>\n");
        return 2;
    }
    if (!writeText(args.at(1), udevRule()) || !writeText(args.at(2), desktopEntry())
        || !writeIcon(args.at(3), args.at(4))) {
        std::fprintf(stderr, "InstallFileMaker: cannot write the install files\n");
        return 1;
    }
    return 0;
}
