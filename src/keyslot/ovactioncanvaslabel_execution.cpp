// What a slot does when its key is pressed, released or clicked, or its knob
// is pressed or turned: built-in actions run here, navigation and panel
// actions are announced by signals, everything else goes to the plugin.
#include "keyslot/ovactioncanvaslabel.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include "keyslot/ovbuiltinactionhelpers.h"
#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/system/volumecontroller.h"

#include <algorithm>
#include <iterator>

using namespace OVBuiltInActions;

namespace {

// Volume step that turnMicrophone passes for each clockwise or counter-clockwise knob turn, in
// whatever unit VolumeController uses.
constexpr int kMicrophoneStep = 2;
// In a click typed on the device, the wait between the keyboard-down command and its matching up
// command.
constexpr int kDeviceKeyUpDelayMs = 65;
// Replaces the caller's key-up delay in runPressChain when the action's "longpress" setting is
// true. The plugin then sees keyDown and keyUp about three seconds apart.
constexpr int kLongPressKeyUpDelayMs = 3015;
// Gap between dialDown and dialUp when a knob press goes to a plugin, because the knob press
// arrives as a single event with no release of its own.
constexpr int kDialUpDelayMs = 50;

// Media key codes by the multimedia action's index: previous, play/pause,
// next, stop, mute, volume up, volume down.
constexpr int kMultimediaCodes[] = {177, 179, 176, 178, 173, 175, 174};

// The hotkey entry a knob event uses; -1 for an unknown event.
int knobHotkeyIndex(OVActionCanvasLabel::KnobActionType type)
{
    // The numbering matches the three hotkey entries that resetHotkeyActionSettings creates: 0 for
    // counter-clockwise, 1 for clockwise, 2 for press.
    switch (type) {
    case OVActionCanvasLabel::KnobPress:
        return 2;
    case OVActionCanvasLabel::KnobRotateClockwise:
        return 1;
    case OVActionCanvasLabel::KnobRotateCounterClockwise:
        return 0;
    }
    // Only reached for a value outside the three cases; callers treat a negative index as "no
    // entry".
    return -1;
}

// Media key codes of a knob (press, clockwise, counter-clockwise); 0 for none.
int knobMultimediaCode(int actionIndex, OVActionCanvasLabel::KnobActionType type)
{
    // Rows are listed in knob-event order (press, clockwise, counter-clockwise). By the codes in
    // kMultimediaCodes, indexes 0 and 18 give mute, volume up and volume down. Index 22 gives
    // play/pause, next and previous.
    static const QHash<int, QList<int>> codes{
        {0, {173, 175, 174}}, {18, {173, 175, 174}}, {22, {179, 176, 177}}};
    // value() returns an empty list for any action index not in the table, so those multimedia
    // actions send nothing from a knob.
    const QList<int> forIndex = codes.value(actionIndex);
    // The enum value indexes the row directly. An unlisted action index or an out-of-range type
    // yields 0, which performActionKnob takes as "no key".
    return forIndex.isEmpty() || type < 0 || type > 2 ? 0 : forIndex.at(type);
}

// True if any key is a function key according to HotkeyKeyValueHandler; an empty list gives false.
// typeHotkeyOnDevice uses this to decide whether the computer types the keys instead of the
// keypad.
bool containsFunctionKey(const QList<unsigned short> &keys)
{
    const HotkeyKeyValueHandler *handler = HotkeyKeyValueHandler::instance();
    return std::any_of(keys.cbegin(), keys.cend(),
                       [handler](unsigned short key) { return handler->isFunctionsKey(key); });
}

// Uses a fresh SimulatedKeyboardEvent for each call, so nothing carries over between hotkeys.
void simulateKeys(const QList<unsigned short> &keys)
{
    SimulatedKeyboardEvent().implementSimulateKeyboardInput(keys, false);
}

} // namespace

// Guards the three key entry points: an empty UUID, or a plugin removed for this device model,
// means nothing runs. performActionKnob does not consult it.
bool OVActionCanvasLabel::mayPerform() const
{
    return !m_action.UUID.isEmpty()
           && !OVPluginManager::isPluginRemoved(deviceModel(), m_action.UUID);
}

// Uses the Press form, so runPressChain schedules no key-up; the release must come later through
// performActionKeyUp.
void OVActionCanvasLabel::performActionKeyDown()
{
    if (mayPerform())
        runPressChain(PressForm::Press, 0);
}

