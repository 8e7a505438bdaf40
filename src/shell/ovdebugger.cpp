#include "ovdebugger.h"

OVDebugger::OVDebugger(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Debugger"));
}

void OVDebugger::onPrintLog(const QString &)
{
}
