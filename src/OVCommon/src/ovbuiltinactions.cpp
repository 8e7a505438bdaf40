/*
 * Builds the settings object a built-in action starts with from the part of its identifier after
 * kPrefix, one fixed JSON shape per action or group of actions. An identifier without kPrefix, or
 * one that matches no case, gives an empty object.
 */
#include "OVCommon/src/ovbuiltinactions.h"

#include <QJsonArray>

namespace OVBuiltInActions {

namespace {

// A hotkey slot holding no key: every key code is -1 and every modifier flag false, with
// KeyModifiers at the fixed value shown.
QJsonObject emptyHotkey()
{
    QJsonObject hotkey{{"KeyModifiers", 65536}, {"NativeCode", -1}, {"QTKeyCode", -1},
                       {"VKeyCode", -1}};
    for (const char *flag : {"KeyCmd", "RKeyCmd", "KeyCtrl", "RKeyCtrl", "KeyOption",
                             "RKeyOption", "KeyShift", "RKeyShift"})
        hotkey.insert(QLatin1String(flag), false);
    return hotkey;
}

} // namespace

QJsonObject startingSettings(const QString &uuid)
{
    // Stripping kPrefix leaves the short name, e.g. kSystemHotkey gives "system.hotkey".
    if (!uuid.startsWith(kPrefix))
        return {};
    const QString name = uuid.mid(kPrefix.size());
    if (name == "system.website")
        return {{"openInBrowser", true}, {"path", ""}};
    if (name == "system.hotkey" || name == "system.super.hotkey"
        || name == "hardware.system.hotkey")
        return {{"Coalesce", true},
                {"Hotkeys", QJsonArray{emptyHotkey(), emptyHotkey(), emptyHotkey()}}};
    if (name == "system.open")
        return {{"path", ""}};
    if (name == "system.text" || name == "hardware.system.text" || name == "system.password"
        || name == "hardware.system.password")
        return {{"isSendingEnter", false}, {"pastedText", ""}};
    if (name == "system.multimedia")
        return {{"actionIdx", 0}};
    if (name == "soundboard.playaudio")
        return {{"actionType", 0}, {"outputType", ""}, {"path", ""}, {"volume", 50}};
    if (name == "obsstudio.scene")
        return {{"sceneCollection", ""}, {"scene", ""}};
    if (name == "obsstudio.source")
        return {{"sceneCollection", ""}, {"sceneId", ""}, {"sceneItemId", ""},
                {"sourceId", ""},        {"groupSourceId", ""}};
    if (name == "obsstudio.mixeraudio")
        return {{"sceneCollection", ""}, {"mixerSourceId", ""}};
    if (name == "vmix.shortcut")
        return {{"shortcutIdx", 0}};
    if (name == "youtube.chatmessage")
        return {{"chatmessage", ""}};
    return {};
}

} // namespace OVBuiltInActions