// Device-typed hotkeys send their release to the device. Every other UUID, built-in ones included,
// gets keyUp.
void OVActionCanvasLabel::performActionKeyUp()
{
    if (!mayPerform())
        return;
    if (OVBuiltInActionHelpers::isDeviceTypedHotkeyAction(m_action.UUID))
        typeHotkeyOnDevice(0, HotkeyForm::Release);
    else
        keyUp();
}

// Maps the flags to a form. Release alone sends only keyUp. Press with release becomes Click, with
// keyUp after delayMs. Any other combination becomes ClickWithoutRelease. Example: (true, true,
// 100) gives keyDown now and keyUp 100 ms later, or about 3 s later with "longpress".
void OVActionCanvasLabel::performAction(bool press, bool release, int delayMs)
{
    if (!mayPerform())
        return;
    if (release && !press) {
        keyUp();
        return;
    }
    runPressChain(release ? PressForm::Click : PressForm::ClickWithoutRelease, delayMs);
}

// `keyUpDelayMs`: when the plugin's key-up follows a click.
void OVActionCanvasLabel::runPressChain(PressForm form, int keyUpDelayMs)
{
    const QString &uuid = m_action.UUID;
    // The groups are tried in this order and short-circuit: the first helper that recognises the
    // UUID handles it, and no plugin keyDown follows.
    if (runNavigationAction(uuid) || runSystemAction(uuid, form) || runPanelAction(uuid))
        return;
    // A routine multi-action toggles, so triggering it again while it runs stops it.
    if (uuid == kMultiActionRoutine) {
        if (isPerformingMultiAction())
            stopPerformMultiAction();
        else
            startPerformMultiAction();
        return;
    }
    // A random multi-action does nothing here, not even a plugin keyDown.
    if (uuid == kMultiActionRandom)
        return;
    // Only plugin actions reach this point. For Press and ClickWithoutRelease the matching keyUp
    // must come from a later call.
    keyDown();
    if (form != PressForm::Click)
        return;
    // A missing "longpress" setting counts as false, keeping the caller's delay.
    if (m_action.Settings.value("longpress").toBool(false))
        keyUpDelayMs = kLongPressKeyUpDelayMs;
    // Precise: a coarse timer may fire up to 5 % early and cut a long
    // press short.
    QTimer::singleShot(keyUpDelayMs, Qt::PreciseTimer, this, [this] { keyUp(); });
}

// Folder, profile and page actions, answered by the device view.
bool OVActionCanvasLabel::runNavigationAction(const QString &uuid)
{
    // Emits a copy of m_action taken before the signals, so both signals carry the action as it
    // was at the press.
    if (uuid == kBackToParent || uuid == kOpenChild) {
        const ActionData action = m_action;
        if (uuid == kBackToParent)
            emit doubleClickedReturnAction(action);
        else
            emit doubleClickedFolderAction(action);
        emit sigShowSelectActionTipsWidget();
    } else if (uuid == kRotateProfile) {
        // Same signal a knob press sends for kChangePage in turnPages.
        emit sigSwitchProfile(deviceModel(), getActionProfileUUID());
    } else if (uuid == kPreviousPage) {
        emit sigPreviousPage();
    } else if (uuid == kNextPage) {
        emit sigNextPage();
    } else if (uuid == kGotoPage) {
        emit sigGotoPage(getPageIndex());
    } else {
        // Unrecognised here, so runPressChain goes on to the system actions.
        return false;
    }
    return true;
}

