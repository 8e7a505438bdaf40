/*
 * Builds the obs-websocket input requests. Most methods map their arguments to a JSON object and
 * return sendRequest's QString as is. getInputList hands sendRequest's result to answerList, and
 * the kind list and mute getters pass it through obsResponseData to OBSJsonValue, so callers get
 * typed values instead of the string. Optional keys are left out of the request instead of being
 * sent empty or false, which is why those methods build requestData step by step.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"

// An empty kind means every input: the key is left out rather than sent
// empty.
QList<OBSInput> OBSWebSocketClient::getInputList(const QString &inputKind,
                                                 const QString &requestId)
{
    QJsonObject requestData;
    // isEmpty is also true for a null QString, so a default-constructed kind and "" both drop the
    // key; any other text, even a single space, is sent.
    if (!inputKind.isEmpty())
        requestData.insert(QLatin1String("inputKind"), inputKind);
    // answerList takes the string sendRequest returns and the key "inputs", and builds the
    // QList<OBSInput> from the entries under that key.
    return answerList<OBSInput>(sendRequest("GetInputList", requestData, requestId), "inputs");
}

QList<QString> OBSWebSocketClient::getInputKindList(bool unversioned, const QString &requestId)
{
    QJsonObject requestData;
    // Only true is sent. false leaves the key out, so that request is identical to one made with
    // no flag at all.
    if (unversioned)
        requestData.insert(QLatin1String("unversioned"), true);
    const QString sent = sendRequest("GetInputKindList", requestData, requestId);
    // The list is read from the "inputKinds" key of the response data that obsResponseData
    // extracts from sendRequest's result; the QString itself is not returned.
    return OBSJsonValue::toTextList(obsResponseData(sent), "inputKinds");
}

QString OBSWebSocketClient::getSpecialInputs(const QString &requestId)
{
    return sendRequest("GetSpecialInputs", {}, requestId);
}

// Without settings OBS gives the new input its kind's defaults.
QString OBSWebSocketClient::createInput(QString sceneName, QString inputName, QString inputKind,
                                        QJsonObject inputSettings, bool sceneItemEnabled,
                                        const QString &requestId)
{
    QJsonObject requestData{
        {"sceneName", sceneName}, {"inputName", inputName}, {"inputKind", inputKind}};
    // An empty settings object is dropped rather than sent as {}, so passing {} and passing
    // nothing produce the same request.
    if (!inputSettings.isEmpty())
        requestData.insert(QLatin1String("inputSettings"), inputSettings);
    // sceneItemEnabled is inserted after the optional settings and goes out on every call, false
    // included.
    requestData.insert(QLatin1String("sceneItemEnabled"), sceneItemEnabled);
    return sendRequest("CreateInput", requestData, requestId);
}

QString OBSWebSocketClient::removeInput(const QString &inputName, const QString &requestId)
{
    return sendRequest("RemoveInput", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::setInputName(const QString &inputName, const QString &newInputName,
                                         const QString &requestId)
{
    return sendRequest("SetInputName", {{"inputName", inputName}, {"newInputName", newInputName}},
                       requestId);
}

QString OBSWebSocketClient::getInputDefaultSettings(QString inputKind, const QString &requestId)
{
    return sendRequest("GetInputDefaultSettings", {{"inputKind", inputKind}}, requestId);
}

QString OBSWebSocketClient::getInputSettings(QString inputName, const QString &requestId)
{
    return sendRequest("GetInputSettings", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::setInputSettings(QString inputName, QJsonObject inputSettings,
                                             bool overlay, const QString &requestId)
{
    // overlay is sent on every call, so both values reach the receiver explicitly.
    return sendRequest("SetInputSettings",
                       {{"inputName", inputName}, {"inputSettings", inputSettings}, {"overlay", overlay}},
                       requestId);
}

bool OBSWebSocketClient::getInputMute(const QString &inputName, const QString &requestId)
{
    const QString sent = sendRequest("GetInputMute", {{"inputName", inputName}}, requestId);
    // Only the bool read from "inputMuted" reaches the caller, because the string from sendRequest
    // is consumed here; setInputMute and toggleInputMute return it instead.
    return OBSJsonValue::toBool(obsResponseData(sent), "inputMuted");
}

QString OBSWebSocketClient::setInputMute(const QString &inputName, bool inputMuted,
                                         const QString &requestId)
{
    return sendRequest("SetInputMute", {{"inputName", inputName}, {"inputMuted", inputMuted}},
                       requestId);
}

QString OBSWebSocketClient::toggleInputMute(const QString &inputName, const QString &requestId)
{
    return sendRequest("ToggleInputMute", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::getInputVolume(const QString &inputName, const QString &requestId)
{
    return sendRequest("GetInputVolume", {{"inputName", inputName}}, requestId);
}

// OBS takes the volume under exactly one of the two keys.
QString OBSWebSocketClient::setInputVolume(const QString &inputName, float inputVolume, bool inDb,
                                           const QString &requestId)
{
    // The flag picks the key. For example, inDb true with -6.0 sends {"inputVolumeDb": -6}, and
    // inDb false with 0.5 sends {"inputVolumeMul": 0.5}; the other key is never present.
    const QLatin1String volumeKey(inDb ? "inputVolumeDb" : "inputVolumeMul");
    // QJsonValue holds numbers as double, so the float is widened explicitly; a float such as 0.1
    // may gain trailing digits once widened.
    return sendRequest("SetInputVolume",
                       {{"inputName", inputName}, {volumeKey, double(inputVolume)}}, requestId);
}

QString OBSWebSocketClient::getInputAudioBalance(QString inputName, const QString &requestId)
{
    return sendRequest("GetInputAudioBalance", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::setInputAudioBalance(QString inputName, double inputAudioBalance,
                                                 const QString &requestId)
{
    // The balance goes out as given, with no clamping to any range here.
    return sendRequest("SetInputAudioBalance",
                       {{"inputName", inputName}, {"inputAudioBalance", inputAudioBalance}},
                       requestId);
}

QString OBSWebSocketClient::getInputAudioSyncOffset(QString inputName, const QString &requestId)
{
    return sendRequest("GetInputAudioSyncOffset", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::setInputAudioSyncOffset(QString inputName, int inputAudioSyncOffset,
                                                    const QString &requestId)
{
    // The offset is an int sent as a JSON number, and negative values pass through unchanged.
    return sendRequest("SetInputAudioSyncOffset",
                       {{"inputName", inputName}, {"inputAudioSyncOffset", inputAudioSyncOffset}},
                       requestId);
}

QString OBSWebSocketClient::getInputAudioMonitorType(QString inputName, const QString &requestId)
{
    return sendRequest("GetInputAudioMonitorType", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::setInputAudioMonitorType(QString inputName, QString monitorType,
                                                     const QString &requestId)
{
    return sendRequest("SetInputAudioMonitorType",
                       {{"inputName", inputName}, {"monitorType", monitorType}}, requestId);
}

QString OBSWebSocketClient::getInputAudioTracks(QString inputName, const QString &requestId)
{
    return sendRequest("GetInputAudioTracks", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::setInputAudioTracks(QString inputName, QJsonObject inputAudioTracks,
                                                const QString &requestId)
{
    // The tracks object is nested whole under "inputAudioTracks", whether empty or not.
    return sendRequest("SetInputAudioTracks",
                       {{"inputName", inputName}, {"inputAudioTracks", inputAudioTracks}}, requestId);
}

QString OBSWebSocketClient::getInputPropertiesListPropertyItems(QString inputName,
                                                                QString propertyName,
                                                                const QString &requestId)
{
    return sendRequest("GetInputPropertiesListPropertyItems",
                       {{"inputName", inputName}, {"propertyName", propertyName}}, requestId);
}

QString OBSWebSocketClient::pressInputPropertiesButton(QString inputName, QString propertyName,
                                                       const QString &requestId)
{
    return sendRequest("PressInputPropertiesButton",
                       {{"inputName", inputName}, {"propertyName", propertyName}}, requestId);
}
