#pragma once

#include <QByteArray>
#include <QString>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <atomic>
#include <thread>

// Sets a sink's volume back and forth, as fast as the sound server takes
// it, while the object lives: each change is an event the server sends to
// every client that follows its outputs, whose own thread then asks about
// the sink and reads the answer. A client of its own (libpulse), as pactl
// would be far too slow. Needs libpulse linked.
class VolumeChurn
{
public:
    explicit VolumeChurn(const QString &sink) : m_sink(sink.toUtf8())
    {
        m_thread = std::thread([this] { run(); });
    }
    ~VolumeChurn()
    {
        m_stop = true;
        m_thread.join();
    }
    VolumeChurn(const VolumeChurn &) = delete;
    VolumeChurn &operator=(const VolumeChurn &) = delete;

    // Changes the server has made so far.
    int changes() const { return m_changes; }

private:
    // One round of the loop, never longer than 100 ms: the stop is seen.
    static bool step(pa_mainloop *loop)
    {
        return pa_mainloop_prepare(loop, 100000) >= 0 && pa_mainloop_poll(loop) >= 0
               && pa_mainloop_dispatch(loop) >= 0;
    }

    void run()
    {
        pa_mainloop *loop = pa_mainloop_new();
        pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "volume churn");
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
            while (!m_stop && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))
                   && pa_context_get_state(context) != PA_CONTEXT_READY && step(loop)) {
            }
            for (int round = 0; !m_stop && pa_context_get_state(context) == PA_CONTEXT_READY; ++round) {
                pa_cvolume volume;
                // One value for all the sink's channels, as pactl sends it.
                pa_cvolume_set(&volume, 1, round % 2 == 0 ? PA_VOLUME_NORM / 2 : PA_VOLUME_NORM * 3 / 5);
                const auto done = [](pa_context *, int success, void *self) {
                    if (success)
                        ++static_cast<VolumeChurn *>(self)->m_changes;
                };
                pa_operation *operation =
                    pa_context_set_sink_volume_by_name(context, m_sink.constData(), &volume, done, this);
                if (!operation)
                    break;
                bool running = true;
                while (running && !m_stop && pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
                    running = step(loop);
                pa_operation_unref(operation);
                if (!running)
                    break;
            }
            pa_context_disconnect(context);
        }
        pa_context_unref(context);
        pa_mainloop_free(loop);
    }

    const QByteArray m_sink;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_changes{0};
    std::thread m_thread;
};
