/*
 * Places top-level windows. place picks an anchor, which is the registered main window or the
 * parent's window, then that anchor's screen, the screen's free area and the frame margins. It
 * shrinks the window to fit and sets its geometry so that the framed rectangle from frameRect lies
 * inside the area. placeWhenShown runs place from an event filter on every show the program makes.
 */
#include "widgets/windowplacement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QPointer<QWidget> &mainWindow()
{
    // QPointer becomes null once the main window is destroyed, so a destroyed window is never
    // returned.
    static QPointer<QWidget> window;
    return window;
}

bool isOnScreen(const QWidget *window)
{
    return window && window->isVisible() && !window->isMinimized();
}

// The main window, else the window's own parent window; null when neither
// is on the screen.
const QWidget *anchorFor(const QWidget *window)
{
    const QWidget *main = mainWindow();
    if (main != window && isOnScreen(main))
        return main;
    const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return isOnScreen(parent) ? parent : nullptr;
}

QScreen *screenFor(const QWidget *anchor)
{
    // Without an anchor, the screen under the mouse cursor is used, then the primary screen.
    QScreen *screen = anchor ? anchor->screen() : QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The window manager's frame is known only once it has framed the window;
// before the first show the anchor's frame is the best guess.
QMargins frameMarginsOf(const QWidget *window, const QWidget *anchor)
{
    for (const QWidget *widget : {window, anchor}) {
        const QWindow *handle = widget ? widget->windowHandle() : nullptr;
        if (handle && !handle->frameMargins().isNull())
            return handle->frameMargins();
    }
    return QMargins();
}

// A window larger than `room` gives up as much of its minimum size as it
// has to.
void shrinkInto(QWidget *window, const QSize &room)
{
    const QSize size = window->size();
    if (size.width() <= room.width() && size.height() <= room.height())
        return;
    // Example: a 1000x900 window with 1900x800 of room has its minimum height capped at 800 and is
    // resized to 1000x800.
    window->setMinimumSize(window->minimumSize().boundedTo(room));
    window->resize(size.boundedTo(room));
}

class ShowWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Spontaneous shows come from the window system, such as a restore, so only shows made by
        // the program place the window. Returning false lets the event go on.
        if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous())
            WindowPlacement::place(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void WindowPlacement::setMainWindow(QWidget *window)
{
    mainWindow() = window;
}

void WindowPlacement::placeWhenShown(QWidget *window)
{
    // The watcher is a child of the window, so it is deleted with the window, and its parent() is
    // the window that eventFilter checks.
    window->installEventFilter(new ShowWatcher(window));
}

void WindowPlacement::place(QWidget *window)
{
    if (!window || !window->isWindow()
        || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QWidget *anchor = anchorFor(window);
    const QScreen *screen = screenFor(anchor);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins margins = frameMarginsOf(window, anchor);
    shrinkInto(window, available.size().shrunkBy(margins));
    const QRect frame = frameRect(window->size().grownBy(margins),
                                  anchor ? anchor->frameGeometry() : QRect(), available);
    window->setGeometry(frame.marginsRemoved(margins));
}

QRect WindowPlacement::frameRect(const QSize &frameSize, const QRect &anchor, const QRect &available)
{
    QRect frame(QPoint(), frameSize.boundedTo(available.size()));
    frame.moveCenter(anchor.isValid() ? anchor.center() : available.center());
    // right() is left + width - 1, hence the + 1. Example: an area spanning 0..1919 and a width of
    // 800 bound left to 0..1120, so the right edge ends at 1919 at most.
    frame.moveLeft(qBound(available.left(), frame.left(), available.right() - frame.width() + 1));
    frame.moveTop(qBound(available.top(), frame.top(), available.bottom() - frame.height() + 1));
    return frame;
}
