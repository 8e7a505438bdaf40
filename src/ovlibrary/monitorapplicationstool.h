#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QTimer;

// Watches which applications run, for the plugins that asked to hear of
// them in their manifests ("ApplicationsToMonitor"). An application is
// known by its program's file name ("obs", or "obs.exe" for "obs"), read
// from /proc at each poll. One instance per process; it polls once started.
class MonitorApplicationsTool : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultPollIntervalMs = 2000;
    // Watched pairs of plugin and application at most: manifests come from
    // outside.
    static constexpr int kMaxWatched = 1024;

    // Created on the first call, with `parent`; later calls ignore it.
    static MonitorApplicationsTool *instance(QObject *parent);
    static void release();

    void setPollInterval(int ms);
    void startThread();
    bool isRunning() const;

signals:
    // `receiver` is the registration UUID of the plugin that watches
    // `application`; said when the application starts or ends, and for the
    // applications already running when a plugin starts to watch them.
    void applicationLaunchedStateChanged(const QString &receiver, const QString &application,
                                         bool launched);

private:
    explicit MonitorApplicationsTool(QObject *parent);
    void poll();
    static bool isRunningIn(const QString &application, const QSet<QString> &programs);

    QTimer *m_timer = nullptr;
    // "receiver\napplication" of the watched applications seen running.
    QSet<QString> m_running;
};
