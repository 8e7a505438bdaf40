#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QMouseEvent;
class QPushButton;

// The item list and menu behind a drop-down select button. The list holds
// one entry per menu entry, a separator as an empty string, so a position in
// the list and a position among the menu's entries name the same thing.
class OVSelectMenu
{
public:
    enum class Width { FitsLongestItem, KeepsPressWidth };

    // The menu becomes a child of `button`; `centred` centres the texts of
    // the button and the menu, otherwise they are aligned left.
    OVSelectMenu(QPushButton *button, bool centred, Width width);
    ~OVSelectMenu();
    OVSelectMenu(const OVSelectMenu &) = delete;
    OVSelectMenu &operator=(const OVSelectMenu &) = delete;

    // The look of the drop-down buttons and their menus; `centred` centres
    // the texts, otherwise they are aligned left.
    static QString buttonStyleSheet(bool centred);
    static QString menuStyleSheet(bool centred);

    QMenu *menu() const { return m_menu; }
    bool isEmpty() const;

    // Later repeats of an item are dropped; the first one stays.
    void setItems(const QStringList &items);
    void addItem(const QString &item);
    void addSeparatorItem();
    QString item(int index) const { return m_items.value(index); }
    QStringList items() const { return m_items; }
    bool existItem(const QString &item, int &index) const;
    // Before position `index`, or at the end when `index` is past the last.
    void insertItem(int index, const QString &item);
    void removeItem(const QString &item);
    void clearItems();

    // Shows item `index` as the current one; false when it is not in the list.
    bool setCurrent(int index);
    // The first item equal to `item`; nothing changes when there is none.
    void setCurrentItem(const QString &item);
    int currentIndex() const { return m_currentIndex; }

    // Left button only: a press fits the menu to the button's width.
    void press(const QMouseEvent *event);
    // Marks the current entry, runs the menu under the button and applies a
    // pick of another text. Returns the picked position, or -1 when nothing
    // changed.
    int run();

private:
    void clearMenu();
    QAction *entryToMark() const;
    void fitToLongestItem();

    QPushButton *m_button;
    QMenu *m_menu;
    QIcon m_checkIcon;
    QStringList m_items;
    int m_currentIndex = 0;
    Width m_width;
};
