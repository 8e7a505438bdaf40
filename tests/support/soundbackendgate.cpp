/*
 * Installs a hook in MediaPlayer that blocks matching calls on a semaphore while a shared
 * countdown is positive. The State outlives the gate through the shared_ptr captured by the hook.
 */
#include "soundbackendgate.h"

#include "ovlibrary/sound/mediaplayer.h"

namespace {
// More than any test closes the gate for.
constexpr int kReleaseAll = 1000;
}

SoundBackendGate::SoundBackendGate(const QString &call) : m_state(std::make_shared<State>())
{
    m_state->call = call;
    MediaPlayer::setBackendGateForTesting(
        [state = m_state](const QString &name) { state->pass(name); });
}

SoundBackendGate::~SoundBackendGate()
{
    open();
    MediaPlayer::setBackendGateForTesting({});
}

void SoundBackendGate::close(int count)
{
    m_state->closedFor.fetchAndAddOrdered(count);
}

void SoundBackendGate::open()
{
    // Zeroes the countdown first so no new call starts waiting, then releases kReleaseAll permits
    // to wake the calls already waiting.
    m_state->closedFor.storeRelease(0);
    m_state->released.release(kReleaseAll);
}

int SoundBackendGate::hanging() const
{
    return m_state->hanging.loadAcquire();
}

void SoundBackendGate::State::pass(const QString &name)
{
    if (name != call)
        return;
    // The compare-and-swap loop takes one unit only while the countdown is positive, so concurrent
    // calls never hang more times than the gate was closed for.
    int closed = closedFor.loadAcquire();
    do {
        if (closed <= 0)
            return;
    } while (!closedFor.testAndSetOrdered(closed, closed - 1, closed));
    hanging.ref();
    released.acquire();
    hanging.deref();
}
