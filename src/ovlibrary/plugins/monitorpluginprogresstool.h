#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QTimer;

// Watches the plugins' processes for ones that can no longer work (gone
// without the plugin manager noticing, a zombie, or stopped) and asks for
// their restart. One instance per process; it polls once started.
class MonitorPluginProgressTool : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultPollIntervalMs = 2000;

    // Created on the first call, with `parent`; later calls ignore it.
    static MonitorPluginProgressTool *instance(QObject *parent);
    static void release();

    void setPollInterval(int ms);
    // Starts polling; the plugins are expected to have started by now.
    void startThread();
    bool isRunning() const;

signals:
    // The process of the plugin run with this registration UUID must be
    // restarted; said once per run.
    void sigPluginProgressNeedToRestart(const QString &uuid);

private:
    explicit MonitorPluginProgressTool(QObject *parent);
    void poll();

    QTimer *m_timer = nullptr;
    // Runs seen unable to work at the last poll; one more poll confirms it.
    QHash<QString, qint64> m_suspects;
    QHash<QString, qint64> m_reported;
};
