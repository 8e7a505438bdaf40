#include "ovstorecachehandler.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

// The store's list is small; anything far larger is not ours.
constexpr qint64 kMaxCacheBytes = 4 * 1024 * 1024;

QJsonObject readCache()
{
    QFile file(OVStoreCacheHandler::cacheFilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCacheBytes)
        return {};
    return QJsonDocument::fromJson(file.read(kMaxCacheBytes)).object();
}

} // namespace

QString OVStoreCacheHandler::cacheFilePath()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + "/storecache/StoreCache.json");
}

bool OVStoreCacheHandler::isPluginEnabled(const QString &title, const QString &pluginName)
{
    const QJsonObject plugin =
        readCache().value("Plugins").toObject().value(pluginName).toObject();
    const QJsonValue recordTitle = plugin.value("Title");
    return plugin.value("Enabled").toBool()
        && (recordTitle.isUndefined() || recordTitle.toString() == title);
}

QStringList OVStoreCacheHandler::getDeviceArrayByPluginName(const QString &pluginName)
{
    const QJsonObject plugin =
        readCache().value("Plugins").toObject().value(pluginName).toObject();
    QStringList models;
    for (const QJsonValue &model : plugin.value("Devices").toArray()) {
        if (model.isString())
            models.append(model.toString());
    }
    return models;
}
