/*
 * Declares a read-only view of one GetStats answer. The JSON object is its only state, and no
 * setter changes it after construction.
 */
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// The performance figures of OBS Studio: the response data of GetStats.
class OBSStats
{
public:
    explicit OBSStats(const QString &messageText = QString());

    double activeFps() const;
    int renderTotalFrames() const;
    int renderSkippedFrames() const;
    int outputTotalFrames() const;
    int outputSkippedFrames() const;
    double averageFrameRenderTime() const;
    double cpuUsage() const;
    double memoryUsage() const;
    double availableDiskSpace() const;
    int webSocketSessionIncomingMessages() const;
    int webSocketSessionOutgoingMessages() const;

private:
    QJsonObject m_data;
};

// Registers the type so that a QVariant can hold it.
Q_DECLARE_METATYPE(OBSStats)
