// Hotkey entries of a settings object: lookups, key values, display text
// and the device key lists.
#include "keyslot/ovbuiltinactionhelpers.h"

#include <QJsonArray>
#include <QLatin1String>
#include <QStringList>

#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "OVCommon/src/ovbuiltinactions.h"

namespace {

// Pairs a settings field with the symbol that HotkeyKeyValueHandler turns into a key value.
struct Modifier
{
    const char *field;
    const char *symbol; // for the key values
};

// Key-value order: Shift before Option.
constexpr Modifier kValueOrder[] = {
    {"KeyCmd", "⌘"},    {"RKeyCmd", "R⌘"},       {"KeyCtrl", "⌃"},
    {"RKeyCtrl", "R⌃"}, {"KeyShift", "⇧"},       {"RKeyShift", "R⇧"},
    {"KeyOption", "⌥"}, {"RKeyOption", "R⌥"},
};

// Display order, the usual one on Linux: Ctrl, Alt, Shift, Super.
constexpr Modifier kDisplayOrder[] = {
    kValueOrder[2], kValueOrder[3], kValueOrder[6], kValueOrder[7],
    kValueOrder[4], kValueOrder[5], kValueOrder[0], kValueOrder[1],
};

// Presets whose key values stand in the "_Mac" fields.
const QLatin1String kMacFieldPrefixes[] = {OVBuiltInActions::kHotkeyPrefix,
                                           OVBuiltInActions::kKnobHotkeyPrefix,
                                           OVBuiltInActions::kSuperHotkeyPrefix};

// Only the three prefixed preset families read "_Mac" fields; exact identifiers such as the system
// hotkey read the plain ones.
bool usesMacFields(const QString &identifier)
{
    for (QLatin1String prefix : kMacFieldPrefixes) {
        if (identifier.startsWith(prefix))
            return true;
    }
    return false;
}

// The field `name` of entry `index`; undefined when there is none.
QJsonValue entryField(const QJsonObject &settings, const QString &name, int index)
{
    // Without "Coalesce" the settings object itself is the single entry and `index` is ignored.
    if (!settings.value("Coalesce").toBool(false))
        return settings.value(name);
    const QJsonArray entries = settings.value("Hotkeys").toArray();
    // A negative or out-of-range index reads as undefined, so the callers fall back to their
    // defaults.
    if (index < 0 || index >= entries.size())
        return QJsonValue(QJsonValue::Undefined);
    return entries.at(index).toObject().value(name);
}

} // namespace

bool OVBuiltInActionHelpers::getMultiactionItemHotkeyActionModifierKey(
    const QJsonObject &settings, const QString &name, int index)
{
    // A missing or non-bool field reads as not held.
    return entryField(settings, name, index).toBool(false);
}

int OVBuiltInActionHelpers::getMultiactionItemHotkeyActionCode(const QJsonObject &settings,
                                                              const QString &name, int index)
{
    // A missing or non-number field reads as -1, the "no key" value the callers test for.
    return entryField(settings, name, index).toInt(-1);
}

QList<unsigned short> OVBuiltInActionHelpers::getHotkeyActionValues(const QString &identifier,
                                                                    const QJsonObject &settings,
                                                                    int index)
{
    // The suffix goes on every field read below, e.g. "KeyCmd_Mac" and "VKeyCode_Mac".
    const QString suffix = usesMacFields(identifier) ? QStringLiteral("_Mac") : QString();
    const HotkeyKeyValueHandler *keys = HotkeyKeyValueHandler::instance();
    QList<unsigned short> values;
    // Ticked modifiers are appended in kValueOrder, then the main key: Ctrl and Shift ticked with
    // VKeyCode 65 gives [value of "⌃", value of "⇧", 65].
    for (const Modifier &modifier : kValueOrder) {
        if (getMultiactionItemHotkeyActionModifierKey(
                settings, QString::fromUtf8(modifier.field) + suffix, index))
            values.append(keys->getValue_Show(QString::fromUtf8(modifier.symbol)));
    }
    const int code = getMultiactionItemHotkeyActionCode(settings, "VKeyCode" + suffix, index);
    // Key values are 16-bit; anything outside is no key rather than a wrapped one.
    if (code >= 0 && code <= 0xFFFF)
        values.append(static_cast<unsigned short>(code));
    return values;
}

QString OVBuiltInActionHelpers::getHotkeyActionDisplayString(const QJsonObject &settings,
                                                             int index)
{
    const HotkeyKeyValueHandler *keys = HotkeyKeyValueHandler::instance();
    QStringList parts;
    for (const Modifier &modifier : kDisplayOrder) {
        const QString field = QString::fromUtf8(modifier.field);
        if (!getMultiactionItemHotkeyActionModifierKey(settings, field, index))
            continue;
        const unsigned short value = keys->getValue_Show(QString::fromUtf8(modifier.symbol));
        parts.append(keys->getKey_Show(value));
    }
    const int code = getMultiactionItemHotkeyActionCode(settings, "VKeyCode", index);
    if (code >= 0 && code <= 0xFFFF)
        parts.append(keys->getKey_Show(static_cast<unsigned short>(code)));
    // getKey_Show may return an empty name for a value it does not know; dropping those keeps
    // "Ctrl++A" style gaps out of the joined text.
    parts.removeAll(QString());
    return parts.join(QLatin1Char('+'));
}

QJsonObject OVBuiltInActionHelpers::defaultHotkeyEntry()
{
    // Every code is -1 (no key) and, through the loop below, every modifier field of kValueOrder
    // is false.
    QJsonObject entry{{"KeyModifiers", 65536},
                      {"NativeCode", -1},
                      {"QTKeyCode", -1},
                      {"VKeyCode", -1}};
    for (const Modifier &modifier : kValueOrder)
        entry.insert(QString::fromUtf8(modifier.field), false);
    return entry;
}

OVBuiltInActionHelpers::DeviceKeys
OVBuiltInActionHelpers::getHotkeyDeviceKeys(const QList<unsigned short> &values)
{
    const HotkeyKeyValueHandler *keys = HotkeyKeyValueHandler::instance();
    DeviceKeys deviceKeys;
    // Each modifier entry carries the running sum of all modifiers pressed so far: if the first
    // two map to a and b, the entries are (a, true) then (a+b, true). Non-modifiers get their own
    // hardware key flagged false. The sum is held in an unsigned char.
    unsigned char held = 0;
    for (unsigned short value : values) {
        if (keys->isModifiers(value)) {
            held = static_cast<unsigned char>(held + keys->mapToHardwareModifiersKey(value));
            deviceKeys.append({held, true});
        } else {
            deviceKeys.append({keys->mapToHardwareKey(value), false});
        }
    }
    return deviceKeys;
}

OVBuiltInActionHelpers::DeviceKeys
OVBuiltInActionHelpers::getHotkeyReleaseKeys(const DeviceKeys &deviceKeys)
{
    // No keys, nothing to release.
    if (deviceKeys.isEmpty())
        return {};
    // The modifiers let go from the last pressed back, then the main key.
    DeviceKeys release;
    // Walks from the second-last entry back to the first, then adds the last: [m1, m2, k] becomes
    // [m2, m1, k]. With a single entry the loop starts at -1 and the result is just that entry.
    for (qsizetype i = deviceKeys.size() - 2; i >= 0; --i)
        release.append(deviceKeys.at(i));
    release.append(deviceKeys.last());
    return release;
}
