/*
 * Reads the figures of one GetStats answer. The constructor keeps the response data that
 * obsResponseData extracts from the message text. Each getter then looks up one key of that data
 * through OBSJsonValue on every call, with nothing cached.
 */
#include "OBSWebSocketPlugin/obsstats.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

OBSStats::OBSStats(const QString &messageText)
    : m_data(obsResponseData(messageText))
{
}

double OBSStats::activeFps() const
{
    return OBSJsonValue::toDouble(m_data, "activeFps");
}

int OBSStats::renderTotalFrames() const
{
    return OBSJsonValue::toInt(m_data, "renderTotalFrames");
}

int OBSStats::renderSkippedFrames() const
{
    return OBSJsonValue::toInt(m_data, "renderSkippedFrames");
}

int OBSStats::outputTotalFrames() const
{
    return OBSJsonValue::toInt(m_data, "outputTotalFrames");
}

int OBSStats::outputSkippedFrames() const
{
    return OBSJsonValue::toInt(m_data, "outputSkippedFrames");
}

double OBSStats::averageFrameRenderTime() const
{
    return OBSJsonValue::toDouble(m_data, "averageFrameRenderTime");
}

double OBSStats::cpuUsage() const
{
    return OBSJsonValue::toDouble(m_data, "cpuUsage");
}

double OBSStats::memoryUsage() const
{
    return OBSJsonValue::toDouble(m_data, "memoryUsage");
}

double OBSStats::availableDiskSpace() const
{
    return OBSJsonValue::toDouble(m_data, "availableDiskSpace");
}

int OBSStats::webSocketSessionIncomingMessages() const
{
    return OBSJsonValue::toInt(m_data, "webSocketSessionIncomingMessages");
}

int OBSStats::webSocketSessionOutgoingMessages() const
{
    return OBSJsonValue::toInt(m_data, "webSocketSessionOutgoingMessages");
}
