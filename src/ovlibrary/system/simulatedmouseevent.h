#pragma once

#include <QObject>

#include <memory>

class OVXTestConnection;

// Clicks, moves and turns the wheel of the computer's pointer.
//
// Buttons by index: 0 left, 1 right, 2 the vertical wheel (middle button),
// 3 the horizontal wheel, 4 and 5 the side buttons (back, forward).
// Coordinates are absolute screen pixels. Wheel direction 2 is the vertical
// wheel, 3 the horizontal one; a positive amount turns it up (right), a
// negative one down (left), one notch per unit.
//
// Backend: XTest on X11 (platform "xcb"), through a connection of its own,
// so an object may live on any thread. Elsewhere every operation is a logged
// no-op. The flags are kept for the callers' signature: X11 needs no
// distinction there.
class SimulatedMouseEvent : public QObject
{
    Q_OBJECT

public:
    explicit SimulatedMouseEvent(QObject *parent = nullptr);
    ~SimulatedMouseEvent() override;

    void simulateMouseClick(int button, int x, int y, bool flag);
    void simulateMouseDoubleClick(int button, int x, int y, bool flag);
    void simulateMouseMove(int x, int y, bool flag);
    void simulateMouseWheelMovement(int direction, int amount);

    // Whether a backend moves the pointer.
    bool isActive() const;

private:
    void click(int button, int x, int y, int times);

    std::unique_ptr<OVXTestConnection> m_x11;
};
