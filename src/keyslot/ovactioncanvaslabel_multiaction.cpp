// Multi-action execution as the slot starts and stops it (the runs are
// OVMultiActionRun's), and the actions that the key's own handling and the
// runs share.
#include "keyslot/ovactioncanvaslabel.h"

#include <QHash>
#include <QSet>

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/system/simulatedmouseevent.h"
#include "ovlibrary/system/touchbarcontrol.h"
#include "OVCommon/src/ovbuiltinactions.h"

using namespace OVBuiltInActions;

namespace {

using TouchBarOperation = QFuture<bool> (TouchBarControl::*)();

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

void OVActionCanvasLabel::startPerformMultiAction()
{
    // A random multi-action has no order to run its items in: it stays inert.
    if (m_action.UUID == kMultiActionRandom)
        return;
    m_multiActionRun.start(
        OVMultiActionSnapshot{this, m_device, deviceModel(), m_location, m_action.Actions});
}

void OVActionCanvasLabel::stopPerformMultiAction() { m_multiActionRun.stop(); }

bool OVActionCanvasLabel::isPerformingMultiAction() const { return m_multiActionRun.isRunning(); }

// ---- Actions shared with the key's own handling ----

bool OVActionCanvasLabel::isSimulatedHotkeyAction(const QString &uuid)
{
    static const QSet<QString> exact{kSystemHotkey, kHardwareHotkey, kObsShortcutUp,
                                     kObsShortcutDown};
    return exact.contains(uuid) || uuid.startsWith(kHotkeyPrefix)
           || uuid.startsWith(kKnobHotkeyPrefix);
}

bool OVActionCanvasLabel::isDeviceTypedHotkeyAction(const QString &uuid)
{
    return uuid == kSuperHotkey || uuid.startsWith(kSuperHotkeyPrefix);
}

bool OVActionCanvasLabel::isTextAction(const QString &uuid)
{
    static const QSet<QString> text{kText, kHardwareText, kPassword, kHardwarePassword};
    return text.contains(uuid);
}

bool OVActionCanvasLabel::isObsStudioAction(const QString &uuid)
{
    static const QSet<QString> obs{kObsRecord,     kObsStream,     kObsVirtualCamera,
                                   kObsScene,      kObsSource,     kObsMixerAudio,
                                   kObsStudioMode, kObsScreenshot, kObsTransition};
    return obs.contains(uuid);
}

void OVActionCanvasLabel::performMouseEvent(const QJsonObject &settings)
{
    const int event = settings.value("mouseEventIndex").toInt(-1);
    const int button = settings.value("mouseButtonIndex").toInt(-1);
    const int x = settings.value("xCoordinate").toInt(-1);
    const int y = settings.value("yCoordinate").toInt(-1);
    const bool isButton = button >= 0 && button <= 5;
    const bool isWheel = button == 0 || button == 1;
    if ((event == 0 || event == 1) && isButton) {
        SimulatedMouseEvent mouse;
        if (event == 0)
            mouse.simulateMouseClick(button, x, y, false);
        else
            mouse.simulateMouseDoubleClick(button, x, y, false);
    } else if (event == 2 && x > 0 && y > 0) {
        SimulatedMouseEvent().simulateMouseMove(x, y, true);
    } else if (event == 3 && isWheel) {
        SimulatedMouseEvent().simulateMouseWheelMovement(
            button == 0 ? 2 : 3, settings.value("amountOfWheelMovement").toInt(0));
    }
}

bool OVActionCanvasLabel::performTouchBarAction(const QString &identifier)
{
    const TouchBarOperation operation = touchBarOperations().value(identifier);
    if (!operation)
        return false;
    TouchBarControl control;
    (control.*operation)();
    return true;
}