// Actions carried out here on the computer or the device.
bool OVActionCanvasLabel::runSystemAction(const QString &uuid, PressForm form)
{
    if (uuid == kDeviceBrightness) {
        // A missing "actionIdx" setting gives 0. The knob path passes 0 for clockwise and 1 for
        // counter-clockwise to the same helper.
        const int actionIndex = m_action.Settings.value("actionIdx").toInt(0);
        OVBuiltInActionHelpers::adjustBrightness(m_device, actionIndex);
    } else if (uuid == kWebsite) {
        const OVBuiltInActionSettings website = builtInSettings();
        QString url = website.getWebActionUrl();
        // The URL either opens in the browser or is sent as an HTTP request; the 2 is passed
        // through unchanged.
        if (website.getWebActionIsOpenInBrowser())
            Utilities::openWebUrl(url);
        else
            Utilities::sendHttpReqult(url, 2);
    } else if (OVBuiltInActionHelpers::isSimulatedHotkeyAction(uuid)) {
        // Types entry 0 on the computer for every form; no release step follows, since
        // performActionKeyUp routes these UUIDs to keyUp.
        simulateKeys(getHotkeyActionValues(0));
    } else if (OVBuiltInActionHelpers::isDeviceTypedHotkeyAction(uuid)) {
        // Press only puts the keys down, and performActionKeyUp releases them. Click and
        // ClickWithoutRelease both map to Click, so the device gets the up command anyway.
        typeHotkeyOnDevice(0, form == PressForm::Press ? HotkeyForm::Press : HotkeyForm::Click);
    } else if (uuid == kOpen) {
        Utilities::openFile(getOpenActionUrl());
    } else if (OVBuiltInActionHelpers::isTextAction(uuid)) {
        typeText(uuid);
    } else if (uuid == kMultimedia) {
        const int index = getMultimediaActionIndex();
        // The index is bounds-checked against the seven codes; any other index sends nothing.
        if (index >= 0 && index < int(std::size(kMultimediaCodes)))
            SimulatedKeyboardEvent().sendKey(kMultimediaCodes[index], false);
    } else if (uuid == kMouseEvent) {
        OVBuiltInActionHelpers::performMouseEvent(getSettings());
    } else if (uuid == kPlayAudio) {
        // The caller name is used only to label the log messages in playSoundboardAudio.
        playSoundboardAudio(form == PressForm::Press ? "performActionKeyDown" : "performAction");
    } else if (uuid == kStopAudio) {
        emit sigStopAudioPlay(QString());
    } else if (!OVBuiltInActionHelpers::performTouchBarAction(uuid)) {
        // Reached only when performTouchBarAction reports that it did not handle the UUID, which
        // makes it the last system action tried.
        return false;
    }
    return true;
}

// OBS Studio and YouTube actions, handled by their panels.
bool OVActionCanvasLabel::runPanelAction(const QString &uuid)
{
    // OBS actions go out with the same signal and false flag that the multi-action OBS call uses.
    if (OVBuiltInActionHelpers::isObsStudioAction(uuid))
        emit sigKeyDownForPrivatePluginAction(uuid, getSettings(), false);
    else if (uuid == kYouTubeChatMessage)
        emit sigSendYouTubeChatMessage(getYouTubeChatMessage());
    else if (uuid == kYouTubeViewers)
        emit sigGetYouTubeViewersCounts();
    else
        return false;
    return true;
}

void OVActionCanvasLabel::typeText(const QString &uuid)
{
    // Settings are read once, before the branch. The password branch captures only enter and
    // paste, so the text settings are not read again when the callback runs.
    const OVBuiltInActionSettings text = builtInSettings();
    const bool enter = text.getTextActionIsSendingEnter();
    const bool paste = text.getTextActionUseCopyAndPaste();
    if (!OVBuiltInActionHelpers::isPasswordAction(uuid)) {
        if (paste)
            onCopyPasteTextData(text.getTextActionText(), enter);
        else
            onSendString(text.getTextActionText(), enter);
        return;
    }
    // The secret comes from the keychain and goes nowhere else.
    readPasswordText(-1, [this, enter, paste](const QString &secret) {
        // An empty secret types nothing, not even Enter.
        if (secret.isEmpty()) {
            qWarning("No password is stored for this key; nothing was typed");
            return;
        }
        if (paste)
            onCopyPasteSecretData(secret, enter);
        else
            onSendString(secret, enter);
    });
}

void OVActionCanvasLabel::playSoundboardAudio(const char *caller)
{
    // The file is checked first, so sigStartAudioPlay is only emitted for an existing regular
    // file; the -1 is passed through unchanged.
    const QFileInfo file(getSoundboardActionFileUrl());
    if (!file.exists())
        qCritical().noquote() << caller << QStringLiteral("The audio file does not exist");
    else if (!file.isFile())
        qCritical().noquote() << caller << QStringLiteral("The audio file path is not recognised");
    else
        emit sigStartAudioPlay(this, -1);
}

