#pragma once

#include <QPoint>

// The X server's pointer driven through XTest, one step at a time, so a
// test can hold a button across moves (a drag). Needs platform "xcb".
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    // False when no X display could be opened.
    bool isOpen() const { return m_display != nullptr; }
    void moveTo(const QPoint &global);
    void pressLeft();
    void releaseLeft();

private:
    void *m_display = nullptr;
};
