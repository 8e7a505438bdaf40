#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window of its own opens: centred over the main window and wholly
// inside the free area of that screen (panels left out), made smaller when
// the screen has no room for it. Window managers left to themselves put a
// window where they find space, which on a small or busy screen can be a
// corner with the window partly off the screen.
class WindowPlacement
{
public:
    // The window the others open over; it is not moved itself.
    static void setMainWindow(QWidget *window);

    // Places `window` now, frame included; call it as the window is shown.
    static void place(QWidget *window);
    // Places `window` each time the program shows it (not when it comes
    // back from being minimised).
    static void placeWhenShown(QWidget *window);

    // The frame of `frameSize`, shrunk to fit `available`, centred over
    // `anchor` (over `available` when null) and moved inside `available`.
    static QRect frameRect(const QSize &frameSize, const QRect &anchor, const QRect &available);
};
