#pragma once

#include <QObject>

// The global keyboard and mouse hook: one object for the life of the
// program, living on the GUI thread. The enable and disable calls say which
// reports are wanted; the capture that emits them is attached by the hotkey
// recording.
class Hook : public QObject
{
    Q_OBJECT

public:
    static Hook *instance();
    // Deletes the hook; with `stopCapture` any capture still on is ended first.
    static void release(bool stopCapture = true);

    void enableKeyboardHook();
    // Ends the keyboard reports.
    void disableHook();
    void enableMouseHook();
    void disableMouseHook();
    bool isKeyboardHookEnabled() const { return m_keyboard; }
    bool isMouseHookEnabled() const { return m_mouse; }

signals:
    void sendKeyDownValue(unsigned int code);
    void sendKeyUpValue(unsigned int code);
    // A modifier key went down or up.
    void sendFlagsValue(int code);
    void sendMousePressValue(unsigned int value);
    void sendCurrentMouseCoordinate(int x, int y);

private:
    Hook() = default;
    ~Hook() override = default;

    bool m_keyboard = false;
    bool m_mouse = false;
    static Hook *s_instance;
};
