/*
 * Issues the record requests, none of which carries request data. The status getter wraps
 * sendRequest's result in an OBSOutputStatus, while the start, stop, pause, resume and toggle
 * methods return the QString unchanged. Pause, resume and their toggle are sent whether or not
 * recording is active.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

OBSOutputStatus OBSWebSocketClient::getRecordStatus(const QString &requestId)
{
    return OBSOutputStatus(sendRequest("GetRecordStatus", {}, requestId));
}

QString OBSWebSocketClient::toggleRecord(const QString &requestId)
{
    return sendRequest("ToggleRecord", {}, requestId);
}

QString OBSWebSocketClient::startRecord(const QString &requestId)
{
    return sendRequest("StartRecord", {}, requestId);
}

QString OBSWebSocketClient::stopRecord(const QString &requestId)
{
    return sendRequest("StopRecord", {}, requestId);
}

QString OBSWebSocketClient::toggleRecordPause(const QString &requestId)
{
    return sendRequest("ToggleRecordPause", {}, requestId);
}

QString OBSWebSocketClient::pauseRecord(const QString &requestId)
{
    return sendRequest("PauseRecord", {}, requestId);
}

QString OBSWebSocketClient::resumeRecord(const QString &requestId)
{
    return sendRequest("ResumeRecord", {}, requestId);
}
