/*
 * Wraps the scene requests. getSceneList wraps sendRequest's result in an OBSScenes, and
 * getGroupList reads the "groups" text list through obsResponseData and OBSJsonValue. The program
 * and preview getters and setters and the create, remove and rename calls return sendRequest's
 * QString unchanged. Only the transition override setter builds its request data in steps, because
 * one of its keys is optional.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

OBSScenes OBSWebSocketClient::getSceneList(const QString &requestId)
{
    return OBSScenes(sendRequest("GetSceneList", {}, requestId));
}

QList<QString> OBSWebSocketClient::getGroupList(const QString &requestId)
{
    const QString sent = sendRequest("GetGroupList", {}, requestId);
    // Only the names under "groups" reach the caller; the string from sendRequest is not returned.
    return OBSJsonValue::toTextList(obsResponseData(sent), "groups");
}

QString OBSWebSocketClient::getCurrentProgramScene(const QString &requestId)
{
    return sendRequest("GetCurrentProgramScene", {}, requestId);
}

QString OBSWebSocketClient::setCurrentProgramScene(const QString &sceneName,
                                                   const QString &requestId)
{
    return sendRequest("SetCurrentProgramScene", {{"sceneName", sceneName}}, requestId);
}

QString OBSWebSocketClient::getCurrentPreviewScene(const QString &requestId)
{
    return sendRequest("GetCurrentPreviewScene", {}, requestId);
}

QString OBSWebSocketClient::setCurrentPreviewScene(const QString &sceneName,
                                                   const QString &requestId)
{
    return sendRequest("SetCurrentPreviewScene", {{"sceneName", sceneName}}, requestId);
}

QString OBSWebSocketClient::createScene(const QString &sceneName, const QString &requestId)
{
    // Create and remove send only the name, and a duplicate or unknown name is not checked here.
    return sendRequest("CreateScene", {{"sceneName", sceneName}}, requestId);
}

QString OBSWebSocketClient::removeScene(const QString &sceneName, const QString &requestId)
{
    return sendRequest("RemoveScene", {{"sceneName", sceneName}}, requestId);
}

QString OBSWebSocketClient::setSceneName(const QString &sceneName, const QString &newSceneName,
                                         const QString &requestId)
{
    // Both the old and the new name are sent, and neither is checked for being empty or equal to
    // the other.
    return sendRequest("SetSceneName", {{"sceneName", sceneName}, {"newSceneName", newSceneName}},
                       requestId);
}

QString OBSWebSocketClient::getSceneSceneTransitionOverride(QString sceneName,
                                                            const QString &requestId)
{
    return sendRequest("GetSceneSceneTransitionOverride", {{"sceneName", sceneName}}, requestId);
}

// The transition name goes out even when empty; a negative duration leaves
// its key out, so OBS keeps the duration it has.
QString OBSWebSocketClient::setSceneSceneTransitionOverride(QString sceneName,
                                                            QString transitionName,
                                                            int transitionDuration,
                                                            const QString &requestId)
{
    QJsonObject requestData{{"sceneName", sceneName}, {"transitionName", transitionName}};
    // The check is >= 0, so 0 is sent as a zero duration, and only negative values such as -1 drop
    // the key.
    if (transitionDuration >= 0)
        requestData.insert(QLatin1String("transitionDuration"), transitionDuration);
    return sendRequest("SetSceneSceneTransitionOverride", requestData, requestId);
}
