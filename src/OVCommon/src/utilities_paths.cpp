/*
 * Builds the program's data folders as native-separator paths below the platform's writable
 * application-data location, along with the bundled plugin folder one level above the executable's
 * folder.
 */
#include "OVCommon/src/utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace {

// The platform location is asked for on every call: the organisation and
// application names may be set after the first use of Utilities.
QString dataSubFolder(const char *name)
{
    // With a data location of /d and name "plugins", the result is /d/plugins in native
    // separators; no folder is created here.
    return QDir::toNativeSeparators(Utilities::getAppDataLocation() + QLatin1Char('/')
                                    + QLatin1String(name));
}

} // namespace

QString Utilities::getAppDataLocation()
{
    return QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString Utilities::getOrvaneConfigPath()
{
    return dataSubFolder("config");
}

QString Utilities::getOrvanePluginsPath()
{
    return dataSubFolder("plugins");
}

QString Utilities::getOrvaneIconsPath()
{
    return dataSubFolder("icons");
}

QString Utilities::getOrvaneProfilePath()
{
    return dataSubFolder("profiles");
}

QString Utilities::getOrvaneAudioPath()
{
    return dataSubFolder("audio");
}

QString Utilities::getOrvaneImagesPath()
{
    return dataSubFolder("images");
}

QString Utilities::getOrvaneStoreCachePath()
{
    return dataSubFolder("storecache");
}

QString Utilities::getOrvaneUpdatePath()
{
    return dataSubFolder("update");
}

QString Utilities::builtInPluginsFolder()
{
    // An executable folder of /a/b/bin gives /a/b/Resources/plugins.
    const QString resources =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    return QDir::toNativeSeparators(resources + QStringLiteral("/Resources/plugins"));
}
