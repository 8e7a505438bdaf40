/*
 * Only fixes the base class's style and width modes; the rest is inherited.
 */
#include "widgets/ovbaseselectbutton.h"

OVBaseSelectButton::OVBaseSelectButton(QWidget *parent)
    : OVSelectButton(parent, Style::Centred, Width::FitsLongestItem)
{
}
