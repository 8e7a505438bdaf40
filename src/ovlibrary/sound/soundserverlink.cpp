/*
 * Runs one libpulse context on a threaded main loop for the whole program. whenReady() answers at
 * once when the context is ready; otherwise it queues the callback in m_waiting and, if needed,
 * replaces a failed context and starts a connect with a kConnectMs timer. stateChanged() hands the
 * waiting callers the context, while a failure, the timer or close() hands them the reason through
 * giveUpLocked(). The context, the waiting list and the timer are touched under the main loop's
 * lock, taken by lock() on callers' threads and held by libpulse while it runs the callbacks.
 */
#include "ovlibrary/sound/soundserverlink.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <utility>

#include "ovlibrary/sound/soundprocessend.h"

namespace {

// Set once the instance exists, so close() can reach it without creating one at the end of the
// program.
std::atomic<SoundServerLink *> made{nullptr};

QString serverError(pa_context *context)
{
    return QString::fromUtf8(pa_strerror(pa_context_errno(context)));
}

} // namespace

SoundServerLink::SoundServerLink()
{
    // If the loop cannot be made or started, m_loop stays null: lock() and unlock() do nothing and
    // whenReady answers with an error at once.
    m_loop = pa_threaded_mainloop_new();
    if (m_loop && pa_threaded_mainloop_start(m_loop) != 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
    if (m_loop)
        pa_threaded_mainloop_set_name(m_loop, "SoundServerLink");
}

SoundServerLink *SoundServerLink::instance()
{
    static SoundServerLink *link = [] {
        // Registered before the link exists, so the program's end skips the statics' destructors
        // that the link's thread could still touch.
        SoundProcessEnd::whenProgramEnds();
        auto *created = new SoundServerLink;
        made = created;
        return created;
    }();
    return link;
}

void SoundServerLink::lock()
{
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
}

void SoundServerLink::unlock()
{
    if (m_loop)
        pa_threaded_mainloop_unlock(m_loop);
}

pa_mainloop_api *SoundServerLink::api() const
{
    return m_loop ? pa_threaded_mainloop_get_api(m_loop) : nullptr;
}

int SoundServerLink::connections()
{
    lock();
    const int count = m_connections;
    unlock();
    return count;
}

void SoundServerLink::whenReady(Ready ready)
{
    if (!m_loop) {
        ready(nullptr, QStringLiteral("the sound server's client library did not start"));
        return;
    }
    lock();
    if (m_closed) {
        ready(nullptr, QStringLiteral("the program ends"));
        unlock();
        return;
    }
    // A context that is still connecting falls through, and the caller joins the waiting list.
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        ready(m_context, QString());
        unlock();
        return;
    }
    m_waiting.append(std::move(ready));
    // A connection that failed is made anew: the server may be back.
    if (m_context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        dropContextLocked();
    if (!m_context)
        connectLocked();
    unlock();
}

void SoundServerLink::connectLocked()
{
    m_context = pa_context_new(api(), "Orvane");
    if (!m_context) {
        giveUpLocked(QStringLiteral("no connection could be made"));
        return;
    }
    pa_context_set_state_callback(m_context, &SoundServerLink::stateChanged, this);
    // PA_CONTEXT_NOAUTOSPAWN: a missing server is reported as a failure rather than started.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        giveUpLocked(serverError(m_context));
        return;
    }
    // An absolute deadline on libpulse's real-time clock in microseconds: 5000 ms becomes now plus
    // 5,000,000 µs.
    m_timeout = pa_context_rttime_new(m_context, pa_rtclock_now() + pa_usec_t(kConnectMs) * 1000,
                                      &SoundServerLink::timedOut, this);
}

// The waiting callers hear why; the connection is made anew by the next.
void SoundServerLink::giveUpLocked(const QString &error)
{
    if (m_timeout) {
        api()->time_free(m_timeout);
        m_timeout = nullptr;
    }
    // Taken out of m_waiting before the calls, so the loop walks its own list and m_waiting is
    // already empty for any later caller.
    const QList<Ready> waiting = std::exchange(m_waiting, {});
    for (const Ready &ready : waiting)
        ready(nullptr, error);
}

// Not from inside the context's own callback: it is let go of by the next
// caller (or the end).
void SoundServerLink::dropContextLocked()
{
    // The callback is cleared first, so the disconnect's state change does not reach giveUpLocked
    // for this context.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void SoundServerLink::stateChanged(pa_context *context, void *link)
{
    auto *self = static_cast<SoundServerLink *>(link);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        if (self->m_timeout) {
            self->api()->time_free(self->m_timeout);
            self->m_timeout = nullptr;
        }
        // Counts each connection that reached ready, reconnections after the server came back
        // included.
        ++self->m_connections;
        const QList<Ready> waiting = std::exchange(self->m_waiting, {});
        for (const Ready &ready : waiting)
            ready(context, QString());
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // The failed context itself stays; whenReady drops it and connects anew on its next call.
        self->giveUpLocked(serverError(context));
        break;
    default:
        break;
    }
}

void SoundServerLink::timedOut(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *link)
{
    auto *self = static_cast<SoundServerLink *>(link);
    // The event is freed and m_timeout cleared before giveUpLocked, so that call does not free it
    // a second time.
    api->time_free(event);
    self->m_timeout = nullptr;
    // The context stays until the next caller makes a new one: it is not
    // disconnected from inside the main loop's dispatch of its own events.
    self->giveUpLocked(QStringLiteral("the sound server did not answer within %1 s").arg(kConnectMs / 1000));
    // Clearing the callback keeps the disconnect's state change from calling giveUpLocked again
    // for the same callers.
    if (self->m_context)
        pa_context_set_state_callback(self->m_context, nullptr, nullptr);
    if (self->m_context)
        pa_context_disconnect(self->m_context);
}

void SoundServerLink::close()
{
    // Reads the atomic rather than calling instance(), so a program that never used the link does
    // not create one just to close it.
    SoundServerLink *self = made;
    if (!self || !self->m_loop)
        return;
    self->lock();
    // Only the first close acts; m_closed also makes every later whenReady fail at once.
    if (std::exchange(self->m_closed, true)) {
        self->unlock();
        return;
    }
    self->giveUpLocked(QStringLiteral("the program ends"));
    if (self->m_context)
        self->dropContextLocked();
    self->unlock();
    // libpulse requires the loop to be unlocked when it is stopped, since its thread is joined
    // here.
    pa_threaded_mainloop_stop(self->m_loop);
}
