/*
 * Builds the scene item requests. Most address an item by scene name plus the integer sceneItemId;
 * getSceneItemId and createSceneItem take a source name instead. The two list getters hand
 * sendRequest's result to answerList, which reads "sceneItems" into OBSSceneItem values, and every
 * other method returns sendRequest's QString as is. Nothing here validates names, ids or values
 * before sending.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

QList<OBSSceneItem> OBSWebSocketClient::getSceneItemList(const QString &sceneName,
                                                         const QString &requestId)
{
    const QString sent = sendRequest("GetSceneItemList", {{"sceneName", sceneName}}, requestId);
    // The list is built from the "sceneItems" key, and the raw string is not given back to the
    // caller.
    return answerList<OBSSceneItem>(sent, "sceneItems");
}

QList<OBSSceneItem> OBSWebSocketClient::getGroupSceneItemList(const QString &sceneName,
                                                              const QString &requestId)
{
    const QString sent =
        sendRequest("GetGroupSceneItemList", {{"sceneName", sceneName}}, requestId);
    // Reads the same "sceneItems" key as getSceneItemList, so both lists come back as OBSSceneItem
    // values and only the request name differs.
    return answerList<OBSSceneItem>(sent, "sceneItems");
}

QString OBSWebSocketClient::getSceneItemId(const QString &sceneName, const QString &sourceName,
                                           int searchOffset, const QString &requestId)
{
    // searchOffset is always sent, so the caller must pass a value even for a plain lookup; its
    // meaning and range are left to the receiver.
    return sendRequest("GetSceneItemId",
                       {{"sceneName", sceneName},
                        {"sourceName", sourceName},
                        {"searchOffset", searchOffset}},
                       requestId);
}

QString OBSWebSocketClient::createSceneItem(const QString &sceneName, const QString &sourceName,
                                            bool sceneItemEnabled, const QString &requestId)
{
    // The item is placed by source name, not id, and sceneItemEnabled is sent on every call.
    return sendRequest("CreateSceneItem",
                       {{"sceneName", sceneName},
                        {"sourceName", sourceName},
                        {"sceneItemEnabled", sceneItemEnabled}},
                       requestId);
}

QString OBSWebSocketClient::removeSceneItem(const QString &sceneName, int sceneItemId,
                                            const QString &requestId)
{
    // The id is the int sceneItemId, sent as a JSON number; 0 or a negative id goes out unchanged.
    return sendRequest("RemoveSceneItem", {{"sceneName", sceneName}, {"sceneItemId", sceneItemId}},
                       requestId);
}

QString OBSWebSocketClient::duplicateSceneItem(const QString &sceneName, int sceneItemId,
                                               const QString &destinationSceneName,
                                               const QString &requestId)
{
    // destinationSceneName is always included, even as an empty string, so no omitted-key case
    // arises here.
    return sendRequest("DuplicateSceneItem",
                       {{"sceneName", sceneName},
                        {"sceneItemId", sceneItemId},
                        {"destinationSceneName", destinationSceneName}},
                       requestId);
}

QString OBSWebSocketClient::getSceneItemTransform(QString sceneName, int sceneItemId,
                                                  const QString &requestId)
{
    // The getters send only the two addressing keys, sceneName and sceneItemId.
    return sendRequest("GetSceneItemTransform",
                       {{"sceneName", sceneName}, {"sceneItemId", sceneItemId}}, requestId);
}

QString OBSWebSocketClient::setSceneItemTransform(QString sceneName, int sceneItemId,
                                                  QJsonObject sceneItemTransform,
                                                  const QString &requestId)
{
    // The transform is nested as one object, and which of its fields get applied is not decided
    // here.
    return sendRequest("SetSceneItemTransform",
                       {{"sceneName", sceneName},
                        {"sceneItemId", sceneItemId},
                        {"sceneItemTransform", sceneItemTransform}},
                       requestId);
}

QString OBSWebSocketClient::getSceneItemEnabled(const QString &sceneName, int sceneItemId,
                                                const QString &requestId)
{
    return sendRequest("GetSceneItemEnabled",
                       {{"sceneName", sceneName}, {"sceneItemId", sceneItemId}}, requestId);
}

QString OBSWebSocketClient::setSceneItemEnabled(const QString &sceneName, int sceneItemId,
                                                bool sceneItemEnabled, const QString &requestId)
{
    // The enabled, locked and index setters share one shape: the scene name, the item id, then one
    // value that is always sent.
    return sendRequest("SetSceneItemEnabled",
                       {{"sceneName", sceneName},
                        {"sceneItemId", sceneItemId},
                        {"sceneItemEnabled", sceneItemEnabled}},
                       requestId);
}

QString OBSWebSocketClient::getSceneItemLocked(QString sceneName, int sceneItemId,
                                               const QString &requestId)
{
    return sendRequest("GetSceneItemLocked",
                       {{"sceneName", sceneName}, {"sceneItemId", sceneItemId}}, requestId);
}

QString OBSWebSocketClient::setSceneItemLocked(QString sceneName, int sceneItemId,
                                               bool sceneItemLocked, const QString &requestId)
{
    return sendRequest("SetSceneItemLocked",
                       {{"sceneName", sceneName},
                        {"sceneItemId", sceneItemId},
                        {"sceneItemLocked", sceneItemLocked}},
                       requestId);
}

QString OBSWebSocketClient::getSceneItemIndex(QString sceneName, int sceneItemId,
                                              const QString &requestId)
{
    return sendRequest("GetSceneItemIndex",
                       {{"sceneName", sceneName}, {"sceneItemId", sceneItemId}}, requestId);
}

QString OBSWebSocketClient::setSceneItemIndex(QString sceneName, int sceneItemId,
                                              int sceneItemIndex, const QString &requestId)
{
    // sceneItemIndex is sent unchecked, so 0 and a value past the item count both go out as given.
    return sendRequest("SetSceneItemIndex",
                       {{"sceneName", sceneName},
                        {"sceneItemId", sceneItemId},
                        {"sceneItemIndex", sceneItemIndex}},
                       requestId);
}

QString OBSWebSocketClient::getSceneItemBlendMode(QString sceneName, int sceneItemId,
                                                  const QString &requestId)
{
    return sendRequest("GetSceneItemBlendMode",
                       {{"sceneName", sceneName}, {"sceneItemId", sceneItemId}}, requestId);
}

QString OBSWebSocketClient::setSceneItemBlendMode(QString sceneName, int sceneItemId,
                                                  QString sceneItemBlendMode,
                                                  const QString &requestId)
{
    // The blend mode is free text and is not matched against any list here.
    return sendRequest("SetSceneItemBlendMode",
                       {{"sceneName", sceneName},
                        {"sceneItemId", sceneItemId},
                        {"sceneItemBlendMode", sceneItemBlendMode}},
                       requestId);
}
