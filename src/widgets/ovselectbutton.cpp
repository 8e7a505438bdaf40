/*
 * Implements a dropdown push button with its own menu. m_items mirrors the menu's actions one for
 * one, separators held as empty strings, so an index means the same entry in both. m_currentIndex
 * and the button text track the choice. A left release calls showMenu, which marks the entry to
 * check with an icon and as the menu's default, can widen the menu to its longest item, runs the
 * menu modally below the button, and emits sigIndexChanged when a different entry is chosen.
 */
#include "widgets/ovselectbutton.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>

QString OVSelectButton::buttonStyleSheet(bool centred)
{
    // %1 becomes "center" or "left"; the down arrow is a background image at the right of the
    // content.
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

QString OVSelectButton::menuStyleSheet(bool centred)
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

OVSelectButton::OVSelectButton(QWidget *parent, Style style, Width width)
    : QPushButton(parent),
      m_menu(new QMenu(this)),
      m_checkIcon(QStringLiteral(":/images/selected.png")),
      m_width(width)
{
    const bool centred = style == Style::Centred;
    setStyleSheet(buttonStyleSheet(centred));
    m_menu->setStyleSheet(menuStyleSheet(centred));
    // At least 160 pixels wide and as tall as the button is at construction.
    m_menu->setMinimumSize(160, height());
}

OVSelectButton::~OVSelectButton()
{
    clearMenu();
}

// The default entry goes first, so that the menu never keeps a deleted one.
void OVSelectButton::clearMenu()
{
    m_menu->setDefaultAction(nullptr);
    m_menu->clear();
}

void OVSelectButton::setItems(const QList<QString> &items)
{
    // Duplicates are dropped, keeping the first: {"A", "B", "A"} gives {"A", "B"}. m_currentIndex
    // is not reset here.
    m_items.clear();
    for (const QString &item : items) {
        if (!m_items.contains(item))
            m_items.append(item);
    }
    clearMenu();
    for (const QString &item : std::as_const(m_items))
        m_menu->addAction(item);
}

void OVSelectButton::addItem(const QString &item)
{
    // Unlike setItems, no duplicate check.
    m_items.append(item);
    m_menu->addAction(item);
}

void OVSelectButton::addSeparatorItem()
{
    // The empty string keeps indices in m_items aligned with the menu's separator action.
    m_items.append(QString());
    m_menu->addSeparator();
}

bool OVSelectButton::existItem(const QString &item, int &index) const
{
    const int found = int(m_items.indexOf(item));
    if (found < 0)
        return false;
    index = found;
    return true;
}

void OVSelectButton::insertItem(int index, const QString &item)
{
    const QList<QAction *> entries = m_menu->actions();
    // A negative index, or one at or past the end of either list, appends.
    if (index < 0 || index >= m_items.size() || index >= entries.size()) {
        addItem(item);
        return;
    }
    m_items.insert(index, item);
    // The new entry, parented to the menu, goes in front of the one now at that index.
    m_menu->insertAction(entries.at(index), new QAction(item, m_menu));
}

void OVSelectButton::removeItem(const QString &item)
{
    // Only the first matching item goes, and the first menu entry with that text goes with it.
    const int index = int(m_items.indexOf(item));
    if (index < 0)
        return;
    m_items.removeAt(index);
    for (QAction *entry : m_menu->actions()) {
        if (entry->text() == item) {
            // The default is cleared before deletion, so the menu never keeps a deleted default.
            if (m_menu->defaultAction() == entry)
                m_menu->setDefaultAction(nullptr);
            m_menu->removeAction(entry);
            delete entry;
            return;
        }
    }
}

void OVSelectButton::clearItems()
{
    clearMenu();
    m_items.clear();
    // Resets the choice to index 0 and empties the shown text.
    m_currentIndex = 0;
    setText(QString());
}

void OVSelectButton::setDefaultItem(int index)
{
    // An index outside m_items is ignored; the string overload passes -1 for a missing item, which
    // is ignored too.
    if (index < 0 || index >= m_items.size())
        return;
    m_currentIndex = index;
    setText(m_items.at(index));
}

void OVSelectButton::setDefaultItem(const QString &item)
{
    setDefaultItem(int(m_items.indexOf(item)));
}

void OVSelectButton::mousePressEvent(QMouseEvent *event)
{
    // The base press handler is never called, so no clicked signal comes from the push button
    // itself.
    if (event->button() != Qt::LeftButton)
        return;
    if (!opensWhenEmpty() && m_menu->actions().isEmpty())
        return;
    // At press time the menu is made at least as wide as the button.
    if (m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void OVSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The menu opens on release, and only when it has entries or opensWhenEmpty allows an empty
    // one.
    if (opensWhenEmpty() || !m_menu->actions().isEmpty())
        showMenu();
}

QAction *OVSelectButton::entryToMark() const
{
    const QList<QAction *> entries = m_menu->actions();
    // The index counts separators, as menu actions do.
    if (m_currentIndex >= 0 && m_currentIndex < entries.size())
        return entries.at(m_currentIndex);
    const QString shown = text();
    // With nothing shown, the first entry, or null when the menu is empty.
    if (shown.isEmpty())
        return entries.value(0);
    for (QAction *entry : entries) {
        if (entry->text() == shown)
            return entry;
    }
    return nullptr;
}

void OVSelectButton::fitToLongestItem()
{
    QString longest;
    for (const QString &item : std::as_const(m_items)) {
        // Longest by character count, not by drawn width.
        if (item.size() > longest.size())
            longest = item;
    }
    const int advance = QFontMetrics(m_menu->font()).horizontalAdvance(longest);
    // Minimum width is the larger of the button width and text width plus 64: advance 100 and a
    // button 120 wide give 164.
    m_menu->setMinimumWidth(qMax(width(), advance + 64));
}

void OVSelectButton::showMenu()
{
    // Clears the check icon from the entry marked last time.
    if (QAction *previous = m_menu->defaultAction())
        previous->setIcon(QIcon());
    if (QAction *marked = entryToMark()) {
        marked->setIcon(m_checkIcon);
        m_menu->setDefaultAction(marked);
    }
    if (m_width == Width::FitsLongestItem)
        fitToLongestItem();
    m_menu->adjustSize();
    // Blocks until the menu closes, opened at the button's bottom-left corner.
    QAction *chosen = m_menu->exec(mapToGlobal(rect().bottomLeft()));
    // Dismissing the menu, or choosing the entry already shown, changes nothing and emits nothing.
    if (!chosen || chosen->text() == text())
        return;
    // The emitted position counts separators, matching indices in m_items.
    const int position = int(m_menu->actions().indexOf(chosen));
    if (position < 0)
        return;
    setText(chosen->text());
    m_currentIndex = position;
    emit sigIndexChanged(position);
}
