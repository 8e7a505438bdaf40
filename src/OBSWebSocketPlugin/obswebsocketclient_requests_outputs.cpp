/*
 * Wraps the obs-websocket output requests for the virtual camera, the replay buffer and outputs
 * named by the caller. The two status getters pass sendRequest's result through obsResponseData
 * and read the "outputActive" bool with OBSJsonValue. Every other method returns sendRequest's
 * QString unchanged. No state is kept, so a toggle and a start or stop can be issued in any order,
 * and the outcome is left to the receiver.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"

bool OBSWebSocketClient::getVirtualCamStatus(const QString &requestId)
{
    const QString sent = sendRequest("GetVirtualCamStatus", {}, requestId);
    // The replay buffer getter below reads the same "outputActive" key, so the two status getters
    // differ only in the request name.
    return OBSJsonValue::toBool(obsResponseData(sent), "outputActive");
}

QString OBSWebSocketClient::toggleVirtualCam(const QString &requestId)
{
    // Toggle, start and stop take no data, and the empty initializer list yields an empty request
    // data object.
    return sendRequest("ToggleVirtualCam", {}, requestId);
}

QString OBSWebSocketClient::startVirtualCam(const QString &requestId)
{
    return sendRequest("StartVirtualCam", {}, requestId);
}

QString OBSWebSocketClient::stopVirtualCam(const QString &requestId)
{
    return sendRequest("StopVirtualCam", {}, requestId);
}

bool OBSWebSocketClient::getReplayBufferStatus(const QString &requestId)
{
    const QString sent = sendRequest("GetReplayBufferStatus", {}, requestId);
    return OBSJsonValue::toBool(obsResponseData(sent), "outputActive");
}

QString OBSWebSocketClient::toggleReplayBuffer(const QString &requestId)
{
    return sendRequest("ToggleReplayBuffer", {}, requestId);
}

QString OBSWebSocketClient::startReplayBuffer(const QString &requestId)
{
    return sendRequest("StartReplayBuffer", {}, requestId);
}

QString OBSWebSocketClient::stopReplayBuffer(const QString &requestId)
{
    return sendRequest("StopReplayBuffer", {}, requestId);
}

QString OBSWebSocketClient::saveReplayBuffer(const QString &requestId)
{
    return sendRequest("SaveReplayBuffer", {}, requestId);
}

QString OBSWebSocketClient::getLastReplayBufferReplay(const QString &requestId)
{
    return sendRequest("GetLastReplayBufferReplay", {}, requestId);
}

QString OBSWebSocketClient::getOutputList(const QString &requestId)
{
    return sendRequest("GetOutputList", {}, requestId);
}

QString OBSWebSocketClient::getOutputStatus(const QString &outputName, const QString &requestId)
{
    // outputName is sent as given by each per-output method below, and an empty name is not caught
    // here.
    return sendRequest("GetOutputStatus", {{"outputName", outputName}}, requestId);
}

QString OBSWebSocketClient::toggleOutput(const QString &outputName, const QString &requestId)
{
    return sendRequest("ToggleOutput", {{"outputName", outputName}}, requestId);
}

QString OBSWebSocketClient::startOutput(const QString &outputName, const QString &requestId)
{
    return sendRequest("StartOutput", {{"outputName", outputName}}, requestId);
}

QString OBSWebSocketClient::stopOutput(const QString &outputName, const QString &requestId)
{
    return sendRequest("StopOutput", {{"outputName", outputName}}, requestId);
}

QString OBSWebSocketClient::getOutputSettings(const QString &outputName, const QString &requestId)
{
    return sendRequest("GetOutputSettings", {{"outputName", outputName}}, requestId);
}

QString OBSWebSocketClient::setOutputSettings(const QString &outputName,
                                              const QJsonObject &outputSettings,
                                              const QString &requestId)
{
    // outputSettings is taken by const reference and nested whole, so an empty object is still
    // sent.
    return sendRequest("SetOutputSettings",
                       {{"outputName", outputName}, {"outputSettings", outputSettings}}, requestId);
}
