/*
 * Plays one SoundClip at a time through a PulseAudio playback stream, driven on the sound server
 * link's thread. play() makes a Stream, registers it by serial in a process-wide table and, once
 * the link has a context, connects it. The server's callbacks find the Stream by serial, feed it
 * samples from the clip scaled by the volume, and queue Started, Finished or Failed back to the
 * player, where onReport turns them into signals. release() marks the Stream closed, drops it from
 * the table and tears down its server stream under the link's lock, so later callbacks find
 * nothing.
 */
#include "ovlibrary/sound/soundclipplayer.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>

#include <QHash>
#include <QMetaObject>

#include <atomic>
#include <cmath>
#include <utility>

#include "ovlibrary/sound/soundserverlink.h"

namespace {

enum Report { Started, Finished, Failed };

// How soon samples still being decoded are looked for again while the
// output waits for them.
constexpr int kRetryMs = 10;
// What the server gathers before it starts to play, and again after it ran
// dry: a little, so that the start is not held back.
constexpr int kPrebufferMs = 20;

// Starts at 1 and only grows, so the tag of a stream closed since never names a later one.
std::atomic<quint64> nextSerial{1};

pa_usec_t usec(int ms)
{
    return pa_usec_t(ms) * 1000;
}

} // namespace

// Shared by the player and the whenReady callback, so it outlives a release() that comes before
// the link is ready; the table holds its address only until close().
struct SoundClipPlayer::Stream
{
    SoundClipPlayer *player = nullptr;
    quint64 serial = 0;
    bool loop = false;
    std::atomic<float> volume{1.0f};
    // Under the link's lock from here on.
    std::shared_ptr<SoundClip> clip;
    // Empty for the server's default output.
    QByteArray sink;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_time_event *retry = nullptr;
    pa_time_event *openTimeout = nullptr;
    // Bytes read of a whole clip; set back to 0 when a loop wraps.
    qint64 position = 0;
    bool ready = false;
    bool draining = false;
    // Set once the fallback to the default output was tried, so it happens at most once.
    bool triedDefault = false;
    // The sink changed before the stream was ready; move() runs on READY.
    bool moveWhenReady = false;
    // The player let go of it: nothing more is reported.
    bool closed = false;
};

// The libraries' callbacks, on the link's thread with its lock held. They
// are given a stream's serial, not the stream: one closed since is not
// found in `open` and the callback does nothing.
struct StreamCallbacks
{
    using Stream = SoundClipPlayer::Stream;

    static QHash<quint64, Stream *> &open()
    {
        static auto *streams = new QHash<quint64, Stream *>;
        return *streams;
    }
    // The serial, not the address, is the callbacks' userdata, so a callback for a stream closed
    // since finds nothing in open().
    static void *tag(const Stream *stream) { return reinterpret_cast<void *>(quintptr(stream->serial)); }
    static Stream *find(void *tag) { return open().value(quint64(quintptr(tag)), nullptr); }

    // Queued, so the player handles it on its own thread after the link's lock is let go; onReport
    // drops it when the player has moved on to another serial.
    static void report(Stream *stream, Report what, const QString &reason = QString())
    {
        if (stream->closed)
            return;
        SoundClipPlayer *player = stream->player;
        const quint64 serial = stream->serial;
        QMetaObject::invokeMethod(
            player, [player, serial, what, reason] { player->onReport(serial, what, reason); },
            Qt::QueuedConnection);
    }

    static QString serverError(const Stream *stream)
    {
        return QString::fromUtf8(pa_strerror(pa_context_errno(stream->context)));
    }

    static void freeTimer(pa_time_event *&event)
    {
        if (event)
            SoundServerLink::instance()->api()->time_free(std::exchange(event, nullptr));
    }

    static void closeServerStream(Stream *stream)
    {
        // Timers go first, so neither retry nor openTimedOut runs for a stream whose server stream
        // is gone.
        freeTimer(stream->retry);
        freeTimer(stream->openTimeout);
        pa_stream *server = std::exchange(stream->stream, nullptr);
        if (!server)
            return;
        // No more feeding from here on, whichever way the stream ends.
        pa_stream_set_write_callback(server, nullptr, nullptr);
        // A stream the server has not made yet cannot be disconnected: it is
        // ended once made, and kept until then.
        if (pa_stream_get_state(server) == PA_STREAM_CREATING) {
            // The reference passes to endOnceMade: it disconnects on READY, which leads to
            // TERMINATED, where the reference is dropped.
            pa_stream_set_state_callback(server, &StreamCallbacks::endOnceMade, nullptr);
            return;
        }
        pa_stream_set_state_callback(server, nullptr, nullptr);
        pa_stream_disconnect(server);
        pa_stream_unref(server);
    }

