/*
 * Builds the JSON info object handed to a plugin. It holds application details, fixed inspector
 * colours, a pixel ratio of 1, one empty device entry, and the plugin's identifier and version.
 * The two-argument prepareInfo reads manifest.json from the plugin folder and passes it on to the
 * three-argument form, which assembles the parts from the helpers above it.
 */
#include "OVCommon/src/utilities.h"

#include "orvanebuildconfig.h"
#include "ovlibrary/storage/regularfile.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QSysInfo>

namespace {

// Length of the ".ovPlugin" ending of a plugin folder.
constexpr int kPluginSuffixLength = 9;

QJsonObject readManifest(const QString &pluginFolder)
{
    const QString path = QDir::toNativeSeparators(pluginFolder + "/" + "manifest.json");
    return QJsonDocument::fromJson(RegularFile::read(path, RegularFile::kMaxJsonBytes)).object();
}

QJsonObject applicationInfo(const QString &edition, const QJsonObject &manifest)
{
    // A manifest without Software.MinimumVersion, an empty one included, falls back to the build's
    // version constant.
    QString version = manifest.value("Software").toObject().value("MinimumVersion").toString();
    if (version.isEmpty())
        version = QStringLiteral(ORVANE_APPLICATION_VERSION);
    return {{"font", QGuiApplication::font().family()},
            {"language", Utilities::getTranslatedFileName(edition)},
            {"platform", QSysInfo::productType()},
            {"platformVersion", QSysInfo::kernelVersion()},
            {"version", version}};
}

QJsonObject inspectorColors()
{
    return {{"buttonMouseOverBackgroundColor", "#464646FF"},
            {"buttonPressedBackgroundColor", "#303030FF"},
            {"buttonPressedBorderColor", "#646464FF"},
            {"buttonPressedTextColor", "#969696FF"},
            {"highlightColor", "#0078FFFF"}};
}

QJsonObject pluginInfo(const QString &pluginFolder, const QJsonObject &manifest)
{
    QString uuid = pluginFolder;
    // Drops the last 9 characters, so "com.x.ovPlugin" gives "com.x"; strings of 9 characters or
    // fewer are kept whole.
    if (uuid.size() > kPluginSuffixLength)
        uuid.chop(kPluginSuffixLength);
    // A manifest without Version gives an empty version string.
    return {{"uuid", uuid}, {"version", manifest.value("Version").toString()}};
}

} // namespace

QJsonObject Utilities::prepareInfo(const QString &edition, const QString &pluginFolder)
{
    // A missing folder yields an empty object, and no manifest is read.
    if (!QFile::exists(pluginFolder))
        return {};
    return prepareInfo(edition, pluginFolder, readManifest(pluginFolder));
}

QJsonObject Utilities::prepareInfo(const QString &edition, const QString &pluginFolder,
                                   const QJsonObject &manifest)
{
    return {{"application", applicationInfo(edition, manifest)},
            {"colors", inspectorColors()},
            {"devicePixelRatio", 1},
            {"devices", QJsonArray{QJsonObject()}},
            {"plugin", pluginInfo(pluginFolder, manifest)}};
}
