#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

// Counts the ticks of a 20 ms timer on the thread that makes it, from then
// on: whether that thread's event loop went on all along, for the tests
// that make something hang elsewhere.
class EventLoopTicks
{
public:
    EventLoopTicks();

    qint64 elapsed() const { return m_clock.elapsed(); }
    // At least half the ticks the time since the start allowed for came.
    bool keptTicking() const;
    // "<ticks> ticks in <elapsed> ms", for a failure's message.
    QString report() const;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_ticks = 0;
};
