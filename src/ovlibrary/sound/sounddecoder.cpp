#include "ovlibrary/sound/sounddecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <mutex>
#include <utility>

namespace {

constexpr int kBytesPerSample = 2;
// The demuxers of the containers the sound panel offers: mp3, wav, aiff,
// flac, and "mov" for mp4, m4a, m4b, m4p and mov. A playlist, a
// concatenation or anything else that opens other files is not among them.
constexpr char kFormats[] = "wav,mp3,mov,aiff,flac";
// One conversion may widen a packet only so far: a rate so low that its
// packets resample to more than this is refused instead.
constexpr qint64 kMaxConvertBytes = 8 * 1024 * 1024;

struct FormatCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct ResamplerFreer
{
    void operator()(SwrContext *resampler) const { swr_free(&resampler); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;

// Owns the map a custom-order layout may allocate.
struct ChannelLayout
{
    AVChannelLayout layout{};

    ChannelLayout() = default;
    ChannelLayout(const ChannelLayout &) = delete;
    ChannelLayout &operator=(const ChannelLayout &) = delete;
    ~ChannelLayout() { av_channel_layout_uninit(&layout); }
};

struct Dictionary
{
    AVDictionary *entries = nullptr;

    Dictionary() = default;
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;
    ~Dictionary() { av_dict_free(&entries); }
};

QString libraryError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Damaged or foreign files make the libraries log per packet; the reason
// comes back through the error instead.
void quietLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

class SoundDecoder::Decoding
{
public:
    bool open(const QString &path);
    bool decodeSome(QByteArray *out, qint64 minBytes);
    bool rewind();
    qint64 expectedBytes(bool *exact) const;
    QAudioFormat format() const;

    std::atomic<bool> cancelled{false};
    QString error;
    bool gaveUp = false;

private:
    static int interrupted(void *opaque);
    bool openInput(const QString &path);
    bool openDecoder();
    bool chooseOutput();
    bool readPacket(AVPacket *packet);
    bool finishStream();
    bool send(const AVPacket *packet);
    bool drain();
    bool append(const AVFrame *frame);
    bool prepareResampler(const AVFrame *frame);
    bool convert(const uint8_t **input, int inputSamples);
    bool flushResampler();
    bool fail(const QString &why);
    bool failRead(int code);

    FormatPtr format_;
    CodecPtr codec_;
    FramePtr frame_;
    PacketPtr packet_;
    ResamplerPtr resampler_;
    ChannelLayout resamplerInput_;
    int resamplerInputFormat_ = AV_SAMPLE_FMT_NONE;
    int resamplerInputRate_ = 0;
    // Samples into and out of the resampler since it was made.
    qint64 resampledIn_ = 0;
    qint64 resampledOut_ = 0;
    int stream_ = -1;
    int outputChannels_ = 0;
    int outputRate_ = 0;
    bool ended_ = false;
    // When the file last made progress (steady clock, ms); read by the
    // libraries' interrupt check.
    std::atomic<qint64> progressAt_{0};
    // The last damaged packet skipped, for the reason when nothing decodes.
    int skippedError_ = 0;
    qint64 decodedBytes_ = 0;
    QByteArray *out_ = nullptr;
};

int SoundDecoder::Decoding::interrupted(void *opaque)
{
    const auto *decoding = static_cast<const Decoding *>(opaque);
    return decoding->cancelled || nowMs() - decoding->progressAt_ > kStallMs ? 1 : 0;
}

bool SoundDecoder::Decoding::fail(const QString &why)
{
    error = why;
    return false;
}

bool SoundDecoder::Decoding::failRead(int code)
{
    gaveUp = code == AVERROR_EXIT;
    if (cancelled)
        return fail(QStringLiteral("cancelled"));
    if (code == AVERROR_EXIT)
        return fail(QStringLiteral("the file did not read within %1 s").arg(kStallMs / 1000));
    return fail(QStringLiteral("cannot read: ") + libraryError(code));
}

bool SoundDecoder::Decoding::open(const QString &path)
{
    quietLibraryLog();
    progressAt_ = nowMs();
    return openInput(path) && openDecoder() && chooseOutput();
}

bool SoundDecoder::Decoding::openInput(const QString &path)
{
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return fail(QStringLiteral("out of memory"));
    context->interrupt_callback = {&Decoding::interrupted, this};
    // Local files only, in the containers offered: a name with a scheme or
    // a playlist must not reach out, nor open itself again.
    Dictionary options;
    av_dict_set(&options.entries, "protocol_whitelist", "file", 0);
    av_dict_set(&options.entries, "format_whitelist", kFormats, 0);
    // Every container offered names its streams' layout in its header or
    // first frames: reading more only delays the first sample, by a quarter
    // of a second on a disk that reads 1 MB/s.
    av_dict_set(&options.entries, "probesize", "32768", 0);
    av_dict_set(&options.entries, "analyzeduration", "100000", 0);
    const QByteArray name = QFile::encodeName(path);
    // Frees the context when it fails.
    const int opened = avformat_open_input(&context, name.constData(), nullptr, &options.entries);
    if (opened < 0) {
        if (opened == AVERROR_EXIT)
            return failRead(opened);
        return fail(QStringLiteral("cannot open: ") + libraryError(opened));
    }
    format_.reset(context);
    const int found = avformat_find_stream_info(context, nullptr);
    if (found < 0) {
        if (found == AVERROR_EXIT)
            return failRead(found);
        return fail(QStringLiteral("cannot read the streams: ") + libraryError(found));
    }
    return true;
}

bool SoundDecoder::Decoding::openDecoder()
{
    const AVCodec *decoder = nullptr;
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND)
        return fail(QStringLiteral("no audio stream"));
    if (stream_ < 0)
        return fail(QStringLiteral("no decoder for the audio stream: ") + libraryError(stream_));
    // The demuxer then skips the other streams' packets (a video's pictures).
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (int(i) != stream_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream *stream = format_->streams[stream_];
    codec_.reset(avcodec_alloc_context3(decoder));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!codec_ || !frame_ || !packet_)
        return fail(QStringLiteral("out of memory"));
    int result = avcodec_parameters_to_context(codec_.get(), stream->codecpar);
    if (result >= 0) {
        codec_->pkt_timebase = stream->time_base;
        result = avcodec_open2(codec_.get(), decoder, nullptr);
    }
    if (result < 0)
        return fail(QStringLiteral("cannot start the decoder: ") + libraryError(result));
    return true;
}

// Fixed before the first sample, so that an output can be opened for it:
// the file's rate within what outputs take, mono or stereo.
bool SoundDecoder::Decoding::chooseOutput()
{
    const int rate = codec_->sample_rate;
    const int channels = codec_->ch_layout.nb_channels;
    if (rate <= 0)
        return fail(QStringLiteral("the audio stream has no sample rate"));
    if (channels <= 0)
        return fail(QStringLiteral("the audio stream has no channels"));
    outputRate_ = qBound(kMinRate, rate, kMaxRate);
    outputChannels_ = channels == 1 ? 1 : 2;
    return true;
}

QAudioFormat SoundDecoder::Decoding::format() const
{
    QAudioFormat format;
    format.setSampleRate(outputRate_);
    format.setChannelCount(outputChannels_);
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelConfig(QAudioFormat::defaultChannelConfigForChannelCount(outputChannels_));
    return format;
}

qint64 SoundDecoder::Decoding::expectedBytes(bool *exact) const
{
    if (exact)
        *exact = false;
    if (!format_ || stream_ < 0)
        return -1;
    const AVStream *stream = format_->streams[stream_];
    double seconds = -1;
    if (stream->duration > 0 && stream->time_base.den > 0)
        seconds = double(stream->duration) * av_q2d(stream->time_base);
    else if (format_->duration > 0)
        seconds = double(format_->duration) / AV_TIME_BASE;
    if (seconds < 0)
        return -1;
    if (exact)
        *exact = format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    return qint64(seconds * outputRate_) * outputChannels_ * kBytesPerSample;
}

bool SoundDecoder::Decoding::decodeSome(QByteArray *out, qint64 minBytes)
{
    if (ended_ || !error.isEmpty())
        return false;
    out_ = out;
    const qsizetype start = out->size();
    bool going = true;
    while (going && out->size() - start < minBytes) {
        progressAt_ = nowMs();
        going = readPacket(packet_.get());
    }
    out_ = nullptr;
    return going;
}

// One packet read and decoded; false at the end of the file or on a failure.
bool SoundDecoder::Decoding::readPacket(AVPacket *packet)
{
    const int read = av_read_frame(format_.get(), packet);
    if (read < 0) {
        if (read == AVERROR_EXIT)
            return failRead(read);
        // A truncated or damaged tail ends the sound where it breaks.
        if (read != AVERROR_EOF)
            skippedError_ = read;
        return finishStream();
    }
    const bool sent = packet->stream_index != stream_ || send(packet);
    av_packet_unref(packet);
    return sent;
}

// Flushes the decoder and the resampler; nothing more comes.
bool SoundDecoder::Decoding::finishStream()
{
    ended_ = true;
    if (send(nullptr))
        flushResampler();
    if (error.isEmpty() && skippedError_ && decodedBytes_ == 0)
        fail(QStringLiteral("no audio decoded: ") + libraryError(skippedError_));
    return false;
}

bool SoundDecoder::Decoding::rewind()
{
    if (!format_ || !error.isEmpty())
        return false;
    const AVStream *stream = format_->streams[stream_];
    const int64_t first = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    progressAt_ = nowMs();
    const int sought = av_seek_frame(format_.get(), stream_, first, AVSEEK_FLAG_BACKWARD);
    if (sought < 0)
        return fail(QStringLiteral("cannot go back to the start: ") + libraryError(sought));
    avcodec_flush_buffers(codec_.get());
    // Flushed at the end: the next samples get a resampler of their own.
    resampler_.reset();
    ended_ = false;
    return true;
}

// A null packet flushes the decoder.
bool SoundDecoder::Decoding::send(const AVPacket *packet)
{
    const int sent = avcodec_send_packet(codec_.get(), packet);
    if (sent == AVERROR_INVALIDDATA) {
        // A damaged packet is skipped, as players do.
        skippedError_ = sent;
        return true;
    }
    if (sent < 0 && !(packet == nullptr && sent == AVERROR_EOF))
        return fail(QStringLiteral("cannot decode: ") + libraryError(sent));
    return drain();
}

bool SoundDecoder::Decoding::drain()
{
    for (;;) {
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received == AVERROR_INVALIDDATA) {
            // The decoder drops the damaged packet; the next call moves on.
            skippedError_ = received;
            continue;
        }
        if (received < 0)
            return fail(QStringLiteral("cannot decode: ") + libraryError(received));
        const bool appended = append(frame_.get());
        av_frame_unref(frame_.get());
        if (!appended)
            return false;
    }
}

bool SoundDecoder::Decoding::append(const AVFrame *frame)
{
    if (!prepareResampler(frame))
        return false;
    return convert(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
}

// The output is fixed when the file opens; a change of the input's layout,
// sample format or rate gets a resampler of its own.
bool SoundDecoder::Decoding::prepareResampler(const AVFrame *frame)
{
    ChannelLayout input;
    // Layouts without channel names (some WAV files) get the usual ones, so
    // that more than two channels can still be mixed down.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&input.layout, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&input.layout, &frame->ch_layout) < 0)
        return fail(QStringLiteral("out of memory"));
    if (resampler_ && frame->format == resamplerInputFormat_ && frame->sample_rate == resamplerInputRate_
        && av_channel_layout_compare(&input.layout, &resamplerInput_.layout) == 0) {
        return true;
    }
    if (!flushResampler())
        return false;
    if (frame->sample_rate <= 0)
        return fail(QStringLiteral("a frame has no sample rate"));
    ChannelLayout output;
    av_channel_layout_default(&output.layout, outputChannels_);
    SwrContext *resampler = nullptr;
    int result = swr_alloc_set_opts2(&resampler, &output.layout, AV_SAMPLE_FMT_S16, outputRate_, &input.layout,
                                     AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    resampler_.reset(resampler);
    if (result >= 0)
        result = swr_init(resampler);
    if (result < 0) {
        resampler_.reset();
        return fail(QStringLiteral("cannot convert the samples: ") + libraryError(result));
    }
    av_channel_layout_uninit(&resamplerInput_.layout);
    resamplerInput_.layout = input.layout;
    input.layout = AVChannelLayout{};
    resamplerInputFormat_ = frame->format;
    resamplerInputRate_ = frame->sample_rate;
    resampledIn_ = 0;
    resampledOut_ = 0;
    return true;
}

// What the resampler still holds comes out. A filter needs some input
// before it gives any (a few samples at 8 Hz give nothing): silence is fed
// after the last sample, and what it adds is cut, so the sound keeps the
// length it had.
bool SoundDecoder::Decoding::flushResampler()
{
    if (!resampler_)
        return true;
    constexpr int kPadSamples = 256;
    const int channels = resamplerInput_.layout.nb_channels;
    uint8_t **silence = nullptr;
    if (av_samples_alloc_array_and_samples(&silence, nullptr, channels, kPadSamples,
                                           AVSampleFormat(resamplerInputFormat_), 0) < 0)
        return fail(QStringLiteral("out of memory"));
    av_samples_set_silence(silence, 0, kPadSamples, channels, AVSampleFormat(resamplerInputFormat_));
    const qint64 expected = resampledIn_ * outputRate_ / resamplerInputRate_;
    const qsizetype before = out_->size();
    const qint64 realIn = resampledIn_;
    bool converted = convert(const_cast<const uint8_t **>(silence), kPadSamples) && convert(nullptr, 0);
    av_freep(&silence[0]);
    av_freep(&silence);
    resampledIn_ = realIn;
    const qint64 frameBytes = qint64(outputChannels_) * kBytesPerSample;
    const qint64 extra = qMin<qint64>(resampledOut_ - expected, (out_->size() - before) / frameBytes);
    if (converted && extra > 0) {
        out_->chop(qsizetype(extra * frameBytes));
        decodedBytes_ -= extra * frameBytes;
        resampledOut_ -= extra;
    }
    return converted;
}

// Null input drains what the resampler still holds.
bool SoundDecoder::Decoding::convert(const uint8_t **input, int inputSamples)
{
    const int room = swr_get_out_samples(resampler_.get(), inputSamples);
    if (room < 0)
        return fail(QStringLiteral("cannot convert the samples: ") + libraryError(room));
    const qint64 roomBytes = qint64(room) * outputChannels_ * kBytesPerSample;
    if (roomBytes > kMaxConvertBytes)
        return fail(QStringLiteral("cannot convert the samples: the rate is too far from any output's"));
    QByteArray &out = *out_;
    const qsizetype before = out.size();
    out.resize(before + qsizetype(roomBytes));
    uint8_t *output[] = {reinterpret_cast<uint8_t *>(out.data() + before)};
    const int converted = swr_convert(resampler_.get(), output, room, input, inputSamples);
    if (converted < 0) {
        out.resize(before);
        return fail(QStringLiteral("cannot convert the samples: ") + libraryError(converted));
    }
    const qint64 convertedBytes = qint64(converted) * outputChannels_ * kBytesPerSample;
    out.resize(before + qsizetype(convertedBytes));
    decodedBytes_ += convertedBytes;
    resampledIn_ += inputSamples;
    resampledOut_ += converted;
    return true;
}

qint64 DecodedSound::durationMs() const
{
    return format.durationForBytes(qint32(qMin<qsizetype>(pcm.size(), INT32_MAX))) / 1000;
}

SoundDecoder::SoundDecoder() : d(std::make_unique<Decoding>()) {}

SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::open(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        d->error = QStringLiteral("not a readable file");
        return false;
    }
    // An absolute name never reads as a protocol ("name:..." would).
    return d->open(file.absoluteFilePath());
}

QAudioFormat SoundDecoder::format() const
{
    return d->format();
}

qint64 SoundDecoder::expectedBytes(bool *exact) const
{
    return d->expectedBytes(exact);
}

bool SoundDecoder::decodeSome(QByteArray *out, qint64 minBytes)
{
    return d->decodeSome(out, minBytes);
}

bool SoundDecoder::rewind()
{
    return d->rewind();
}

void SoundDecoder::cancel()
{
    d->cancelled = true;
}

QString SoundDecoder::error() const
{
    return d->error;
}

bool SoundDecoder::gaveUp() const
{
    return d->gaveUp;
}

bool SoundDecoder::decode(const QString &path, DecodedSound *sound, QString *error)
{
    constexpr qint64 kStep = 256 * 1024;
    SoundDecoder decoder;
    QByteArray pcm;
    bool exact = false;
    QString reason;
    if (!decoder.open(path)) {
        reason = decoder.error();
    } else if (decoder.expectedBytes(&exact) > kMaxPcmBytes && exact) {
        reason = QStringLiteral("the decoded sound is too large");
    } else {
        while (decoder.decodeSome(&pcm, kStep) && pcm.size() <= kMaxPcmBytes) {
        }
        reason = pcm.size() > kMaxPcmBytes ? QStringLiteral("the decoded sound is too large") : decoder.error();
        if (reason.isEmpty() && pcm.isEmpty())
            reason = QStringLiteral("no audio decoded");
    }
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    sound->format = decoder.format();
    sound->pcm = std::move(pcm);
    return true;
}
