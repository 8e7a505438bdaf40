#include "ovlibrary/system/simulatedmouseevent.h"

#include <QDebug>

#include "ovlibrary/system/ovxtestconnection.h"

namespace {

// X11 button numbers: 1 left, 2 middle, 3 right, 4/5 wheel up/down,
// 6/7 wheel left/right, 8/9 back/forward.
unsigned int x11Button(int button)
{
    switch (button) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    case 4: return 8;
    case 5: return 9;
    default: return 0; // the horizontal wheel tilts but has no click on X11
    }
}

// Large amounts are clamped: a wheel turn is a burst of notches.
constexpr int kMaxWheelNotches = 100;

} // namespace

SimulatedMouseEvent::SimulatedMouseEvent(QObject *parent) : QObject(parent), m_x11(OVXTestConnection::open()) {}

SimulatedMouseEvent::~SimulatedMouseEvent() = default;

bool SimulatedMouseEvent::isActive() const { return m_x11 != nullptr; }

void SimulatedMouseEvent::simulateMouseClick(int button, int x, int y, bool) { click(button, x, y, 1); }

void SimulatedMouseEvent::simulateMouseDoubleClick(int button, int x, int y, bool) { click(button, x, y, 2); }

void SimulatedMouseEvent::simulateMouseMove(int x, int y, bool)
{
    if (!m_x11) {
        qInfo("Pointer simulation is unsupported on this platform");
        return;
    }
    m_x11->moveTo(x, y);
    m_x11->sync();
}

void SimulatedMouseEvent::simulateMouseWheelMovement(int direction, int amount)
{
    if (!m_x11) {
        qInfo("Pointer simulation is unsupported on this platform");
        return;
    }
    if (direction != 2 && direction != 3) {
        qWarning() << "Unknown wheel direction" << direction;
        return;
    }
    const bool vertical = direction == 2;
    const unsigned int notch = vertical ? (amount > 0 ? 4 : 5) : (amount > 0 ? 7 : 6);
    // Bounded before taking the magnitude: the magnitude of INT_MIN overflows.
    const int notches = qAbs(qBound(-kMaxWheelNotches, amount, kMaxWheelNotches));
    for (int i = 0; i < notches; ++i) {
        m_x11->button(notch, true);
        m_x11->button(notch, false);
    }
    m_x11->sync();
}

void SimulatedMouseEvent::click(int button, int x, int y, int times)
{
    if (!m_x11) {
        qInfo("Pointer simulation is unsupported on this platform");
        return;
    }
    const unsigned int x11 = x11Button(button);
    if (x11 == 0) {
        qWarning() << "Mouse button" << button << "cannot be clicked";
        return;
    }
    m_x11->moveTo(x, y);
    for (int i = 0; i < times; ++i) {
        m_x11->button(x11, true);
        m_x11->button(x11, false);
    }
    m_x11->sync();
}
