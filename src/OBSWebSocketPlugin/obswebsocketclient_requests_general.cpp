#include "OBSWebSocketPlugin/obswebsocketclient.h"

OBSVersion OBSWebSocketClient::getVersion(const QString &requestId)
{
    return OBSVersion(sendRequest("GetVersion", {}, requestId));
}

OBSStats OBSWebSocketClient::getStats(const QString &requestId)
{
    return OBSStats(sendRequest("GetStats", {}, requestId));
}

QString OBSWebSocketClient::broadcastCustomEvent(QJsonObject eventData, const QString &requestId)
{
    return sendRequest("BroadcastCustomEvent", {{"eventData", eventData}}, requestId);
}

// The vendor's own request type and data travel inside our request data.
QString OBSWebSocketClient::callVendorRequest(QString vendorName, QString vendorRequestType,
                                              QJsonObject vendorRequestData,
                                              const QString &requestId)
{
    return sendRequest("CallVendorRequest",
                       {{"vendorName", vendorName},
                        {"requestType", vendorRequestType},
                        {"requestData", vendorRequestData}},
                       requestId);
}

QString OBSWebSocketClient::getHotkeyList(const QString &requestId)
{
    return sendRequest("GetHotkeyList", {}, requestId);
}

QString OBSWebSocketClient::triggerHotkeyByName(QString hotkeyName, const QString &requestId)
{
    return sendRequest("TriggerHotkeyByName", {{"hotkeyName", hotkeyName}}, requestId);
}

// OBS only honours Sleep inside a request batch; sent alone it is refused,
// but the request goes out as built all the same.
QString OBSWebSocketClient::sleep(int sleepMillis, int sleepFrames, const QString &requestId)
{
    return sendRequest("Sleep", {{"sleepMillis", sleepMillis}, {"sleepFrames", sleepFrames}},
                       requestId);
}
