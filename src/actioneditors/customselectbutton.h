#pragma once

#include "widgets/ovselectbutton.h"

// The mouse-event editor's drop-down button: texts aligned left, a menu as
// wide as the button, and a menu that opens even when it is empty.
class CustomSelectButton : public OVSelectButton
{
    Q_OBJECT

public:
    explicit CustomSelectButton(QWidget *parent = nullptr);
};
