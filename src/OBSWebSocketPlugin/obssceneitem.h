#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include "OBSWebSocketPlugin/obssceneitemtransforminfo.h"

// One item of a scene or group: an element of "sceneItems" of
// GetSceneItemList, GetGroupSceneItemList or SceneItemListReindexed.
// The server sends neither "sceneName" nor "groupName"; we write them into
// the item to remember which scene holds it and, inside a group, which group.
class OBSSceneItem
{
public:
    explicit OBSSceneItem(const QJsonObject &data = QJsonObject());

    void setSceneItemData(const QJsonObject &data);
    QJsonObject getSceneItemData() const;

    QString inputKind() const;
    void setInputKind(const QString &kind);
    bool isGroup() const;
    void setIsGroup(bool group);
    QString groupName() const;
    void setGroupName(const QString &name);
    QString sceneName() const;
    void setSceneName(const QString &name);
    QString sceneItemBlendMode() const;
    void setSceneItemBlendMode(const QString &mode);
    bool sceneItemEnabled() const;
    void setSceneItemEnabled(bool enabled);
    int sceneItemId() const;
    void setSceneItemId(int id);
    int sceneItemIndex() const;
    void setSceneItemIndex(int index);
    bool sceneItemLocked() const;
    void setSceneItemLocked(bool locked);
    OBSSceneItemTransformInfo sceneItemTransform() const;
    void setSceneItemTransform(OBSSceneItemTransformInfo transform);
    QString sourceName() const;
    void setSourceName(const QString &name);
    QString sourceType() const;
    void setSourceType(const QString &type);

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSSceneItem)
