/*
 * Turns this application's key events and the cursor position into hotkey key values and signals,
 * through one lazily created instance. While the keyboard hook is on, an application-wide event
 * filter swallows each key event, maps its scan code through keyNames to a key name and then
 * through HotkeyKeyValueHandler to a value, and emits it as a modifier flag, a key-down or a
 * key-up. While the mouse hook is on, a timer polls the cursor every 50 ms and emits its
 * coordinates whenever they change.
 */
#include "ovlibrary/system/hook.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QTimer>

#include <linux/input-event-codes.h>

#include "ovlibrary/system/hotkeykeyvaluehandler.h"

namespace {

// X11 and Wayland give a key's Linux input code plus 8 as its scan code.
constexpr quint32 kScanCodeOffset = 8;
// 20 polls a second; enableMouseHook takes the first one at once.
constexpr int kPointerPollMs = 50;

// Linux input code to the key table's name of the key at that position.
const QHash<quint32, const char *> &keyNames()
{
    // Built once, on the first call.
    static const QHash<quint32, const char *> names{
        {KEY_0, "0"}, {KEY_1, "1"}, {KEY_2, "2"}, {KEY_3, "3"}, {KEY_4, "4"},
        {KEY_5, "5"}, {KEY_6, "6"}, {KEY_7, "7"}, {KEY_8, "8"}, {KEY_9, "9"},
        {KEY_A, "A"}, {KEY_B, "B"}, {KEY_C, "C"}, {KEY_D, "D"}, {KEY_E, "E"},
        {KEY_F, "F"}, {KEY_G, "G"}, {KEY_H, "H"}, {KEY_I, "I"}, {KEY_J, "J"},
        {KEY_K, "K"}, {KEY_L, "L"}, {KEY_M, "M"}, {KEY_N, "N"}, {KEY_O, "O"},
        {KEY_P, "P"}, {KEY_Q, "Q"}, {KEY_R, "R"}, {KEY_S, "S"}, {KEY_T, "T"},
        {KEY_U, "U"}, {KEY_V, "V"}, {KEY_W, "W"}, {KEY_X, "X"}, {KEY_Y, "Y"},
        {KEY_Z, "Z"},
        {KEY_LEFT, "←"}, {KEY_RIGHT, "→"}, {KEY_UP, "↑"}, {KEY_DOWN, "↓"},
        {KEY_TAB, "Tap"}, {KEY_SPACE, "Space"}, {KEY_ESC, "Esc"}, {KEY_ENTER, "Return"},
        {KEY_BACKSPACE, "Backspace"}, {KEY_HOME, "Home"}, {KEY_END, "End"},
        {KEY_PAGEUP, "PgUp"}, {KEY_PAGEDOWN, "PgDown"}, {KEY_INSERT, "Help"},
        {KEY_HELP, "Help"}, {KEY_DELETE, "Del"},
        {KEY_KP0, "NumPad 0"}, {KEY_KP1, "NumPad 1"}, {KEY_KP2, "NumPad 2"},
        {KEY_KP3, "NumPad 3"}, {KEY_KP4, "NumPad 4"}, {KEY_KP5, "NumPad 5"},
        {KEY_KP6, "NumPad 6"}, {KEY_KP7, "NumPad 7"}, {KEY_KP8, "NumPad 8"},
        {KEY_KP9, "NumPad 9"}, {KEY_KPPLUS, "NumPad +"}, {KEY_KPMINUS, "NumPad -"},
        {KEY_KPASTERISK, "NumPad *"}, {KEY_KPSLASH, "NumPad /"}, {KEY_KPDOT, "NumPad ."},
        {KEY_NUMLOCK, "NumPad Clear"}, {KEY_KPENTER, "NumPad Enter"},
        {KEY_F1, "F1"}, {KEY_F2, "F2"}, {KEY_F3, "F3"}, {KEY_F4, "F4"}, {KEY_F5, "F5"},
        {KEY_F6, "F6"}, {KEY_F7, "F7"}, {KEY_F8, "F8"}, {KEY_F9, "F9"}, {KEY_F10, "F10"},
        {KEY_F11, "F11"}, {KEY_F12, "F12"}, {KEY_F13, "F13"}, {KEY_F14, "F14"},
        {KEY_F15, "F15"}, {KEY_F16, "F16"}, {KEY_F17, "F17"}, {KEY_F18, "F18"},
        {KEY_F19, "F19"}, {KEY_F20, "F20"},
        {KEY_GRAVE, "`"}, {KEY_MINUS, "-"}, {KEY_EQUAL, "="}, {KEY_LEFTBRACE, "["},
        {KEY_RIGHTBRACE, "]"}, {KEY_BACKSLASH, "\\"}, {KEY_SEMICOLON, ";"},
        {KEY_APOSTROPHE, "'"}, {KEY_COMMA, ","}, {KEY_DOT, "."}, {KEY_SLASH, "/"},
        // Command is the Super key and Option the Alt key.
        {KEY_LEFTSHIFT, "Shift"}, {KEY_LEFTCTRL, "Control"}, {KEY_LEFTALT, "Option"},
        {KEY_LEFTMETA, "Command"}, {KEY_RIGHTSHIFT, "R-Shift"}, {KEY_RIGHTCTRL, "R-Control"},
        {KEY_RIGHTALT, "R-Option"}, {KEY_RIGHTMETA, "R-Command"}, {KEY_FN, "Fn"},
        {KEY_CAPSLOCK, "CapsLock"},
    };
    return names;
}

} // namespace

