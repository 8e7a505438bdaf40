/*
 * Drives a drag with the real X pointer: after parking the pointer at `from`, it queues a press,
 * twelve evenly spaced moves, a short wiggle at `to`, a final move and the release as closures. A
 * 20 ms timer runs one closure per tick, so the steps keep arriving while the drag runs its own
 * event loop.
 */
#include "xtestdrag.h"

#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QList>
#include <QTest>
#include <QTimer>

#include <functional>

#include "xtestpointer.h"

namespace XTestDrag {

bool drag(QObject *dragSource, QPoint from, QPoint to)
{
    constexpr int kWaitMs = 10000;
    XTestPointer pointer;
    if (!pointer.isOpen())
        return false;
    pointer.moveTo(from);
    if (!QTest::qWaitFor([from] { return QCursor::pos() == from; }, kWaitMs))
        return false;
    QList<std::function<void()>> steps{[&pointer] { pointer.pressLeft(); }};
    constexpr int kMoves = 12;
    for (int i = 1; i <= kMoves; ++i)
        steps << [&pointer, at = from + (to - from) * i / kMoves] { pointer.moveTo(at); };
    // Four moves alternate between `to` and one pixel to its right, then a last move returns to
    // `to`, so the pointer keeps moving over the target before the button goes up.
    for (int i = 0; i < 4; ++i)
        steps << [&pointer, to, i] { pointer.moveTo(to + QPoint(i % 2, 0)); };
    steps << [&pointer, to] { pointer.moveTo(to); };
    steps << [&pointer] { pointer.releaseLeft(); };
    bool released = false;
    steps << [&released] { released = true; };
    QTimer ticks;
    ticks.setInterval(20);
    QObject::connect(&ticks, &QTimer::timeout, &ticks, [&steps] {
        if (!steps.isEmpty())
            steps.takeFirst()();
    });
    ticks.start();
    // The drag object lives, as a child of the dragged widget, until the
    // drop is over.
    return QTest::qWaitFor(
        [&] {
            return released && !QGuiApplication::mouseButtons()
                   && !dragSource->findChild<QDrag *>();
        },
        kWaitMs);
}

} // namespace XTestDrag
