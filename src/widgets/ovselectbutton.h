#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QMouseEvent;

// A push button that drops down a list of items and shows the chosen one.
// The list holds one entry per menu entry, a separator as an empty string,
// so a position in the list and a position among the menu's entries name
// the same thing. Only a user's pick of another text than the one shown is
// reported; the setters never report.
class OVSelectButton : public QPushButton
{
    Q_OBJECT

public:
    // The look of the drop-down buttons and their menus; `centred` centres
    // the texts, otherwise they are aligned left.
    static QString buttonStyleSheet(bool centred);
    static QString menuStyleSheet(bool centred);

    // Later repeats of an item are dropped; the first one stays. The shown
    // item and the current index stay as they are.
    void setItems(const QList<QString> &items);
    QList<QString> getItems() const { return m_items; }
    bool existItem(const QString &item, int &index) const;
    // The first item equal to `item`; nothing changes when there is none.
    void setDefaultItem(const QString &item);
    // Nothing changes for an index outside the list.
    void setDefaultItem(int index);
    QString getDefaultItem() const { return text(); }
    int getDefaultItemIndex() const { return m_currentIndex; }
    // Before position `index`, or at the end when `index` is past the last.
    void insertItem(int index, const QString &item);
    void removeItem(const QString &item);
    // Marks the current entry, runs the menu under the button and reports a
    // pick of another text.
    void showMenu();

signals:
    void sigIndexChanged(int index);

protected:
    enum class Style { Centred, AlignedLeft };
    enum class Width { FitsLongestItem, KeepsPressWidth };

    OVSelectButton(QWidget *parent, Style style, Width width);
    ~OVSelectButton() override;

    void addItem(const QString &item);
    void addSeparatorItem();
    QString getItem(int index) const { return m_items.value(index); }
    void clearItems();

    // Left button only; the standard press handling stays out, so the button
    // shows no pressed state and emits no clicked().
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void clearMenu();
    QAction *entryToMark() const;
    void fitToLongestItem();
    bool opensWhenEmpty() const { return m_width == Width::KeepsPressWidth; }

    QMenu *m_menu;
    QIcon m_checkIcon;
    QStringList m_items;
    int m_currentIndex = 0;
    Width m_width;
};
