/*
 * Uses one Xlib connection to look at a display from outside. grab reads the root window's pixels;
 * longs and title read EWMH and ICCCM properties of top-level windows; sendToRoot asks the window
 * manager for changes with client messages to the root. The process-wide error handler set in the
 * constructor keeps errors about vanished windows from ending the program, and failed reads come
 * back as empty values. ScreenSearch finds colours and pictures in grabbed images by comparing
 * pixels directly.
 */
#include "xscreen.h"

#include <QBitArray>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

namespace {

Display *display(void *handle)
{
    return static_cast<Display *>(handle);
}

int channelDistance(QRgb a, QRgb b)
{
    // The largest absolute difference over red, green and blue, with alpha ignored; for example,
    // (10,20,30) against (12,15,30) gives 5.
    return qMax(qMax(std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))),
                std::abs(qBlue(a) - qBlue(b)));
}

// Windows of other programs come and go between two requests about them; a
// request about a window that is gone is answered as "no such property"
// instead of ending this program (Xlib's default).
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

// XOpenDisplay gives null on failure. The other methods, apart from isOpen and the destructor, use
// the display without checking it, so isOpen is the check to make first.
XScreen::XScreen(const QString &name) : m_display(XOpenDisplay(name.toLatin1().constData()))
{
    XSetErrorHandler(ignoreError);
}

XScreen::~XScreen()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

unsigned long XScreen::atom(const char *name) const
{
    // With False, a missing atom is created, so each name yields an atom.
    return XInternAtom(display(m_display), name, False);
}

QList<unsigned long> XScreen::longs(unsigned long window, const char *property, const char *type) const
{
    QList<unsigned long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // A null type accepts a property of any type.
    const Atom wanted = type ? atom(type) : AnyPropertyType;
    // Reads at most 1024 items from offset 0, so longer lists are cut. A missing property, a
    // window that is gone or a format other than 32 gives an empty list.
    if (XGetWindowProperty(display(m_display), window, atom(property), 0, 1024, False, wanted,
                           &actualType, &format, &count, &remaining, &data)
            == Success
        && data && format == 32) {
        // Xlib hands format-32 data back as an array of C long, whatever its width, hence unsigned
        // long here.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            values.append(items[i]);
    }
    if (data)
        XFree(data);
    return values;
}

bool XScreen::hasWindowManager() const
{
    // Only the presence of the root's _NET_SUPPORTING_WM_CHECK is tested, not the window it names.
    return !longs(DefaultRootWindow(display(m_display)), "_NET_SUPPORTING_WM_CHECK", "WINDOW")
                .isEmpty();
}

QImage XScreen::grab(const QRect &area) const
{
    Display *x = display(m_display);
    const Window root = DefaultRootWindow(x);
    const QRect whole(0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x)));
    // A null area means the whole screen; other areas are clipped to it, and an area lying fully
    // off screen gives a null image.
    const QRect wanted = area.isNull() ? whole : area.intersected(whole);
    if (wanted.isEmpty())
        return QImage();
    XImage *image = XGetImage(x, root, wanted.x(), wanted.y(), unsigned(wanted.width()),
                              unsigned(wanted.height()), AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    QImage picture(wanted.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        // 32-bit little-endian pixels are copied a line at a time as they are; any other layout
        // goes through XGetPixel, whose value is used directly as an RGB value.
        if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
            std::memcpy(line, image->data + y * image->bytes_per_line, size_t(picture.width()) * 4);
            continue;
        }
        for (int column = 0; column < picture.width(); ++column)
            line[column] = 0xff000000u | QRgb(XGetPixel(image, column, y));
    }
    XDestroyImage(image);
    // The server leaves the unused byte as it pleases.
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int column = 0; column < picture.width(); ++column)
            line[column] |= 0xff000000u;
    }
    return picture;
}

QImage XScreen::settledGrab(const QRect &area, int waitMs) const
{
    QImage previous;
    QImage current;
    // Each poll shifts the last grab into previous, so success needs two consecutive equal grabs
    // and takes at least two grabs; a timeout gives a null image.
    const bool settled = QTest::qWaitFor(
        [&] {
            previous = current;
            current = grab(area);
            return !previous.isNull() && previous == current;
        },
        waitMs);
    return settled ? current : QImage();
}

unsigned long XScreen::windowOf(qint64 pid) const
{
    const Window root = DefaultRootWindow(display(m_display));
    // _NET_CLIENT_LIST holds the windows the window manager manages. The first in its order whose
    // _NET_WM_PID matches wins, so a process with several windows yields only one of them.
    for (unsigned long window : longs(root, "_NET_CLIENT_LIST", "WINDOW")) {
        const QList<unsigned long> owner = longs(window, "_NET_WM_PID", "CARDINAL");
        if (!owner.isEmpty() && qint64(owner.first()) == pid)
            return window;
    }
    return 0;
}

