/*
 * Holds the fixed identifiers of the built-in actions as compile-time Latin-1 constants, grouped
 * by feature, and declares startingSettings. Most constants name one action; the ones whose names
 * end in Prefix are family prefixes, tested with starts-with. The inline constexpr definitions
 * give one shared object per constant across every file that includes this header.
 * startingSettings matches on the text left after kPrefix, so that part of an identifier must stay
 * as it is.
 */
#pragma once

#include <QJsonObject>
#include <QLatin1String>
#include <QString>

// Identifiers of the actions the program carries itself. Profiles, plugins'
// property inspectors and the store name actions by them, so a value never
// changes. Tables keyed by the part after kPrefix build on kPrefix.
namespace OVBuiltInActions {

// Ends in a dot, so stripping it from kWebsite leaves "system.website", the name startingSettings
// matches.
inline constexpr QLatin1String kPrefix{"com.nevric.orvane."};

// Folders, profiles and pages.
inline constexpr QLatin1String kOpenChild{"com.nevric.orvane.profile.openchild"};
inline constexpr QLatin1String kBackToParent{"com.nevric.orvane.profile.backtoparent"};
inline constexpr QLatin1String kRotateProfile{"com.nevric.orvane.profile.rotate"};
inline constexpr QLatin1String kPreviousPage{"com.nevric.orvane.page.previous"};
inline constexpr QLatin1String kNextPage{"com.nevric.orvane.page.next"};
inline constexpr QLatin1String kChangePage{"com.nevric.orvane.page.change"};
inline constexpr QLatin1String kGotoPage{"com.nevric.orvane.page.goto"};
inline constexpr QLatin1String kPageIndicator{"com.nevric.orvane.page.indicator"};

// Multi-actions and their delay step.
inline constexpr QLatin1String kMultiActionRoutine{"com.nevric.orvane.multiactions.routine"};
inline constexpr QLatin1String kMultiActionRandom{"com.nevric.orvane.multiactions.random"};
// isMultiActionUUID counts only the routine and random kinds, so the delay step is not a
// multi-action and has no items of its own.
inline constexpr QLatin1String kMultiActionDelay{"com.nevric.orvane.multiactions.delay"};

// System actions.
inline constexpr QLatin1String kWebsite{"com.nevric.orvane.system.website"};
inline constexpr QLatin1String kOpen{"com.nevric.orvane.system.open"};
inline constexpr QLatin1String kMultimedia{"com.nevric.orvane.system.multimedia"};
// After kPrefix these read "mouse.event", "device.brightness" and "quickcontrol.microphone", which
// startingSettings does not match, so they start with empty settings.
inline constexpr QLatin1String kMouseEvent{"com.nevric.orvane.mouse.event"};
inline constexpr QLatin1String kDeviceBrightness{"com.nevric.orvane.device.brightness"};
inline constexpr QLatin1String kMicrophone{"com.nevric.orvane.quickcontrol.microphone"};

// Hotkeys: typed by the computer, or by the keypad itself ("super").
inline constexpr QLatin1String kSystemHotkey{"com.nevric.orvane.system.hotkey"};
// The hardware and super hotkeys start with the same three empty hotkey slots as kSystemHotkey.
inline constexpr QLatin1String kHardwareHotkey{"com.nevric.orvane.hardware.system.hotkey"};
inline constexpr QLatin1String kSuperHotkey{"com.nevric.orvane.system.super.hotkey"};
// Families: every identifier that starts with one of these.
inline constexpr QLatin1String kHotkeyPrefix{"com.nevric.orvane.hotkey"};
// kSystemHotkey, kHardwareHotkey and kSuperHotkey do not start with kHotkeyPrefix or
// kSuperHotkeyPrefix, because their part after kPrefix begins with "system." or "hardware.".
inline constexpr QLatin1String kSuperHotkeyPrefix{"com.nevric.orvane.super.hotkey"};
inline constexpr QLatin1String kKnobHotkeyPrefix{"com.talvex.orvane.knob.hotkey"};

// Text and passwords.
inline constexpr QLatin1String kText{"com.nevric.orvane.system.text"};
// All four text and password actions start with isSendingEnter false and an empty pastedText.
inline constexpr QLatin1String kHardwareText{"com.nevric.orvane.hardware.system.text"};
inline constexpr QLatin1String kPassword{"com.nevric.orvane.system.password"};
inline constexpr QLatin1String kHardwarePassword{"com.nevric.orvane.hardware.system.password"};

// Soundboard and YouTube.
inline constexpr QLatin1String kPlayAudio{"com.nevric.orvane.soundboard.playaudio"};
// Only kPlayAudio has starting settings, volume 50 among them; kStopAudio starts empty.
inline constexpr QLatin1String kStopAudio{"com.nevric.orvane.soundboard.stopaudioplay"};
inline constexpr QLatin1String kYouTubeChatMessage{"com.nevric.orvane.youtube.chatmessage"};
// Only the chat message action has starting settings, an empty "chatmessage"; the viewers action
// starts empty.
inline constexpr QLatin1String kYouTubeViewers{"com.nevric.orvane.youtube.viewers"};

// OBS Studio: its plugin folder and actions.
inline constexpr QLatin1String kObsStudioPrefix{"com.nevric.orvane.obsstudio."};
inline constexpr QLatin1String kObsStudioPlugin{"com.nevric.orvane.obsstudio.ovPlugin"};
inline constexpr QLatin1String kObsRecord{"com.nevric.orvane.obsstudio.record"};
inline constexpr QLatin1String kObsStream{"com.nevric.orvane.obsstudio.stream"};
inline constexpr QLatin1String kObsVirtualCamera{"com.nevric.orvane.obsstudio.virtualcamera"};
// Scene, source and mixer audio are the only actions of this group that startingSettings fills,
// each with an empty "sceneCollection" and its own id keys.
inline constexpr QLatin1String kObsScene{"com.nevric.orvane.obsstudio.scene"};
inline constexpr QLatin1String kObsSource{"com.nevric.orvane.obsstudio.source"};
inline constexpr QLatin1String kObsMixerAudio{"com.nevric.orvane.obsstudio.mixeraudio"};
inline constexpr QLatin1String kObsStudioMode{"com.nevric.orvane.obsstudio.studiomode"};
inline constexpr QLatin1String kObsScreenshot{"com.nevric.orvane.obsstudio.screenshot"};
inline constexpr QLatin1String kObsTransition{"com.nevric.orvane.obsstudio.transition"};
inline constexpr QLatin1String kObsShortcutUp{"com.nevric.orvane.obsstudio.shortcutup"};
// The value ends in "shortcutdn"; since stored identifiers never change, that spelling has to
// stay.
inline constexpr QLatin1String kObsShortcutDown{"com.nevric.orvane.obsstudio.shortcutdn"};

// Touch-bar system controls.
inline constexpr QLatin1String kTouchBarDispatchCenter{"com.nevric.orvane.touchbar.dispatchcenter"};
inline constexpr QLatin1String kTouchBarFocusOnSearch{"com.nevric.orvane.touchbar.focusonsearch"};
inline constexpr QLatin1String kTouchBarSiri{"com.nevric.orvane.touchbar.siri"};
inline constexpr QLatin1String kTouchBarNotificationCenter{
    "com.nevric.orvane.touchbar.notificationcenter"};
inline constexpr QLatin1String kTouchBarDndMode{"com.nevric.orvane.touchbar.dndmode"};
inline constexpr QLatin1String kTouchBarScreenshot{"com.nevric.orvane.touchbar.screenshot"};
inline constexpr QLatin1String kTouchBarDictation{"com.nevric.orvane.touchbar.dictation"};
inline constexpr QLatin1String kTouchBarInputMethod{"com.nevric.orvane.touchbar.inputmethod"};
inline constexpr QLatin1String kTouchBarLaunchpad{"com.nevric.orvane.touchbar.launchpad"};
inline constexpr QLatin1String kTouchBarShowDesktop{"com.nevric.orvane.touchbar.showdesktop"};
inline constexpr QLatin1String kTouchBarDesktopSaver{"com.nevric.orvane.touchbar.desktopsaver"};
inline constexpr QLatin1String kTouchBarScreenLock{"com.nevric.orvane.touchbar.screenlock"};
inline constexpr QLatin1String kTouchBarSleep{"com.nevric.orvane.touchbar.sleep"};
inline constexpr QLatin1String kTouchBarIncreaseScreenBrightness{
    "com.nevric.orvane.touchbar.increasescreenbrightness"};
inline constexpr QLatin1String kTouchBarDecreaseScreenBrightness{
    "com.nevric.orvane.touchbar.decreasescreenbrightness"};
inline constexpr QLatin1String kTouchBarPreviousTrack{"com.nevric.orvane.touchbar.previoustrack"};
inline constexpr QLatin1String kTouchBarFastRewind{"com.nevric.orvane.touchbar.fastrewind"};
inline constexpr QLatin1String kTouchBarPlayPause{"com.nevric.orvane.touchbar.playpause"};
inline constexpr QLatin1String kTouchBarFastForward{"com.nevric.orvane.touchbar.fastforward"};
inline constexpr QLatin1String kTouchBarNextTrack{"com.nevric.orvane.touchbar.nexttrack"};
inline constexpr QLatin1String kTouchBarVolumeUp{"com.nevric.orvane.touchbar.volumeup"};
inline constexpr QLatin1String kTouchBarVolumeDown{"com.nevric.orvane.touchbar.volumedown"};
inline constexpr QLatin1String kTouchBarMute{"com.nevric.orvane.touchbar.mute"};

// The settings a built-in action starts with when it is placed on a key or
// added to a multi-action; an empty object for every action that has none.
QJsonObject startingSettings(const QString &uuid);

} // namespace OVBuiltInActions
