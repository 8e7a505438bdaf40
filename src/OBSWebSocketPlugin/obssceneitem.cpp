/*
 * Holds one OBS scene item as a JSON object. Each getter reads a named field through the
 * OBSJsonValue helpers, and each setter inserts that field, overwriting any earlier value.
 * setSceneItemData and getSceneItemData swap or hand out the whole object. The transform is kept
 * as a nested object and rebuilt as an OBSSceneItemTransformInfo on every read, so edits to a
 * returned transform reach the item only through setSceneItemTransform. The property inspector
 * sets groupName on group members and reads it to nest and toggle them.
 */
#include "OBSWebSocketPlugin/obssceneitem.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"

// The object is stored as given, without checking any field.
OBSSceneItem::OBSSceneItem(const QJsonObject &data)
    : m_data(data)
{
}

void OBSSceneItem::setSceneItemData(const QJsonObject &data)
{
    m_data = data;
}

QJsonObject OBSSceneItem::getSceneItemData() const
{
    return m_data;
}

QString OBSSceneItem::inputKind() const
{
    return OBSJsonValue::toText(m_data, "inputKind");
}

void OBSSceneItem::setInputKind(const QString &kind)
{
    m_data.insert(QLatin1String("inputKind"), kind);
}

bool OBSSceneItem::isGroup() const
{
    return OBSJsonValue::toBool(m_data, "isGroup");
}

void OBSSceneItem::setIsGroup(bool group)
{
    m_data.insert(QLatin1String("isGroup"), group);
}

QString OBSSceneItem::groupName() const
{
    return OBSJsonValue::toText(m_data, "groupName");
}

// Written by onGetGroupSceneItemList. A non-empty value makes toggleSceneItem address the group,
// and it makes updateSourceList list the item under that group.
void OBSSceneItem::setGroupName(const QString &name)
{
    m_data.insert(QLatin1String("groupName"), name);
}

QString OBSSceneItem::sceneName() const
{
    return OBSJsonValue::toText(m_data, "sceneName");
}

void OBSSceneItem::setSceneName(const QString &name)
{
    m_data.insert(QLatin1String("sceneName"), name);
}

QString OBSSceneItem::sceneItemBlendMode() const
{
    return OBSJsonValue::toText(m_data, "sceneItemBlendMode");
}

void OBSSceneItem::setSceneItemBlendMode(const QString &mode)
{
    m_data.insert(QLatin1String("sceneItemBlendMode"), mode);
}

bool OBSSceneItem::sceneItemEnabled() const
{
    return OBSJsonValue::toBool(m_data, "sceneItemEnabled");
}

void OBSSceneItem::setSceneItemEnabled(bool enabled)
{
    m_data.insert(QLatin1String("sceneItemEnabled"), enabled);
}

// Together with the scene name, this id is how onSceneItemEnableStateChanged finds the item in the
// scene table.
int OBSSceneItem::sceneItemId() const
{
    return OBSJsonValue::toInt(m_data, "sceneItemId");
}

void OBSSceneItem::setSceneItemId(int id)
{
    m_data.insert(QLatin1String("sceneItemId"), id);
}

int OBSSceneItem::sceneItemIndex() const
{
    return OBSJsonValue::toInt(m_data, "sceneItemIndex");
}

void OBSSceneItem::setSceneItemIndex(int index)
{
    m_data.insert(QLatin1String("sceneItemIndex"), index);
}

bool OBSSceneItem::sceneItemLocked() const
{
    return OBSJsonValue::toBool(m_data, "sceneItemLocked");
}

void OBSSceneItem::setSceneItemLocked(bool locked)
{
    m_data.insert(QLatin1String("sceneItemLocked"), locked);
}

OBSSceneItemTransformInfo OBSSceneItem::sceneItemTransform() const
{
    // Builds a new OBSSceneItemTransformInfo from the nested object on every call.
    return OBSSceneItemTransformInfo(OBSJsonValue::toObject(m_data, "sceneItemTransform"));
}

void OBSSceneItem::setSceneItemTransform(OBSSceneItemTransformInfo transform)
{
    m_data.insert(QLatin1String("sceneItemTransform"), transform.getSceneItemTransformData());
}

QString OBSSceneItem::sourceName() const
{
    return OBSJsonValue::toText(m_data, "sourceName");
}

void OBSSceneItem::setSourceName(const QString &name)
{
    m_data.insert(QLatin1String("sourceName"), name);
}

QString OBSSceneItem::sourceType() const
{
    return OBSJsonValue::toText(m_data, "sourceType");
}

void OBSSceneItem::setSourceType(const QString &type)
{
    m_data.insert(QLatin1String("sourceType"), type);
}
