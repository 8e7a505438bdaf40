#pragma once

class QAction;
class QMenu;
class QString;

// A menu entry that cannot be chosen: the text in a label, greyed by the
// menu's label style, with the action disabled.
class OVMenuLabelEntry
{
public:
    static QAction *add(QMenu &menu, const QString &text);
};
