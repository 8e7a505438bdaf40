#include "ovlibrary/sound/soundprocessend.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <mutex>

// The leak check of a sanitizer build, which the quick end would skip.
extern "C" void __lsan_do_leak_check(void) __attribute__((weak));

namespace {

void endNow(int status, void *)
{
    std::fflush(nullptr);
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
    std::_Exit(status);
}

} // namespace

void SoundProcessEnd::whenProgramEnds()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(&SoundProcessEnd::skipStaticsAtExit); });
}

// Exit handlers run in the reverse order of their registration: one
// registered after the statics were made runs before their destructors.
void SoundProcessEnd::skipStaticsAtExit()
{
    ::on_exit(&endNow, nullptr);
}
