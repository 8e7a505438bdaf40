/*
 * Exposes the configuration requests as client methods: persistent data, scene collections,
 * profiles, video and stream settings, and the record directory. Each method builds its request
 * data from its arguments and passes it to sendRequest, together with the request type and the
 * caller's requestId. Most methods return whatever sendRequest returns. getCurrentSceneCollection,
 * getSceneCollectionList and getRecordDirectory instead pass that result to obsResponseData and
 * return a single field read from the response.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

QString OBSWebSocketClient::getPersistentData(QString realm, QString slotName,
                                              const QString &requestId)
{
    // The realm and slot name go out exactly as given; nothing here checks them.
    return sendRequest("GetPersistentData", {{"realm", realm}, {"slotName", slotName}}, requestId);
}

QString OBSWebSocketClient::setPersistentData(QString realm, QString slotName,
                                              QJsonObject slotValue, const QString &requestId)
{
    // slotValue is nested as a JSON object under its own key, so any object shape is accepted.
    return sendRequest("SetPersistentData",
                       {{"realm", realm}, {"slotName", slotName}, {"slotValue", slotValue}},
                       requestId);
}

// The scene collection list carries the current collection's name too.
QString OBSWebSocketClient::getCurrentSceneCollection(const QString &requestId)
{
    // This sends the same request as getSceneCollectionList but reads a different field. Calling
    // both sends two separate requests.
    const QString sent = sendRequest("GetSceneCollectionList", {}, requestId);
    // The name is read from the data that obsResponseData extracts from sendRequest's result, not
    // from the result itself.
    return OBSJsonValue::toText(obsResponseData(sent), "currentSceneCollectionName");
}

QList<QString> OBSWebSocketClient::getSceneCollectionList(const QString &requestId)
{
    const QString sent = sendRequest("GetSceneCollectionList", {}, requestId);
    // The sceneCollections field of that response data becomes the returned list.
    return OBSJsonValue::toTextList(obsResponseData(sent), "sceneCollections");
}

QString OBSWebSocketClient::setCurrentSceneCollection(const QString &sceneCollectionName,
                                                      const QString &requestId)
{
    return sendRequest("SetCurrentSceneCollection", {{"sceneCollectionName", sceneCollectionName}},
                       requestId);
}

QString OBSWebSocketClient::createSceneCollection(QString sceneCollectionName,
                                                  const QString &requestId)
{
    return sendRequest("CreateSceneCollection", {{"sceneCollectionName", sceneCollectionName}},
                       requestId);
}

QString OBSWebSocketClient::getProfileList(const QString &requestId)
{
    // Unlike the scene collection getters, the result is returned unparsed, so the caller must
    // read the profile list out of it.
    return sendRequest("GetProfileList", {}, requestId);
}

QString OBSWebSocketClient::setCurrentProfile(QString profileName, const QString &requestId)
{
    return sendRequest("SetCurrentProfile", {{"profileName", profileName}}, requestId);
}

QString OBSWebSocketClient::createProfile(QString profileName, const QString &requestId)
{
    return sendRequest("CreateProfile", {{"profileName", profileName}}, requestId);
}

QString OBSWebSocketClient::removeProfile(QString profileName, const QString &requestId)
{
    return sendRequest("RemoveProfile", {{"profileName", profileName}}, requestId);
}

QString OBSWebSocketClient::getProfileParameter(QString parameterCategory, QString parameterName,
                                                const QString &requestId)
{
    return sendRequest("GetProfileParameter",
                       {{"parameterCategory", parameterCategory}, {"parameterName", parameterName}},
                       requestId);
}

QString OBSWebSocketClient::setProfileParameter(QString parameterCategory, QString parameterName,
                                                QString parameterValue, const QString &requestId)
{
    // parameterValue is always sent as a string, even when the profile setting is numeric.
    return sendRequest("SetProfileParameter",
                       {{"parameterCategory", parameterCategory},
                        {"parameterName", parameterName},
                        {"parameterValue", parameterValue}},
                       requestId);
}

QString OBSWebSocketClient::getVideoSettings(const QString &requestId)
{
    return sendRequest("GetVideoSettings", {}, requestId);
}

QString OBSWebSocketClient::setVideoSettings(QJsonObject videoSettings, const QString &requestId)
{
    // The whole object becomes the request data rather than being nested under a key, so its keys
    // must match the request's own field names.
    return sendRequest("SetVideoSettings", videoSettings, requestId);
}

QString OBSWebSocketClient::getStreamServiceSettings(const QString &requestId)
{
    return sendRequest("GetStreamServiceSettings", {}, requestId);
}

QString OBSWebSocketClient::setStreamServiceSettings(QString streamServiceType,
                                                     QJsonObject streamServiceSettings,
                                                     const QString &requestId)
{
    // The settings object is nested under streamServiceSettings, next to the type string.
    return sendRequest("SetStreamServiceSettings",
                       {{"streamServiceType", streamServiceType},
                        {"streamServiceSettings", streamServiceSettings}},
                       requestId);
}

QString OBSWebSocketClient::getRecordDirectory(const QString &requestId)
{
    const QString sent = sendRequest("GetRecordDirectory", {}, requestId);
    // Only the recordDirectory field is returned.
    return OBSJsonValue::toText(obsResponseData(sent), "recordDirectory");
}

QString OBSWebSocketClient::setRecordDirectory(QString recordDirectory, const QString &requestId)
{
    // The path is sent as given; nothing here checks it.
    return sendRequest("SetRecordDirectory", {{"recordDirectory", recordDirectory}}, requestId);
}
