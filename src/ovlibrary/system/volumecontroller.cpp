/*
 * Runs volume and mute changes on PulseAudio's default source or sink from a one-thread pool, so
 * the changes run one after another, off the calling thread. Each request opens a fresh
 * PulseSession. The session connects on a threaded main loop and turns each asynchronous operation
 * into a blocking call bounded by a deadline timer. runOnDevice connects, reads the device's
 * current state and passes it to the change that toggleMute or stepVolume supplies. The
 * VolumeController methods only pick the device and the sign.
 */
#include "ovlibrary/system/volumecontroller.h"

#include <QDebug>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>

#include <memory>

namespace {

// No step of a conversation with the server may take longer than this.
constexpr pa_usec_t kBoundUsec = 2 * PA_USEC_PER_SEC;

enum class Device { Source, Sink };

// found is set only when the server returned a record; muted and volume are copied from that
// record.
struct DeviceState
{
    bool found = false;
    bool muted = false;
    pa_cvolume volume{};
};

// One connection to the server on a threaded main loop. Every wait ends by
// the deadline timer at the latest, so a stuck server cannot hold the
// worker.
class PulseSession
{
public:
    PulseSession()
    {
        // On any failure m_ready stays false, and the destructor still releases whatever was
        // created.
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return;
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        m_context = pa_context_new(api, "Orvane");
        if (!m_context)
            return;
        // Every state change wakes the waiting thread below through onState.
        pa_context_set_state_callback(m_context, &PulseSession::onState, this);
        if (pa_threaded_mainloop_start(m_loop) < 0)
            return;
        // The lock covers the connect and the wait. pa_threaded_mainloop_wait releases the lock
        // while it sleeps, so the callbacks can run.
        pa_threaded_mainloop_lock(m_loop);
        // Armed before connecting, so a server that never answers ends the wait after kBoundUsec
        // (2 s).
        armDeadline();
        // Never start a sound server of our own.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            pa_threaded_mainloop_unlock(m_loop);
            return;
        }
        while (!m_timedOut && !stateFinal())
            pa_threaded_mainloop_wait(m_loop);
        // Ready only when the final state reached is READY; a timeout leaves it false.
        m_ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(m_loop);
    }

    ~PulseSession()
    {
        // The loop thread is stopped first, so no callback runs while the context is torn down.
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
    }

    bool ready() const { return m_ready; }

    DeviceState query(Device device)
    {
        // The loop lock is held for the whole operation and released only while waiting.
        Locked lock(m_loop);
        // Cleared first, so a missing device or a timeout reports found as false.
        m_state = DeviceState{};
        armDeadline();
        // These special names make the server resolve its current default device.
        const char *name = defaultName(device);
        pa_operation *op = device == Device::Source
            ? pa_context_get_source_info_by_name(m_context, name, &PulseSession::onSource, this)
            : pa_context_get_sink_info_by_name(m_context, name, &PulseSession::onSink, this);
        waitFor(op);
        return m_state;
    }

    bool setMute(Device device, bool muted)
    {
        Locked lock(m_loop);
        armDeadline();
        // Stays false unless onSuccess reports success, so a timeout also reads as failure.
        m_success = false;
        const char *name = defaultName(device);
        pa_operation *op = device == Device::Source
            ? pa_context_set_source_mute_by_name(m_context, name, muted, &onSuccess, this)
            : pa_context_set_sink_mute_by_name(m_context, name, muted, &onSuccess, this);
        waitFor(op);
        return m_success;
    }

    bool setVolume(Device device, const pa_cvolume &volume)
    {
        Locked lock(m_loop);
        armDeadline();
        m_success = false;
        const char *name = defaultName(device);
        pa_operation *op = device == Device::Source
            ? pa_context_set_source_volume_by_name(m_context, name, &volume, &onSuccess, this)
            : pa_context_set_sink_volume_by_name(m_context, name, &volume, &onSuccess, this);
        waitFor(op);
        return m_success;
    }

private:
    struct Locked
    {
        // Unlocking in the destructor covers every return path.
        explicit Locked(pa_threaded_mainloop *loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
        ~Locked() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop *loop;
    };

    static const char *defaultName(Device device)
    {
        return device == Device::Source ? "@DEFAULT_SOURCE@" : "@DEFAULT_SINK@";
    }

    bool stateFinal() const
    {
        const pa_context_state_t s = pa_context_get_state(m_context);
        return s == PA_CONTEXT_READY || s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED;
    }

