// Selected and hover looks of a slot, and the held state of its hardware key.
#include "keyslot/ovactioncanvaslabel.h"

#include <QEnterEvent>
#include <QEvent>

#include "OVCommon/src/utilities.h"

namespace {

// Hover looks are used only when the current device equals this value.
const QString kHoverModel = QStringLiteral("L6202L");

QString keypadStyle(const QString &rgb, const QString &radius)
{
    // rgb is passed as "r, g, b" text and radius as a pixel count. The background stays at 35
    // whatever the border colour is.
    return QStringLiteral("QLabel {    border-width: 3px;   border-style: solid;   border-color: rgb(")
        + rgb + QStringLiteral(");   border-radius: ") + radius
        + QStringLiteral("px;   background-color: rgb(35, 35, 35);}");
}

QString knobStyle(int background, int radius)
{
    // background is one grey level used for all three channels.
    return QStringLiteral("QLabel { border: none; background-color: rgb(%1, %1, %1); "
                          "border-radius: %2px; }")
        .arg(background)
        .arg(radius);
}

bool hoverLookApplies() { return Utilities::getCurrentDevice() == kHoverModel; }

} // namespace

void OVActionCanvasLabel::changeStyles(bool selected)
{
    // Selected slots go black (0); unselected ones use grey 20.
    const int background = selected ? 0 : 20;
    if (m_controller == QLatin1String("Keypad")) {
        // The radius follows the slot width: an 80-pixel-wide key gets a 20px corner.
        setStyleSheet(keypadStyle(selected ? QStringLiteral("0, 120, 255")
                                           : QStringLiteral("71, 71, 71"),
                                  QString::number(width() / 4)));
    } else if (m_controller == QLatin1String("Information")) {
        setStyleSheet(QStringLiteral("QLabel { border: none; background-color: rgb(%1, %1, %1); }")
                          .arg(background));
    } else if (m_controller == QLatin1String("Knob") || m_controller == QLatin1String("btn")) {
        // Half the width gives a round shape, for example 40px on an 80-pixel slot.
        setStyleSheet(knobStyle(background, width() / 2));
    } else if (m_controller == QLatin1String("SecondaryScreen")) {
        setStyleSheet(QStringLiteral("QLabel { border: none; background-color: transparent; }"));
    }
}

void OVActionCanvasLabel::changeToClickStyles()
{
    changeStyles(true);
    // leaveEvent reads this flag, so a clicked keypad slot keeps its selected border when the
    // pointer leaves.
    m_clickedStyle = true;
}

void OVActionCanvasLabel::changeToReleaseStyles()
{
    changeStyles(false);
    m_clickedStyle = false;
}

bool OVActionCanvasLabel::isOnClickStyles() const { return m_clickedStyle; }

void OVActionCanvasLabel::onKeyDown(bool down)
{
    m_keyDown = down;
    // Records which page and action the press began on, so a page change while the key is held can
    // be detected.
    m_heldOn = down ? shownPageAndAction() : QString();
}

bool OVActionCanvasLabel::isHeldOnShownPage() const
{
    // True when no key is held. While held, it is true only if the shown page and action are the
    // ones the press began on; pressing on page A and then switching to page B gives false.
    return !m_keyDown || m_heldOn == shownPageAndAction();
}

// Not the ActionID: a press may give the action its first one.
QString OVActionCanvasLabel::shownPageAndAction() const
{
    // The newline separates the path from the UUID, so the two parts cannot run together.
    return m_currentProfilePath + QLatin1Char('\n') + m_action.UUID;
}

void OVActionCanvasLabel::enterEvent(QEnterEvent *event)
{
    // Information slots never get a hover look.
    if (hoverLookApplies() && m_controller != QLatin1String("Information")) {
        if (m_controller == QLatin1String("Knob"))
            setStyleSheet(QStringLiteral("QLabel { border: 3px solid rgb(0,120,255); "
                                         "background-color: rgb(0, 0, 0); border-radius: %1px; }")
                              .arg(width() / 2));
        else
            setStyleSheet(keypadStyle(QStringLiteral("0,120,255"), QStringLiteral("15")));
    }
    QLabel::enterEvent(event);
}

void OVActionCanvasLabel::leaveEvent(QEvent *event)
{
    if (hoverLookApplies()) {
        // A knob loses its selected look too; other slots keep theirs.
        if (m_controller == QLatin1String("Knob"))
            setStyleSheet(knobStyle(20, width() / 2));
        else if (!m_clickedStyle && m_controller != QLatin1String("Information"))
            setStyleSheet(keypadStyle(QStringLiteral("71,71,71"), QStringLiteral("15")));
    }
    QLabel::leaveEvent(event);
}
