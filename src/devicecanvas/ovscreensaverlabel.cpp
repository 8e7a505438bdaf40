/*
 * A bordered label that takes every mouse press, release and double click itself, so none of them
 * reaches its parent. A right-button release opens a one-item menu whose action is connected to
 * updateImage, but only while image changes are allowed.
 */
#include "devicecanvas/ovscreensaverlabel.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

#include "OVCommon/src/language/languageutilities.h"

OVScreensaverLabel::OVScreensaverLabel(QWidget *parent, bool canUpdateImage)
    : QLabel(parent)
    , m_canUpdateImage(canUpdateImage)
{
    setStyleSheet(QStringLiteral(
        "QLabel { color: rgb(255, 255, 255); border: 1px solid rgb(71, 71, 71); }"));
}

void OVScreensaverLabel::setCanUpdateImage(bool value)
{
    m_canUpdateImage = value;
}

void OVScreensaverLabel::updateImage()
{
}

void OVScreensaverLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void OVScreensaverLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The menu opens on the release, not the press. The flag is read on every release, so a call
    // to setCanUpdateImage takes effect on the next click.
    if (event->button() == Qt::RightButton && m_canUpdateImage)
        showMenu();
    event->accept();
}

void OVScreensaverLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void OVScreensaverLabel::showMenu()
{
    auto *menu = new QMenu;
    menu->setStyleSheet(QStringLiteral(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; } QMenu::spearator { height: 2px; } "
        "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 6px; }"
        "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
        "QMenu::item QLabel { color: rgb(120, 120, 120); background-color: rgb(71, 71, 71); padding: 6px 6px 6px 3px; }"));
    QAction *change = menu->addAction(
        LanguageUtilities::instance(nullptr)->getTranslation(
            QStringLiteral("ChangeImage"), QStringLiteral("更换图片"), QString()));
    connect(change, &QAction::triggered, this, &OVScreensaverLabel::updateImage);
    // exec runs its own event loop until the menu closes, so a triggered action reaches
    // updateImage before the menu is cleared.
    menu->exec(QCursor::pos());
    menu->clear();
    // The menu has no parent, so nothing else deletes it; deleteLater frees it once control is
    // back in the event loop.
    menu->deleteLater();
}