    // Called with the loop locked.
    void armDeadline()
    {
        m_timedOut = false;
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), kBoundUsec);
        // One time event serves each session; it is restarted for each operation rather than
        // created again.
        if (m_deadline)
            api->time_restart(m_deadline, &when);
        else
            m_deadline = api->time_new(api, &when, &PulseSession::onDeadline, this);
    }

    void waitFor(pa_operation *op)
    {
        // A null operation means the request failed, so the caller keeps its default result.
        if (!op)
            return;
        // The wait loops because any callback, a state change included, wakes the waiter.
        while (!m_timedOut && pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        // On timeout the running operation is cancelled, so its callback no longer reaches this
        // session.
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }

    static void onState(pa_context *, void *self)
    {
        pa_threaded_mainloop_signal(static_cast<PulseSession *>(self)->m_loop, 0);
    }
    static void onDeadline(pa_mainloop_api *, pa_time_event *, const timeval *, void *self)
    {
        auto *session = static_cast<PulseSession *>(self);
        session->m_timedOut = true;
        pa_threaded_mainloop_signal(session->m_loop, 0);
    }
    static void onSuccess(pa_context *, int success, void *self)
    {
        auto *session = static_cast<PulseSession *>(self);
        session->m_success = success != 0;
        pa_threaded_mainloop_signal(session->m_loop, 0);
    }
    // Called once with the record and once more with eol set. Only the record is copied, and both
    // calls wake the waiter.
    template <typename Info>
    static void onInfo(const Info *info, int eol, void *self)
    {
        auto *session = static_cast<PulseSession *>(self);
        if (eol == 0 && info) {
            session->m_state.found = true;
            session->m_state.muted = info->mute != 0;
            session->m_state.volume = info->volume;
        }
        pa_threaded_mainloop_signal(session->m_loop, 0);
    }
    static void onSource(pa_context *, const pa_source_info *info, int eol, void *self)
    {
        onInfo(info, eol, self);
    }
    static void onSink(pa_context *, const pa_sink_info *info, int eol, void *self)
    {
        onInfo(info, eol, self);
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_time_event *m_deadline = nullptr;
    bool m_ready = false;
    bool m_timedOut = false;
    bool m_success = false;
    DeviceState m_state;
};

// Operations run one at a time, in the order they were asked for.
QThreadPool &pulsePool()
{
    // A single thread gives the one-at-a-time order. Idle threads expire after 5 s.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

const char *deviceName(Device device)
{
    return device == Device::Source ? "microphone" : "sound output";
}

using Change = std::function<bool(PulseSession &, const DeviceState &)>;

// The task copies device and change and uses no VolumeController state.
QFuture<bool> runOnDevice(Device device, Change change)
{
    return QtConcurrent::run(&pulsePool(), [device, change] {
        // A fresh connection for each operation, torn down when the task returns.
        PulseSession session;
        if (!session.ready()) {
            qInfo("Sound server unavailable: %s control skipped", deviceName(device));
            return false;
        }
        // The current state is read first, so each change is relative to it.
        const DeviceState state = session.query(device);
        if (!state.found) {
            qInfo("No default %s: control skipped", deviceName(device));
            return false;
        }
        return change(session, state);
    });
}

QFuture<bool> toggleMute(Device device)
{
    return runOnDevice(device, [device](PulseSession &session, const DeviceState &state) {
        return session.setMute(device, !state.muted);
    });
}

pa_volume_t percentToVolume(int percent)
{
    // percent is clamped to 0..100 first. For example, 5 % of PA_VOLUME_NORM (65536) gives 327680
    // / 100 = 3276.
    return static_cast<pa_volume_t>(qBound(0, percent, 100) * qint64(PA_VOLUME_NORM) / 100);
}

// Steps stay between silence and the server's normal (100 %) volume.
QFuture<bool> stepVolume(Device device, int percent)
{
    return runOnDevice(device, [device, percent](PulseSession &session, const DeviceState &state) {
        pa_cvolume volume = state.volume;
        const pa_volume_t step = percentToVolume(qAbs(percent));
        // inc_clamp raises the loudest channel by step, at most to PA_VOLUME_NORM, and scales the
        // other channels with it. dec lowers it, but not below silence.
        if (percent >= 0)
            pa_cvolume_inc_clamp(&volume, step, PA_VOLUME_NORM);
        else
            pa_cvolume_dec(&volume, step);
        return session.setVolume(device, volume);
    });
}

} // namespace

VolumeController::VolumeController(QObject *parent) : QObject(parent) {}

QFuture<bool> VolumeController::toggleMicrophoneMute()
{
    return toggleMute(Device::Source);
}

QFuture<bool> VolumeController::increaseMicrophoneVolume(int percent)
{
    // qAbs fixes the sign whatever the caller passes, so a negative percent still raises the
    // volume.
    return stepVolume(Device::Source, qAbs(percent));
}

QFuture<bool> VolumeController::decreaseMicrophoneVolume(int percent)
{
    // The forced negative sign makes stepVolume lower the volume for any input.
    return stepVolume(Device::Source, -qAbs(percent));
}

QFuture<bool> VolumeController::toggleOutputMute()
{
    return toggleMute(Device::Sink);
}

QFuture<bool> VolumeController::increaseOutputVolume(int percent)
{
    return stepVolume(Device::Sink, qAbs(percent));
}

QFuture<bool> VolumeController::decreaseOutputVolume(int percent)
{
    return stepVolume(Device::Sink, -qAbs(percent));
}
