#include "ovlibrary/system/simulatedkeyboardevent.h"

#include <QDebug>

#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "ovlibrary/system/ovmediakeys.h"
#include "ovlibrary/system/ovxtestconnection.h"

// After every Qt header: Xlib's macros clash with Qt names.
#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace {

struct KeyEntry
{
    unsigned short value; // key value of the hotkey key table
    unsigned long keysym;
};

// Key values follow the positions of an ANSI keyboard; X11 types them by
// symbol, so the key lands where the current layout has it.
constexpr KeyEntry kKeys[] = {
    {0x00, XK_a}, {0x01, XK_s}, {0x02, XK_d}, {0x03, XK_f},
    {0x04, XK_h}, {0x05, XK_g}, {0x06, XK_z}, {0x07, XK_x},
    {0x08, XK_c}, {0x09, XK_v}, {0x0B, XK_b}, {0x0C, XK_q},
    {0x0D, XK_w}, {0x0E, XK_e}, {0x0F, XK_r}, {0x10, XK_y},
    {0x11, XK_t}, {0x12, XK_1}, {0x13, XK_2}, {0x14, XK_3},
    {0x15, XK_4}, {0x16, XK_6}, {0x17, XK_5}, {0x18, XK_equal},
    {0x19, XK_9}, {0x1A, XK_7}, {0x1B, XK_minus}, {0x1C, XK_8},
    {0x1D, XK_0}, {0x1E, XK_bracketright}, {0x1F, XK_o}, {0x20, XK_u},
    {0x21, XK_bracketleft}, {0x22, XK_i}, {0x23, XK_p}, {0x24, XK_Return},
    {0x25, XK_l}, {0x26, XK_j}, {0x27, XK_apostrophe}, {0x28, XK_k},
    {0x29, XK_semicolon}, {0x2A, XK_backslash}, {0x2B, XK_comma},
    {0x2C, XK_slash}, {0x2D, XK_n}, {0x2E, XK_m}, {0x2F, XK_period},
    {0x30, XK_Tab}, {0x31, XK_space}, {0x32, XK_grave},
    {0x33, XK_BackSpace}, {0x35, XK_Escape},
    {0x36, XK_Super_R}, {0x37, XK_Super_L}, {0x38, XK_Shift_L},
    {0x39, XK_Caps_Lock}, {0x3A, XK_Alt_L}, {0x3B, XK_Control_L},
    {0x3C, XK_Shift_R}, {0x3D, XK_Alt_R}, {0x3E, XK_Control_R},
    {0x3F, NoSymbol}, // Fn: no X11 equivalent, the key never leaves the keyboard
    {0x40, XK_F17}, {0x41, XK_KP_Decimal}, {0x43, XK_KP_Multiply},
    {0x45, XK_KP_Add}, {0x47, XK_Clear},
    {0x48, XF86XK_AudioRaiseVolume}, {0x49, XF86XK_AudioLowerVolume},
    {0x4A, XF86XK_AudioMute}, {0x4B, XK_KP_Divide},
    {0x4C, XK_KP_Enter}, {0x4E, XK_KP_Subtract}, {0x4F, XK_F18},
    {0x50, XK_F19}, {0x51, XK_KP_Equal}, {0x52, XK_KP_0},
    {0x53, XK_KP_1}, {0x54, XK_KP_2}, {0x55, XK_KP_3},
    {0x56, XK_KP_4}, {0x57, XK_KP_5}, {0x58, XK_KP_6},
    {0x59, XK_KP_7}, {0x5A, XK_F20}, {0x5B, XK_KP_8},
    {0x5C, XK_KP_9}, {0x60, XK_F5}, {0x61, XK_F6}, {0x62, XK_F7},
    {0x63, XK_F3}, {0x64, XK_F8}, {0x65, XK_F9}, {0x67, XK_F11},
    {0x69, XK_F13}, {0x6A, XK_F16}, {0x6B, XK_F14}, {0x6D, XK_F10},
    {0x6F, XK_F12}, {0x71, XK_F15}, {0x72, XK_Help}, {0x73, XK_Home},
    {0x74, XK_Prior}, {0x75, XK_Delete}, {0x76, XK_F4}, {0x77, XK_End},
    {0x78, XK_F2}, {0x79, XK_Next}, {0x7A, XK_F1},
    {0x7B, XK_Left}, {0x7C, XK_Right}, {0x7D, XK_Down},
    {0x7E, XK_Up},
};

unsigned long keysymOfValue(int value)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.value == value)
            return entry.keysym;
    }
    return NoSymbol;
}

} // namespace

SimulatedKeyboardEvent::SimulatedKeyboardEvent(QObject *parent)
    : QObject(parent), m_x11(OVXTestConnection::open())
{
}

SimulatedKeyboardEvent::~SimulatedKeyboardEvent() = default;

bool SimulatedKeyboardEvent::isActive() const { return m_x11 != nullptr; }

int SimulatedKeyboardEvent::keyValueOfName(const QString &name)
{
    const unsigned short value = HotkeyKeyValueHandler::instance()->getValue(name);
    return value == HotkeyKeyValueHandler::kNoKey ? -1 : value;
}

void SimulatedKeyboardEvent::sendKey(int code, bool)
{
    // Media keys go to the sound server and the media player, not to X.
    if (OVMediaKeys::send(code))
        return;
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
