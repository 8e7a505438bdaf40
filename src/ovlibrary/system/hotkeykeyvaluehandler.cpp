/*
 * Holds the whole key table as a constant array and answers every look-up by a linear scan of it:
 * by value through find(), by key name or modifier symbol directly. The handler has no state of
 * its own, so every method reads only kKeys and kShownModifiers, and the results never change at
 * run time. A value is turned into a shown name by finding its row and then passing the row's name
 * through shownName(), which swaps only the modifier names listed in kShownModifiers. The two
 * device-code mappers split on the row's modifier flag, because the same code can mean a HID usage
 * in one row and a modifier bit in another.
 */
#include "ovlibrary/system/hotkeykeyvaluehandler.h"

namespace {

using Key = HotkeyKeyValueHandler::Key;

// name, symbol, value, device code, modifier, function key
constexpr Key kKeys[] = {
    {"0", nullptr, 29, 0x27, false, false},
    {"1", nullptr, 18, 0x1E, false, false},
    {"2", nullptr, 19, 0x1F, false, false},
    {"3", nullptr, 20, 0x20, false, false},
    {"4", nullptr, 21, 0x21, false, false},
    {"5", nullptr, 23, 0x22, false, false},
    {"6", nullptr, 22, 0x23, false, false},
    {"7", nullptr, 26, 0x24, false, false},
    {"8", nullptr, 28, 0x25, false, false},
    {"9", nullptr, 25, 0x26, false, false},
    {"A", nullptr, 0, 0x04, false, false},
    {"B", nullptr, 11, 0x05, false, false},
    {"C", nullptr, 8, 0x06, false, false},
    {"D", nullptr, 2, 0x07, false, false},
    {"E", nullptr, 14, 0x08, false, false},
    {"F", nullptr, 3, 0x09, false, false},
    {"G", nullptr, 5, 0x0A, false, false},
    {"H", nullptr, 4, 0x0B, false, false},
    {"I", nullptr, 34, 0x0C, false, false},
    {"J", nullptr, 38, 0x0D, false, false},
    {"K", nullptr, 40, 0x0E, false, false},
    {"L", nullptr, 37, 0x0F, false, false},
    {"M", nullptr, 46, 0x10, false, false},
    {"N", nullptr, 45, 0x11, false, false},
    {"O", nullptr, 31, 0x12, false, false},
    {"P", nullptr, 35, 0x13, false, false},
    {"Q", nullptr, 12, 0x14, false, false},
    {"R", nullptr, 15, 0x15, false, false},
    {"S", nullptr, 1, 0x16, false, false},
    {"T", nullptr, 17, 0x17, false, false},
    {"U", nullptr, 32, 0x18, false, false},
    {"V", nullptr, 9, 0x19, false, false},
    {"W", nullptr, 13, 0x1A, false, false},
    {"X", nullptr, 7, 0x1B, false, false},
    {"Y", nullptr, 16, 0x1C, false, false},
    {"Z", nullptr, 6, 0x1D, false, false},
    {"←", nullptr, 123, 0x50, false, false},
    {"→", nullptr, 124, 0x4F, false, false},
    {"↑", nullptr, 126, 0x52, false, false},
    {"↓", nullptr, 125, 0x51, false, false},
    {"Tap", nullptr, 48, 0x2B, false, false},
    {"Space", nullptr, 49, 0x2C, false, false},
    {"Esc", nullptr, 53, 0x29, false, false},
    {"Return", nullptr, 36, 0x28, false, false},
    {"Backspace", nullptr, 51, 0x2A, false, false},
    {"Home", nullptr, 115, 0x4A, false, false},
    {"End", nullptr, 119, 0x4D, false, false},
    {"PgUp", nullptr, 116, 0x4B, false, false},
    {"PgDown", nullptr, 121, 0x4E, false, false},
    {"Help", nullptr, 114, 0x75, false, false},
    {"Del", nullptr, 117, 0x4C, false, false},
    {"NumPad 0", nullptr, 82, 0x62, false, false},
    {"NumPad 1", nullptr, 83, 0x59, false, false},
    {"NumPad 2", nullptr, 84, 0x5A, false, false},
    {"NumPad 3", nullptr, 85, 0x5B, false, false},
    {"NumPad 4", nullptr, 86, 0x5C, false, false},
    {"NumPad 5", nullptr, 87, 0x5D, false, false},
    {"NumPad 6", nullptr, 88, 0x5E, false, false},
    {"NumPad 7", nullptr, 89, 0x5F, false, false},
    {"NumPad 8", nullptr, 91, 0x60, false, false},
    {"NumPad 9", nullptr, 92, 0x61, false, false},
    {"NumPad +", nullptr, 69, 0x57, false, false},
    {"NumPad -", nullptr, 78, 0x56, false, false},
    {"NumPad *", nullptr, 67, 0x55, false, false},
    {"NumPad /", nullptr, 75, 0x54, false, false},
    {"NumPad .", nullptr, 65, 0x63, false, false},
    {"NumPad Clear", nullptr, 71, 0x53, false, false},
    {"NumPad Enter", nullptr, 76, 0x58, false, false},
    {"F1", nullptr, 122, 0x3A, false, true},
    {"F2", nullptr, 120, 0x3B, false, true},
    {"F3", nullptr, 99, 0x3C, false, true},
    {"F4", nullptr, 118, 0x3D, false, true},
    {"F5", nullptr, 96, 0x3E, false, true},
    {"F6", nullptr, 97, 0x3F, false, true},
    {"F7", nullptr, 98, 0x40, false, true},
    {"F8", nullptr, 100, 0x41, false, true},
    {"F9", nullptr, 101, 0x42, false, true},
    {"F10", nullptr, 109, 0x43, false, true},
    {"F11", nullptr, 103, 0x44, false, true},
    {"F12", nullptr, 111, 0x45, false, true},
    {"F13", nullptr, 105, 0x68, false, true},
    {"F14", nullptr, 107, 0x69, false, true},
    {"F15", nullptr, 113, 0x6A, false, true},
    {"F16", nullptr, 106, 0x6B, false, true},
    {"F17", nullptr, 64, 0x6C, false, true},
    {"F18", nullptr, 79, 0x6D, false, true},
    {"F19", nullptr, 80, 0x6E, false, true},
    {"F20", nullptr, 90, 0x6F, false, true},
    {"`", nullptr, 50, 0x35, false, false},
    {"-", nullptr, 27, 0x2D, false, false},
    {"=", nullptr, 24, 0x2E, false, false},
    {"[", nullptr, 33, 0x2F, false, false},
    {"]", nullptr, 30, 0x30, false, false},
    {"\\", nullptr, 42, 0x31, false, false},
    {";", nullptr, 41, 0x33, false, false},
    {"'", nullptr, 39, 0x34, false, false},
    {",", nullptr, 43, 0x36, false, false},
    {".", nullptr, 47, 0x37, false, false},
    {"/", nullptr, 44, 0x38, false, false},
    {"Shift", "⇧", 56, 0x02, true, false},
    {"Control", "⌃", 59, 0x01, true, false},
    {"Option", "⌥", 58, 0x04, true, false},
    {"Command", "⌘", 55, 0x08, true, false},
    {"R-Shift", "R⇧", 60, 0x20, true, false},
    {"R-Control", "R⌃", 62, 0x10, true, false},
    {"R-Option", "R⌥", 61, 0x40, true, false},
    {"R-Command", "R⌘", 54, 0x80, true, false},
    // No HID usage: a hotkey with Fn is always typed by the computer.
    {"Fn", nullptr, 63, 0x00, false, true},
    // Recorded from the keyboard, not offered in the key-name menu.
    {"CapsLock", nullptr, 57, 0x39, false, false},
};

// Modifiers as Linux names them (Super is the Command key, Alt the Option
// key); every other key is shown by its name.
constexpr struct
{
    // The key name as kKeys spells it; shownName() compares it as Latin-1, so these entries must
    // stay plain ASCII.
    const char *name;
    // What the user reads instead; Shift has no entry here and is shown as "Shift".
    const char *shown;
} kShownModifiers[] = {
    {"Control", "Ctrl"},          {"Option", "Alt"},          {"Command", "Super"},
    {"R-Shift", "Right Shift"},   {"R-Control", "Right Ctrl"}, {"R-Option", "Right Alt"},
    {"R-Command", "Right Super"},
};

} // namespace