Hook *Hook::s_instance = nullptr;

Hook::Hook()
    : m_pointerPoll(new QTimer(this))
{
    m_pointerPoll->setInterval(kPointerPollMs);
    connect(m_pointerPoll, &QTimer::timeout, this, &Hook::pollPointer);
}

Hook *Hook::instance()
{
    // The first call creates the instance; after release() the next call builds a new one.
    if (!s_instance)
        s_instance = new Hook;
    return s_instance;
}

void Hook::release(bool stopCapture)
{
    if (!s_instance)
        return;
    // Without stopCapture the instance is deleted all the same, only without calling the two
    // disable methods first.
    if (stopCapture) {
        s_instance->disableHook();
        s_instance->disableMouseHook();
    }
    delete s_instance;
    s_instance = nullptr;
}

void Hook::enableKeyboardHook()
{
    // The flag keeps the filter from being installed twice; with no application object yet,
    // nothing happens.
    if (m_keyboard || !QCoreApplication::instance())
        return;
    m_keyboard = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void Hook::disableHook()
{
    if (!m_keyboard)
        return;
    m_keyboard = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void Hook::enableMouseHook()
{
    m_mouse = true;
    // Forgetting the last position makes the first poll emit the current one even when it has not
    // moved.
    m_pointerKnown = false;
    pollPointer();
    m_pointerPoll->start();
}

void Hook::disableMouseHook()
{
    m_mouse = false;
    m_pointerPoll->stop();
}

int Hook::keyValueOf(const QKeyEvent *event)
{
    const quint32 scanCode = event->nativeScanCode();
    // A scan code of 8 or less maps to no Linux input code. For example, scan code 38 gives 30,
    // which is KEY_A and so "A".
    if (scanCode <= kScanCodeOffset)
        return -1;
    const char *name = keyNames().value(scanCode - kScanCodeOffset, nullptr);
    if (!name)
        return -1;
    const unsigned short value = HotkeyKeyValueHandler::instance()->getValue(QString::fromUtf8(name));
    // A name the handler does not know gives kNoKey, which is reported as -1, the same as an
    // unmapped scan code.
    return value == HotkeyKeyValueHandler::kNoKey ? -1 : value;
}

// Every key event is taken while the keyboard hook is on, so a key is seen
// once (not again on its way from the window to the focus widget) and
// types nothing. Accepting the shortcut check keeps shortcuts from firing.
bool Hook::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept();
        // Returning true keeps the shortcut from being handled anywhere else.
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        reportKey(static_cast<QKeyEvent *>(event));
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void Hook::reportKey(const QKeyEvent *event)
{
    // A held key repeats its press; a modifier counted twice would undo itself.
    if (event->isAutoRepeat())
        return;
    const int value = keyValueOf(event);
    if (value < 0)
        return;
    const bool press = event->type() == QEvent::KeyPress;
    // A modifier sends the same flag value on both press and release, while any other key has
    // separate down and up signals.
    if (HotkeyKeyValueHandler::instance()->isModifiers(static_cast<unsigned short>(value)))
        emit sendFlagsValue(value);
    else if (press)
        emit sendKeyDownValue(static_cast<unsigned int>(value));
    else
        emit sendKeyUpValue(static_cast<unsigned int>(value));
}

void Hook::pollPointer()
{
    const QPoint position = QCursor::pos();
    // Emits only on a change, so an idle cursor sends nothing between polls.
    if (m_pointerKnown && position == m_lastPointer)
        return;
    m_pointerKnown = true;
    m_lastPointer = position;
    emit sendCurrentMouseCoordinate(position.x(), position.y());
}
