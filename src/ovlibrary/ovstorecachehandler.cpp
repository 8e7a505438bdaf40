/*
 * Keeps the plugin store's JSON cache in the application data folder. Every query reads the file
 * afresh through readObject, and a failed read yields an empty object. A merge reads the incoming
 * file, overlays it on the cache one level deep, checks the size and then writes the result
 * through QSaveFile, so the cache is replaced whole or not at all.
 */
#include "ovstorecachehandler.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The store's list is small; anything far larger is not ours.
constexpr qint64 kMaxCacheBytes = 4 * 1024 * 1024;

// False when the file is missing, too large or not a JSON object.
bool readObject(const QString &path, QJsonObject &object)
{
    QFile file(path);
    // The size is checked before reading, and the read is capped as well, so an oversized file is
    // never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCacheBytes)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxCacheBytes));
    // object() is empty for arrays and bad JSON, so the caller gets an empty object along with
    // false.
    object = document.object();
    return document.isObject();
}

QJsonObject readCache()
{
    QJsonObject cache;
    // The result is ignored, because a failed read already leaves the cache empty.
    readObject(OVStoreCacheHandler::cacheFilePath(), cache);
    return cache;
}

QJsonObject merged(QJsonObject cache, const QJsonObject &records)
{
    for (auto section = records.begin(); section != records.end(); ++section) {
        // A section merges entry by entry only when both sides are objects; otherwise the incoming
        // value replaces the section. For example, cache {"Plugins":{"a":1,"b":2}} merged with
        // {"Plugins":{"b":3,"c":4},"X":5} gives Plugins {"a":1,"b":3,"c":4} and X 5.
        if (!section.value().isObject() || !cache.value(section.key()).isObject()) {
            cache.insert(section.key(), section.value());
            continue;
        }
        QJsonObject entries = cache.value(section.key()).toObject();
        const QJsonObject added = section.value().toObject();
        for (auto entry = added.begin(); entry != added.end(); ++entry)
            entries.insert(entry.key(), entry.value());
        cache.insert(section.key(), entries);
    }
    return cache;
}

} // namespace

QString OVStoreCacheHandler::cacheFilePath()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + "/storecache/StoreCache.json");
}

bool OVStoreCacheHandler::mergeStoreCacheData(const QString &path)
{
    QJsonObject records;
    if (!readObject(path, records)) {
        qWarning().noquote() << "Store cache: cannot merge" << path;
        return false;
    }
    const QByteArray bytes = QJsonDocument(merged(readCache(), records)).toJson();
    // The serialized size is checked so that the written cache is never larger than readObject
    // accepts on the next read.
    if (bytes.size() > kMaxCacheBytes) {
        qWarning().noquote() << "Store cache: merging" << path << "would make the cache too large";
        return false;
    }
    // The folder is created on the first merge; QSaveFile does not create missing parents.
    QDir().mkpath(QFileInfo(cacheFilePath()).absolutePath());
    QSaveFile file(cacheFilePath());
    // A short write or a failed commit leaves the old file in place, because QSaveFile renames
    // only on commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "Store cache: cannot write" << cacheFilePath();
        return false;
    }
    return true;
}

bool OVStoreCacheHandler::isPluginEnabled(const QString &title, const QString &pluginName)
{
    const QJsonObject plugin =
        readCache().value("Plugins").toObject().value(pluginName).toObject();
    const QJsonValue recordTitle = plugin.value("Title");
    // A missing or non-boolean "Enabled" gives false. With no "Title", Enabled alone decides;
    // "Title":"A" with title "B" gives false.
    return plugin.value("Enabled").toBool()
        && (recordTitle.isUndefined() || recordTitle.toString() == title);
}

QStringList OVStoreCacheHandler::getDeviceArrayByPluginName(const QString &pluginName)
{
    const QJsonObject plugin =
        readCache().value("Plugins").toObject().value(pluginName).toObject();
    QStringList models;
    // Non-string entries in "Devices" are skipped, and a missing array yields an empty list.
    for (const QJsonValue &model : plugin.value("Devices").toArray()) {
        if (model.isString())
            models.append(model.toString());
    }
    return models;
}
