/*
 * Keeps a weak reference to the sound thread last posted to and a single-shot timer for the oldest
 * unanswered call on it. post() forwards to MediaPlayerBackend::post, and when a number comes
 * back, watch() arms the timer. check() drops answered calls, then waits out the time left or lets
 * the thread go. letGoOf() abandons the thread, logs a warning and emits letGo, so holders such as
 * SoundOutputs forget it.
 */
#include "ovlibrary/sound/soundthreadwatch.h"

#include <QDebug>
#include <QFileInfo>

using SoundThread = MediaPlayerBackend::SoundThread;

SoundThreadWatch::SoundThreadWatch()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SoundThreadWatch::check);
}

SoundThreadWatch *SoundThreadWatch::instance()
{
    static auto *watch = new SoundThreadWatch;
    return watch;
}

quint64 SoundThreadWatch::post(const std::shared_ptr<SoundThread> &thread, const QString &call,
                              std::function<void()> job, const QString &file)
{
    const quint64 number = MediaPlayerBackend::post(thread, call, std::move(job), file);
    if (number)
        instance()->watch(thread);
    return number;
}

void SoundThreadWatch::watch(const std::shared_ptr<SoundThread> &thread)
{
    // A post to a different thread moves the watch there and restarts the timer; the earlier
    // thread is no longer watched.
    if (m_watched.lock() != thread) {
        m_watched = thread;
        m_timer.stop();
    }
    // Looked at from the event loop: one overdue is let go of there.
    if (!m_timer.isActive())
        m_timer.start(0);
}

bool SoundThreadWatch::check()
{
    const std::shared_ptr<SoundThread> thread = m_watched.lock();
    if (!thread || thread->abandoned || thread->closing) {
        m_timer.stop();
        return false;
    }
    QList<SoundThread::Pending> &pending = thread->pending;
    const quint64 done = thread->done;
    // Pending calls are in posting order, so answered ones are dropped from the front up to the
    // thread's done count.
    while (!pending.isEmpty() && pending.first().number <= done)
        pending.removeFirst();
    if (pending.isEmpty()) {
        m_timer.stop();
        return false;
    }
    // Calls run in turn: the oldest still out is running, or next.
    const qint64 since = qMax(pending.first().postedAt, thread->progressAt.load());
    // Example: a call posted at t=1000, behind work that last made progress at t=4000, is measured
    // from 4000; with kAnswerMs 10000 it is overdue at t=14000.
    const qint64 left = since + kAnswerMs - MediaPlayerBackend::now();
    if (left > 0) {
        // Rearmed for exactly the time left, so the next look comes at the bound rather than by
        // polling.
        m_timer.start(int(left));
        return false;
    }
    letGoOf(thread, pending.first().file);
    return true;
}

void SoundThreadWatch::letGoOf(const std::shared_ptr<SoundThread> &thread, const QString &file)
{
    // The watch ends before the thread is abandoned, so nothing looks at it again; the next post
    // sets a new one.
    m_timer.stop();
    m_watched.reset();
    MediaPlayerBackend::abandon(thread);
    const QString message = MediaPlayerBackend::soundsRefused()
                                ? QStringLiteral("Sound output did not answer; sounds are refused "
                                                 "until Orvane restarts")
                                : QStringLiteral("Sound output did not answer; starting a new player");
    if (file.isEmpty())
        qWarning().noquote() << message;
    else
        qWarning().noquote() << message + QStringLiteral(" (%1)").arg(QFileInfo(file).fileName());
    emit letGo(thread.get());
}
