/*
 * Holds an Xlib connection as an opaque pointer and sends synthetic pointer motion, button and key
 * events through the XTest extension. Each method does nothing when no display is open, and each
 * flushes so the server sees the events at once.
 */
#include "xtestpointer.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace {

Display *display(void *handle)
{
    return static_cast<Display *>(handle);
}

} // namespace

XTestPointer::XTestPointer(const QString &display)
    : m_display(XOpenDisplay(display.isEmpty() ? nullptr : display.toLatin1().constData()))
{
}

XTestPointer::~XTestPointer()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

void XTestPointer::moveTo(const QPoint &global)
{
    if (!m_display)
        return;
    // A screen number of -1 moves the pointer on its current screen.
    XTestFakeMotionEvent(display(m_display), -1, global.x(), global.y(), CurrentTime);
    XFlush(display(m_display));
}

void XTestPointer::pressLeft()
{
    if (!m_display)
        return;
    XTestFakeButtonEvent(display(m_display), 1, True, CurrentTime);
    XFlush(display(m_display));
}

void XTestPointer::releaseLeft()
{
    if (!m_display)
        return;
    XTestFakeButtonEvent(display(m_display), 1, False, CurrentTime);
    XFlush(display(m_display));
}

void XTestPointer::clickRight()
{
    if (!m_display)
        return;
    XTestFakeButtonEvent(display(m_display), 3, True, CurrentTime);
    XTestFakeButtonEvent(display(m_display), 3, False, CurrentTime);
    XFlush(display(m_display));
}

void XTestPointer::typeText(const QString &text)
{
    if (!m_display)
        return;
    Display *x = display(m_display);
    const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
    for (const QChar character : text) {
        // Key symbols for Latin-1 letters and digits equal their lowercase code points, so each
        // character is looked up lowercase and Shift is held around capitals; a character with no
        // key code is skipped without typing anything.
        const KeySym symbol = character == QLatin1Char(' ') ? XK_space : KeySym(character.toLower().unicode());
        const KeyCode code = XKeysymToKeycode(x, symbol);
        if (code == 0)
            continue;
        const bool upper = character.isUpper();
        if (upper)
            XTestFakeKeyEvent(x, shift, True, CurrentTime);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
        if (upper)
            XTestFakeKeyEvent(x, shift, False, CurrentTime);
    }
    XFlush(x);
}
