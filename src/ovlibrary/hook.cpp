/*
 * Keeps one Hook, created on first use. The enable and disable calls only set the flags that the
 * is...Enabled getters report. release can clear both flags, deletes the object, and resets the
 * pointer so the next instance() call builds a new one.
 */
#include "hook.h"

Hook *Hook::s_instance = nullptr;

Hook *Hook::instance()
{
    if (!s_instance)
        s_instance = new Hook;
    return s_instance;
}

void Hook::release(bool stopCapture)
{
    if (!s_instance)
        return;
    if (stopCapture) {
        s_instance->disableHook();
        s_instance->disableMouseHook();
    }
    delete s_instance;
    // Resetting the pointer lets a later instance() call create a new hook.
    s_instance = nullptr;
}

void Hook::enableKeyboardHook()
{
    m_keyboard = true;
}

void Hook::disableHook()
{
    m_keyboard = false;
}

void Hook::enableMouseHook()
{
    m_mouse = true;
}

void Hook::disableMouseHook()
{
    m_mouse = false;
}
