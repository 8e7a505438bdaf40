/*
 * Covers the studio-mode and window requests. Each method forwards its arguments as named
 * parameters to sendRequest with the caller's id. Only getStudioModeEnabled reads the answer,
 * taking "studioModeEnabled" from the response data as a bool. Every other method returns
 * sendRequest's text unchanged.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"

bool OBSWebSocketClient::getStudioModeEnabled(const QString &requestId)
{
    const QString sent = sendRequest("GetStudioModeEnabled", {}, requestId);
    // The reply text goes through obsResponseData before the flag is read, so only the response
    // data object is searched.
    return OBSJsonValue::toBool(obsResponseData(sent), "studioModeEnabled");
}

QString OBSWebSocketClient::setStudioModeEnabled(bool studioModeEnabled, const QString &requestId)
{
    return sendRequest("SetStudioModeEnabled", {{"studioModeEnabled", studioModeEnabled}},
                       requestId);
}

// The three input dialogs differ only in their request type, and each sends just the input's name.
QString OBSWebSocketClient::openInputPropertiesDialog(QString inputName, const QString &requestId)
{
    return sendRequest("OpenInputPropertiesDialog", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::openInputFiltersDialog(QString inputName, const QString &requestId)
{
    return sendRequest("OpenInputFiltersDialog", {{"inputName", inputName}}, requestId);
}

QString OBSWebSocketClient::openInputInteractDialog(QString inputName, const QString &requestId)
{
    return sendRequest("OpenInputInteractDialog", {{"inputName", inputName}}, requestId);
}

// The monitor list is not parsed here, so the caller reads it from the returned text.
QString OBSWebSocketClient::getMonitorList(const QString &requestId)
{
    return sendRequest("GetMonitorList", {}, requestId);
}

// All three parameters are always sent, whatever their values, so the geometry and monitor index
// go out together even when empty or zero.
QString OBSWebSocketClient::openVideoMixProjector(QString videoMixType, QString projectorGeometry,
                                                  int monitorIndex, const QString &requestId)
{
    return sendRequest("OpenVideoMixProjector",
                       {{"videoMixType", videoMixType},
                        {"projectorGeometry", projectorGeometry},
                        {"monitorIndex", monitorIndex}},
                       requestId);
}

// This has the same shape as openVideoMixProjector, with a source name in place of the mix type.
QString OBSWebSocketClient::openSourceProjector(QString sourceName, QString projectorGeometry,
                                                int monitorIndex, const QString &requestId)
{
    return sendRequest("OpenSourceProjector",
                       {{"sourceName", sourceName},
                        {"projectorGeometry", projectorGeometry},
                        {"monitorIndex", monitorIndex}},
                       requestId);
}
