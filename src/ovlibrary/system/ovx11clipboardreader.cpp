#include "ovlibrary/system/ovx11clipboardreader.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QtDebug>

#include <cerrno>
#include <poll.h>

// After every Qt header: Xlib's macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

struct Piece
{
    Atom type = None;
    QByteArray bytes;
};

// The next event of `type` for `window`, waiting no longer than `deadline`.
bool nextEvent(Display *display, Window window, int type, const QDeadlineTimer &deadline,
               XEvent &event)
{
    for (;;) {
        if (XCheckTypedWindowEvent(display, window, type, &event))
            return true;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd socket{ConnectionNumber(display), POLLIN, 0};
        if (poll(&socket, 1, int(left)) < 0 && errno != EINTR)
            return false;
    }
}

// The whole value of `property`, deleted once read; false when it is
// larger than the bound or not of bytes (the INCR marker aside).
bool takeProperty(Display *display, Window window, Atom property, Atom incr, Piece &piece)
{
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const long longs = OVX11ClipboardReader::kMaxTextBytes / 4;
    if (XGetWindowProperty(display, window, property, 0, longs, True, AnyPropertyType, &piece.type,
                           &format, &count, &after, &data) != Success)
        return false;
    const bool whole = after == 0 && (format == 8 || piece.type == incr || piece.type == None);
    if (whole && format == 8)
        piece.bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(count));
    if (data)
        XFree(data);
    return whole;
}

// A large text comes in pieces (ICCCM's INCR): each a new value of the
// property, an empty one ends it.
std::optional<QByteArray> takeInPieces(Display *display, Window window, Atom property, Atom incr,
                                       const QDeadlineTimer &deadline)
{
    QByteArray text;
    XEvent event;
    while (nextEvent(display, window, PropertyNotify, deadline, event)) {
        if (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue)
            continue;
        Piece piece;
        const bool taken = takeProperty(display, window, property, incr, piece);
        if (taken && piece.type == None) // a notice that came before the value was taken
            continue;
        if (taken && piece.bytes.isEmpty())
            return text;
        text += piece.bytes;
        if (!taken || text.size() > OVX11ClipboardReader::kMaxTextBytes) {
            qWarning("The clipboard's text is too large to keep");
            return std::nullopt;
        }
    }
    qWarning("The clipboard's owner did not send all of its text in time");
    return std::nullopt;
}

std::optional<QString> readOver(Display *display, Window window, const QDeadlineTimer &deadline)
{
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom property = XInternAtom(display, "ORVANE_CLIPBOARD_TEXT", False);
    if (XGetSelectionOwner(display, clipboard) == None)
        return std::nullopt;
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    if (!nextEvent(display, window, SelectionNotify, deadline, event)) {
        qWarning("The clipboard's owner did not answer in time");
        return std::nullopt;
    }
    if (event.xselection.property == None)
        return std::nullopt; // no text on offer
    Piece piece;
    if (!takeProperty(display, window, property, incr, piece)) {
        qWarning("The clipboard's text is too large to keep");
        return std::nullopt;
    }
    if (piece.type == incr) {
        const std::optional<QByteArray> text = takeInPieces(display, window, property, incr, deadline);
        return text ? std::optional<QString>(QString::fromUtf8(*text)) : std::nullopt;
    }
    if (piece.type != utf8)
        return std::nullopt;
    return QString::fromUtf8(piece.bytes);
}

} // namespace

std::optional<QString> OVX11ClipboardReader::readText(int deadlineMs)
{
    const QDeadlineTimer deadline(deadlineMs);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // The pieces of a large text are announced as property changes.
    XSelectInput(display, window, PropertyChangeMask);
    const std::optional<QString> text = readOver(display, window, deadline);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}
