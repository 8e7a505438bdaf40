/*
 * Keeps the store's JSON cache file under the application data folder. Every public call reads the
 * file anew through readObject, whose size cap matches the one writeCache enforces, works on an
 * in-memory copy and, for edits, writes the whole object back through QSaveFile. The file holds
 * two layouts side by side: lowercase module arrays ("plugins", "icons", "music", "sounds") of
 * install and uninstall records, and a capitalised "Plugins" object keyed by folder name with
 * "Devices" and "Title". The name checks at the end vet names the store hands over before they are
 * joined to a folder path.
 */
#include "ovlibrary/plugins/ovstorecachehandler.h"

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/storage/regularfile.h"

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

// False when the file is missing, too large, not a regular file or not a
// JSON object.
bool readObject(const QString &path, QJsonObject &object)
{
    // A document that parses but is not an object still leaves `object` empty, because
    // QJsonDocument::object() returns an empty object in that case.
    const QJsonDocument document = QJsonDocument::fromJson(RegularFile::read(path, kMaxCacheBytes));
    object = document.object();
    return document.isObject();
}

QJsonObject readCache()
{
    QJsonObject cache;
    // The result is ignored on purpose: any failed read simply yields an empty cache.
    readObject(OVStoreCacheHandler::cacheFilePath(), cache);
    return cache;
}

bool writeCache(const QJsonObject &cache)
{
    // The size is checked after serialising, so nothing is written that readObject would later
    // refuse under the same limit.
    const QByteArray bytes = QJsonDocument(cache).toJson();
    if (bytes.size() > kMaxCacheBytes) {
        qWarning().noquote() << "Store cache: the cache would grow too large";
        return false;
    }
    const QString path = OVStoreCacheHandler::cacheFilePath();
    // mkpath creates the storecache folder on the first write. QSaveFile writes to a temporary
    // file and renames it only on commit, so a short write or a failed commit leaves the previous
    // cache in place.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "Store cache: cannot write" << path;
        return false;
    }
    return true;
}

// Any other operation, such as "uninstall", makes the record not installed. A missing or
// non-string value falls back to "install", because QJsonValue::toString(default) returns the
// default for non-strings.
bool isInstalled(const QJsonObject &record)
{
    // Records written by hand or by older writers carry no operation.
    return record.value("operation").toString("install") == QLatin1String("install");
}

// A plugin the store cache records as uninstalled.
bool isUninstalledPlugin(const QJsonObject &cache, const QString &pluginName)
{
    // Only the first record with that folder name decides. With no such record the plugin does not
    // count as uninstalled.
    for (const QJsonValue &value : cache.value("plugins").toArray()) {
        const QJsonObject record = value.toObject();
        if (record.value("fileName").toString() == pluginName)
            return !isInstalled(record);
    }
    return false;
}

