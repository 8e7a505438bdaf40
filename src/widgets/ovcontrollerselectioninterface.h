#pragma once

#include <QString>
#include <QWidget>

class OVControllerButton;

// The row of slot-kind tabs under the action search: which kind of slot
// (key, information area, secondary screen, knob) the library offers
// actions for.
class OVControllerSelectionInterface : public QWidget
{
    Q_OBJECT

public:
    explicit OVControllerSelectionInterface(QWidget *parent = nullptr);

    // Selects the tab of a slot kind; announces it again when it is already
    // selected. Unknown kinds do nothing.
    void setCurrentController(const QString &kind);
    // "Keypad" while no tab is selected.
    QString getCurrentController() const;

    void setKeypadControllerHidden(bool hidden);
    void setInformationControllerHidden(bool hidden);
    void setSecondaryScreenControllerHidden(bool hidden);
    void setKnobControllerHidden(bool hidden);
    bool isKeypadControllerHidden() const;
    bool isInformationControllerHidden() const;
    bool isSecondaryScreenControllerHidden() const;
    bool isKnobControllerHidden() const;

signals:
    void sigControllerChanged(const QString &controller);

private slots:
    void onClickKeypadController();
    void onClickInformationController();
    void onClickSecondaryScreenController();
    void onClickKnobController();

private:
    OVControllerButton *newTab(const QString &key, const char *defaultText);
    void select(OVControllerButton *tab, const QString &kind);
    QString kindOf(const OVControllerButton *tab) const;

    OVControllerButton *m_keypadButton = nullptr;
    OVControllerButton *m_informationButton = nullptr;
    OVControllerButton *m_secondaryScreenButton = nullptr;
    OVControllerButton *m_knobButton = nullptr;
    OVControllerButton *m_currentButton = nullptr;
};
