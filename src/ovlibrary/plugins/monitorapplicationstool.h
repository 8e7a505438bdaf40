#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

template <typename T> class QFutureWatcher;
class QTimer;

// Watches which applications run, for the plugins that asked to hear of
// them in their manifests ("ApplicationsToMonitor"). An application is
// known by its program's file name ("obs", or "obs.exe" for "obs"), read
// from /proc at each poll, away from the GUI thread. One instance per
// process; once started it polls only while a running plugin watches
// something, so an idle program is not woken for nothing.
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
    // Follows the plugin manager that exists now; without one nothing is
    // watched.
    void startThread();
    // Whether the poll runs: started, and some plugin watches an application.
    bool isRunning() const;

signals:
    // `receiver` is the registration UUID of the plugin that watches
    // `application`; said when the application starts or ends, and for the
    // applications already running when a plugin starts to watch them.
    void applicationLaunchedStateChanged(const QString &receiver, const QString &application,
                                         bool launched);

private:
    explicit MonitorApplicationsTool(QObject *parent);
    ~MonitorApplicationsTool() override;
    void poll();
    void onWatchesChanged();
    // Compares what runs now with what ran at the previous scan.
    void onProgramsScanned();
    static bool isRunningIn(const QString &application, const QSet<QString> &programs);

    QTimer *m_timer = nullptr;
    bool m_started = false;
    // /proc is read on a worker thread; one scan at a time.
    QFutureWatcher<QSet<QString>> *m_scan = nullptr;
    // "receiver\napplication" of the watched applications seen running.
    QSet<QString> m_running;
};
