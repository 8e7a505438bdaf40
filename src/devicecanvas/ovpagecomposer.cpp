#include "devicecanvas/ovpagecomposer.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <memory>

OVPageComposer::OVPageComposer(QObject *parent) : QObject(parent) {}

OVPageComposer::~OVPageComposer()
{
    // The jobs write into lists the watchers' handlers own.
    for (QFutureWatcher<void> *watcher : qAsConst(m_running))
        watcher->waitForFinished();
}

bool OVPageComposer::compose(QList<OVKeyImageJob> jobs, std::function<void()> ready)
{
    const int generation = ++m_generation;
    // What an older page has not started yet is no longer wanted.
    for (QFutureWatcher<void> *older : qAsConst(m_running))
        older->cancel();
    jobs.removeIf([](const OVKeyImageJob &job) { return job.isComplete(); });
    if (jobs.isEmpty())
        return true;

    auto page = std::make_shared<QList<OVKeyImageJob>>(std::move(jobs));
    auto *watcher = new QFutureWatcher<void>(this);
    m_running.append(watcher);
    connect(watcher, &QFutureWatcher<void>::finished, this, [=] {
        m_running.removeOne(watcher);
        watcher->deleteLater();
        // A superseded page's keys are still worth keeping.
        for (const OVKeyImageJob &job : qAsConst(*page))
            job.keep();
        if (generation == m_generation)
            ready();
    });
    watcher->setFuture(QtConcurrent::map(*page, [](OVKeyImageJob &job) { job.run(); }));
    return false;
}

bool OVPageComposer::isComposing() const
{
    return !m_running.isEmpty();
}
