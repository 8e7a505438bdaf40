/*
 * Every 5 ms, from inside whatever event loop is running, looks for the visible active popup menu;
 * each find appends the entries' texts, enabled states, marked position and width to `shown`, then
 * answers with Return on the chosen entry or with Escape.
 */
#include "menuanswer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

MenuAnswer::MenuAnswer(int entry) : m_entry(entry)
{
    connect(&m_poll, &QTimer::timeout, this, &MenuAnswer::answerOpenMenu);
    m_poll.start(5);
}

void MenuAnswer::answerOpenMenu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible())
        return;
    Shown seen;
    const QList<QAction *> entries = menu->actions();
    for (QAction *action : entries) {
        const auto *entry = qobject_cast<QWidgetAction *>(action);
        const auto *label = entry ? qobject_cast<QLabel *>(entry->defaultWidget()) : nullptr;
        seen.texts.append(label ? label->text() : action->text());
        seen.enabled.append(action->isEnabled());
        if (!action->icon().isNull() && action == menu->defaultAction())
            seen.marked = int(seen.texts.size() - 1);
    }
    seen.width = menu->width();
    shown.append(seen);
    // Positions index actions(), separators included; an index out of range, kDismiss among them,
    // means Escape.
    if (m_entry >= 0 && m_entry < entries.size()) {
        menu->setActiveAction(entries.at(m_entry));
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        QTest::keyClick(menu, Qt::Key_Escape);
    }
}
