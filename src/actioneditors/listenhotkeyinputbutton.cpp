#include "actioneditors/listenhotkeyinputbutton.h"

#include <QFocusEvent>
#include <QFontMetrics>

ListenHotKeyInputButton::ListenHotKeyInputButton(QWidget *parent)
    : QPushButton(parent)
{
    setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(61, 61, 61); border: 1px solid rgb(122, 122, 122);"
        " color: white; }"
        "QPushButton:hover { background-color: rgb(71, 71, 71); }"));
}

void ListenHotKeyInputButton::setDisplayText(const QString &text)
{
    setText(QFontMetrics(font()).elidedText(text, Qt::ElideRight, width()));
    setToolTip(text);
}

// The push button's own focus-out handling stays out: a recording button
// keeps its look until the inspector changes it.
void ListenHotKeyInputButton::focusOutEvent(QFocusEvent *)
{
    emit listenHotKeyFocusOut();
}
