#pragma once

// Include after every Qt header: Xlib's macros clash with Qt names.
#include <X11/Xlib.h>

// Reads a property of a window that holds one 32-bit item (a window or a
// cardinal) of the given type; false when it is missing or of another shape.
bool readSingleX11Item(Display *display, Window window, Atom property, Atom type,
                       unsigned long &value);
