#pragma once

#include <QStringList>

#include "widgets/ovsoundselectbutton.h"

// Picks how a soundboard key plays its sound; the index is the stored
// "actionType": 0 play/stop, 1 play/overlap, 2 play/replay, 3 loop/stop.
class AudioPlayTypeSelectButton : public OVSoundSelectButton
{
    Q_OBJECT

public:
    explicit AudioPlayTypeSelectButton(QWidget *parent);

    // Shows entry `index` without a signal; outside 0 to 3 nothing changes.
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }
    // Only the text; the current index stays.
    void setCurrentText(const QString &text);
    void showMenu() override;

signals:
    void audioPlayTypeChanged(int type);

private:
    // The entry the menu marks when it opens; -1 for none.
    int markedEntry() const;
    // What a user's pick of entry `index` does.
    void chooseEntry(int index);

    QStringList m_entries;
    int m_currentIndex = 0;
};
