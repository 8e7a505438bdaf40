/*
 * A push button base whose QMenu is made without a parent and deleted in the destructor. A left
 * press sizes the menu, and a left release calls the subclass's showMenu.
 */
#include "widgets/ovsoundselectbutton.h"

#include <QMenu>
#include <QMouseEvent>

#include "widgets/ovselectbutton.h"

OVSoundSelectButton::OVSoundSelectButton(QWidget *parent, int extraMenuWidth)
    : QPushButton(parent),
      m_checkIcon(QStringLiteral(":/images/selected.png")),
      m_menu(new QMenu),
      m_extraMenuWidth(extraMenuWidth)
{
    setStyleSheet(OVSelectButton::buttonStyleSheet(false));
    m_menu->setStyleSheet(OVSelectButton::menuStyleSheet(false));
}

OVSoundSelectButton::~OVSoundSelectButton()
{
    m_menu->setDefaultAction(nullptr);
    m_menu->clear();
    delete m_menu;
}

void OVSoundSelectButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The base press handler is not called. When the widths differ, the menu's minimum width
    // becomes the button's width plus m_extraMenuWidth.
    if (m_menu->width() != width())
        m_menu->setMinimumWidth(width() + m_extraMenuWidth);
}

void OVSoundSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showMenu();
}
