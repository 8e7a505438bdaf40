/*
 * A read-only view of an output state change. The data is taken from the message's "responseData"
 * once, when the object is built, and each getter reads one key with the type's default as
 * fallback.
 */
#include "OBSWebSocketPlugin/obsoutputstatechanged.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

OBSOutputStateChanged::OBSOutputStateChanged(const QString &messageText)
    : m_data(obsResponseData(messageText))
{
}

bool OBSOutputStateChanged::outputActive() const
{
    return OBSJsonValue::toBool(m_data, "outputActive");
}

QString OBSOutputStateChanged::outputPath() const
{
    return OBSJsonValue::toText(m_data, "outputPath");
}

QString OBSOutputStateChanged::outputState() const
{
    return OBSJsonValue::toText(m_data, "outputState");
}
