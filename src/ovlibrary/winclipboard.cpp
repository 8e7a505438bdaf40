/*
 * Reads and writes the clipboard through QGuiApplication, and each operation checks onGuiThread()
 * first. When the check fails, copy() returns false and clearClipboard() does nothing.
 */
#include "winclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

WinClipboard::WinClipboard(QObject *parent) : QObject(parent) {}

bool WinClipboard::copy(const QString &text)
{
    if (!onGuiThread())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QStringList WinClipboard::getPasteCommand() const
{
    return {QStringLiteral("Control"), QStringLiteral("V")};
}

void WinClipboard::clearClipboard()
{
    if (onGuiThread())
        QGuiApplication::clipboard()->clear();
}

bool WinClipboard::onGuiThread()
{
    // Needs both a GUI application object and a calling thread that is that object's thread;
    // otherwise it logs a warning.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        return true;
    qWarning("The clipboard is reachable from the GUI thread only");
    return false;
}
