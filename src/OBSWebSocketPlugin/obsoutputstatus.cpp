/*
 * The status of one output, kept as a JSON object. It is first read from a message's
 * "responseData" and then kept current through the setters. Each getter reads one key, giving its
 * type's default when the key is missing or of the wrong type. Each setter overwrites only its own
 * key.
 */
#include "OBSWebSocketPlugin/obsoutputstatus.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

// The default empty text parses to nothing, so a default-built status holds an empty object.
OBSOutputStatus::OBSOutputStatus(const QString &messageText)
    : m_data(obsResponseData(messageText))
{
}

void OBSOutputStatus::setOutputStatus(const QJsonObject &data)
{
    // This replaces every key at once, for example with a fresh status response.
    m_data = data;
}

bool OBSOutputStatus::outputActive() const
{
    return OBSJsonValue::toBool(m_data, "outputActive");
}

void OBSOutputStatus::setOutputActive(bool active)
{
    m_data.insert(QLatin1String("outputActive"), active);
}

bool OBSOutputStatus::outputPaused() const
{
    return OBSJsonValue::toBool(m_data, "outputPaused");
}

void OBSOutputStatus::setOutputPaused(bool paused)
{
    m_data.insert(QLatin1String("outputPaused"), paused);
}

bool OBSOutputStatus::outputReconnecting() const
{
    return OBSJsonValue::toBool(m_data, "outputReconnecting");
}

void OBSOutputStatus::setOutputReconnecting(bool reconnecting)
{
    m_data.insert(QLatin1String("outputReconnecting"), reconnecting);
}

QString OBSOutputStatus::outputPath() const
{
    return OBSJsonValue::toText(m_data, "outputPath");
}

void OBSOutputStatus::setOutputPath(const QString &path)
{
    m_data.insert(QLatin1String("outputPath"), path);
}

QString OBSOutputStatus::outputTimecode() const
{
    return OBSJsonValue::toText(m_data, "outputTimecode");
}

void OBSOutputStatus::setOutputTimecode(const QString &timecode)
{
    m_data.insert(QLatin1String("outputTimecode"), timecode);
}

int OBSOutputStatus::outputDuration() const
{
    // A duration that is fractional or outside the int range reads as 0, not as a wrapped value.
    return OBSJsonValue::toInt(m_data, "outputDuration");
}

void OBSOutputStatus::setOutputDuration(int duration)
{
    m_data.insert(QLatin1String("outputDuration"), duration);
}

double OBSOutputStatus::outputCongestion() const
{
    return OBSJsonValue::toDouble(m_data, "outputCongestion");
}

void OBSOutputStatus::setOutputCongestion(double congestion)
{
    m_data.insert(QLatin1String("outputCongestion"), congestion);
}

int OBSOutputStatus::outputBytes() const
{
    // A count that does not fit an int reads as 0. For example, 3000000000 bytes is above
    // 2147483647, so it reads as 0.
    return OBSJsonValue::toInt(m_data, "outputBytes");
}

void OBSOutputStatus::setOutputBytes(int bytes)
{
    m_data.insert(QLatin1String("outputBytes"), bytes);
}

int OBSOutputStatus::outputSkippedFrames() const
{
    return OBSJsonValue::toInt(m_data, "outputSkippedFrames");
}

void OBSOutputStatus::setOutputSkippedFrames(int frames)
{
    m_data.insert(QLatin1String("outputSkippedFrames"), frames);
}

int OBSOutputStatus::outputTotalFrames() const
{
    return OBSJsonValue::toInt(m_data, "outputTotalFrames");
}

void OBSOutputStatus::setOutputTotalFrames(int frames)
{
    m_data.insert(QLatin1String("outputTotalFrames"), frames);
}
