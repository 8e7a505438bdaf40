#pragma once

#include <QElapsedTimer>
#include <QObject>

// A monotonic millisecond counter that can be read and set. It counts from
// the value given to start() or setTime() on; the interval is the span the
// owner compares the count with.
class TimerTool : public QObject
{
    Q_OBJECT

public:
    explicit TimerTool(QObject *parent = nullptr);

    void setInterval(quint64 milliseconds) { m_interval = milliseconds; }
    quint64 interval() const { return m_interval; }

    void start(quint64 from = 0);
    bool isActive() const { return m_clock.isValid(); }
    // Milliseconds counted so far; 0 before start().
    quint64 time() const;
    void setTime(quint64 milliseconds);
    // Whether the count has reached the interval.
    bool intervalElapsed() const { return isActive() && time() >= m_interval; }

private:
    QElapsedTimer m_clock;
    quint64 m_base = 0;
    quint64 m_interval = 0;
};
