/*
 * Plays a GIF inside a label. setGifSource shows the file as a still picture at once and asks the
 * decoder for its frames. onGifDecodeFinished then stores the frames and starts the frame timer,
 * and each timeout shows the next frame. setGifInfo with startDisplay replays frames supplied from
 * outside. The mutex guards the frames and index that the source, decode and timeout handlers
 * share.
 */
#include "devicecanvas/ovgifdisplaylabel.h"

#include <QMovie>
#include <QMutexLocker>
#include <QPixmap>
#include <QTimer>

OVGifDisplayLabel::OVGifDisplayLabel(QWidget *parent)
    : QLabel(parent)
    , m_decoder(new OVGIFTool(this))
    , m_frameTimer(new QTimer(this))
{
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_decoder, &OVGIFTool::sigGifDecodeFinished, this,
            &OVGifDisplayLabel::onGifDecodeFinished);
    connect(m_frameTimer, &QTimer::timeout, this, &OVGifDisplayLabel::onFrameTimeout);
    setStyleSheet(QStringLiteral(
        "QLabel { color: rgb(255, 255, 255); border: 1px solid rgb(71, 71, 71); }"));
}

OVGifDisplayLabel::~OVGifDisplayLabel()
{
    m_frameTimer->stop();
    setPixmap(QPixmap());
}

bool OVGifDisplayLabel::setGifSource(const QString &path)
{
    // Rejects a path without the lowercase ".gif" suffix, or one QMovie cannot read; nothing
    // changes then.
    if (!path.endsWith(QLatin1String(".gif")) || !QMovie(path).isValid())
        return false;
    QMutexLocker locker(&m_mutex);
    m_gifSource = path;
    setPixmap(QPixmap(path));
    m_decoder->getWorkThreadDecodeGif(path, false);
    return true;
}

void OVGifDisplayLabel::setGifInfo(const GifInfo &info)
{
    m_gifInfo = info;
}

void OVGifDisplayLabel::startDisplay()
{
    // A zero or negative interval, or an empty frame list, leaves the timer and index as they
    // were.
    if (m_gifInfo.interval <= 0 || m_gifInfo.frames.isEmpty())
        return;
    m_frameIndex = 0;
    m_frameTimer->stop();
    m_frameTimer->setInterval(m_gifInfo.interval);
    m_frameTimer->start();
}

void OVGifDisplayLabel::stopDisplay()
{
    m_frameTimer->stop();
    setPixmap(QPixmap());
}

bool OVGifDisplayLabel::isPlaying() const
{
    return m_frameTimer->isActive();
}

void OVGifDisplayLabel::onGifDecodeFinished(const GifInfo &info)
{
    QMutexLocker locker(&m_mutex);
    m_gifInfo = info;
    if (m_gifInfo.interval > 0 && !m_gifInfo.frames.isEmpty()) {
        m_frameIndex = 0;
        m_frameTimer->start(m_gifInfo.interval);
    }
}

void OVGifDisplayLabel::onFrameTimeout()
{
    QMutexLocker locker(&m_mutex);
    const int count = int(m_gifInfo.frames.size());
    // Guards against an empty list, and against an index left past the end after frames were
    // replaced.
    if (count == 0 || m_frameIndex >= count)
        return;
    setPixmap(QPixmap::fromImage(m_gifInfo.frames.at(m_frameIndex)));
    // The modulo wraps playback: with 3 frames the index runs 0, 1, 2, 0.
    m_frameIndex = (m_frameIndex + 1) % count;
}
