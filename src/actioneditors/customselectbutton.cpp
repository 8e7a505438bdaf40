/*
 * Builds an OVSelectButton with the left-aligned style and a menu that keeps the press width.
 */
#include "actioneditors/customselectbutton.h"

CustomSelectButton::CustomSelectButton(QWidget *parent)
    : OVSelectButton(parent, Style::AlignedLeft, Width::KeepsPressWidth)
{
}
