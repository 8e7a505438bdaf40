#pragma once

#include <QPoint>

class QObject;

namespace XTestDrag {

// Holds the left button of the X server's pointer from `from` to `to`
// (global points), one step per timer tick so that the steps go on inside
// the drag's own loop, and returns once the drop is over: the button is up
// and `dragSource` holds no drag object any more. False when no X display
// could be opened or the drag did not end in time.
bool drag(QObject *dragSource, QPoint from, QPoint to);

} // namespace XTestDrag
