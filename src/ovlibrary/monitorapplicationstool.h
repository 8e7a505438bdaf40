#pragma once

#include <QObject>
#include <QString>

// Watches which applications run, for the plugins that asked to hear of
// them. One instance per process; it does not watch anything yet.
class MonitorApplicationsTool : public QObject
{
    Q_OBJECT

public:
    // Created on the first call, with `parent`; later calls ignore it.
    static MonitorApplicationsTool *instance(QObject *parent);
    static void release();

signals:
    void applicationLaunchedStateChanged(const QString &receiver, const QString &application,
                                         bool launched);

private:
    explicit MonitorApplicationsTool(QObject *parent);
};
