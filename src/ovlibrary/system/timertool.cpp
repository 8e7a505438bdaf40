/*
 * Keeps a settable millisecond count as a base value plus the time elapsed on a QElapsedTimer
 * since it was last set.
 */
#include "ovlibrary/system/timertool.h"

TimerTool::TimerTool(QObject *parent)
    : QObject(parent)
{
}

void TimerTool::start(quint64 from)
{
    setTime(from);
}

quint64 TimerTool::time() const
{
    return m_clock.isValid() ? m_base + quint64(m_clock.elapsed()) : 0;
}

void TimerTool::setTime(quint64 milliseconds)
{
    m_base = milliseconds;
    m_clock.start();
}
