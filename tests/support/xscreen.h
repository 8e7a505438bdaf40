#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// An X display seen from outside the programs on it, as a user sees it:
// its picture, its top-level windows and what the window manager does with
// them (EWMH requests, answered by the window manager).
class XScreen
{
public:
    // On `display` (":N").
    explicit XScreen(const QString &display);
    ~XScreen();
    XScreen(const XScreen &) = delete;
    XScreen &operator=(const XScreen &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // True once a window manager that speaks EWMH runs.
    bool hasWindowManager() const;

    // The whole screen, or `area` of it.
    QImage grab(const QRect &area = QRect()) const;
    // `area` once two grabs in a row are alike: nothing moves there any
    // more. Null when it kept changing for `waitMs`.
    QImage settledGrab(const QRect &area, int waitMs) const;

    // The managed top-level window of process `pid`, or 0.
    unsigned long windowOf(qint64 pid) const;
    // The managed top-level window of process `pid` titled `title`, or 0.
    unsigned long windowOf(qint64 pid, const QString &title) const;
    QString title(unsigned long window) const;
    // Its inside (without the window manager's frame), in screen coordinates.
    QRect geometry(unsigned long window) const;
    // With the window manager's frame; null until the frame is known.
    QRect frameGeometry(unsigned long window) const;
    // The part of the screen windows may take (without panels).
    QRect workArea() const;
    bool isMinimised(unsigned long window) const;
    bool isMaximised(unsigned long window) const;
    // Whether keys typed now reach `window`.
    bool hasFocus(unsigned long window) const;

    // Requests to the window manager.
    void minimise(unsigned long window);
    void maximise(unsigned long window);
    void close(unsigned long window);

private:
    QList<unsigned long> longs(unsigned long window, const char *property, const char *type) const;
    unsigned long atom(const char *name) const;
    void sendToRoot(unsigned long window, const char *message, const QList<long> &data);

    void *m_display = nullptr;
};

// Where things are in a screen picture.
namespace ScreenSearch {

// The centre of the first `side` x `side` square in `area` whose every pixel
// lies within `tolerance` (per channel) of `colour`, scanning rows top down;
// null when there is none.
QPoint findBlock(const QImage &screen, const QRect &area, const QColor &colour, int side,
                 int tolerance = 8);
// The centres of the blocks of `colour` in `area` that are at least
// `minSide` and at most `maxSide` wide and high and that fill their bounding
// box, top to bottom then left to right.
QList<QPoint> findPlainSquares(const QImage &screen, const QRect &area, const QColor &colour,
                               int minSide, int maxSide);
// The centre of the place in `area` where `picture`, drawn at `size`, looks
// most alike, compared on its opaque inside; null when even there the mean
// difference per channel exceeds `maxMeanDifference`.
QPoint findPicture(const QImage &screen, const QRect &area, const QImage &picture,
                   const QSize &size, int maxMeanDifference = 24);

} // namespace ScreenSearch