// The cache is taken by value and returned edited. Sections that are objects on both sides merge
// entry by entry; any other section replaces the old one whole. For example,
// {"Plugins":{"a":1,"b":2}} merged with {"Plugins":{"b":3,"c":4}} gives {"a":1,"b":3,"c":4}, while
// a "plugins" array is replaced entirely.
QJsonObject merged(QJsonObject cache, const QJsonObject &records)
{
    for (auto section = records.begin(); section != records.end(); ++section) {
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

// The first "plugins" record of that title or that folder name; -1 for none.
qsizetype findPluginRecord(const QJsonArray &records, const QString &title,
                           const QString &fileName)
{
    // A match on either field is enough, and the first match wins even when a later record matches
    // both fields.
    for (qsizetype index = 0; index < records.size(); ++index) {
        const QJsonObject record = records.at(index).toObject();
        if (record.value("title").toString() == title
            || record.value("fileName").toString() == fileName)
            return index;
    }
    return -1;
}

// The cache as it stands for an edit: a missing or empty file is an empty
// cache, while one that cannot be read whole as an object must not be
// replaced by what little an edit knows of it.
bool readCacheForEdit(QJsonObject &cache)
{
    const QString path = OVStoreCacheHandler::cacheFilePath();
    const QFileInfo info(path);
    // An absent file or a zero-byte file is a fresh cache. Any other file that fails readObject
    // returns false, so the caller does not overwrite it.
    if (!info.exists() || info.size() == 0) {
        cache = QJsonObject();
        return true;
    }
    return readObject(path, cache);
}

// A record's models with `model` added or taken out (the first equal entry).
QJsonArray withModel(QJsonArray models, const QString &model, bool enable)
{
    // Only the first equal entry is affected, and a duplicate entry stays. For example, removing
    // "A" from ["A","B","A"] gives ["B","A"]. Adding a model that is already present, or removing
    // one that is absent, returns the list unchanged.
    for (qsizetype index = 0; index < models.size(); ++index) {
        if (models.at(index).toString() != model)
            continue;
        if (!enable)
            models.removeAt(index);
        return models;
    }
    if (enable)
        models.append(model);
    return models;
}

} // namespace

QString OVStoreCacheHandler::cacheFilePath()
{
    // cleanPath collapses any doubled separator between the writable location and the fixed
    // suffix.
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
    return writeCache(merged(readCache(), records));
}

bool OVStoreCacheHandler::isPluginEnabled(const QString &title, const QString &pluginName,
                                          const QString &model)
{
    // The model must appear as a string in the record's "device" array. With no matching record
    // the answer is false.
    const QJsonArray records = readCache().value("plugins").toArray();
    const qsizetype index = findPluginRecord(records, title, pluginName);
    return index >= 0
        && records.at(index).toObject().value("device").toArray().contains(model);
}

bool OVStoreCacheHandler::setPluginEnabled(const QString &title, const QString &pluginName,
                                           const QString &model, bool enable)
{
    QJsonObject cache;
    if (!readCacheForEdit(cache)) {
        qWarning().noquote() << "Store cache: not a cache file, left as it is:" << cacheFilePath();
        return false;
    }
    QJsonArray records = cache.value("plugins").toArray();
    const qsizetype index = findPluginRecord(records, title, pluginName);
    // Disabling a plugin that has no record changes nothing, yet the cache is still written back.
    // For example, disabling model "M" in a record whose device is ["M"] leaves an empty list, so
    // the whole record is removed.
    if (index < 0 && enable) {
        records.insert(0, QJsonObject{{"title", title}, {"fileName", pluginName},
                                      {"localFile", ""}, {"serverFile", ""},
                                      {"device", QJsonArray{model}}});
    } else if (index >= 0) {
        QJsonObject record = records.at(index).toObject();
        const QJsonArray models = withModel(record.value("device").toArray(), model, enable);
        if (models.isEmpty() && !enable) {
            records.removeAt(index);
        } else {
            record.insert("device", models);
            records.replace(index, record);
        }
    }
    cache.insert("plugins", records);
    return writeCache(cache);
}

QStringList OVStoreCacheHandler::getDeviceArrayByPluginName(const QString &pluginName)
{
    // The uninstalled check reads the lowercase "plugins" array, while the models come from the
    // capitalised "Plugins" object's "Devices". Non-string entries in that list are skipped.
    const QJsonObject cache = readCache();
    // Uninstalled but kept (a default plugin): no model offers it any more.
    if (isUninstalledPlugin(cache, pluginName))
        return {};
    const QJsonObject plugin = cache.value("Plugins").toObject().value(pluginName).toObject();
    QStringList models;
    for (const QJsonValue &model : plugin.value("Devices").toArray()) {
        if (model.isString())
            models.append(model.toString());
    }
    return models;
}

namespace {

// This list is the whitelist updateStoreCacheData checks a module against.
const QStringList kModules = {"plugins", "icons", "music", "sounds"};

// Non-object entries and uninstalled records are skipped. A record with no models, or with an
// empty list, counts for every device. For example, with device "X", a record listing ["Y"] is
// dropped and one listing [] is kept; an empty `device` disables the filter.
QJsonArray installedRecords(const QString &module, const QString &device = QString())
{
    QJsonArray records;
    for (const QJsonValue &value : readCache().value(module).toArray()) {
        const QJsonObject record = value.toObject();
        if (!value.isObject() || !isInstalled(record))
            continue;
        const QJsonArray models = record.value("device").toArray();
        if (!device.isEmpty() && !models.isEmpty() && !models.contains(device))
            continue;
        records.append(record);
    }
    return records;
}

// Any name containing "..", even "a..b", is refused, as are both slash kinds and an embedded NUL.
bool isOnePathComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1String(".."))
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

} // namespace

