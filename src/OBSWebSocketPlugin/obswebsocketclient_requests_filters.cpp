/*
 * Wraps each obs-websocket filter request in a method that packs its arguments into a JSON object
 * under the protocol's key names. It hands that object, with the request name and the caller's
 * requestId, to sendRequest and returns sendRequest's QString unchanged. No method checks or
 * alters its arguments, and none keeps state between calls. Every key is sent on every call, so an
 * empty name or an empty settings object goes out as it is.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

QString OBSWebSocketClient::getSourceFilterList(QString sourceName, const QString &requestId)
{
    return sendRequest("GetSourceFilterList", {{"sourceName", sourceName}}, requestId);
}

QString OBSWebSocketClient::getSourceFilterDefaultSettings(QString filterKind,
                                                           const QString &requestId)
{
    return sendRequest("GetSourceFilterDefaultSettings", {{"filterKind", filterKind}}, requestId);
}

QString OBSWebSocketClient::createSourceFilter(QString sourceName, QString filterName,
                                               QString filterKind, QJsonObject filterSettings,
                                               const QString &requestId)
{
    // filterSettings is nested as a JSON object value, so an empty QJsonObject is sent as {}
    // rather than left out, unlike the settings in createInput.
    return sendRequest("CreateSourceFilter",
                       {{"sourceName", sourceName},
                        {"filterName", filterName},
                        {"filterKind", filterKind},
                        {"filterSettings", filterSettings}},
                       requestId);
}

QString OBSWebSocketClient::removeSourceFilter(QString sourceName, QString filterName,
                                               const QString &requestId)
{
    // Remove and rename address the filter by source name plus filter name, and neither name is
    // checked for being empty.
    return sendRequest("RemoveSourceFilter",
                       {{"sourceName", sourceName}, {"filterName", filterName}}, requestId);
}

QString OBSWebSocketClient::setSourceFilterName(QString sourceName, QString filterName,
                                                QString newFilterName, const QString &requestId)
{
    return sendRequest("SetSourceFilterName",
                       {{"sourceName", sourceName},
                        {"filterName", filterName},
                        {"newFilterName", newFilterName}},
                       requestId);
}

QString OBSWebSocketClient::getSourceFilter(QString sourceName, QString filterName,
                                            const QString &requestId)
{
    return sendRequest("GetSourceFilter", {{"sourceName", sourceName}, {"filterName", filterName}},
                       requestId);
}

QString OBSWebSocketClient::setSourceFilterIndex(QString sourceName, QString filterName,
                                                 int filterIndex, const QString &requestId)
{
    // The index travels as a JSON number built from the int, and its range is not checked here, so
    // -1, for example, is sent as is.
    return sendRequest("SetSourceFilterIndex",
                       {{"sourceName", sourceName},
                        {"filterName", filterName},
                        {"filterIndex", filterIndex}},
                       requestId);
}

QString OBSWebSocketClient::setSourceFilterSettings(QString sourceName, QString filterName,
                                                    QJsonObject filterSettings, bool overlay,
                                                    const QString &requestId)
{
    // overlay goes out on every call, false included, so the request never relies on a
    // receiver-side default for it.
    return sendRequest("SetSourceFilterSettings",
                       {{"sourceName", sourceName},
                        {"filterName", filterName},
                        {"filterSettings", filterSettings},
                        {"overlay", overlay}},
                       requestId);
}

QString OBSWebSocketClient::setSourceFilterEnabled(QString sourceName, QString filterName,
                                                   bool filterEnabled, const QString &requestId)
{
    // filterEnabled is sent on every call, false included.
    return sendRequest("SetSourceFilterEnabled",
                       {{"sourceName", sourceName},
                        {"filterName", filterName},
                        {"filterEnabled", filterEnabled}},
                       requestId);
}
