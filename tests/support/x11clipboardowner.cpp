/*
 * Holds the X CLIPBOARD selection with a 1x1 window on a connection of its own. The constructor
 * claims ownership and, in Answering mode, starts serve on a thread; the destructor stops and
 * joins that thread before closing the connection. serve answers TARGETS with TARGETS and
 * UTF8_STRING and refuses every other target except UTF8_STRING. It writes text of up to
 * kPieceBytes at once. Longer text goes through INCR, one piece each time the requestor deletes
 * the property.
 */
#include "x11clipboardowner.h"

#include <poll.h>

// After every Qt header: Xlib's macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display *asDisplay(void *display) { return static_cast<Display *>(display); }

// A requestor may be gone by the time its answer is written.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

// A transfer in pieces to one requestor's property.
struct Transfer
{
    Window requestor = 0;
    Atom property = 0;
    // Bytes of m_text already written to the property.
    int sent = 0;
    // Cleared once the empty closing piece is written, so later deletions of the property are
    // ignored.
    bool active = false;
};

void notify(Display *display, const XSelectionRequestEvent &request, Atom property)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    // With no event mask, X delivers the event to the client that created the requestor window. A
    // None property tells the requestor the conversion was refused.
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

} // namespace

X11ClipboardOwner::X11ClipboardOwner(Mode mode, const QByteArray &text) : m_text(text)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    m_display = display;
    // The handler is process-wide, so it also silences errors on any other Xlib connection in this
    // process.
    XSetErrorHandler(ignoreErrors);
    m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, clipboard, m_window, CurrentTime);
    // XSetSelectionOwner reports nothing, so ownership is read back from the server, and the
    // serving thread only starts when it holds.
    m_owns = XGetSelectionOwner(display, clipboard) == m_window;
    if (m_owns && mode == Mode::Answering)
        m_server = std::thread([this] { serve(); });
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    // Set before joining; serve waits at most 20 ms at a time, so it sees the flag and returns.
    m_stop = true;
    if (m_server.joinable())
        m_server.join();
    if (m_display)
        XCloseDisplay(asDisplay(m_display));
}

void X11ClipboardOwner::serve()
{
    Display *display = asDisplay(m_display);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    Transfer transfer;
    while (!m_stop) {
        // Polling the connection's socket instead of blocking in XNextEvent keeps m_stop checked
        // at least every 20 ms.
        if (XPending(display) == 0) {
            pollfd socket{ConnectionNumber(display), POLLIN, 0};
            poll(&socket, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent &request = event.xselectionrequest;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8};
                // Format-32 property data is passed to Xlib as an array of long, which Atom is.
                XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(offered), 2);
                notify(display, request, request.property);
            } else if (request.target != utf8) {
                notify(display, request, None);
            } else if (m_text.size() <= kPieceBytes) {
                XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(m_text.constData()), int(m_text.size()));
                notify(display, request, request.property);
            } else {
                // A new request replaces any unfinished transfer; only one requestor is followed
                // at a time.
                transfer = {request.requestor, request.property, 0, true};
                // Property deletions on the requestor's window are what pace the pieces, so their
                // notifications are asked for here.
                XSelectInput(display, request.requestor, PropertyChangeMask);
                const long size = long(m_text.size());
                // The INCR property carries the total size as one 32-bit item, passed as a long as
                // Xlib expects.
                XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(&size), 1);
                notify(display, request, request.property);
            }
        } else if (event.type == PropertyNotify && transfer.active
                   && event.xproperty.window == transfer.requestor
                   && event.xproperty.atom == transfer.property
                   && event.xproperty.state == PropertyDelete) {
            // The requestor took the last piece: the next one, or an empty end.
            const int size = qMin(kPieceBytes, int(m_text.size()) - transfer.sent);
            // For example, 150000 bytes go out as pieces of 65536, 65536 and 18928, then a
            // zero-length piece that ends the transfer.
            XChangeProperty(display, transfer.requestor, transfer.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(m_text.constData() + transfer.sent), size);
            transfer.sent += size;
            transfer.active = size > 0;
        }
        // Flushes so the replies leave now instead of waiting for the next blocking Xlib call.
        XFlush(display);
    }
}