    static void endOnceMade(pa_stream *server, void *)
    {
        switch (pa_stream_get_state(server)) {
        case PA_STREAM_READY:
            pa_stream_disconnect(server);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            pa_stream_set_state_callback(server, nullptr, nullptr);
            pa_stream_unref(server);
            break;
        default:
            break;
        }
    }

    static void close(Stream *stream)
    {
        stream->closed = true;
        open().remove(stream->serial);
        closeServerStream(stream);
        // A window's worker stops once no one reads it.
        stream->clip.reset();
    }

    static void connect(Stream *stream, pa_context *context)
    {
        stream->context = context;
        const QAudioFormat &format = stream->clip->format();
        // The rate and channel count are clamped into the spec's field ranges before
        // pa_sample_spec_valid judges them; e.g. 0 channels is rejected and reported as a failure.
        const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(qMax(0, format.sampleRate())),
                                  uint8_t(qBound(0, format.channelCount(), 255))};
        if (!pa_sample_spec_valid(&spec)) {
            report(stream, Failed, QStringLiteral("no output takes the sound's format"));
            return;
        }
        pa_stream *server = pa_stream_new(context, "Sound", &spec, nullptr);
        if (!server) {
            report(stream, Failed, serverError(stream));
            return;
        }
        stream->stream = server;
        pa_stream_set_state_callback(server, &StreamCallbacks::stateChanged, tag(stream));
        pa_stream_set_write_callback(server, &StreamCallbacks::writable, tag(stream));
        // tlength keeps kLatencyMs in the server and prebuf only kPrebufferMs; -1 leaves
        // maxlength, minreq and fragsize to the server. E.g. at 48000 Hz stereo, 20 ms of
        // prebuffer is 3840 bytes.
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = uint32_t(pa_usec_to_bytes(usec(SoundClipPlayer::kLatencyMs), &spec));
        buffer.prebuf = uint32_t(pa_usec_to_bytes(usec(kPrebufferMs), &spec));
        buffer.minreq = uint32_t(-1);
        buffer.fragsize = uint32_t(-1);
        const char *sink = stream->sink.isEmpty() ? nullptr : stream->sink.constData();
        if (pa_stream_connect_playback(server, sink, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
            report(stream, Failed, serverError(stream));
            return;
        }
        // Armed once the connect request went out; READY frees it, and if it fires first the
        // stream fails.
        stream->openTimeout = pa_context_rttime_new(context, pa_rtclock_now() + usec(SoundClipPlayer::kOpenMs),
                                                    &StreamCallbacks::openTimedOut, tag(stream));
    }

    static void stateChanged(pa_stream *server, void *tag)
    {
        Stream *stream = find(tag);
        if (!stream)
            return;
        switch (pa_stream_get_state(server)) {
        case PA_STREAM_READY:
            stream->ready = true;
            freeTimer(stream->openTimeout);
            report(stream, Started);
            if (stream->moveWhenReady)
                move(stream);
            // A write callback before READY was ignored by feed(), so what the server can take now
            // is written at once.
            feed(stream, pa_stream_writable_size(server));
            break;
        case PA_STREAM_FAILED:
            failed(stream);
            break;
        default:
            break;
        }
    }

    // An output gone since it was chosen: the default one plays instead.
    static void failed(Stream *stream)
    {
        const int error = pa_context_errno(stream->context);
        const QString reason = serverError(stream);
        closeServerStream(stream);
        // Only before the stream ever played, only for a missing output, and only once: the same
        // Stream reconnects to the default output, and a failure after that is reported.
        if (!stream->ready && error == PA_ERR_NOENTITY && !stream->sink.isEmpty() && !stream->triedDefault) {
            stream->triedDefault = true;
            stream->sink.clear();
            connect(stream, stream->context);
            return;
        }
        report(stream, Failed, reason);
    }

