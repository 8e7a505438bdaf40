#pragma once

#include <QHash>
#include <QtGlobal>

// A private X11 connection that injects key, button and pointer events with
// the XTest extension. Each simulation object opens its own, so objects on
// different threads never share Xlib state.
class OVXTestConnection
{
public:
    // Null unless the application runs on X11 (platform "xcb") and the
    // server offers XTest.
    static OVXTestConnection *open();
    ~OVXTestConnection();

    // A keysym's key goes down (true) or up (false). A key the layout lacks
    // is bound to a spare key code first (it then types, but never acts as a
    // modifier); false when there is none.
    bool key(unsigned long keysym, bool down);
    // Types one character: Shift is held when the layout puts it on the
    // second level, and a character the layout lacks is bound to a spare
    // key code first.
    bool typeCharacter(char32_t character);
    void button(unsigned int button, bool down);
    void moveTo(int x, int y);
    // Waits until the server has handled every event sent so far.
    void sync();

private:
    explicit OVXTestConnection(void *display);
    unsigned char keycodeOf(unsigned long keysym);
    unsigned char bindToSpareKeycode(unsigned long keysym);
    void keycode(unsigned char code, bool down);

    void *m_display;
    // Bindings made through this connection: Xlib's own key map of the
    // connection does not learn them, as it reads no events.
    QHash<unsigned long, unsigned char> m_bound;
};