// A function-local static is built on the first call, and C++ guarantees it is initialised once
// even if threads race to that call.
HotkeyKeyValueHandler *HotkeyKeyValueHandler::instance()
{
    static HotkeyKeyValueHandler handler;
    return &handler;
}

void HotkeyKeyValueHandler::release()
{
}

// Scans in table order and returns the first row with the value. A value no row has gives nullptr,
// which every caller below turns into an empty or zero answer.
const HotkeyKeyValueHandler::Key *HotkeyKeyValueHandler::find(unsigned short value) const
{
    for (const Key &key : kKeys) {
        if (key.value == value)
            return &key;
    }
    return nullptr;
}

// An exact, case-sensitive match against the UTF-8 row name, so "a" or "numpad 1" give kNoKey.
// kNoKey lies outside the 8 bits every value fits in, so it can never be mistaken for a real key.
unsigned short HotkeyKeyValueHandler::getValue(const QString &name) const
{
    for (const Key &key : kKeys) {
        if (name == QString::fromUtf8(key.name))
            return key.value;
    }
    return kNoKey;
}

// Rows without a symbol are skipped, and only modifier rows have one, so only the eight modifiers
// answer here; "⌘" gives 55.
unsigned short HotkeyKeyValueHandler::getValue_Show(const QString &symbol) const
{
    for (const Key &key : kKeys) {
        if (key.symbol && symbol == QString::fromUtf8(key.symbol))
            return key.value;
    }
    return kNoKey;
}

