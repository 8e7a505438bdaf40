/*
 * Gives the platform layer's version string and builds paths into the Resources folder beside the
 * executable's directory.
 */
#include "ovlibrary/ovlibrary.h"

#include <QCoreApplication>

namespace OVLibrary {

const char *version() { return "1.0.0"; }

QString resourcePath(const QString &relative)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/") + relative;
}

} // namespace OVLibrary
