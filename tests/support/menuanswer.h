#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers the popup menus a test opens: while it lives it watches for the
// application's active popup menu, notes what the menu showed, then picks an
// entry or dismisses the menu. A menu runs modally, so the answer has to
// come from inside its own event loop.
class MenuAnswer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDismiss = -1;

    struct Shown
    {
        QStringList texts; // separators as empty strings; a label entry's label
        QList<bool> enabled;
        int marked = -1;   // position of the entry with the check mark
        int width = 0;
    };

    // `entry`: the position to pick in every menu, separators counted.
    explicit MenuAnswer(int entry = kDismiss);

    QList<Shown> shown;

private:
    void answerOpenMenu();

    int m_entry;
    QTimer m_poll;
};