unsigned long XScreen::windowOf(qint64 pid, const QString &title) const
{
    const Window root = DefaultRootWindow(display(m_display));
    for (unsigned long window : longs(root, "_NET_CLIENT_LIST", "WINDOW")) {
        const QList<unsigned long> owner = longs(window, "_NET_WM_PID", "CARDINAL");
        // The title is compared exactly and only read once the pid matches.
        if (!owner.isEmpty() && qint64(owner.first()) == pid && this->title(window) == title)
            return window;
    }
    return 0;
}

QString XScreen::title(unsigned long window) const
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    QString text;
    // Only a UTF8_STRING _NET_WM_NAME counts, up to 4096 bytes (1024 units of 32 bits); a window
    // without one gives an empty title.
    if (XGetWindowProperty(display(m_display), window, atom("_NET_WM_NAME"), 0, 1024, False,
                           atom("UTF8_STRING"), &actualType, &format, &count, &remaining, &data)
            == Success
        && data && format == 8)
        text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    return text;
}

QRect XScreen::geometry(unsigned long window) const
{
    Display *x = display(m_display);
    XWindowAttributes attributes;
    // Fails for a window that is gone, whose error the handler swallows, giving a null rect.
    if (!XGetWindowAttributes(x, window, &attributes))
        return QRect();
    int left = 0;
    int top = 0;
    Window child = None;
    // The window's origin is translated into root coordinates; the size excludes the X border.
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    return QRect(left, top, attributes.width, attributes.height);
}

QRect XScreen::frameGeometry(unsigned long window) const
{
    const QList<unsigned long> extents = longs(window, "_NET_FRAME_EXTENTS", "CARDINAL");
    const QRect inside = geometry(window);
    if (extents.size() != 4 || inside.isNull())
        return QRect();
    // _NET_FRAME_EXTENTS is left, right, top, bottom. For example, an inside of (100,50) 800x600
    // with extents 2,2,30,2 gives (98,20) 804x632.
    return inside.adjusted(-int(extents.at(0)), -int(extents.at(2)), int(extents.at(1)),
                           int(extents.at(3)));
}

QRect XScreen::workArea() const
{
    Display *x = display(m_display);
    const QList<unsigned long> area = longs(DefaultRootWindow(x), "_NET_WORKAREA", "CARDINAL");
    // _NET_WORKAREA holds x, y, width and height per desktop; only the first desktop's is used.
    // Without the property, the whole screen is returned.
    if (area.size() >= 4)
        return QRect(int(area.at(0)), int(area.at(1)), int(area.at(2)), int(area.at(3)));
    return QRect(0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x)));
}

bool XScreen::isMinimised(unsigned long window) const
{
    const QList<unsigned long> state = longs(window, "WM_STATE", "WM_STATE");
    // The first item of WM_STATE is the ICCCM state.
    return !state.isEmpty() && state.first() == IconicState;
}

bool XScreen::isMaximised(unsigned long window) const
{
    const QList<unsigned long> states = longs(window, "_NET_WM_STATE", "ATOM");
    // Both flags are needed, so a window maximised in one direction only does not count.
    return states.contains(atom("_NET_WM_STATE_MAXIMIZED_VERT"))
        && states.contains(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

bool XScreen::hasFocus(unsigned long window) const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display(m_display), &focus, &revert);
    // Only an exact match counts: focus on a child of `window`, or PointerRoot, gives false.
    return focus == window;
}

void XScreen::sendToRoot(unsigned long window, const char *message, const QList<long> &data)
{
    Display *x = display(m_display);
    XEvent event;
    // Zeroes the data slots the message leaves unused.
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    // A client message holds at most five longs; further items are dropped.
    for (int i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data.at(i);
    // EWMH requests go to the root with these masks so the window manager, which selects
    // substructure redirection there, receives them.
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(x);
}

void XScreen::minimise(unsigned long window)
{
    sendToRoot(window, "WM_CHANGE_STATE", {IconicState});
}

void XScreen::maximise(unsigned long window)
{
    constexpr long kAdd = 1;
    constexpr long kFromUser = 2;
    // One _NET_WM_STATE message can change two properties, so both maximised states are added
    // together.
    sendToRoot(window, "_NET_WM_STATE",
               {kAdd, long(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                long(atom("_NET_WM_STATE_MAXIMIZED_HORZ")), kFromUser});
}

void XScreen::close(unsigned long window)
{
    constexpr long kFromUser = 2;
    // The first item is the request's timestamp.
    sendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, kFromUser});
}

