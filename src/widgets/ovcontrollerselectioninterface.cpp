#include "widgets/ovcontrollerselectioninterface.h"

#include "OVCommon/src/language/languageutilities.h"
#include "widgets/ovcontrollerbutton.h"
#include "OVCommon/src/utilities.h"

#include <QHBoxLayout>
#include <QSizePolicy>

namespace {

const QString kKeypad = QStringLiteral("Keypad");
const QString kInformation = QStringLiteral("Information");
const QString kSecondaryScreen = QStringLiteral("SecondaryScreen");
const QString kKnob = QStringLiteral("Knob");

} // namespace

OVControllerSelectionInterface::OVControllerSelectionInterface(QWidget *parent) : QWidget(parent)
{
    keypadButton = newTab(QStringLiteral("Keypad"), "按键");
    informationButton = newTab(QStringLiteral("InfoBoard"), "信息看板");
    secondaryScreenButton = newTab(QStringLiteral("SecondaryScreen"), "副屏");
    knobButton = newTab(QStringLiteral("Knob"), "旋钮");
    connect(keypadButton, &QPushButton::clicked, this,
            &OVControllerSelectionInterface::onClickKeypadController);
    connect(informationButton, &QPushButton::clicked, this,
            &OVControllerSelectionInterface::onClickInformationController);
    connect(secondaryScreenButton, &QPushButton::clicked, this,
            &OVControllerSelectionInterface::onClickSecondaryScreenController);
    connect(knobButton, &QPushButton::clicked, this,
            &OVControllerSelectionInterface::onClickKnobController);

    const bool l6202l = Utilities::getCurrentDevice() == QLatin1String("L6202L");
    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(l6202l ? 2 : 0);
    for (OVControllerButton *tab : {keypadButton, informationButton, secondaryScreenButton,
                                    knobButton}) {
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
    select(keypadButton, kKeypad);
}

void OVControllerSelectionInterface::onClickInformationController()
{
    select(informationButton, kInformation);
}

void OVControllerSelectionInterface::onClickSecondaryScreenController()
{
    select(secondaryScreenButton, kSecondaryScreen);
}

void OVControllerSelectionInterface::onClickKnobController()
{
    select(knobButton, kKnob);
}

void OVControllerSelectionInterface::select(OVControllerButton *tab, const QString &kind)
{
    if (tab == currentButton)
        return;
    currentButton = tab;
    for (OVControllerButton *each : {keypadButton, informationButton, secondaryScreenButton,
                                     knobButton})
        each->changeStyles(each == tab);
    emit sigControllerChanged(kind);
}

QString OVControllerSelectionInterface::kindOf(const OVControllerButton *tab) const
{
    if (tab == informationButton)
        return kInformation;
    if (tab == secondaryScreenButton)
        return kSecondaryScreen;
    if (tab == knobButton)
        return kKnob;
    return kKeypad;
}

void OVControllerSelectionInterface::setCurrentController(const QString &kind)
{
    OVControllerButton *tab = nullptr;
    for (OVControllerButton *each : {keypadButton, informationButton, secondaryScreenButton,
                                     knobButton}) {
        if (kindOf(each) == kind)
            tab = each;
    }
    if (!tab)
        return;
    if (tab == currentButton)
        emit sigControllerChanged(kind);
    else
        tab->click();
}

QString OVControllerSelectionInterface::getCurrentController() const
{
    return kindOf(currentButton);
}

void OVControllerSelectionInterface::setKeypadControllerHidden(bool hidden)
{
    keypadButton->setHidden(hidden);
}

void OVControllerSelectionInterface::setInformationControllerHidden(bool hidden)
{
    informationButton->setHidden(hidden);
}

void OVControllerSelectionInterface::setSecondaryScreenControllerHidden(bool hidden)
{
    secondaryScreenButton->setHidden(hidden);
}

void OVControllerSelectionInterface::setKnobControllerHidden(bool hidden)
{
    knobButton->setHidden(hidden);
}

bool OVControllerSelectionInterface::isKeypadControllerHidden() const
{
    return keypadButton->isHidden();
}

bool OVControllerSelectionInterface::isInformationControllerHidden() const
{
    return informationButton->isHidden();
}

bool OVControllerSelectionInterface::isSecondaryScreenControllerHidden() const
{
    return secondaryScreenButton->isHidden();
}

bool OVControllerSelectionInterface::isKnobControllerHidden() const
{
    return knobButton->isHidden();
}
