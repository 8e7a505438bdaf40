/*
 * Reads one GetVersion answer from the response data the constructor keeps. Each getter maps to
 * one key, and the two lists come back through toTextList.
 */
#include "OBSWebSocketPlugin/obsversion.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

OBSVersion::OBSVersion(const QString &messageText)
    : m_data(obsResponseData(messageText))
{
}

QString OBSVersion::pluginVersion() const
{
    // Reads the obsWebSocketVersion key, which is the version of the WebSocket server.
    return OBSJsonValue::toText(m_data, "obsWebSocketVersion");
}

QString OBSVersion::obsVersion() const
{
    return OBSJsonValue::toText(m_data, "obsVersion");
}

double OBSVersion::rpcVersion() const
{
    return OBSJsonValue::toDouble(m_data, "rpcVersion");
}

QList<QString> OBSVersion::availableRequests() const
{
    return OBSJsonValue::toTextList(m_data, "availableRequests");
}

QList<QString> OBSVersion::supportedImageFormats() const
{
    return OBSJsonValue::toTextList(m_data, "supportedImageFormats");
}

QString OBSVersion::platform() const
{
    return OBSJsonValue::toText(m_data, "platform");
}

QString OBSVersion::platformDescription() const
{
    return OBSJsonValue::toText(m_data, "platformDescription");
}
