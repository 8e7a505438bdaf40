#include "xtestpointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

Display *display(void *handle)
{
    return static_cast<Display *>(handle);
}

} // namespace

XTestPointer::XTestPointer() : m_display(XOpenDisplay(nullptr)) {}

XTestPointer::~XTestPointer()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

void XTestPointer::moveTo(const QPoint &global)
{
    if (!m_display)
        return;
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
