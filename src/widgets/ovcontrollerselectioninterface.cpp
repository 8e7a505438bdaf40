/*
 * An exclusive selector made of four OVControllerButton tabs: keypad, information board, secondary
 * screen and knob. Every click goes through select, which records the current tab, restyles all
 * four and emits sigControllerChanged with the tab's kind string. setCurrentController reuses that
 * path by clicking the tab. kindOf maps tabs back to kinds, and getCurrentController reports
 * through it.
 */
#include "widgets/ovcontrollerselectioninterface.h"

#include "OVCommon/src/language/languageutilities.h"
#include "widgets/ovcontrollerbutton.h"
#include "OVCommon/src/utilities.h"

#include <QHBoxLayout>
#include <QSizePolicy>

namespace {

// The kind strings carried by sigControllerChanged; the information tab's kind is "Information"
// even though its translation key is "InfoBoard".
const QString kKeypad = QStringLiteral("Keypad");
const QString kInformation = QStringLiteral("Information");
const QString kSecondaryScreen = QStringLiteral("SecondaryScreen");
const QString kKnob = QStringLiteral("Knob");

} // namespace

OVControllerSelectionInterface::OVControllerSelectionInterface(QWidget *parent) : QWidget(parent)
{
    // The first argument is the translation key and the second the Chinese fallback text.
    m_keypadButton = newTab(QStringLiteral("Keypad"), "按键");
    m_informationButton = newTab(QStringLiteral("InfoBoard"), "信息看板");
    m_secondaryScreenButton = newTab(QStringLiteral("SecondaryScreen"), "副屏");
    m_knobButton = newTab(QStringLiteral("Knob"), "旋钮");
    connect(m_keypadButton, &QPushButton::clicked, this,
            &OVControllerSelectionInterface::onClickKeypadController);
    connect(m_informationButton, &QPushButton::clicked, this,
            &OVControllerSelectionInterface::onClickInformationController);
    connect(m_secondaryScreenButton, &QPushButton::clicked, this,
            &OVControllerSelectionInterface::onClickSecondaryScreenController);
    connect(m_knobButton, &QPushButton::clicked, this,
            &OVControllerSelectionInterface::onClickKnobController);

    const bool l6202l = Utilities::getCurrentDevice() == QLatin1String("L6202L");
    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    // On L6202L the tabs are fixed at 65 by 50 with 2 pixels between them, so the Expanding policy
    // has no effect there. Elsewhere only the height is fixed at 25 and the tabs share the width.
    layout->setSpacing(l6202l ? 2 : 0);
    for (OVControllerButton *tab : {m_keypadButton, m_informationButton, m_secondaryScreenButton,
                                    m_knobButton}) {
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (l6202l)
            tab->setFixedSize(65, 50);
        else
            tab->setFixedHeight(25);
        layout->addWidget(tab);
    }
}

OVControllerButton *OVControllerSelectionInterface::newTab(const QString &key,
                                                           const char *defaultText)
{
    auto *tab = new OVControllerButton(this);
    tab->setDisplayText(LanguageUtilities::instance(nullptr)->getTranslation(
        key, QString::fromUtf8(defaultText), QString()));
    return tab;
}

void OVControllerSelectionInterface::onClickKeypadController()
{
    select(m_keypadButton, kKeypad);
}

void OVControllerSelectionInterface::onClickInformationController()
{
    select(m_informationButton, kInformation);
}

void OVControllerSelectionInterface::onClickSecondaryScreenController()
{
    select(m_secondaryScreenButton, kSecondaryScreen);
}

void OVControllerSelectionInterface::onClickKnobController()
{
    select(m_knobButton, kKnob);
}

void OVControllerSelectionInterface::select(OVControllerButton *tab, const QString &kind)
{
    // Clicking the current tab again does nothing: no restyle and no signal.
    if (tab == m_currentButton)
        return;
    m_currentButton = tab;
    for (OVControllerButton *each : {m_keypadButton, m_informationButton, m_secondaryScreenButton,
                                     m_knobButton})
        each->changeStyles(each == tab);
    emit sigControllerChanged(kind);
}

// Compares by pointer; any other pointer, null included, gives kKeypad, so the keypad is also what
// is reported when no tab matches.
QString OVControllerSelectionInterface::kindOf(const OVControllerButton *tab) const
{
    if (tab == m_informationButton)
        return kInformation;
    if (tab == m_secondaryScreenButton)
        return kSecondaryScreen;
    if (tab == m_knobButton)
        return kKnob;
    return kKeypad;
}

void OVControllerSelectionInterface::setCurrentController(const QString &kind)
{
    OVControllerButton *tab = nullptr;
    for (OVControllerButton *each : {m_keypadButton, m_informationButton, m_secondaryScreenButton,
                                     m_knobButton}) {
        // The four tabs have distinct kinds, so at most one matches and the loop needs no break.
        if (kindOf(each) == kind)
            tab = each;
    }
    // An unknown kind changes nothing and emits nothing.
    if (!tab)
        return;
    // select would swallow a click on the current tab, so the signal is emitted directly instead.
    // Any other tab is clicked, which goes through the same path as a user's click.
    if (tab == m_currentButton)
        emit sigControllerChanged(kind);
    else
        tab->click();
}

QString OVControllerSelectionInterface::getCurrentController() const
{
    return kindOf(m_currentButton);
}

void OVControllerSelectionInterface::setKeypadControllerHidden(bool hidden)
{
    // Hiding a tab does not change the selection; a hidden tab can stay current.
    m_keypadButton->setHidden(hidden);
}

void OVControllerSelectionInterface::setInformationControllerHidden(bool hidden)
{
    m_informationButton->setHidden(hidden);
}

void OVControllerSelectionInterface::setSecondaryScreenControllerHidden(bool hidden)
{
    m_secondaryScreenButton->setHidden(hidden);
}

void OVControllerSelectionInterface::setKnobControllerHidden(bool hidden)
{
    m_knobButton->setHidden(hidden);
}

bool OVControllerSelectionInterface::isKeypadControllerHidden() const
{
    return m_keypadButton->isHidden();
}

bool OVControllerSelectionInterface::isInformationControllerHidden() const
{
    return m_informationButton->isHidden();
}

bool OVControllerSelectionInterface::isSecondaryScreenControllerHidden() const
{
    return m_secondaryScreenButton->isHidden();
}

bool OVControllerSelectionInterface::isKnobControllerHidden() const
{
    return m_knobButton->isHidden();
}
