#pragma once

#include <QList>
#include <QObject>

#include <functional>

#include "keyslot/ovkeyimagejob.h"

template <typename T>
class QFutureWatcher;

// Composes the keys of a page that the cache lacks, side by side on the
// global thread pool, and keeps them in the cache. A newer page supersedes
// one still composing: only the newest page's `ready` is called.
class OVPageComposer : public QObject
{
    Q_OBJECT

public:
    explicit OVPageComposer(QObject *parent = nullptr);
    ~OVPageComposer() override;

    // True when every job is complete already: nothing runs and `ready` is
    // not called. Otherwise `ready` is called on this thread once the
    // page's jobs are kept, unless another compose() came first.
    bool compose(QList<OVKeyImageJob> jobs, std::function<void()> ready);
    bool isComposing() const;

private:
    QList<QFutureWatcher<void> *> m_running;
    int m_generation = 0;
};
