#include "widgets/ovsoundselectbutton.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

const char *const kStyleSheet =
    "QPushButton { text-align: left; padding-left: 6px; }"
    "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
    "QMenu::item { color: white; padding: 3px; }"
    "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
    "QMenu::separator { height: 2px; }";

} // namespace

OVSoundSelectButton::OVSoundSelectButton(QWidget *parent, int extraMenuWidth)
    : QPushButton(parent),
      m_checkIcon(QStringLiteral(":/images/selected.png")),
      m_menu(new QMenu),
      m_extraMenuWidth(extraMenuWidth)
{
    setStyleSheet(selectButtonStyleSheet());
    m_menu->setStyleSheet(selectButtonStyleSheet());
}

OVSoundSelectButton::~OVSoundSelectButton()
{
    m_menu->clear();
    delete m_menu;
}

QString OVSoundSelectButton::selectButtonStyleSheet()
{
    return QString::fromLatin1(kStyleSheet);
}

void OVSoundSelectButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_menu->width() != width())
        m_menu->setMinimumWidth(width() + m_extraMenuWidth);
}

void OVSoundSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showMenu();
}