void OVActionCanvasLabel::typeHotkeyOnDevice(int index, HotkeyForm form)
{
    // Reads the hotkey entry at index: 0 for key actions, 0 to 2 for knob events.
    const QList<unsigned short> keys = getHotkeyActionValues(index);
    // The keypad cannot type function keys: the computer types them, once
    // per use; the press already did, so a release has nothing left to do.
    if (containsFunctionKey(keys)) {
        if (form != HotkeyForm::Release)
            simulateKeys(keys);
        return;
    }
    // This check comes after the function-key branch, so hotkeys with function keys still work
    // while the device is closed.
    if (!m_device || !m_device->isHidDeviceOpen())
        return;
    const auto down = OVBuiltInActionHelpers::getHotkeyDeviceKeys(keys);
    // The release recomputes the keys from the current settings and sends an up command only if
    // there are keys to release.
    if (form == HotkeyForm::Release) {
        if (!down.isEmpty())
            m_device->addKeyboardUpCommand(OVBuiltInActionHelpers::getHotkeyReleaseKeys(down));
        return;
    }
    m_device->addKeyboardDownCommand(down);
    // Press leaves the keys down until a Release. An empty key list still sends its down command
    // but schedules no up command.
    if (form == HotkeyForm::Press || down.isEmpty())
        return;
    // The release keys are computed now and captured by value, so a settings change within the
    // next 65 ms does not change what is released.
    const auto up = OVBuiltInActionHelpers::getHotkeyReleaseKeys(down);
    QTimer::singleShot(kDeviceKeyUpDelayMs, this, [this, up] {
        // m_device is checked again when the timer fires, not only when it is scheduled.
        if (m_device)
            m_device->addKeyboardUpCommand(up);
    });
}

void OVActionCanvasLabel::performActionKnob(KnobActionType type)
{
    // Only a slot whose controller is "Knob" reacts; any other controller ignores knob events.
    if (m_controller != QLatin1String("Knob"))
        return;
    const QString &uuid = m_action.UUID;
    const int hotkeyIndex = knobHotkeyIndex(type);
    // Press changes no brightness, but the display update is still emitted.
    if (uuid == kDeviceBrightness) {
        if (type == KnobRotateClockwise)
            OVBuiltInActionHelpers::adjustBrightness(m_device, 0);
        else if (type == KnobRotateCounterClockwise)
            OVBuiltInActionHelpers::adjustBrightness(m_device, 1);
        emit sigUpdateDeviceBrightnessDisplay();
    } else if (uuid == kSystemHotkey || uuid.startsWith(kKnobHotkeyPrefix)) {
        // Each knob event types its own hotkey entry on the computer; an unknown event type types
        // an empty list.
        simulateKeys(hotkeyIndex >= 0 ? getHotkeyActionValues(hotkeyIndex)
                                      : QList<unsigned short>());
    } else if (OVBuiltInActionHelpers::isDeviceTypedHotkeyAction(uuid)) {
        // Always a Click, because a knob event never has a later release.
        if (hotkeyIndex >= 0)
            typeHotkeyOnDevice(hotkeyIndex, HotkeyForm::Click);
    } else if (uuid == kMultimedia) {
        // A code of 0 means the action index or event has no media key, so nothing is sent.
        if (const int code = knobMultimediaCode(getMultimediaActionIndex(), type))
            SimulatedKeyboardEvent().sendKey(code, false);
    } else if (uuid == kMicrophone) {
        turnMicrophone(type);
    } else if (uuid == kChangePage) {
        turnPages(type);
    } else {
        // Every other UUID, plugin actions included, goes to the plugin as dial events.
        turnPluginKnob(type);
    }
}

void OVActionCanvasLabel::turnMicrophone(KnobActionType type)
{
    // A new VolumeController is created for each knob event.
    VolumeController volume;
    if (type == KnobPress)
        volume.toggleMicrophoneMute();
    else if (type == KnobRotateClockwise)
        volume.increaseMicrophoneVolume(kMicrophoneStep);
    else if (type == KnobRotateCounterClockwise)
        volume.decreaseMicrophoneVolume(kMicrophoneStep);
}

// Counter-clockwise goes to the previous page and clockwise to the next; press switches the
// profile.
void OVActionCanvasLabel::turnPages(KnobActionType type)
{
    if (type == KnobRotateCounterClockwise)
        emit sigPreviousPage();
    else if (type == KnobRotateClockwise)
        emit sigNextPage();
    else if (type == KnobPress)
        emit sigSwitchProfile(deviceModel(), getActionProfileUUID());
}

void OVActionCanvasLabel::turnPluginKnob(KnobActionType type)
{
    // A knob press is sent as dialDown, then dialUp 50 ms later on a timer bound to this slot.
    if (type == KnobPress) {
        dialDown();
        QTimer::singleShot(kDialUpDelayMs, this, [this] { dialUp(); });
    } else if (type == KnobRotateClockwise) {
        // Each detent is one step: +1 for clockwise, -1 for counter-clockwise.
        dialRotate(1, false);
    } else if (type == KnobRotateCounterClockwise) {
        dialRotate(-1, false);
    }
}
