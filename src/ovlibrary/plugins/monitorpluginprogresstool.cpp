/*
 * Polls the plugin manager's running plugin processes on a timer and emits
 * sigPluginProgressNeedToRestart for a run whose process is dead or stopped on two polls in a row.
 * The timer runs only after startThread(), and only while some plugin process runs;
 * onProcessesChanged() decides this again on each runningCodeChanged of the manager. Runs are
 * keyed by registration UUID, so a restarted plugin, which gets a new UUID, can be reported again.
 */
#include "ovlibrary/plugins/monitorpluginprogresstool.h"

#include <QPointer>
#include <QTimer>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/system/ovprocesstable.h"

namespace {
QPointer<MonitorPluginProgressTool> s_instance;
}

MonitorPluginProgressTool::MonitorPluginProgressTool(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kDefaultPollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &MonitorPluginProgressTool::poll);
}

MonitorPluginProgressTool *MonitorPluginProgressTool::instance(QObject *parent)
{
    if (!s_instance)
        s_instance = new MonitorPluginProgressTool(parent);
    return s_instance;
}

void MonitorPluginProgressTool::release()
{
    delete s_instance.data();
}

void MonitorPluginProgressTool::setPollInterval(int ms)
{
    // Intervals below 10 ms are raised to 10 ms.
    m_timer->setInterval(qMax(10, ms));
}

void MonitorPluginProgressTool::startThread()
{
    // A second call must not connect the manager's signals twice.
    if (m_started)
        return;
    m_started = true;
    if (OVPluginManager *plugins = OVPluginManager::existingInstance()) {
        connect(plugins, &OVPluginManager::runningCodeChanged, this,
                &MonitorPluginProgressTool::onProcessesChanged);
        // The manager's destructor clears its instance before QObject emits destroyed, so
        // isCreated() is false by then and the timer stops.
        connect(plugins, &QObject::destroyed, this, &MonitorPluginProgressTool::onProcessesChanged);
    }
    onProcessesChanged();
}

void MonitorPluginProgressTool::onProcessesChanged()
{
    const bool watching = m_started && OVPluginManager::isCreated()
        && !OVPluginManager::instance()->runningPluginProcesses().isEmpty();
    if (watching && !m_timer->isActive()) {
        m_timer->start();
    } else if (!watching && m_timer->isActive()) {
        m_timer->stop();
        // Stopping forgets every suspect and report, so a later start begins from nothing.
        m_suspects.clear();
        m_reported.clear();
    }
}

bool MonitorPluginProgressTool::isRunning() const
{
    return m_timer->isActive();
}

// A state seen once may be a process the manager is just reaping; seen on
// two polls in a row it is one nobody else will restart.
void MonitorPluginProgressTool::poll()
{
    if (!OVPluginManager::isCreated())
        return;
    const QHash<QString, qint64> processes = OVPluginManager::instance()->runningPluginProcesses();
    QHash<QString, qint64> suspects;
    for (auto it = processes.begin(); it != processes.end(); ++it) {
        if (!OVProcessTable::isDeadOrStopped(it.value()))
            continue;
        // Example: a run with pid 42 seen dead for the first time is only kept as a suspect; still
        // dead with pid 42 at the next poll, it is reported. An already reported run keeps being
        // carried as a suspect but is never reported again.
        if (m_suspects.value(it.key()) != it.value() || m_reported.contains(it.key())) {
            suspects.insert(it.key(), it.value());
            continue;
        }
        m_reported.insert(it.key(), it.value());
        emit sigPluginProgressNeedToRestart(it.key());
    }
    m_suspects = suspects;
    // Forget runs that are over.
    for (auto it = m_reported.begin(); it != m_reported.end();) {
        if (processes.contains(it.key()))
            ++it;
        else
            it = m_reported.erase(it);
    }
}