// For example, 58 finds the "Option" row and is shown as "Alt"; 56 finds "Shift", which
// kShownModifiers lacks, so it stays "Shift"; a value no row has gives an empty string.
QString HotkeyKeyValueHandler::getKey_Show(const unsigned short &value) const
{
    const Key *key = find(value);
    return key ? shownName(QString::fromUtf8(key->name)) : QString();
}

// Reads no key row, so it also translates names that never went through a value.
QString HotkeyKeyValueHandler::shownName(const QString &name)
{
    for (const auto &modifier : kShownModifiers) {
        if (name == QLatin1String(modifier.name))
            return QString::fromLatin1(modifier.shown);
    }
    return name;
}

bool HotkeyKeyValueHandler::isModifiers(unsigned short value) const
{
    const Key *key = find(value);
    return key && key->modifier;
}

// Fn is flagged as a function key but not as a modifier, so it answers true here and false from
// isModifiers().
bool HotkeyKeyValueHandler::isFunctionsKey(unsigned short value) const
{
    const Key *key = find(value);
    return key && key->function;
}

// Device codes repeat across the two kinds: A and Option both carry 0x04, and "3" and R-Shift both
// carry 0x20. The modifier flag decides which meaning is returned, so Shift (56) gives 0x02 here
// and 0 from mapToHardwareKey().
unsigned char HotkeyKeyValueHandler::mapToHardwareModifiersKey(unsigned short value) const
{
    const Key *key = find(value);
    return key && key->modifier ? key->deviceCode : 0;
}

unsigned char HotkeyKeyValueHandler::mapToHardwareKey(unsigned short value) const
{
    const Key *key = find(value);
    // Fn's row holds device code 0, so Fn gives 0 here just as an unknown value does.
    return key && !key->modifier ? key->deviceCode : 0;
}
