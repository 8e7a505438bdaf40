#include "shell/ovdebugger.h"
#include "widgets/windowplacement.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHideEvent>
#include <QShowEvent>
#include <QTextEdit>

OVDebugger::OVDebugger(QWidget *parent)
    : QMainWindow(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowMaximizeButtonHint)
{
    m_textView = new QTextEdit(this);
    m_textView->document()->setMaximumBlockCount(kMaximumLines);
    m_textView->setContextMenuPolicy(Qt::NoContextMenu);
    setCentralWidget(m_textView);
    setWindowTitle(QStringLiteral("Debugger"));
    setMinimumSize(800, 400);
    WindowPlacement::placeWhenShown(this);
    setStyleSheet(QStringLiteral(
        "QMainWindow { background-color: rgb(255, 255, 255); }QTextEdit { color: rgb(0, 0, 0); }"));
}

void OVDebugger::onPrintLog(const QString &text)
{
    if (m_paused)
        return;
    m_textView->append(QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"))
                       + QLatin1Char(' ') + text);
}

void OVDebugger::closeEvent(QCloseEvent *event)
{
    m_paused = true;
    QMainWindow::closeEvent(event);
}

void OVDebugger::showEvent(QShowEvent *event)
{
    m_paused = false;
    QMainWindow::showEvent(event);
}

void OVDebugger::hideEvent(QHideEvent *event)
{
    m_paused = true;
    QMainWindow::hideEvent(event);
}
