#pragma once

#include <QString>

// The one key table shared by hotkey recording, the key-name menu, input
// simulation and the keypad's keyboard commands.
//
// A key value is a virtual-key number of the desktop keyboard layout the
// hotkey settings were designed on (Return is 36, A is 0); every value fits
// in 8 bits. A key name is the text of the key-name menu ("A", "NumPad 1",
// "R-Option"); a symbol names a modifier as the key values list it ("⌘",
// "R⇧"). A shown name is what the user reads: the key name, with the
// modifiers named as a Linux keyboard names them ("Ctrl", "Right Alt",
// "Super"). A device code is the keypad's keyboard code of a key: a USB HID
// keyboard usage for an ordinary key, a modifier bit (LCtrl 0x01 .. RGUI
// 0x80) for a modifier.
class HotkeyKeyValueHandler
{
public:
    // What a look-up of an unknown name or symbol gives.
    static constexpr unsigned short kNoKey = 0xFFFF;

    static HotkeyKeyValueHandler *instance();
    // The shutdown's counterpart of instance(). The handler is the constant
    // key table and holds nothing of its own, so nothing is freed: a
    // multi-action run still typing meanwhile keeps a working handler, and
    // instance() answers as before.
    static void release();

    // The value of a key name; kNoKey for a name not in the table.
    unsigned short getValue(const QString &name) const;
    // The value of a modifier symbol; kNoKey for an unknown symbol.
    unsigned short getValue_Show(const QString &symbol) const;
    // The name shown for a value; empty for a value without one.
    QString getKey_Show(const unsigned short &value) const;
    // The name shown for a key name; an unknown name is shown as it is.
    static QString shownName(const QString &name);

    bool isModifiers(unsigned short value) const;
    // Keys a keypad cannot type for the computer: F1 to F20 and Fn.
    bool isFunctionsKey(unsigned short value) const;
    // The modifier bit of a modifier value; 0 for any other value.
    unsigned char mapToHardwareModifiersKey(unsigned short value) const;
    // The HID usage of a non-modifier value; 0 for a modifier or a value
    // the keypad has no usage for.
    unsigned char mapToHardwareKey(unsigned short value) const;

    // One row of the table.
    struct Key
    {
        const char *name;
        const char *symbol; // modifiers only, else nullptr
        unsigned short value;
        unsigned char deviceCode;
        bool modifier;
        bool function;
    };

private:
    HotkeyKeyValueHandler() = default;
    const Key *find(unsigned short value) const;
};
