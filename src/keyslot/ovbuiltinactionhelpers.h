#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include "OVCommon/src/ovdatatypes.h"

class OVDevice;

// What the built-in actions share between a key's own handling, its
// multi-action runs and the editors: which family an identifier belongs
// to, the hotkey entries of a settings object and the device key lists
// they make, and the system actions that run the same everywhere. No
// widget is involved; the system actions run on the calling thread.
class OVBuiltInActionHelpers
{
public:
    OVBuiltInActionHelpers() = delete;

    // ---- Families of identifiers (ovbuiltinactionhelpers.cpp) ----
    static bool isSimulatedHotkeyAction(const QString &uuid);
    // Typed by the keypad itself rather than by the computer.
    static bool isDeviceTypedHotkeyAction(const QString &uuid);
    static bool isTextAction(const QString &uuid);
    // A password action keeps its text in the system keychain.
    static bool isPasswordAction(const QString &actionUuid);
    // Handled by the OBS Studio panel.
    static bool isObsStudioAction(const QString &uuid);
    // A sound the soundboard can play: a known audio ending and no video.
    // Probes the file, which may take a few seconds.
    static bool isSoundboardFile(const QString &path);
    // The action a fixed "btn" slot of `deviceModel` holds when nothing else
    // is saved for it: scene shift within the model's button profile.
    static ActionData sceneShiftPreset(const QString &deviceModel);

    // ---- Hotkey entries (ovbuiltinactionhelpers_hotkeys.cpp) ----
    // Entries live in "Hotkeys" when "Coalesce" is true, else the settings
    // object is the only entry.
    using DeviceKeys = QList<QPair<unsigned char, bool>>;
    static bool getMultiactionItemHotkeyActionModifierKey(const QJsonObject &settings,
                                                          const QString &name, int index);
    static int getMultiactionItemHotkeyActionCode(const QJsonObject &settings,
                                                  const QString &name, int index);
    // Held modifiers first, the main key last.
    static QList<unsigned short> getHotkeyActionValues(const QString &identifier,
                                                       const QJsonObject &settings, int index);
    // "Ctrl+Alt+A" and the like, in the order usual on Linux.
    static QString getHotkeyActionDisplayString(const QJsonObject &settings, int index);
    // An entry with no key and no modifier.
    static QJsonObject defaultHotkeyEntry();
    // What the keypad's keyboard-down and keyboard-up commands take.
    static DeviceKeys getHotkeyDeviceKeys(const QList<unsigned short> &values);
    static DeviceKeys getHotkeyReleaseKeys(const DeviceKeys &deviceKeys);

    // ---- System actions (ovbuiltinactionhelpers_system.cpp) ----
    // The brightness action on `device`: "actionIdx" 0 brightens, 1 dims,
    // anything else does nothing. Keys and multi-action runs share it.
    static void adjustBrightness(OVDevice *device, int actionIndex);
    // One "mouse.event" action with these settings.
    static void performMouseEvent(const QJsonObject &settings);
    // The system control of a touch-bar identifier; false for any other
    // identifier.
    static bool performTouchBarAction(const QString &identifier);
};
