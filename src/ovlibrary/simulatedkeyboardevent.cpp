/*
 * Turns hotkey key values and key names into X11 key events through an OVXTestConnection opened at
 * construction. Without that connection, every send logs a line and does nothing. The kKeys table
 * links each value to a keysym and an optional selector name: names resolve to values and values
 * to keysyms. A list of values is pressed in order, released in reverse and then synced, while
 * text is typed one character at a time.
 */
#include "simulatedkeyboardevent.h"

#include <QDebug>

#include "ovxtestconnection.h"

// After every Qt header: Xlib's macros clash with Qt names.
#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace {

struct KeyEntry
{
    unsigned short value; // key value of the hotkey key table
    unsigned long keysym;
    const char *name;     // name in the key-name selector, or null
};

// Key values follow the positions of an ANSI keyboard; X11 types them by
// symbol, so the key lands where the current layout has it.
constexpr KeyEntry kKeys[] = {
    {0x00, XK_a, "A"}, {0x01, XK_s, "S"}, {0x02, XK_d, "D"}, {0x03, XK_f, "F"},
    {0x04, XK_h, "H"}, {0x05, XK_g, "G"}, {0x06, XK_z, "Z"}, {0x07, XK_x, "X"},
    {0x08, XK_c, "C"}, {0x09, XK_v, "V"}, {0x0B, XK_b, "B"}, {0x0C, XK_q, "Q"},
    {0x0D, XK_w, "W"}, {0x0E, XK_e, "E"}, {0x0F, XK_r, "R"}, {0x10, XK_y, "Y"},
    {0x11, XK_t, "T"}, {0x12, XK_1, "1"}, {0x13, XK_2, "2"}, {0x14, XK_3, "3"},
    {0x15, XK_4, "4"}, {0x16, XK_6, "6"}, {0x17, XK_5, "5"}, {0x18, XK_equal, "="},
    {0x19, XK_9, "9"}, {0x1A, XK_7, "7"}, {0x1B, XK_minus, "-"}, {0x1C, XK_8, "8"},
    {0x1D, XK_0, "0"}, {0x1E, XK_bracketright, "]"}, {0x1F, XK_o, "O"}, {0x20, XK_u, "U"},
    {0x21, XK_bracketleft, "["}, {0x22, XK_i, "I"}, {0x23, XK_p, "P"}, {0x24, XK_Return, "Return"},
    {0x25, XK_l, "L"}, {0x26, XK_j, "J"}, {0x27, XK_apostrophe, "'"}, {0x28, XK_k, "K"},
    {0x29, XK_semicolon, ";"}, {0x2A, XK_backslash, "\\"}, {0x2B, XK_comma, ","},
    {0x2C, XK_slash, "/"}, {0x2D, XK_n, "N"}, {0x2E, XK_m, "M"}, {0x2F, XK_period, "."},
    {0x30, XK_Tab, "Tap"}, {0x31, XK_space, "Space"}, {0x32, XK_grave, "`"},
    {0x33, XK_BackSpace, "Backspace"}, {0x35, XK_Escape, "Esc"},
    {0x36, XK_Super_R, "R-Command"}, {0x37, XK_Super_L, "Command"}, {0x38, XK_Shift_L, "Shift"},
    {0x39, XK_Caps_Lock, nullptr}, {0x3A, XK_Alt_L, "Option"}, {0x3B, XK_Control_L, "Control"},
    {0x3C, XK_Shift_R, "R-Shift"}, {0x3D, XK_Alt_R, "R-Option"}, {0x3E, XK_Control_R, "R-Control"},
    {0x3F, NoSymbol, "Fn"}, // no X11 equivalent: the Fn key never leaves the keyboard
    {0x40, XK_F17, "F17"}, {0x41, XK_KP_Decimal, "NumPad ."}, {0x43, XK_KP_Multiply, "NumPad *"},
    {0x45, XK_KP_Add, "NumPad +"}, {0x47, XK_Clear, "NumPad Clear"},
    {0x48, XF86XK_AudioRaiseVolume, nullptr}, {0x49, XF86XK_AudioLowerVolume, nullptr},
    {0x4A, XF86XK_AudioMute, nullptr}, {0x4B, XK_KP_Divide, "NumPad /"},
    {0x4C, XK_KP_Enter, "NumPad Enter"}, {0x4E, XK_KP_Subtract, "NumPad -"}, {0x4F, XK_F18, "F18"},
    {0x50, XK_F19, "F19"}, {0x51, XK_KP_Equal, nullptr}, {0x52, XK_KP_0, "NumPad 0"},
    {0x53, XK_KP_1, "NumPad 1"}, {0x54, XK_KP_2, "NumPad 2"}, {0x55, XK_KP_3, "NumPad 3"},
    {0x56, XK_KP_4, "NumPad 4"}, {0x57, XK_KP_5, "NumPad 5"}, {0x58, XK_KP_6, "NumPad 6"},
    {0x59, XK_KP_7, "NumPad 7"}, {0x5A, XK_F20, "F20"}, {0x5B, XK_KP_8, "NumPad 8"},
    {0x5C, XK_KP_9, "NumPad 9"}, {0x60, XK_F5, "F5"}, {0x61, XK_F6, "F6"}, {0x62, XK_F7, "F7"},
    {0x63, XK_F3, "F3"}, {0x64, XK_F8, "F8"}, {0x65, XK_F9, "F9"}, {0x67, XK_F11, "F11"},
    {0x69, XK_F13, "F13"}, {0x6A, XK_F16, "F16"}, {0x6B, XK_F14, "F14"}, {0x6D, XK_F10, "F10"},
    {0x6F, XK_F12, "F12"}, {0x71, XK_F15, "F15"}, {0x72, XK_Help, "Help"}, {0x73, XK_Home, "Home"},
    {0x74, XK_Prior, "PgUp"}, {0x75, XK_Delete, "Del"}, {0x76, XK_F4, "F4"}, {0x77, XK_End, "End"},
    {0x78, XK_F2, "F2"}, {0x79, XK_Next, "PgDown"}, {0x7A, XK_F1, "F1"},
    {0x7B, XK_Left, "\u2190"}, {0x7C, XK_Right, "\u2192"}, {0x7D, XK_Down, "\u2193"},
    {0x7E, XK_Up, "\u2191"},
};

