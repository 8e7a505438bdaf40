/*
 * Counts timer ticks against wall-clock time to tell whether the creating thread's event loop
 * stayed responsive.
 */
#include "eventloopticks.h"

namespace {
constexpr int kTickMs = 20;
}

EventLoopTicks::EventLoopTicks()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
    m_timer.start(kTickMs);
    m_clock.start();
}

bool EventLoopTicks::keptTicking() const
{
    // Integer division: after 1000 ms at least 1000 / 20 / 2 = 25 ticks are needed, and under 40
    // ms the bar is 0.
    return m_ticks >= elapsed() / kTickMs / 2;
}

QString EventLoopTicks::report() const
{
    return QStringLiteral("%1 ticks in %2 ms").arg(m_ticks).arg(elapsed());
}