namespace ScreenSearch {

namespace {

bool squareMatches(const QImage &screen, const QPoint &topLeft, const QColor &colour, int side,
                   int tolerance)
{
    // Scanlines are read as QRgb, so `screen` must be in a 32-bit format such as grab's RGB32. The
    // square must lie inside the image, as findBlock guarantees.
    for (int y = topLeft.y(); y < topLeft.y() + side; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = topLeft.x(); x < topLeft.x() + side; ++x) {
            if (channelDistance(line[x], colour.rgb()) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace

QPoint findBlock(const QImage &screen, const QRect &area, const QColor &colour, int side,
                 int tolerance)
{
    const QRect inside = area.intersected(screen.rect());
    // The loop bounds keep the whole square inside. With inside 0..99 and side 10, the last start
    // is 90, and a match starting at (90,90) returns (95,95).
    for (int y = inside.top(); y + side <= inside.bottom() + 1; ++y) {
        for (int x = inside.left(); x + side <= inside.right() + 1; ++x) {
            if (squareMatches(screen, QPoint(x, y), colour, side, tolerance))
                return QPoint(x + side / 2, y + side / 2);
        }
    }
    return QPoint();
}

QList<QPoint> findPlainSquares(const QImage &screen, const QRect &area, const QColor &colour,
                               int minSide, int maxSide)
{
    const QRect inside = area.intersected(screen.rect());
    // One bit per pixel of the whole image, so each pixel is flooded at most once.
    QBitArray seen(screen.width() * screen.height());
    const auto wasSeen = [&seen, &screen](const QPoint &at) { return seen.testBit(at.y() * screen.width() + at.x()); };
    const auto see = [&seen, &screen](const QPoint &at) { seen.setBit(at.y() * screen.width() + at.x()); };
    QList<QPoint> centres;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The colour tolerance here is fixed at 2 per channel.
            if (wasSeen(QPoint(x, y)) || channelDistance(screen.pixel(x, y), colour.rgb()) > 2)
                continue;
            // Flood the region of this colour and measure its bounding box.
            QRect box(x, y, 1, 1);
            qint64 count = 0;
            QList<QPoint> pending{QPoint(x, y)};
            see(QPoint(x, y));
            while (!pending.isEmpty()) {
                // Depth-first with an explicit stack over 4-connected neighbours within `inside`,
                // so a region crossing the area's edge is measured only inside it.
                const QPoint at = pending.takeLast();
                ++count;
                box |= QRect(at, QSize(1, 1));
                for (const QPoint &step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint next = at + step;
                    if (!inside.contains(next) || wasSeen(next)
                        || channelDistance(screen.pixel(next), colour.rgb()) > 2)
                        continue;
                    see(next);
                    pending.append(next);
                }
            }
            const bool sized = box.width() >= minSide && box.height() >= minSide
                && box.width() <= maxSide && box.height() <= maxSide;
            // The region must fill at least 90 % of its bounding box, which rejects rings and L
            // shapes; a 20x20 box needs count >= 360.
            if (sized && count * 10 >= qint64(box.width()) * box.height() * 9)
                centres.append(box.center());
        }
    }
    return centres;
}

QPoint findPicture(const QImage &screen, const QRect &area, const QImage &picture,
                   const QSize &size, int maxMeanDifference)
{
    // Scaled to `size` ignoring aspect ratio, so the comparison is made at the size the picture is
    // drawn on screen.
    const QImage drawn = picture.convertToFormat(QImage::Format_ARGB32)
                             .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    struct Opaque
    {
        QPoint at;
        QRgb colour;
    };
    // Edge pixels blend with whatever lies below; only the inside counts.
    const auto solid = [&drawn](int x, int y) {
        return x >= 0 && y >= 0 && x < drawn.width() && y < drawn.height() && qAlpha(drawn.pixel(x, y)) == 255;
    };
    QList<Opaque> opaque;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // A pixel counts only when it and its four neighbours are fully opaque, so edges and
            // pixels next to transparency are skipped.
            if (solid(x, y) && solid(x - 1, y) && solid(x + 1, y) && solid(x, y - 1) && solid(x, y + 1))
                opaque.append({QPoint(x, y), drawn.pixel(x, y)});
        }
    }
    const QRect inside = area.intersected(screen.rect());
    if (opaque.isEmpty() || inside.width() < size.width() || inside.height() < size.height())
        return QPoint();
    // Converted once so every scanline below can be read as QRgb.
    const QImage rgb = screen.convertToFormat(QImage::Format_RGB32);
    // The limit totals all three channels over every compared pixel; for example, 24 with 1000
    // pixels gives 72000.
    const qint64 limit = qint64(maxMeanDifference) * 3 * opaque.size();
    // Starting just above the limit means only a position whose sum is within the limit can ever
    // be kept.
    qint64 best = limit + 1;
    QPoint bestAt;
    for (int y = inside.top(); y + size.height() <= inside.bottom() + 1; ++y) {
        for (int x = inside.left(); x + size.width() <= inside.right() + 1; ++x) {
            qint64 sum = 0;
            for (const Opaque &p : std::as_const(opaque)) {
                const QRgb a = reinterpret_cast<const QRgb *>(rgb.constScanLine(y + p.at.y()))[x + p.at.x()];
                sum += std::abs(qRed(a) - qRed(p.colour)) + std::abs(qGreen(a) - qGreen(p.colour))
                    + std::abs(qBlue(a) - qBlue(p.colour));
                // Stops once the partial sum cannot beat the best, which leaves sum >= best and
                // rejects the position.
                if (sum >= best)
                    break;
            }
            // Strict comparison keeps the first position in scan order among ties.
            if (sum < best) {
                best = sum;
                bestAt = QPoint(x, y);
            }
        }
    }
    // Still above the limit means no position was kept.
    if (best > limit)
        return QPoint();
    return bestAt + QPoint(size.width() / 2, size.height() / 2);
}

} // namespace ScreenSearch

