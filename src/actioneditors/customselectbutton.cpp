#include "actioneditors/customselectbutton.h"

#include <QMouseEvent>

CustomSelectButton::CustomSelectButton(QWidget *parent)
    : QPushButton(parent), m_list(this, false, OVSelectMenu::Width::KeepsPressWidth)
{
}

void CustomSelectButton::setItems(const QList<QString> &items)
{
    m_list.setItems(items);
}

void CustomSelectButton::setDefaultItem(const QString &item)
{
    m_list.setCurrentItem(item);
}

void CustomSelectButton::setDefaultItem(int index)
{
    m_list.setCurrent(index);
}

void CustomSelectButton::insertItem(int index, const QString &item)
{
    m_list.insertItem(index, item);
}

void CustomSelectButton::removeItem(const QString &item)
{
    m_list.removeItem(item);
}

void CustomSelectButton::showMenu()
{
    const int picked = m_list.run();
    if (picked >= 0)
        emit sigIndexChanged(picked);
}

void CustomSelectButton::mousePressEvent(QMouseEvent *event)
{
    m_list.press(event);
}

void CustomSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showMenu();
}
