/*
 * Keeps one tool in a QPointer, which becomes null when the object is deleted by release() or by
 * its parent, so instance() then creates a new one.
 */
#include "monitorapplicationstool.h"

#include <QPointer>

namespace {
QPointer<MonitorApplicationsTool> s_instance;
}

MonitorApplicationsTool::MonitorApplicationsTool(QObject *parent)
    : QObject(parent)
{
}

MonitorApplicationsTool *MonitorApplicationsTool::instance(QObject *parent)
{
    if (!s_instance)
        s_instance = new MonitorApplicationsTool(parent);
    return s_instance;
}

void MonitorApplicationsTool::release()
{
    // Deleting a null pointer does nothing.
    delete s_instance.data();
}
