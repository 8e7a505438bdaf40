#include "ovlibrary/system/ovx11property.h"

bool readSingleX11Item(Display *display, Window window, Atom property, Atom type,
                       unsigned long &value)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType,
                                          &actualFormat, &count, &bytesAfter, &data);
    const bool ok = status == Success && data && actualType == type && actualFormat == 32 && count == 1;
    if (ok)
        value = reinterpret_cast<unsigned long *>(data)[0]; // format 32 items are longs in Xlib
    if (data)
        XFree(data);
    return ok;
}
