#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// The state of the stream or record output: the response data of
// GetStreamStatus or GetRecordStatus. The panel keeps one of each and
// follows the output events through the setters.
class OBSOutputStatus
{
public:
    explicit OBSOutputStatus(const QString &messageText = QString());

    void setOutputStatus(const QJsonObject &data);

    bool outputActive() const;
    void setOutputActive(bool active);
    bool outputPaused() const;
    void setOutputPaused(bool paused);
    bool outputReconnecting() const;
    void setOutputReconnecting(bool reconnecting);
    QString outputPath() const;
    void setOutputPath(const QString &path);
    QString outputTimecode() const;
    void setOutputTimecode(const QString &timecode);
    int outputDuration() const;
    void setOutputDuration(int duration);
    double outputCongestion() const;
    void setOutputCongestion(double congestion);
    int outputBytes() const;
    void setOutputBytes(int bytes);
    int outputSkippedFrames() const;
    void setOutputSkippedFrames(int frames);
    int outputTotalFrames() const;
    void setOutputTotalFrames(int frames);

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSOutputStatus)
