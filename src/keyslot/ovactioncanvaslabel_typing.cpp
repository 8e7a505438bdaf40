// Text typed on the computer by the text and password actions.
#include "keyslot/ovactioncanvaslabel.h"

#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "ovlibrary/system/winclipboard.h"

namespace {

constexpr int kReturnKey = 36;

void pasteAndReturn(const WinClipboard &clipboard, bool sendEnter)
{
    SimulatedKeyboardEvent keyboard;
    keyboard.implementSimulateKeyboardInput(clipboard.getPasteCommand(), true);
    if (sendEnter)
        keyboard.sendKey(kReturnKey, true);
}

} // namespace

void OVActionCanvasLabel::onSendString(const QString &text, bool sendEnter)
{
    SimulatedKeyboardEvent keyboard;
    keyboard.sendString(text);
    if (sendEnter)
        keyboard.sendKey(kReturnKey, true);
}

// A failed copy pastes nothing: the clipboard still holds something else.
void OVActionCanvasLabel::onCopyPasteTextData(const QString &text, bool sendEnter)
{
    WinClipboard clipboard;
    if (clipboard.copy(text))
        pasteAndReturn(clipboard, sendEnter);
}

void OVActionCanvasLabel::onCopyPasteSecretData(const QString &text, bool sendEnter)
{
    WinClipboard clipboard;
    if (clipboard.copySecret(text))
        pasteAndReturn(clipboard, sendEnter);
}
