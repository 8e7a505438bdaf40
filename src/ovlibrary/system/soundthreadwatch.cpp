/*
 * Watches one sound thread at a time and gives up on it when its oldest outstanding call goes
 * unanswered for kAnswerMs. watch() switches the target and runs check(), which drops the pending
 * calls the thread reports done. check() then either rearms the single-shot timer for the time
 * left or, once the bound has passed, calls letGoOf(). letGoOf() logs, forgets the thread, passes
 * it to MediaPlayerBackend::abandon and emits letGo with its raw pointer. The thread is held
 * weakly, so the watch never keeps it alive.
 */
#include "ovlibrary/system/soundthreadwatch.h"

#include <QDebug>
#include <QFileInfo>

#include <chrono>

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

qint64 SoundThreadWatch::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SoundThreadWatch::watch(const std::shared_ptr<SoundThread> &thread)
{
    // A different thread restarts the count. The same thread keeps a running timer, so repeated
    // calls do not push its deadline back.
    if (m_watched.lock() != thread) {
        m_watched = thread;
        m_timer.stop();
    }
    if (!m_timer.isActive())
        check();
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
    while (!pending.isEmpty() && pending.first().number <= done)
        pending.removeFirst();
    if (pending.isEmpty()) {
        m_timer.stop();
        return false;
    }
    // Calls run in turn: the oldest still out is running, or next.
    const qint64 since = qMax(pending.first().postedAt, thread->progressAt.load());
    // For example, with since at 1400 and now at 1900, left is kAnswerMs minus 500. Zero or less
    // means the bound has passed.
    const qint64 left = since + kAnswerMs - now();
    if (left > 0) {
        m_timer.start(int(left));
        return false;
    }
    letGoOf(thread, pending.first().file);
    return true;
}

void SoundThreadWatch::letGoOf(const std::shared_ptr<SoundThread> &thread, const QString &file)
{
    const QString message = QStringLiteral("Sound output did not answer; starting a new player");
    if (file.isEmpty())
        qWarning().noquote() << message;
    else
        qWarning().noquote() << message + QStringLiteral(" (%1)").arg(QFileInfo(file).fileName());
    m_timer.stop();
    m_watched.reset();
    MediaPlayerBackend::abandon(thread);
    emit letGo(thread.get());
}
