/*
 * Drives the header key icon. It follows the chosen key slot through a guarded pointer, mirrors
 * that key's pixmap, switches between a grey and a blue border, and turns mouse input into
 * selection, menu or file picking. A press only records which button went down; the release
 * decides what happens, so the last release of a double click opens the file picker instead of
 * restyling. Web icon requests are dropped when the shown key changes and when the label is
 * destroyed.
 */
#include "propertypanel/ovactionpropertyinspectorlabel.h"

#include <QMouseEvent>

#include "keyslot/ovactioncanvaslabel.h"

OVActionPropertyInspectorLabel::OVActionPropertyInspectorLabel(QWidget *parent)
    : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setFrameShape(QFrame::Box);
    applyStyle(false);
}

OVActionPropertyInspectorLabel::~OVActionPropertyInspectorLabel()
{
    // The fetcher is created without a parent, so it is deleted here explicitly.
    dropWebFetcher();
}

void OVActionPropertyInspectorLabel::setClickable(bool clickable)
{
    m_clickable = clickable;
}

void OVActionPropertyInspectorLabel::setOrvaneWidget(QWidget *window)
{
    m_orvaneWidget = window;
}

void OVActionPropertyInspectorLabel::setActionCanvasLabel(OVActionCanvasLabel *key)
{
    // The style goes back to normal even when the same key is set again.
    applyStyle(false);
    // A pending web icon belongs to the key it was asked for, never to the next.
    if (key != m_key)
        dropWebFetcher();
    m_key = key;
    if (key)
        setPixmap(key->pixmap());
}

OVActionCanvasLabel *OVActionPropertyInspectorLabel::getActionCanvasLabel() const
{
    return m_key.data();
}

void OVActionPropertyInspectorLabel::changeToClickStyles()
{
    applyStyle(true);
}

void OVActionPropertyInspectorLabel::changeToReleaseStyles()
{
    applyStyle(false);
}

bool OVActionPropertyInspectorLabel::isOnClickStyles() const
{
    return m_pressedStyle;
}

void OVActionPropertyInspectorLabel::mousePressEvent(QMouseEvent *event)
{
    if (!m_clickable) {
        event->ignore();
        return;
    }
    event->accept();
    // A new press clears the double-click mark, so a stale one cannot act on a later single click.
    m_doubleClicked = false;
    m_leftPressed = event->button() == Qt::LeftButton;
    m_rightPressed = event->button() == Qt::RightButton;
}

void OVActionPropertyInspectorLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_clickable) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_doubleClicked = true;
}

void OVActionPropertyInspectorLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_clickable) {
        event->ignore();
        return;
    }
    event->accept();
    // A double click comes as press, release, double-click, release. The first release selects the
    // key, and the second one opens the file picker.
    if (m_doubleClicked) {
        m_doubleClicked = false;
        if (opensSourcesFor())
            selectIconFromFile();
    } else if (m_leftPressed) {
        m_leftPressed = false;
        if (!m_pressedStyle)
            changeToClickStyles();
    } else if (m_rightPressed) {
        m_rightPressed = false;
        if (!m_pressedStyle)
            changeToClickStyles();
        if (opensSourcesFor())
            showMenu();
    }
}

bool OVActionPropertyInspectorLabel::opensSourcesFor() const
{
    // False for a null key and for keys whose controller is "SecondaryScreen": those get neither
    // the menu nor the file picker.
    return m_key && m_key->getController() != QLatin1String("SecondaryScreen");
}

void OVActionPropertyInspectorLabel::applyStyle(bool pressed)
{
    m_pressedStyle = pressed;
    const QString sheet = QStringLiteral("QLabel {    border-width: 3px;   border-style: solid;"
                                         "   border-color: rgb(%1, %2, %3);   border-radius: %4px;"
                                         "   background-color: rgb(35, 35, 35);}");
    // The radius follows the height at the time of the call: a label 80 pixels high gets 20.
    const int radius = height() / 4;
    // Blue border when pressed and grey otherwise, on the same dark background.
    setStyleSheet(pressed ? sheet.arg(0).arg(120).arg(255).arg(radius)
                          : sheet.arg(71).arg(71).arg(71).arg(radius));
}