    static void openTimedOut(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *tag)
    {
        Stream *stream = find(tag);
        if (!stream)
            return;
        // The fired event is freed here and its field cleared, so closeServerStream does not free
        // it again.
        api->time_free(event);
        stream->openTimeout = nullptr;
        closeServerStream(stream);
        report(stream, Failed,
               QStringLiteral("the sound server did not open a stream within %1 s").arg(SoundClipPlayer::kOpenMs / 1000));
    }

    static void writable(pa_stream *, size_t bytes, void *tag)
    {
        if (Stream *stream = find(tag))
            feed(stream, bytes);
    }

    static void retry(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *tag)
    {
        Stream *stream = find(tag);
        if (!stream)
            return;
        api->time_free(event);
        stream->retry = nullptr;
        if (stream->stream)
            feed(stream, pa_stream_writable_size(stream->stream));
    }

    // Copies from the clip; a looping whole clip goes on from its start.
    static qint64 readClip(Stream *stream, char *to, qint64 bytes)
    {
        SoundClip &clip = *stream->clip;
        qint64 total = 0;
        while (total < bytes) {
            const qint64 got = clip.read(stream->position, to + total, bytes - total);
            stream->position += got;
            total += got;
            if (got > 0)
                continue;
            // Wraps only a looping whole clip that is finished, not empty and fully read; one
            // still decoding waits instead. E.g. a 2000-byte clip at 1600 asked for 1000 reads
            // 400, then 600 from position 0.
            const bool wrap = stream->loop && clip.kind() == SoundClip::Kind::Whole && clip.finished()
                && clip.bytes() > 0 && stream->position >= clip.bytes();
            if (!wrap)
                break;
            stream->position = 0;
        }
        return total;
    }

    static bool clipEnded(const Stream *stream)
    {
        const SoundClip &clip = *stream->clip;
        if (clip.kind() == SoundClip::Kind::Window)
            return clip.drained();
        // A looping whole clip with bytes never ends; an empty finished one ends at once, looping
        // or not.
        return clip.finished() && stream->position >= clip.bytes() && !(stream->loop && clip.bytes() > 0);
    }

    static void scale(void *data, qint64 bytes, float volume)
    {
        // At full volume the samples are written as they came.
        if (volume >= 0.9999f)
            return;
        auto *samples = static_cast<qint16 *>(data);
        for (qint64 i = 0; i < bytes / 2; ++i)
            samples[i] = qint16(std::lrint(samples[i] * volume));
    }

    // Writes what the clip has, up to `room`; waits for what is still being
    // decoded by looking again shortly, and drains the stream at the end.
    static void feed(Stream *stream, size_t room)
    {
        // Nothing is written before READY, after the drain began, or once close() dropped the
        // clip.
        if (!stream->stream || !stream->ready || stream->draining || !stream->clip)
            return;
        const size_t frame = size_t(qMax(1, stream->clip->format().bytesPerFrame()));
        bool dry = false;
        while (room >= frame) {
            void *data = nullptr;
            size_t size = room;
            if (pa_stream_begin_write(stream->stream, &data, &size) < 0 || !data)
                break;
            // The server may offer more than asked; trimmed to `room` and to whole frames, e.g.
            // 1002 bytes of 4-byte frames becomes 1000.
            size = qMin(size, room);
            size -= size % frame;
            if (size == 0) {
                pa_stream_cancel_write(stream->stream);
                break;
            }
            const qint64 got = readClip(stream, static_cast<char *>(data), qint64(size));
            // Nothing has come yet: the buffer is given back and, unless the clip has ended, a
            // retry after kRetryMs looks again.
            if (got <= 0) {
                pa_stream_cancel_write(stream->stream);
                dry = true;
                break;
            }
            scale(data, got, stream->volume);
            pa_stream_write(stream->stream, data, size_t(got), nullptr, 0, PA_SEEK_RELATIVE);
            room -= size_t(got);
        }
        // At most one retry timer at a time; the write callback may also feed meanwhile.
        if (clipEnded(stream))
            drain(stream);
        else if (dry && !stream->retry)
            stream->retry = pa_context_rttime_new(stream->context, pa_rtclock_now() + usec(kRetryMs),
                                                  &StreamCallbacks::retry, tag(stream));
    }

    static void drain(Stream *stream)
    {
        // Set first so feed() writes nothing more; success is reported from drained(), a drain
        // that cannot start as a failure.
        stream->draining = true;
        pa_operation *operation = pa_stream_drain(stream->stream, &StreamCallbacks::drained, tag(stream));
        if (operation)
            pa_operation_unref(operation);
        else
            report(stream, Failed, serverError(stream));
    }

