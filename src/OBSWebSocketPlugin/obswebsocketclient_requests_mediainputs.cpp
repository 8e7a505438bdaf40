/*
 * Sends the four media-input requests, each packing the input name and one value into the request
 * data and returning sendRequest's QString unchanged. setMediaInputCursor passes an absolute
 * position and offsetMediaInputCursor passes a signed shift, both as ints with no range check, so
 * an offset of -5000 is sent as -5000. mediaAction goes out as whatever text the caller gives.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

QString OBSWebSocketClient::getMediaInputStatus(QString inputName, const QString &requestId)
{
    return sendRequest("GetMediaInputStatus", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::setMediaInputCursor(QString inputName, int mediaCursor,
                                                const QString &requestId)
{
    return sendRequest("SetMediaInputCursor",
                       {{"inputName", inputName}, {"mediaCursor", mediaCursor}}, requestId);
}

QString OBSWebSocketClient::offsetMediaInputCursor(QString inputName, int mediaCursorOffset,
                                                   const QString &requestId)
{
    return sendRequest("OffsetMediaInputCursor",
                       {{"inputName", inputName}, {"mediaCursorOffset", mediaCursorOffset}},
                       requestId);
}

QString OBSWebSocketClient::triggerMediaInputAction(QString inputName, QString mediaAction,
                                                    const QString &requestId)
{
    return sendRequest("TriggerMediaInputAction",
                       {{"inputName", inputName}, {"mediaAction", mediaAction}}, requestId);
}
