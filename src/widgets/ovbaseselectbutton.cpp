#include "widgets/ovbaseselectbutton.h"

#include <QAction>
#include <QMenu>

OVBaseSelectButton::OVBaseSelectButton(QWidget *parent)
    : QPushButton(parent), m_menu(new QMenu(this))
{
    setMenu(m_menu);
}

void OVBaseSelectButton::clearItems()
{
    m_menu->clear();
    m_items.clear();
    setText(QString());
}

void OVBaseSelectButton::addItem(const QString &text)
{
    const int index = m_items.size();
    m_items.append(text);
    connect(m_menu->addAction(text), &QAction::triggered, this, [this, index] { pickItem(index); });
}

void OVBaseSelectButton::addSeparatorItem()
{
    m_items.append(QString());
    m_menu->addSeparator();
}

void OVBaseSelectButton::setDefaultItem(int index)
{
    if (index >= 0 && index < m_items.size())
        setText(m_items.at(index));
}

void OVBaseSelectButton::pickItem(int index)
{
    if (index < 0 || index >= m_items.size() || m_items.at(index).isEmpty()
        || m_items.at(index) == text())
        return;
    setText(m_items.at(index));
    emit sigIndexChanged(index);
}
