/*
 * Records each URL it is asked to open, under a mutex, so a test can read them back from any
 * thread.
 */
#include "urlrecorder.h"

#include <QMutexLocker>

QList<QUrl> UrlRecorder::urls() const
{
    QMutexLocker locker(&m_mutex);
    return m_urls;
}

void UrlRecorder::open(const QUrl &url)
{
    QMutexLocker locker(&m_mutex);
    m_urls.append(url);
}
