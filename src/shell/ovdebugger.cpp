#include "shell/ovdebugger.h"
#include "widgets/windowplacement.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHideEvent>
#include <QMetaObject>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextEdit>

#include "shell/ovlogfeed.h"

OVDebugger::OVDebugger(QWidget *parent)
    : QMainWindow(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowMaximizeButtonHint)
{
    m_textView = new QTextEdit(this);
    m_textView->document()->setMaximumBlockCount(kMaximumLines);
    m_textView->setContextMenuPolicy(Qt::NoContextMenu);
    m_textView->setReadOnly(true);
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
    m_textView->append(OVLogFeed::line(QDateTime::currentDateTime(), text));
}

void OVDebugger::onLogLine(quint64 number, const QString &line)
{
    if (m_paused || number <= m_logShown)
        return;
    m_logShown = number;
    m_textView->append(line);
}

void OVDebugger::scrollToEnd()
{
    m_textView->moveCursor(QTextCursor::End);
    m_textView->ensureCursorVisible();
}

void OVDebugger::closeEvent(QCloseEvent *event)
{
    m_paused = true;
    QMainWindow::closeEvent(event);
}

// Opens on the log so far, newest at the bottom.
void OVDebugger::showEvent(QShowEvent *event)
{
    m_paused = false;
    // Followed only while shown, so that a hidden window costs the log
    // nothing. Queued: a message may be logged in the middle of any widget's
    // work. Connected before the catch-up, which the numbers keep from
    // showing a line twice.
    connect(OVLogFeed::instance(), &OVLogFeed::lineAdded, this, &OVDebugger::onLogLine,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    for (const QString &line : OVLogFeed::instance()->linesAfter(m_logShown, &m_logShown))
        m_textView->append(line);
    scrollToEnd();
    // Again once the window has its size: on a real screen it gets it only
    // after this event, and the first scroll leaves the newest lines below.
    QMetaObject::invokeMethod(this, &OVDebugger::scrollToEnd, Qt::QueuedConnection);
    QMainWindow::showEvent(event);
}

void OVDebugger::hideEvent(QHideEvent *event)
{
    m_paused = true;
    disconnect(OVLogFeed::instance(), &OVLogFeed::lineAdded, this, &OVDebugger::onLogLine);
    QMainWindow::hideEvent(event);
}
