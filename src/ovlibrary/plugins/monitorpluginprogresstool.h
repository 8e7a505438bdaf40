#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QTimer;

// Watches the plugins' processes for ones that can no longer work (gone
// without the plugin manager noticing, a zombie, or stopped) and asks for
// their restart. One instance per process; once started it polls only while
// some plugin's code runs as a process.
class MonitorPluginProgressTool : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultPollIntervalMs = 2000;

    // Created on the first call, with `parent`; later calls ignore it.
    static MonitorPluginProgressTool *instance(QObject *parent);
    static void release();

    void setPollInterval(int ms);
    // Starts watching; the plugins are expected to have started by now.
    // Follows the plugin manager that exists now.
    void startThread();
    // Whether the poll runs: started, and some plugin process runs.
    bool isRunning() const;

signals:
    // The process of the plugin run with this registration UUID must be
    // restarted; said once per run.
    void sigPluginProgressNeedToRestart(const QString &uuid);

private:
    explicit MonitorPluginProgressTool(QObject *parent);
    void poll();
    void onProcessesChanged();

    QTimer *m_timer = nullptr;
    bool m_started = false;
    // Runs seen unable to work at the last poll; one more poll confirms it.
    QHash<QString, qint64> m_suspects;
    QHash<QString, qint64> m_reported;
};
