#include "ovlibrary/system/ovxtestconnection.h"

#include <QGuiApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

// After every Qt header: Xlib's macros clash with Qt names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display *asDisplay(void *display) { return static_cast<Display *>(display); }

// Key codes this process bound to characters the layout lacks. They stay
// bound, so a character typed again finds its key; when no spare code is
// left the oldest binding is reused.
QMutex g_spareMutex;
QList<unsigned char> g_boundSpares;

unsigned long keysymOfCharacter(char32_t character)
{
    if (character == U'\n' || character == U'\r')
        return XK_Return;
    if (character == U'\t')
        return XK_Tab;
    if (character < 0x20 || character == 0x7f || (character >= 0x80 && character < 0xa0))
        return NoSymbol;
    if (character < 0x100)
        return character;
    return 0x01000000UL | character;
}

} // namespace

OVXTestConnection *OVXTestConnection::open()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return new OVXTestConnection(display);
}

OVXTestConnection::OVXTestConnection(void *display) : m_display(display) {}

OVXTestConnection::~OVXTestConnection()
{
    sync();
    XCloseDisplay(asDisplay(m_display));
}

bool OVXTestConnection::key(unsigned long keysym, bool down)
{
    unsigned char code = keycodeOf(keysym);
    if (code == 0)
        code = m_bound.value(keysym, 0);
    if (code == 0 && down)
        code = bindToSpareKeycode(keysym);
    if (code == 0)
        return false;
    keycode(code, down);
    return true;
}

bool OVXTestConnection::typeCharacter(char32_t character)
{
    const unsigned long keysym = keysymOfCharacter(character);
    if (keysym == NoSymbol)
        return false;
    Display *display = asDisplay(m_display);
    unsigned char code = keycodeOf(keysym);
    bool shifted = false;
    if (code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) != keysym) {
        shifted = XkbKeycodeToKeysym(display, code, 0, 1) == keysym;
        if (!shifted)
            code = 0; // only on a level that needs more than Shift
    }
    if (code == 0)
        code = m_bound.value(keysym, 0);
    if (code == 0)
        code = bindToSpareKeycode(keysym);
    if (code == 0)
        return false;
    if (shifted)
        key(XK_Shift_L, true);
    keycode(code, true);
    keycode(code, false);
    if (shifted)
        key(XK_Shift_L, false);
    return true;
}

void OVXTestConnection::button(unsigned int button, bool down)
{
    XTestFakeButtonEvent(asDisplay(m_display), button, down ? True : False, CurrentTime);
}

void OVXTestConnection::moveTo(int x, int y)
{
    XTestFakeMotionEvent(asDisplay(m_display), -1, x, y, CurrentTime);
}

void OVXTestConnection::sync() { XSync(asDisplay(m_display), False); }

unsigned char OVXTestConnection::keycodeOf(unsigned long keysym)
{
    return XKeysymToKeycode(asDisplay(m_display), keysym);
}

unsigned char OVXTestConnection::bindToSpareKeycode(unsigned long keysym)
{
    Display *display = asDisplay(m_display);
    QMutexLocker lock(&g_spareMutex);
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    KeySym *map = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    if (!map)
        return 0;
    unsigned char spare = 0;
    for (int code = maxCode; code >= minCode && spare == 0; --code) {
        bool empty = true;
        for (int level = 0; level < perCode && empty; ++level)
            empty = map[(code - minCode) * perCode + level] == NoSymbol;
        if (empty)
            spare = static_cast<unsigned char>(code);
    }
    XFree(map);
    if (spare == 0 && !g_boundSpares.isEmpty())
        spare = g_boundSpares.takeFirst();
    if (spare == 0)
        return 0;
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(display, spare, 2, both, 1);
    // The new binding must reach the server before the key it types.
    XSync(display, False);
    g_boundSpares.removeAll(spare);
    g_boundSpares.append(spare);
    m_bound.removeIf([spare](const auto &binding) { return binding.value() == spare; });
    m_bound.insert(keysym, spare);
    return spare;
}

void OVXTestConnection::keycode(unsigned char code, bool down)
{
    XTestFakeKeyEvent(asDisplay(m_display), code, down ? True : False, CurrentTime);
}
