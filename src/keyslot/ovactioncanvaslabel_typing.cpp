// Text typed on the computer by the text and password actions.
#include "ovactioncanvaslabel.h"

#include "simulatedkeyboardevent.h"
#include "winclipboard.h"

namespace {
constexpr int kReturnKey = 36;
}

void OVActionCanvasLabel::onSendString(const QString &text, bool sendEnter)
{
    SimulatedKeyboardEvent keyboard;
    keyboard.sendString(text);
    if (sendEnter)
        keyboard.sendKey(kReturnKey, true);
}

void OVActionCanvasLabel::onCopyPasteTextData(const QString &text, bool sendEnter)
{
    WinClipboard clipboard;
    if (!clipboard.copy(text))
        return; // pasting now would insert whatever the clipboard held before
    SimulatedKeyboardEvent keyboard;
    keyboard.implementSimulateKeyboardInput(clipboard.getPasteCommand(), true);
    if (sendEnter)
        keyboard.sendKey(kReturnKey, true);
}
