// The system actions that keys and multi-action runs share: brightness,
// the pointer and the touch-bar controls.
#include "keyslot/ovbuiltinactionhelpers.h"

#include <QFuture>
#include <QHash>

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/system/simulatedmouseevent.h"
#include "ovlibrary/system/touchbarcontrol.h"
#include "OVCommon/src/ovbuiltinactions.h"

using namespace OVBuiltInActions;

namespace {

// Each brightness press moves the device by this step, up or down.
constexpr int kBrightnessStep = 5;

using TouchBarOperation = QFuture<bool> (TouchBarControl::*)();

// Maps each touch-bar identifier to the TouchBarControl member that performs it; built once on
// first use.
const QHash<QString, TouchBarOperation> &touchBarOperations()
{
    static const QHash<QString, TouchBarOperation> operations{
        {kTouchBarDispatchCenter, &TouchBarControl::dispatchCenter},
        {kTouchBarFocusOnSearch, &TouchBarControl::focusOnSearch},
        {kTouchBarSiri, &TouchBarControl::siri},
        {kTouchBarNotificationCenter, &TouchBarControl::notificationCenter},
        {kTouchBarDndMode, &TouchBarControl::doNotDisturbMode},
        {kTouchBarScreenshot, &TouchBarControl::screenshot},
        {kTouchBarDictation, &TouchBarControl::dictation},
        {kTouchBarInputMethod, &TouchBarControl::inputMethod},
        {kTouchBarLaunchpad, &TouchBarControl::launchpad},
        {kTouchBarShowDesktop, &TouchBarControl::showDesktop},
        {kTouchBarDesktopSaver, &TouchBarControl::desktopSaver},
        {kTouchBarScreenLock, &TouchBarControl::screenLock},
        {kTouchBarSleep, &TouchBarControl::sleep},
        {kTouchBarIncreaseScreenBrightness, &TouchBarControl::increaseScreenBrightness},
        {kTouchBarDecreaseScreenBrightness, &TouchBarControl::decreaseScreenBrightness},
        {kTouchBarPreviousTrack, &TouchBarControl::previousTrack},
        {kTouchBarFastRewind, &TouchBarControl::fastRewind},
        {kTouchBarPlayPause, &TouchBarControl::playpause},
        {kTouchBarFastForward, &TouchBarControl::fastForward},
        {kTouchBarNextTrack, &TouchBarControl::nextTrack},
        {kTouchBarVolumeUp, &TouchBarControl::volumeUp},
        {kTouchBarVolumeDown, &TouchBarControl::volumeDown},
        {kTouchBarMute, &TouchBarControl::mute},
    };
    return operations;
}

} // namespace

void OVBuiltInActionHelpers::adjustBrightness(OVDevice *device, int actionIndex)
{
    // A null device makes the action a no-op.
    if (!device)
        return;
    if (actionIndex == 0)
        device->increaseBrightness(kBrightnessStep);
    else if (actionIndex == 1)
        device->decreaseBrightness(kBrightnessStep);
}

void OVBuiltInActionHelpers::performMouseEvent(const QJsonObject &settings)
{
    // Every missing field reads as -1, which none of the branches below accepts, so an empty
    // settings object does nothing.
    const int event = settings.value("mouseEventIndex").toInt(-1);
    const int button = settings.value("mouseButtonIndex").toInt(-1);
    const int x = settings.value("xCoordinate").toInt(-1);
    const int y = settings.value("yCoordinate").toInt(-1);
    // Clicks accept buttons 0 to 5; the wheel branch accepts only 0 and 1.
    const bool isButton = button >= 0 && button <= 5;
    const bool isWheel = button == 0 || button == 1;
    // Event 0 is a single click and 1 a double click.
    if ((event == 0 || event == 1) && isButton) {
        SimulatedMouseEvent mouse;
        if (event == 0)
            mouse.simulateMouseClick(button, x, y, false);
        else
            mouse.simulateMouseDoubleClick(button, x, y, false);
    } else if (event == 2 && x > 0 && y > 0) {
        // Reached only with both coordinates positive, so the -1 defaults and a zero coordinate
        // never move the pointer.
        SimulatedMouseEvent().simulateMouseMove(x, y, true);
    } else if (event == 3 && isWheel) {
        // Button 0 passes 2 and button 1 passes 3 as the first argument; a missing amount reads as
        // 0.
        SimulatedMouseEvent().simulateMouseWheelMovement(
            button == 0 ? 2 : 3, settings.value("amountOfWheelMovement").toInt(0));
    }
}

bool OVBuiltInActionHelpers::performTouchBarAction(const QString &identifier)
{
    // An unknown identifier finds a null member pointer in the table, so the call returns false
    // without creating a control.
    const TouchBarOperation operation = touchBarOperations().value(identifier);
    if (!operation)
        return false;
    // A fresh control per call; the returned QFuture is dropped, so true means the operation was
    // started, not that it succeeded.
    TouchBarControl control;
    (control.*operation)();
    return true;
}
