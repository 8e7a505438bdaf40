#pragma once

#include <QString>
#include <QStringList>

// What the plugin store last told us, as kept in
// <data folder>/storecache/StoreCache.json (docs/store-cache.md).
// Reads the file afresh on every call; a missing, oversized or malformed
// file answers as an empty cache.
class OVStoreCacheHandler
{
public:
    // The device models the store offers the plugin (folder name, e.g.
    // "com.example.tool.ovPlugin") for; empty when it lists none.
    static QStringList getDeviceArrayByPluginName(const QString &pluginName);
    // Merges a cache file of the same format into the store cache: each
    // entry of a section ("Plugins", ...) replaces the entry of that name,
    // other entries stay. The cache is replaced atomically. False, with the
    // cache untouched, when the file is missing, oversized or not a JSON
    // object, or the cache cannot be written.
    static bool mergeStoreCacheData(const QString &path);
    // Whether the store cache marks the plugin enabled: its record has
    // "Enabled" true and, when it names a "Title", that title.
    static bool isPluginEnabled(const QString &title, const QString &pluginName);
    // <application data folder>/storecache/StoreCache.json.
    static QString cacheFilePath();
};
