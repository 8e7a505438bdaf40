#pragma once

#include <QPoint>
#include <QString>

// The X server's pointer driven through XTest, one step at a time, so a
// test can hold a button across moves (a drag); and text typed on its
// keyboard. Needs platform "xcb" or a display of its own.
class XTestPointer
{
public:
    // On `display` (":N"), or on $DISPLAY when empty.
    explicit XTestPointer(const QString &display = QString());
    ~XTestPointer();
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    // False when no X display could be opened.
    bool isOpen() const { return m_display != nullptr; }
    void moveTo(const QPoint &global);
    void pressLeft();
    void releaseLeft();
    void clickRight();
    // Types `text` (ASCII letters, digits and blanks) on the keyboard into
    // whatever has the focus.
    void typeText(const QString &text);

private:
    void *m_display = nullptr;
};
