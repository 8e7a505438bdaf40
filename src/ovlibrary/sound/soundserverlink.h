#pragma once

#include <QList>
#include <QString>

#include <functional>

struct pa_context;
struct pa_mainloop_api;
struct pa_threaded_mainloop;
struct pa_time_event;

// Our own connection to the sound server (PulseAudio's protocol, which
// PipeWire serves too), on libpulse's threaded main loop: the soundboard's
// sounds play through it. It is made when the first sound needs it, and made
// again when a sound needs it after the server went away, so that sounds
// come back with the server, as quick as before. Nothing here waits for the
// server: what needs the connection is called once it is there, or told
// that it is not. Any thread; callbacks run with the link's lock held.
class SoundServerLink
{
public:
    // How long the server has to take a connection.
    static constexpr int kConnectMs = 5000;

    // Called with the connection, or with null and the reason when the
    // server was not reached.
    using Ready = std::function<void(pa_context *context, const QString &error)>;

    // Made on first use; never destroyed (a sound thread left behind may
    // still hold a stream at the end).
    static SoundServerLink *instance();

    // Calls `ready` at once on this thread when connected, else on the
    // link's thread once connected or given up; the link's lock is held.
    void whenReady(Ready ready);
    void lock();
    void unlock();
    // The main loop's, for the timers of what uses the connection.
    pa_mainloop_api *api() const;
    // Connections made so far; for the tests.
    int connections();

    // At the end of the program, once no stream is left: disconnects and
    // stops the link's thread. Nothing may use the link after it.
    static void close();

private:
    SoundServerLink();
    void connectLocked();
    void giveUpLocked(const QString &error);
    void dropContextLocked();
    static void stateChanged(pa_context *context, void *link);
    static void timedOut(struct pa_mainloop_api *api, pa_time_event *event, const struct timeval *time,
                         void *link);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_time_event *m_timeout = nullptr;
    QList<Ready> m_waiting;
    int m_connections = 0;
    bool m_closed = false;
};
