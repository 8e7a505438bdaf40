#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <deque>

class QDateTime;

// The messages of the log file, kept as lines for the debug log window: the
// newest 1000, each numbered so a reader can take only what it has not shown.
// Any thread may add.
class OVLogFeed : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaximumLines = 1000;

    // Never destroyed: messages come until the process ends.
    static OVLogFeed *instance();
    // "yyyy.MM.dd hh:mm:ss.zzz text"
    static QString line(const QDateTime &time, const QString &text);

    void add(const QDateTime &time, const QString &text);
    // The kept lines numbered above `after`; `last` gets the newest number.
    QStringList linesAfter(quint64 after, quint64 *last) const;

signals:
    void lineAdded(quint64 number, const QString &line);

private:
    OVLogFeed() = default;

    mutable QMutex m_mutex;
    std::deque<QString> m_lines;
    quint64 m_last = 0;
};