    static void drained(pa_stream *, int success, void *tag)
    {
        Stream *stream = find(tag);
        if (stream && success)
            report(stream, Finished);
    }

    // Moves the playing stream to the output chosen now; the default one
    // is asked of the server first.
    static void move(Stream *stream)
    {
        stream->moveWhenReady = false;
        pa_operation *operation = nullptr;
        // With no sink named, the default sink's name is asked first, and serverInfo moves the
        // stream to it.
        if (stream->sink.isEmpty())
            operation = pa_context_get_server_info(stream->context, &StreamCallbacks::serverInfo, tag(stream));
        else
            operation = pa_context_move_sink_input_by_name(stream->context, pa_stream_get_index(stream->stream),
                                                           stream->sink.constData(), nullptr, nullptr);
        if (operation)
            pa_operation_unref(operation);
    }

    static void serverInfo(pa_context *context, const pa_server_info *info, void *tag)
    {
        Stream *stream = find(tag);
        if (!stream || !stream->stream || !info || !info->default_sink_name)
            return;
        pa_operation *operation = pa_context_move_sink_input_by_name(
            context, pa_stream_get_index(stream->stream), info->default_sink_name, nullptr, nullptr);
        if (operation)
            pa_operation_unref(operation);
    }
};

SoundClipPlayer::SoundClipPlayer(QObject *parent) : QObject(parent) {}

SoundClipPlayer::~SoundClipPlayer()
{
    release();
}

void SoundClipPlayer::play(std::shared_ptr<SoundClip> clip, const QByteArray &sink, float volume, bool loop)
{
    // Any earlier stream is closed first: a player holds at most one.
    release();
    auto stream = std::make_shared<Stream>();
    stream->player = this;
    stream->serial = nextSerial++;
    stream->loop = loop;
    stream->volume = volume;
    stream->clip = std::move(clip);
    stream->sink = sink;
    m_stream = stream;
    SoundServerLink *link = SoundServerLink::instance();
    // Registered under the link's lock, since the callbacks read the table on the link's thread.
    link->lock();
    StreamCallbacks::open().insert(stream->serial, stream.get());
    link->unlock();
    // The lambda holds the Stream, so it is still there when the link answers after a stop;
    // `closed` makes it do nothing then.
    link->whenReady([stream](pa_context *context, const QString &error) {
        if (stream->closed)
            return;
        if (!context)
            StreamCallbacks::report(stream.get(), Failed, error);
        else
            StreamCallbacks::connect(stream.get(), context);
    });
}

void SoundClipPlayer::stop()
{
    release();
}

void SoundClipPlayer::setVolume(float volume)
{
    if (m_stream)
        m_stream->volume = volume;
}

void SoundClipPlayer::setSink(const QByteArray &sink)
{
    if (!m_stream)
        return;
    SoundServerLink *link = SoundServerLink::instance();
    link->lock();
    // A stream not ready yet moves on READY; one not connected yet also connects to the new sink.
    if (m_stream->sink != sink) {
        m_stream->sink = sink;
        if (m_stream->stream && m_stream->ready)
            StreamCallbacks::move(m_stream.get());
        else
            m_stream->moveWhenReady = true;
    }
    link->unlock();
}

void SoundClipPlayer::release()
{
    // Taken first, so a report arriving after the release finds no stream and is dropped.
    const std::shared_ptr<Stream> stream = std::exchange(m_stream, nullptr);
    if (!stream)
        return;
    SoundServerLink *link = SoundServerLink::instance();
    link->lock();
    StreamCallbacks::close(stream.get());
    link->unlock();
}

void SoundClipPlayer::onReport(quint64 serial, int report, const QString &reason)
{
    // Reports of a stream released or replaced since are told apart by serial and dropped.
    if (!m_stream || m_stream->serial != serial)
        return;
    switch (report) {
    case Started:
        emit started();
        break;
    case Finished: {
        // The length is taken before release() drops the clip.
        const qint64 lengthMs = m_stream->clip ? m_stream->clip->durationMs() : 0;
        release();
        emit finished(lengthMs);
        break;
    }
    default:
        release();
        emit failed(reason);
        break;
    }
}
