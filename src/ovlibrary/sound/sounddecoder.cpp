#include "ovlibrary/sound/sounddecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <utility>

namespace {

constexpr int kBytesPerSample = 2;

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

class Decoding
{
public:
    bool run(const QString &path, DecodedSound *sound);
    QString error;

private:
    bool open(const QString &path);
    bool openDecoder();
    bool decodePackets();
    bool send(const AVPacket *packet);
    bool drain();
    bool append(const AVFrame *frame);
    bool prepareResampler(const AVFrame *frame);
    bool convert(const uint8_t **input, int inputSamples);
    bool fail(const QString &why);

    FormatPtr format_;
    CodecPtr codec_;
    FramePtr frame_;
    ResamplerPtr resampler_;
    ChannelLayout resamplerInput_;
    int resamplerInputFormat_ = AV_SAMPLE_FMT_NONE;
    int resamplerInputRate_ = 0;
    int stream_ = -1;
    int outputChannels_ = 0;
    int outputRate_ = 0;
    // The last damaged packet skipped, for the reason when nothing decodes.
    int skippedError_ = 0;
    QByteArray pcm_;
};

bool Decoding::fail(const QString &why)
{
    error = why;
    return false;
}

bool Decoding::run(const QString &path, DecodedSound *sound)
{
    if (!open(path) || !openDecoder() || !decodePackets())
        return false;
    if (pcm_.isEmpty()) {
        return fail(skippedError_ ? QStringLiteral("no audio decoded: ") + libraryError(skippedError_)
                                  : QStringLiteral("no audio decoded"));
    }
    QAudioFormat format;
    format.setSampleRate(outputRate_);
    format.setChannelCount(outputChannels_);
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelConfig(QAudioFormat::defaultChannelConfigForChannelCount(outputChannels_));
    sound->format = format;
    sound->pcm = std::move(pcm_);
    return true;
}

bool Decoding::open(const QString &path)
{
    // Local files only: a playlist or a name with a scheme must not reach out.
    Dictionary options;
    av_dict_set(&options.entries, "protocol_whitelist", "file", 0);
    AVFormatContext *context = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int opened = avformat_open_input(&context, name.constData(), nullptr, &options.entries);
    if (opened < 0)
        return fail(QStringLiteral("cannot open: ") + libraryError(opened));
    format_.reset(context);
    const int found = avformat_find_stream_info(context, nullptr);
    if (found < 0)
        return fail(QStringLiteral("cannot read the streams: ") + libraryError(found));
    return true;
}

bool Decoding::openDecoder()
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
    if (!codec_ || !frame_)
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

bool Decoding::decodePackets()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return fail(QStringLiteral("out of memory"));
    for (;;) {
        const int read = av_read_frame(format_.get(), packet.get());
        if (read < 0) {
            // A truncated or damaged tail ends the sound where it breaks.
            if (read != AVERROR_EOF)
                skippedError_ = read;
            break;
        }
        const bool sent = packet->stream_index != stream_ || send(packet.get());
        av_packet_unref(packet.get());
        if (!sent)
            return false;
    }
    if (!send(nullptr))
        return false;
    return !resampler_ || convert(nullptr, 0);
}

// A null packet flushes the decoder.
bool Decoding::send(const AVPacket *packet)
{
    const int sent = avcodec_send_packet(codec_.get(), packet);
    if (sent == AVERROR_INVALIDDATA) {
        // A damaged packet is skipped, as players do.
        skippedError_ = sent;
        return true;
    }
    if (sent < 0)
        return fail(QStringLiteral("cannot decode: ") + libraryError(sent));
    return drain();
}

bool Decoding::drain()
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

bool Decoding::append(const AVFrame *frame)
{
    if (!prepareResampler(frame))
        return false;
    return convert(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
}

// The output is fixed by the first frame; a later change of the input's
// layout, sample format or rate gets a resampler of its own.
bool Decoding::prepareResampler(const AVFrame *frame)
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
    if (resampler_ && !convert(nullptr, 0))
        return false;
    if (!outputRate_) {
        outputRate_ = frame->sample_rate;
        outputChannels_ = input.layout.nb_channels == 1 ? 1 : 2;
    }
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
    return true;
}

// Null input drains what the resampler still holds.
bool Decoding::convert(const uint8_t **input, int inputSamples)
{
    const int room = swr_get_out_samples(resampler_.get(), inputSamples);
    if (room < 0)
        return fail(QStringLiteral("cannot convert the samples: ") + libraryError(room));
    const qint64 roomBytes = qint64(room) * outputChannels_ * kBytesPerSample;
    if (roomBytes > SoundDecoder::kMaxPcmBytes)
        return fail(QStringLiteral("the decoded sound is too large"));
    const qsizetype before = pcm_.size();
    pcm_.resize(before + qsizetype(roomBytes));
    uint8_t *output[] = {reinterpret_cast<uint8_t *>(pcm_.data() + before)};
    const int converted = swr_convert(resampler_.get(), output, room, input, inputSamples);
    if (converted < 0)
        return fail(QStringLiteral("cannot convert the samples: ") + libraryError(converted));
    pcm_.resize(before + qsizetype(converted) * outputChannels_ * kBytesPerSample);
    if (pcm_.size() > SoundDecoder::kMaxPcmBytes)
        return fail(QStringLiteral("the decoded sound is too large"));
    return true;
}

} // namespace

qint64 DecodedSound::durationMs() const
{
    return format.durationForBytes(qint32(pcm.size())) / 1000;
}

bool SoundDecoder::decode(const QString &path, DecodedSound *sound, QString *error)
{
    const QFileInfo file(path);
    QString reason;
    if (!file.isFile() || !file.isReadable())
        reason = QStringLiteral("not a readable file");
    else if (file.size() > kMaxFileBytes)
        reason = QStringLiteral("the file is too large");
    if (reason.isEmpty()) {
        quietLibraryLog();
        Decoding decoding;
        // An absolute name never reads as a protocol ("name:..." would).
        if (decoding.run(file.absoluteFilePath(), sound))
            return true;
        reason = decoding.error;
    }
    if (error)
        *error = reason;
    return false;
}
