/*
 * Keeps a drop-down's item list and its QMenu in step for a push button it does not own. Each list
 * change is mirrored into the menu at the same position. setCurrent and run update the button's
 * text and m_currentIndex together. press only sizes the menu; run marks the current entry, shows
 * the menu and applies the pick.
 */
#include "widgets/ovselectmenu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

// %1 becomes center or left; the arrow image sits at the right edge of the content box, inside the
// padding.
QString OVSelectMenu::buttonStyleSheet(bool centred)
{
    return QStringLiteral(
               "QPushButton { background-color: rgb(61, 61, 61); border: 1px solid rgb(122, 122, 122);"
               " color: rgb(255, 255, 255); font-size: 12px; text-align: %1;"
               " padding-left: 2px; padding-right: 4px;"
               " background-image: url(:/images/arrow_down_icon.png);"
               " background-position: right; background-origin: content;"
               " background-repeat: no-repeat; }"
               "QPushButton:hover { background-color: rgb(71, 71, 71); }")
        .arg(centred ? QStringLiteral("center") : QStringLiteral("left"));
}

QString OVSelectMenu::menuStyleSheet(bool centred)
{
    return QStringLiteral(
               "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
               "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71);"
               " padding: 3px; text-align: %1; }"
               "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
               "QMenu::separator { height: 2px; }"
               "QMenu QLabel { color: rgb(150, 150, 150); background-color: rgb(71, 71, 71); }")
        .arg(centred ? QStringLiteral("center") : QStringLiteral("left"));
}

// The menu is a child of the button, so it is destroyed with it; it opens at least 160 pixels wide
// and as tall as the button is at construction.
OVSelectMenu::OVSelectMenu(QPushButton *button, bool centred, Width width)
    : m_button(button),
      m_menu(new QMenu(button)),
      m_checkIcon(QStringLiteral(":/images/selected.png")),
      m_width(width)
{
    m_button->setStyleSheet(buttonStyleSheet(centred));
    m_menu->setStyleSheet(menuStyleSheet(centred));
    m_menu->setMinimumSize(160, m_button->height());
}

OVSelectMenu::~OVSelectMenu()
{
    clearMenu();
}

// The default entry goes first, so that the menu never keeps a deleted one.
void OVSelectMenu::clearMenu()
{
    m_menu->setDefaultAction(nullptr);
    m_menu->clear();
}

bool OVSelectMenu::isEmpty() const
{
    return m_menu->actions().isEmpty();
}

// Example: [A, B, A, C] gives list and menu [A, B, C]. The current index and the button's text are
// left as they were.
void OVSelectMenu::setItems(const QStringList &items)
{
    m_items.clear();
    for (const QString &item : items) {
        if (!m_items.contains(item))
            m_items.append(item);
    }
    clearMenu();
    for (const QString &item : std::as_const(m_items))
        m_menu->addAction(item);
}

void OVSelectMenu::addItem(const QString &item)
{
    m_items.append(item);
    m_menu->addAction(item);
}

void OVSelectMenu::addSeparatorItem()
{
    m_items.append(QString());
    m_menu->addSeparator();
}

bool OVSelectMenu::existItem(const QString &item, int &index) const
{
    const int found = int(m_items.indexOf(item));
    if (found < 0)
        return false;
    index = found;
    return true;
}

void OVSelectMenu::insertItem(int index, const QString &item)
{
    const QList<QAction *> entries = m_menu->actions();
    // If either the list or the menu is too short for `index`, the item goes to the end. Example:
    // with [A, B, C], index 1 gives [A, X, B, C] with X's entry before B's; index 3 or -1 appends.
    if (index < 0 || index >= m_items.size() || index >= entries.size()) {
        addItem(item);
        return;
    }
    m_items.insert(index, item);
    m_menu->insertAction(entries.at(index), new QAction(item, m_menu));
}

void OVSelectMenu::removeItem(const QString &item)
{
    // Only the first match in the list and the first menu entry with that text are removed; a
    // default entry is unset before it is deleted, so the menu never keeps a deleted default.
    const int index = int(m_items.indexOf(item));
    if (index < 0)
        return;
    m_items.removeAt(index);
    for (QAction *entry : m_menu->actions()) {
        if (entry->text() == item) {
            if (m_menu->defaultAction() == entry)
                m_menu->setDefaultAction(nullptr);
            m_menu->removeAction(entry);
            delete entry;
            return;
        }
    }
}

void OVSelectMenu::clearItems()
{
    clearMenu();
    m_items.clear();
    m_currentIndex = 0;
    m_button->setText(QString());
}

bool OVSelectMenu::setCurrent(int index)
{
    if (index < 0 || index >= m_items.size())
        return false;
    m_currentIndex = index;
    m_button->setText(m_items.at(index));
    return true;
}

void OVSelectMenu::setCurrentItem(const QString &item)
{
    // indexOf gives -1 for a missing item, which setCurrent turns away.
    setCurrent(int(m_items.indexOf(item)));
}

void OVSelectMenu::press(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press never opens the menu; it only widens it to the button. With FitsLongestItem an empty
    // menu is left alone.
    if (m_width == Width::FitsLongestItem && isEmpty())
        return;
    if (m_menu->width() != m_button->width())
        m_menu->setMinimumWidth(m_button->width());
}

QAction *OVSelectMenu::entryToMark() const
{
    const QList<QAction *> entries = m_menu->actions();
    // The current index wins while it lies among the entries. Otherwise the entry whose text the
    // button shows is used, or the first entry when nothing is shown; null comes back when no
    // entry matches or the menu is empty.
    if (m_currentIndex >= 0 && m_currentIndex < entries.size())
        return entries.at(m_currentIndex);
    const QString shown = m_button->text();
    if (shown.isEmpty())
        return entries.value(0);
    for (QAction *entry : entries) {
        if (entry->text() == shown)
            return entry;
    }
    return nullptr;
}

void OVSelectMenu::fitToLongestItem()
{
    QString longest;
    for (const QString &item : std::as_const(m_items)) {
        // Longest means most characters, and the first of equal lengths wins. The width is the
        // larger of the button's width and that text's advance plus 64. Example: button 120 and
        // advance 90 give 154.
        if (item.size() > longest.size())
            longest = item;
    }
    const int advance = QFontMetrics(m_menu->font()).horizontalAdvance(longest);
    m_menu->setMinimumWidth(qMax(m_button->width(), advance + 64));
}

int OVSelectMenu::run()
{
    // Only one entry carries the check: the previous default loses its icon before the current
    // entry gets it and becomes the default.
    if (QAction *previous = m_menu->defaultAction())
        previous->setIcon(QIcon());
    if (QAction *marked = entryToMark()) {
        marked->setIcon(m_checkIcon);
        m_menu->setDefaultAction(marked);
    }
    if (m_width == Width::FitsLongestItem)
        fitToLongestItem();
    m_menu->adjustSize();
    // exec blocks until the menu closes and returns the chosen entry, or null when it is
    // dismissed; the menu opens at the button's bottom-left corner.
    QAction *chosen = m_menu->exec(m_button->mapToGlobal(m_button->rect().bottomLeft()));
    if (!chosen || chosen->text() == m_button->text())
        return -1;
    // Because list and menu positions agree, the entry's menu position is also the item's index.
    const int position = int(m_menu->actions().indexOf(chosen));
    if (position < 0)
        return -1;
    m_button->setText(chosen->text());
    m_currentIndex = position;
    return position;
}
