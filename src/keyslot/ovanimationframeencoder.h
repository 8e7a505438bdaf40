#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

// Encodes the frames of one running animation for the device. A looping
// animation composes the same pictures again and again, and an encode costs
// more than composing one, so each distinct picture is encoded once per
// model and turn; the first new frame searches the JPEG quality and the
// frames after it start from that quality. An animation that stops and
// starts again starts its search where it ended.
class OVAnimationFrameEncoder
{
public:
    QByteArray encode(const QString &model, QImage &image);
    // The animation ended: its frames are forgotten, its quality is kept
    // as where the next run's first frame starts.
    void reset();

private:
    QHash<QByteArray, QByteArray> m_encoded;
    // The quality the first frame found; -1 before.
    int m_quality = -1;
    bool m_searched = false;
};