QJsonArray OVStoreCacheHandler::getDownloadedPluginsData(const QString &device)
{
    return installedRecords(QStringLiteral("plugins"), device);
}

// The argument is ignored, so no device filter applies.
QJsonArray OVStoreCacheHandler::getDownloadedIconsData(const QString &)
{
    return installedRecords(QStringLiteral("icons"));
}

QJsonArray OVStoreCacheHandler::getDownloadedMusicData(const QString &)
{
    return installedRecords(QStringLiteral("music"));
}

QJsonArray OVStoreCacheHandler::getDownloadedSoundsData(const QString &)
{
    return installedRecords(QStringLiteral("sounds"));
}

bool OVStoreCacheHandler::updateStoreCacheData(const QString &module, const QString &title,
                                               const QString &fileName, const QString &localFile,
                                               const QString &serverFile,
                                               const QString &operation)
{
    if (!kModules.contains(module)) {
        qWarning().noquote() << "Store cache: unknown module" << module;
        return false;
    }
    QJsonObject cache = readCache();
    QJsonArray records = cache.value(module).toArray();
    // A linear search by fileName; with no match, index ends at records.size(). QJsonArray::at
    // returns an undefined value when out of range, which makes `record` an empty object, so a new
    // record is appended. A match keeps its other keys, such as "device".
    qsizetype index = 0;
    while (index < records.size()
           && records.at(index).toObject().value("fileName").toString() != fileName)
        ++index;
    QJsonObject record = records.at(index).toObject();
    record.insert("title", title);
    record.insert("fileName", fileName);
    record.insert("localFile", localFile);
    record.insert("serverFile", serverFile);
    record.insert("operation", operation);
    if (index < records.size())
        records.replace(index, record);
    else
        records.append(record);
    cache.insert(module, records);
    return writeCache(cache);
}

bool OVStoreCacheHandler::isDeletePluginDir(const QString &title, const QString &pluginName)
{
    // A folder not listed in "Plugins" is always deleted. When it is listed, a different title
    // means another plugin took that folder name, so the folder is deleted; an equal or unknown
    // title keeps it hidden. For example, a title of "Foo" against a "Title" of "Bar" returns
    // true.
    const QJsonObject plugins = readCache().value("Plugins").toObject();
    if (!plugins.contains(pluginName))
        return true;
    const QJsonValue recordTitle = plugins.value(pluginName).toObject().value("Title");
    const bool samePlugin =
        title.isEmpty() || recordTitle.isUndefined() || recordTitle.toString() == title;
    return !samePlugin;
}

bool OVStoreCacheHandler::isPluginInstall(const QString &title, const QString &folderName)
{
    // Only the first record with that folder name decides; with none, the answer is false.
    for (const QJsonValue &value : readCache().value("plugins").toArray()) {
        const QJsonObject record = value.toObject();
        if (record.value("fileName").toString() != folderName)
            continue;
        const QString recordTitle = record.value("title").toString();
        return isInstalled(record)
            && (title.isEmpty() || recordTitle.isEmpty() || recordTitle == title);
    }
    return false;
}

bool OVStoreCacheHandler::isPluginExist(const QString &pluginsFolder, const QString &folderName)
{
    // The name is checked first, so a name that leaves the folder never reaches filePath.
    return isStoreItemName(QStringLiteral("plugins"), folderName)
        && QFileInfo(QDir(pluginsFolder).filePath(folderName)).isDir();
}

bool OVStoreCacheHandler::isStoreItemName(const QString &module, const QString &name)
{
    // An icon pack name must be longer than the 11 characters of ".ovIconPack", so at least one
    // character comes before the suffix. Music, sounds and any other module accept any single path
    // component.
    if (!isOnePathComponent(name))
        return false;
    if (module == QLatin1String("plugins"))
        return OVPluginManager::isPluginFolderName(name);
    if (module == QLatin1String("icons"))
        return name.size() > 11 && name.endsWith(QLatin1String(".ovIconPack"));
    return true;
}
