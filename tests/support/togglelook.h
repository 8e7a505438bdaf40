#pragma once

#include <QString>

class QAbstractButton;

// Whether a check box, radio button or toggle button can be told apart by
// eye: ticked and unticked differ in a good share of the indicator (a
// toggle's whole face), and an unticked box or circle stands out from the
// background instead of being left to it.
namespace ToggleLook {

// Empty when `button` looks right, else what is wrong. The button is drawn
// unticked and ticked, then left as it was, with no signal emitted.
QString problem(QAbstractButton *button);

} // namespace ToggleLook
