/*
 * Keeps one tool in a QPointer, which turns null once the object is deleted by release() or by its
 * parent; instance() then creates it again.
 */
#include "monitorpluginprogresstool.h"

#include <QPointer>

namespace {
QPointer<MonitorPluginProgressTool> s_instance;
}

MonitorPluginProgressTool::MonitorPluginProgressTool(QObject *parent)
    : QObject(parent)
{
}

MonitorPluginProgressTool *MonitorPluginProgressTool::instance(QObject *parent)
{
    if (!s_instance)
        s_instance = new MonitorPluginProgressTool(parent);
    return s_instance;
}

void MonitorPluginProgressTool::release()
{
    // Does nothing when no instance exists.
    delete s_instance.data();
}
