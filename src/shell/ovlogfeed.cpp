/*
 * Keeps the newest 1000 formatted log lines under one mutex and numbers each one from 1, so a
 * reader that remembers the last number it showed can catch up through linesAfter and then follow
 * lineAdded without showing a line twice.
 */
#include "shell/ovlogfeed.h"

#include <QDateTime>
#include <QMutexLocker>

OVLogFeed *OVLogFeed::instance()
{
    static OVLogFeed *const feed = new OVLogFeed;
    return feed;
}

QString OVLogFeed::line(const QDateTime &time, const QString &text)
{
    // As "yyyy.MM.dd hh:mm:ss.zzz" would give, without reading a pattern per line.
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::asprintf("%04d.%02d.%02d %02d:%02d:%02d.%03d ", date.year(), date.month(), date.day(),
                             clock.hour(), clock.minute(), clock.second(), clock.msec())
           + text;
}

void OVLogFeed::add(const QDateTime &time, const QString &text)
{
    const QString added = line(time, text);
    quint64 number = 0;
    {
        QMutexLocker locker(&m_mutex);
        m_lines.push_back(added);
        if (m_lines.size() > size_t(kMaximumLines))
            m_lines.pop_front();
        number = ++m_last;
    }
    emit lineAdded(number, added);
}

QStringList OVLogFeed::linesAfter(quint64 after, quint64 *last) const
{
    QMutexLocker locker(&m_mutex);
    // Number of the oldest kept line. For example, with m_last 1500 and 1000 kept, first is 501,
    // and after 1200 reads indices 700 to 999. When nothing is kept yet, first is 1 and the loop
    // never runs.
    const quint64 first = m_last - m_lines.size() + 1;
    QStringList lines;
    for (quint64 number = qMax(after + 1, first); number <= m_last; ++number)
        lines << m_lines[size_t(number - first)];
    if (last)
        *last = m_last;
    return lines;
}
