#pragma once

#include <QIcon>
#include <QPushButton>
#include <QStringList>

class QMenu;
class QMouseEvent;

// Picks how a soundboard key plays its sound; the index is the stored
// "actionType": 0 play/stop, 1 play/overlap, 2 play/replay, 3 loop/stop.
class AudioPlayTypeSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit AudioPlayTypeSelectButton(QWidget *parent);
    ~AudioPlayTypeSelectButton() override;

    // Shows entry `index` without a signal; outside 0 to 3 nothing changes.
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }
    // Only the text; the current index stays.
    void setCurrentText(const QString &text);
    void showMenu();
    // What a user's pick of entry `index` does.
    void chooseEntry(int index);
    // The entry the menu marks when it opens; -1 for none.
    int markedEntry() const;

signals:
    void audioPlayTypeChanged(int type);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QIcon m_checkIcon;
    QMenu *m_menu = nullptr;
    QStringList m_entries;
    int m_currentIndex = 0;
};