// Returns the first entry's keysym. An absent value yields NoSymbol, and so does the Fn entry,
// whose keysym is NoSymbol itself.
unsigned long keysymOfValue(int value)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.value == value)
            return entry.keysym;
    }
    return NoSymbol;
}

// Codes 173 through 179 inclusive are treated as media keys and are never sent.
bool isMediaCode(int code) { return code >= 173 && code <= 179; }

} // namespace

SimulatedKeyboardEvent::SimulatedKeyboardEvent(QObject *parent)
    : QObject(parent), m_x11(OVXTestConnection::open())
{
}

SimulatedKeyboardEvent::~SimulatedKeyboardEvent() = default;

bool SimulatedKeyboardEvent::isActive() const { return m_x11 != nullptr; }

// The comparison is exact and case-sensitive. Entries with a null name, such as Caps Lock and the
// volume keys, cannot be chosen by name. An unknown name returns -1.
int SimulatedKeyboardEvent::keyValueOfName(const QString &name)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.name && name == QString::fromUtf8(entry.name))
            return entry.value;
    }
    return -1;
}

// The media check runs before the range check, and the second argument is ignored. The range check
// matters because the value is cast to unsigned short: 0x10000 would otherwise wrap to 0, which is
// A.
void SimulatedKeyboardEvent::sendKey(int code, bool)
{
    if (isMediaCode(code)) {
        qInfo() << "Media key" << code << "is not sent: no media key service";
        return;
    }
    if (code < 0 || code > 0xFFFF) {
        qWarning() << "Key value" << code << "is out of range";
        return;
    }
    implementSimulateKeyboardInput(QList<unsigned short>{static_cast<unsigned short>(code)}, true);
}

void SimulatedKeyboardEvent::sendString(const QString &text)
{
    if (!m_x11) {
        qInfo("Typing text is unsupported on this platform");
        return;
    }
    int skipped = 0;
    // toUcs4 makes each character outside the Basic Multilingual Plane count once. One sync at the
    // end flushes everything typed.
    for (const char32_t character : text.toUcs4()) {
        if (!m_x11->typeCharacter(character))
            ++skipped;
    }
    m_x11->sync();
    // The text may be a password: report how much was lost, never what.
    if (skipped > 0)
        qWarning() << "Could not type" << skipped << "of the characters";
}

void SimulatedKeyboardEvent::implementSimulateKeyboardInput(const QList<unsigned short> &keyValues, bool)
{
    if (!m_x11) {
        qInfo("Key simulation is unsupported on this platform");
        return;
    }
    // Prepending makes the releases run in reverse. For example, Control, Shift, A is pressed in
    // that order and released as A, Shift, Control. Only keys whose press succeeded are released,
    // and the `wait` argument is ignored.
    QList<unsigned long> pressed;
    for (const unsigned short value : keyValues) {
        const unsigned long keysym = keysymOfValue(value);
        if (keysym != NoSymbol && m_x11->key(keysym, true))
            pressed.prepend(keysym);
        else
            qWarning() << "Key value" << value << "has no key on this keyboard";
    }
    for (const unsigned long keysym : pressed)
        m_x11->key(keysym, false);
    m_x11->sync();
}

void SimulatedKeyboardEvent::implementSimulateKeyboardInput(const QStringList &keyNames, bool wait)
{
    // Unknown names are dropped with a warning, and the rest are still sent. For example,
    // {"Control","Foo","C"} sends Control+C.
    QList<unsigned short> values;
    for (const QString &name : keyNames) {
        const int value = keyValueOfName(name);
        if (value < 0)
            qWarning() << "Unknown key name" << name;
        else
            values << static_cast<unsigned short>(value);
    }
    implementSimulateKeyboardInput(values, wait);
}
