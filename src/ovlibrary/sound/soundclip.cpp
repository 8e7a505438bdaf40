/*
 * Keeps the samples of one sound behind one mutex and one wait condition: the decoding worker
 * appends and finishes, players read, wait and close, and every change wakes whoever waits. A
 * whole clip grows in one buffer that is read at any position. A window is a queue of appended
 * chunks consumed from its front, and its writer blocks while the queue would pass the window
 * size.
 */
#include "ovlibrary/sound/soundclip.h"

#include <QMutexLocker>

#include <cstring>

// The window holds at least 64 KiB even when kWindowMs of the format comes to less; e.g. at 44100
// Hz, stereo, 16-bit, 2000 ms is 352800 bytes, above that floor.
SoundClip::SoundClip(const QAudioFormat &format, Kind kind, qint64 reserveBytes)
    : m_format(format), m_kind(kind),
      m_windowBytes(qMax<qint64>(format.bytesForDuration(qint64(kWindowMs) * 1000), 64 * 1024))
{
    if (kind == Kind::Whole && reserveBytes > 0)
        m_whole.reserve(qsizetype(reserveBytes));
}

bool SoundClip::append(const QByteArray &pcm)
{
    QMutexLocker lock(&m_mutex);
    if (m_kind == Kind::Window) {
        // An empty window always takes the next chunk, so a chunk larger than the window is never
        // waited on forever; close() ends the wait and the append is refused.
        while (!m_closed && m_windowHeld > 0 && m_windowHeld + pcm.size() > m_windowBytes)
            m_changed.wait(&m_mutex);
    }
    if (m_closed)
        return false;
    if (m_kind == Kind::Whole) {
        m_whole.append(pcm);
    } else {
        m_window.push_back(pcm);
        m_windowHeld += pcm.size();
    }
    m_bytes += pcm.size();
    m_changed.wakeAll();
    return true;
}

void SoundClip::finish(const QString &error)
{
    QMutexLocker lock(&m_mutex);
    m_finished = true;
    m_error = error;
    m_changed.wakeAll();
}

qint64 SoundClip::read(qint64 position, char *to, qint64 maxBytes)
{
    const int frame = qMax(1, m_format.bytesPerFrame());
    // Whole frames only: 1002 bytes asked with 4-byte frames copies at most 1000.
    maxBytes -= maxBytes % frame;
    QMutexLocker lock(&m_mutex);
    if (m_kind == Kind::Whole) {
        // Nothing is copied past what has come, so a position at or beyond the end answers 0.
        const qint64 count = qBound<qint64>(0, m_bytes - position, maxBytes);
        if (count > 0)
            std::memcpy(to, m_whole.constData() + position, size_t(count));
        return count;
    }
    qint64 copied = 0;
    while (copied < maxBytes && !m_window.empty()) {
        const QByteArray &front = m_window.front();
        const qint64 count = qMin(maxBytes - copied, qint64(front.size()) - m_frontRead);
        std::memcpy(to + copied, front.constData() + m_frontRead, size_t(count));
        copied += count;
        m_frontRead += count;
        if (m_frontRead == front.size()) {
            m_windowHeld -= front.size();
            m_window.pop_front();
            m_frontRead = 0;
        }
    }
    // Reading frees room, so a worker blocked in append() looks again.
    if (copied > 0)
        m_changed.wakeAll();
    return copied;
}

qint64 SoundClip::bytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

bool SoundClip::finished() const
{
    QMutexLocker lock(&m_mutex);
    return m_finished;
}

bool SoundClip::drained() const
{
    QMutexLocker lock(&m_mutex);
    return m_finished && (m_kind == Kind::Whole || m_window.empty());
}

QString SoundClip::error() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}

qint64 SoundClip::durationMs() const
{
    // durationForBytes takes a 32-bit count, so a clip past INT32_MAX bytes reports the length of
    // that many.
    return m_format.durationForBytes(qint32(qMin<qint64>(bytes(), INT32_MAX))) / 1000;
}

bool SoundClip::waitFor(qint64 bytes, int waitMs) const
{
    QDeadlineTimer deadline(waitMs);
    QMutexLocker lock(&m_mutex);
    while (m_bytes < bytes && !m_finished) {
        if (!m_changed.wait(&m_mutex, deadline))
            return m_bytes >= bytes || m_finished;
    }
    return true;
}

void SoundClip::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    m_changed.wakeAll();
}

bool SoundClip::closed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}
