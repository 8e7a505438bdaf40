#pragma once

#include <QObject>
#include <QString>

// Watches the plugins' processes for ones that hang and must be restarted.
// One instance per process; it does not watch anything yet.
class MonitorPluginProgressTool : public QObject
{
    Q_OBJECT

public:
    // Created on the first call, with `parent`; later calls ignore it.
    static MonitorPluginProgressTool *instance(QObject *parent);
    static void release();

signals:
    void sigPluginProgressNeedToRestart(const QString &uuid);

private:
    explicit MonitorPluginProgressTool(QObject *parent);
};
