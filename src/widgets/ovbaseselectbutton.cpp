#include "widgets/ovbaseselectbutton.h"

#include <QMouseEvent>

OVBaseSelectButton::OVBaseSelectButton(QWidget *parent)
    : QPushButton(parent), m_list(this, true, OVSelectMenu::Width::FitsLongestItem)
{
}

void OVBaseSelectButton::setItems(const QList<QString> &items)
{
    m_list.setItems(items);
}

void OVBaseSelectButton::addItem(const QString &item)
{
    m_list.addItem(item);
}

void OVBaseSelectButton::addSeparatorItem()
{
    m_list.addSeparatorItem();
}

void OVBaseSelectButton::setDefaultItem(const QString &item)
{
    m_list.setCurrentItem(item);
}

void OVBaseSelectButton::setDefaultItem(int index)
{
    m_list.setCurrent(index);
}

void OVBaseSelectButton::insertItem(int index, const QString &item)
{
    m_list.insertItem(index, item);
}

void OVBaseSelectButton::removeItem(const QString &item)
{
    m_list.removeItem(item);
}

void OVBaseSelectButton::clearItems()
{
    m_list.clearItems();
}

void OVBaseSelectButton::showMenu()
{
    const int picked = m_list.run();
    if (picked >= 0)
        emit sigIndexChanged(picked);
}

// The standard press handling stays out: the button shows no pressed state
// and emits no clicked().
void OVBaseSelectButton::mousePressEvent(QMouseEvent *event)
{
    m_list.press(event);
}

void OVBaseSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_list.isEmpty())
        showMenu();
}
