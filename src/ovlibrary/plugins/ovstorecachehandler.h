#pragma once

#include <QJsonArray>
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
    // "com.example.tool.ovPlugin") for; empty when it lists none or its
    // record says it was uninstalled.
    static QStringList getDeviceArrayByPluginName(const QString &pluginName);
    // Merges a cache file of the same format into the store cache: each
    // entry of a section ("Plugins", ...) replaces the entry of that name,
    // other entries stay. The cache is replaced atomically. False, with the
    // cache untouched, when the file is missing, oversized or not a JSON
    // object, or the cache cannot be written.
    static bool mergeStoreCacheData(const QString &path);
    // Whether the plugin is switched on for `model` (the application passes
    // the current keypad's): the first "plugins" record of that title or
    // folder name lists the model in its "device".
    static bool isPluginEnabled(const QString &title, const QString &pluginName,
                                const QString &model);
    // Switches a built-in plugin on or off for `model` in that record: on
    // adds the model (a new record at the front when there is none), off
    // takes it out and drops a record left without models. The cache is
    // rewritten atomically, also when nothing changed. False, with the
    // cache untouched, when it exists but cannot be read as a cache file
    // or cannot be written.
    static bool setPluginEnabled(const QString &title, const QString &pluginName,
                                 const QString &model, bool enable);
    // <application data folder>/storecache/StoreCache.json.
    static QString cacheFilePath();

    // Records of store installs and removals, one array per store module
    // ("plugins", "icons", "music", "sounds"): {"title", "fileName",
    // "localFile", "serverFile", "operation"}, a plugin's optionally with
    // "device", the models it is installed for.

    // The installed plugins' records; a record that names models counts
    // only for those.
    static QJsonArray getDownloadedPluginsData(const QString &device);
    // The installed records of the module; the argument is not used.
    static QJsonArray getDownloadedIconsData(const QString &unused);
    static QJsonArray getDownloadedMusicData(const QString &unused);
    static QJsonArray getDownloadedSoundsData(const QString &unused);
    // Adds the record of `fileName` to the module, or updates it (its
    // "device" list stays); `operation` is "install" or "uninstall". The cache
    // is replaced atomically; false, with the cache untouched, when the
    // module is unknown or the cache cannot be written.
    static bool updateStoreCacheData(const QString &module, const QString &title,
                                     const QString &fileName, const QString &localFile,
                                     const QString &serverFile, const QString &operation);
    // Whether uninstalling the plugin deletes its folder. A plugin that came
    // with the program's default data (listed in "Plugins") is only hidden,
    // so the store can show it again without a download.
    static bool isDeletePluginDir(const QString &title, const QString &pluginName);
    // Whether the "plugins" records hold an install of the folder: its
    // record's operation is "install" (or missing) and, when both are
    // known, its title is `title`.
    static bool isPluginInstall(const QString &title, const QString &folderName);
    // Whether `pluginsFolder` holds a folder of that name; false for a name
    // that isStoreItemName("plugins", ...) refuses.
    static bool isPluginExist(const QString &pluginsFolder, const QString &folderName);

    // Whether a name the store hands over may be joined to the module's
    // folder: one path component, for "plugins" a plugin folder name
    // (".ovPlugin"), for "icons" an icon pack folder name (".ovIconPack").
    static bool isStoreItemName(const QString &module, const QString &name);
};
