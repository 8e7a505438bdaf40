#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include "OBSWebSocketPlugin/obssceneitem.h"

// The scenes of OBS Studio: the response data of GetSceneList, plus a table
// of the items of every scene that the panel fills from the item lists it
// requests per scene. The table keeps the order OBS Studio sent; an item
// replaced in place keeps its position. Names compare exactly.
class OBSScenes
{
public:
    explicit OBSScenes(const QString &messageText = QString());

    void setScenesData(const QJsonObject &data);
    QJsonObject getScenesData() const;

    QString currentProgramSceneName() const;
    void setCurrentProgramSceneName(const QString &name);
    QString currentPreviewSceneName() const;
    void setCurrentPreviewSceneName(const QString &name);
    QJsonArray scenes() const;
    void setScenes(const QJsonArray &scenes);

    // Replaces the scene's entry for the item's source, or appends one.
    void insertSceneItem(const QString &sceneName, OBSSceneItem item);
    // Removes the scene's entries of that source and, for a group, of its members.
    void removeSceneItem(const QString &sceneName, const QString &sourceName);
    void removeSceneName(const QString &sceneName);
    void updateSceneName(const QString &oldName, const QString &newName);
    void updateInputName(const QString &oldName, const QString &newName);

    // Copies; an item with empty data when nothing matches.
    OBSSceneItem sceneItem(const QString &sceneName, const QString &sourceName) const;
    OBSSceneItem sceneItem(const QString &sceneName, int sceneItemId) const;
    QList<OBSSceneItem> sceneItemList(const QString &sceneName) const;
    // The members of a group, whatever scene holds them.
    QList<OBSSceneItem> groupSceneItemList(const QString &groupName) const;
    QList<OBSSceneItem> groupSceneItemList(const QString &groupName, int sceneItemId) const;

private:
    using Entry = QPair<QString, OBSSceneItem>;

    QJsonObject m_data;
    QList<Entry> m_sceneItemTable;
};

Q_DECLARE_METATYPE(OBSScenes)
