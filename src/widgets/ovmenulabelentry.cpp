/*
 * Adds an unselectable label entry to the menu; the menu parents the action.
 */
#include "widgets/ovmenulabelentry.h"

#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

QAction *OVMenuLabelEntry::add(QMenu &menu, const QString &text)
{
    auto *action = new QWidgetAction(&menu);
    action->setDefaultWidget(new QLabel(text));
    action->setEnabled(false);
    menu.addAction(action);
    return action;
}
