#pragma once

#include <QObject>
#include <QPoint>

class QKeyEvent;
class QTimer;

// The keyboard and mouse hook: one object for the life of the program,
// living on the GUI thread. It sees only what reaches this application's
// own windows: keys typed in other programs are never seen.
//
// While the keyboard hook is on, every key press that reaches one of our
// windows is taken (no widget sees it) and reported with its value of the
// key table (HotkeyKeyValueHandler): a modifier by sendFlagsValue at its
// press and again at its release, any other key by sendKeyDownValue and
// sendKeyUpValue. While the mouse hook is on, the pointer position is
// polled and reported when it moves.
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

    // The key-table value of the physical key of `event`; -1 for a key the
    // table lacks. Keys are known by their position (the Linux input code
    // under the native scan code), so the layout and Shift do not matter.
    static int keyValueOf(const QKeyEvent *event);

signals:
    void sendKeyDownValue(unsigned int code);
    void sendKeyUpValue(unsigned int code);
    // A modifier key went down or up.
    void sendFlagsValue(int code);
    void sendMousePressValue(unsigned int value);
    void sendCurrentMouseCoordinate(int x, int y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Hook();
    ~Hook() override = default;
    void reportKey(const QKeyEvent *event);
    void pollPointer();

    bool m_keyboard = false;
    bool m_mouse = false;
    QTimer *m_pointerPoll = nullptr;
    QPoint m_lastPointer;
    bool m_pointerKnown = false;
    static Hook *s_instance;
};
