/*
 * Keeps the GetSceneList response object, which the accessors read and write in place, next to a
 * list of scene-name and item pairs that the panel maintains itself. Items enter through
 * insertSceneItem. updateSceneName and updateInputName rename them as rename events arrive, and
 * removeSceneItem and removeSceneName take them out. The lookups walk the list in order and return
 * copies, so changing a returned item leaves the table as it was.
 */
#include "OBSWebSocketPlugin/obsscenes.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

OBSScenes::OBSScenes(const QString &messageText)
    : m_data(obsResponseData(messageText))
{
}

void OBSScenes::setScenesData(const QJsonObject &data)
{
    m_data = data;
}

QJsonObject OBSScenes::getScenesData() const
{
    return m_data;
}

QString OBSScenes::currentProgramSceneName() const
{
    return OBSJsonValue::toText(m_data, "currentProgramSceneName");
}

void OBSScenes::setCurrentProgramSceneName(const QString &name)
{
    // insert replaces an existing key, so each setter overwrites the value the response carried.
    m_data.insert(QLatin1String("currentProgramSceneName"), name);
}

QString OBSScenes::currentPreviewSceneName() const
{
    return OBSJsonValue::toText(m_data, "currentPreviewSceneName");
}

void OBSScenes::setCurrentPreviewSceneName(const QString &name)
{
    m_data.insert(QLatin1String("currentPreviewSceneName"), name);
}

QJsonArray OBSScenes::scenes() const
{
    return OBSJsonValue::toArray(m_data, "scenes");
}

void OBSScenes::setScenes(const QJsonArray &scenes)
{
    m_data.insert(QLatin1String("scenes"), scenes);
}

void OBSScenes::insertSceneItem(const QString &sceneName, OBSSceneItem item)
{
    // The item takes the scene name it is filed under, so an entry's key and its item's sceneName
    // agree.
    item.setSceneName(sceneName);
    for (Entry &entry : m_sceneItemTable) {
        // Entries match on scene plus source name, not on sceneItemId: a second item of source Cam
        // in scene Main overwrites the first one's entry rather than adding another.
        if (entry.first == sceneName && entry.second.sourceName() == item.sourceName()) {
            entry.second = item;
            return;
        }
    }
    m_sceneItemTable.append(Entry(sceneName, item));
}

void OBSScenes::removeSceneItem(const QString &sceneName, const QString &sourceName)
{
    // Only entries filed under that scene are removed, so the same source or group in another
    // scene keeps its entries.
    m_sceneItemTable.removeIf([&](const Entry &entry) {
        return entry.first == sceneName
               && (entry.second.sourceName() == sourceName
                   || entry.second.groupName() == sourceName);
    });
}

void OBSScenes::removeSceneName(const QString &sceneName)
{
    m_sceneItemTable.removeIf([&](const Entry &entry) { return entry.first == sceneName; });
}

// A scene can also appear as the source of an item in another scene, and a
// group is a scene too, so the old name is looked for in all three places.
void OBSScenes::updateSceneName(const QString &oldName, const QString &newName)
{
    for (Entry &entry : m_sceneItemTable) {
        OBSSceneItem &item = entry.second;
        // The branches exclude each other. An entry filed under the old name has only its key
        // renamed. An item elsewhere whose source or group was the old name has that one field
        // renamed.
        if (entry.first == oldName) {
            entry.first = newName;
            item.setSceneName(newName);
        } else if (item.sourceName() == oldName) {
            item.setSourceName(newName);
        } else if (item.groupName() == oldName) {
            item.setGroupName(newName);
        }
    }
}

void OBSScenes::updateInputName(const QString &oldName, const QString &newName)
{
    for (Entry &entry : m_sceneItemTable) {
        // Matches on source name alone, across every scene; scene keys and group names stay as
        // they are.
        if (entry.second.sourceName() == oldName)
            entry.second.setSourceName(newName);
    }
}

OBSSceneItem OBSScenes::sceneItem(const QString &sceneName, const QString &sourceName) const
{
    for (const Entry &entry : m_sceneItemTable) {
        if (entry.first == sceneName && entry.second.sourceName() == sourceName)
            return entry.second;
    }
    return OBSSceneItem();
}

OBSSceneItem OBSScenes::sceneItem(const QString &sceneName, int sceneItemId) const
{
    // The first entry in table order that has this id is returned.
    for (const Entry &entry : m_sceneItemTable) {
        if (entry.first == sceneName && entry.second.sceneItemId() == sceneItemId)
            return entry.second;
    }
    return OBSSceneItem();
}

QList<OBSSceneItem> OBSScenes::sceneItemList(const QString &sceneName) const
{
    QList<OBSSceneItem> items;
    for (const Entry &entry : m_sceneItemTable) {
        if (entry.first == sceneName)
            items.append(entry.second);
    }
    return items;
}

QList<OBSSceneItem> OBSScenes::groupSceneItemList(const QString &groupName) const
{
    QList<OBSSceneItem> items;
    for (const Entry &entry : m_sceneItemTable) {
        // Matches on group name only, and collects members in table order.
        if (entry.second.groupName() == groupName)
            items.append(entry.second);
    }
    return items;
}

QList<OBSSceneItem> OBSScenes::groupSceneItemList(const QString &groupName,
                                                  int sceneItemId) const
{
    QList<OBSSceneItem> items;
    // Filters the group's members by id. The result is a list because members held in different
    // scenes can share an id.
    for (const OBSSceneItem &item : groupSceneItemList(groupName)) {
        if (item.sceneItemId() == sceneItemId)
            items.append(item);
    }
    return items;
}
