#include "OBSWebSocketPlugin/obswebsocketclient.h"

OBSOutputStatus OBSWebSocketClient::getStreamStatus(const QString &requestId)
{
    return OBSOutputStatus(sendRequest("GetStreamStatus", {}, requestId));
}

QString OBSWebSocketClient::toggleStream(const QString &requestId)
{
    return sendRequest("ToggleStream", {}, requestId);
}

QString OBSWebSocketClient::startStream(const QString &requestId)
{
    return sendRequest("StartStream", {}, requestId);
}

QString OBSWebSocketClient::stopStream(const QString &requestId)
{
    return sendRequest("StopStream", {}, requestId);
}

// OBS refuses a caption request without its text, so the text is a
// parameter like any other value.
QString OBSWebSocketClient::sendStreamCaption(const QString &captionText, const QString &requestId)
{
    return sendRequest("SendStreamCaption", {{"captionText", captionText}}, requestId);
}
