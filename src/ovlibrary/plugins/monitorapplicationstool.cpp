/*
 * Polls the process table on a pool thread and tells plugins when applications they watch start or
 * stop. The timer runs only after startThread, and only while the plugin manager exists and has
 * monitored applications. Each tick starts at most one background programNames scan.
 * onProgramsScanned matches every watched (receiver, application) pair against the result and the
 * previous m_running set, and emits only the changes.
 */
#include "ovlibrary/plugins/monitorapplicationstool.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/system/ovprocesstable.h"

namespace {
QPointer<MonitorApplicationsTool> s_instance;

// The key is split back with section() on the newline. For example, receiver "p" and application
// "obs" give "p\nobs".
QString pairKey(const QString &receiver, const QString &application)
{
    return receiver + QLatin1Char('\n') + application;
}
} // namespace

MonitorApplicationsTool::MonitorApplicationsTool(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_scan(new QFutureWatcher<QSet<QString>>(this))
{
    m_timer->setInterval(kDefaultPollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &MonitorApplicationsTool::poll);
    connect(m_scan, &QFutureWatcher<QSet<QString>>::finished, this,
            &MonitorApplicationsTool::onProgramsScanned);
}

MonitorApplicationsTool::~MonitorApplicationsTool()
{
    // A scan still running on a pool thread is waited for, so it never finishes into a destroyed
    // watcher.
    m_scan->waitForFinished();
}

MonitorApplicationsTool *MonitorApplicationsTool::instance(QObject *parent)
{
    // The QPointer becomes null once the instance is deleted, so after release() the next call
    // makes a new one. parent is used only at creation.
    if (!s_instance)
        s_instance = new MonitorApplicationsTool(parent);
    return s_instance;
}

void MonitorApplicationsTool::release()
{
    delete s_instance.data();
}

void MonitorApplicationsTool::setPollInterval(int ms)
{
    // Intervals are floored at 10 ms; 0 or a negative value becomes 10.
    m_timer->setInterval(qMax(10, ms));
}

void MonitorApplicationsTool::startThread()
{
    // Repeated calls return here, so the plugin manager's signals are never connected twice.
    if (m_started)
        return;
    m_started = true;
    // When a manager exists now, changes to its running code and its destruction both re-check
    // whether polling is needed.
    if (OVPluginManager *plugins = OVPluginManager::existingInstance()) {
        connect(plugins, &OVPluginManager::runningCodeChanged, this,
                &MonitorApplicationsTool::onWatchesChanged);
        connect(plugins, &QObject::destroyed, this, &MonitorApplicationsTool::onWatchesChanged);
    }
    onWatchesChanged();
    // The first scan starts at once instead of one interval later.
    if (m_timer->isActive())
        poll();
}

// A plugin that starts to watch hears of what runs already at the next poll.
void MonitorApplicationsTool::onWatchesChanged()
{
    // Polling needs all three conditions: startThread has run, a manager exists, and it reports at
    // least one monitored application.
    const bool watching = m_started && OVPluginManager::isCreated()
        && !OVPluginManager::instance()->monitoredApplications().isEmpty();
    if (watching && !m_timer->isActive()) {
        m_timer->start();
    } else if (!watching && m_timer->isActive()) {
        m_timer->stop();
        // Plugins that stopped watching are not told of ends.
        m_running.clear();
    }
}

bool MonitorApplicationsTool::isRunning() const
{
    return m_timer->isActive();
}

bool MonitorApplicationsTool::isRunningIn(const QString &application,
                                          const QSet<QString> &programs)
{
    // An exact match wins. Otherwise "obs64.exe" (the suffix is matched in any case) is looked up
    // as "obs64".
    if (programs.contains(application))
        return true;
    // The form other systems give: "obs64.exe".
    return application.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)
        && programs.contains(application.chopped(4));
}

void MonitorApplicationsTool::poll()
{
    // A tick that comes while a scan is still in flight is dropped, so scans never overlap.
    if (!OVPluginManager::isCreated() || m_scan->isRunning())
        return;
    m_scan->setFuture(QtConcurrent::run(&OVProcessTable::programNames));
}

void MonitorApplicationsTool::onProgramsScanned()
{
    if (!OVPluginManager::isCreated())
        return;
    const QSet<QString> programs = m_scan->result();
    const QHash<QString, QStringList> watched = OVPluginManager::instance()->monitoredApplications();
    QSet<QString> running;
    int pairs = 0;
    // kMaxWatched caps the pairs across all receivers. Pairs past the cap are neither reported nor
    // kept, and the outer condition ends the walk at the cap.
    for (auto it = watched.begin(); it != watched.end() && pairs < kMaxWatched; ++it) {
        for (const QString &application : it.value()) {
            if (++pairs > kMaxWatched)
                break;
            const QString key = pairKey(it.key(), application);
            if (!isRunningIn(application, programs))
                continue;
            running.insert(key);
            // Starts are emitted only for pairs that were not running at the previous scan.
            if (!m_running.contains(key))
                emit applicationLaunchedStateChanged(it.key(), application, true);
        }
    }
    for (const QString &key : std::as_const(m_running)) {
        if (running.contains(key))
            continue;
        const QString receiver = key.section(QLatin1Char('\n'), 0, 0);
        // A plugin that stopped watching (ended or restarted) is not told.
        if (watched.contains(receiver))
            emit applicationLaunchedStateChanged(receiver, key.section(QLatin1Char('\n'), 1), false);
    }
    // The set is replaced whole, so a pair dropped from watching is forgotten and reported as
    // started again if it comes back.
    m_running = running;
}
