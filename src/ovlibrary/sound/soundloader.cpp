#include "ovlibrary/sound/soundloader.h"

#include <atomic>
#include <thread>

#include "ovlibrary/sound/soundclipcache.h"
#include "ovlibrary/sound/sounddecoder.h"
#include "ovlibrary/sound/soundprocessend.h"

namespace {

std::atomic<int> runningWorkers{0};

// How much one step of the worker decodes: the first part comes in one.
qint64 stepBytes(const QAudioFormat &format)
{
    return qMax<qint64>(format.bytesForDuration(qint64(SoundLoader::kFirstPartMs) * 1000), 4096);
}

// A window's clip handed to players: when the last copy goes, the window
// closes and its worker stops.
std::shared_ptr<SoundClip> leased(const std::shared_ptr<SoundClip> &clip)
{
    if (clip->kind() != SoundClip::Kind::Window)
        return clip;
    struct Lease
    {
        std::shared_ptr<SoundClip> clip;
        ~Lease()
        {
            if (clip)
                clip->close();
        }
    };
    auto lease = std::make_shared<Lease>();
    lease->clip = clip;
    return std::shared_ptr<SoundClip>(lease, clip.get());
}

// Decodes what is left of the file into `clip`, after the first part has
// been answered; a looping window starts over at the end. A whole clip
// whose file holds far more than its header said ends at twice the bound.
void decodeRest(SoundDecoder &decoder, const std::shared_ptr<SoundClip> &clip, bool loop)
{
    const qint64 step = stepBytes(clip->format());
    const bool whole = clip->kind() == SoundClip::Kind::Whole;
    for (;;) {
        QByteArray pcm;
        const bool more = decoder.decodeSome(&pcm, step);
        if (!pcm.isEmpty() && !clip->append(pcm))
            return;
        if (whole && more && clip->bytes() > 2 * SoundLoader::kMaxClipBytes) {
            clip->finish(QStringLiteral("the file holds more than its header says"));
            return;
        }
        if (more)
            continue;
        const bool again = loop && clip->kind() == SoundClip::Kind::Window
            && decoder.error().isEmpty() && clip->bytes() > 0 && decoder.rewind();
        if (!again) {
            clip->finish(decoder.error());
            return;
        }
    }
}

// Opens and starts decoding a file no clip is kept for. `done` is answered
// once the first part is in, or with the reason it does not play.
void readFile(const SoundFileStamp &stamp, bool loop, const SoundLoader::Done &done)
{
    SoundDecoder decoder;
    if (!decoder.open(stamp.path)) {
        done({nullptr, decoder.error()});
        return;
    }
    bool exact = false;
    const qint64 expected = decoder.expectedBytes(&exact);
    // A length guessed from the bit rate may be far out: it is trusted to
    // half the bound only.
    const qint64 bound = exact ? SoundLoader::kMaxClipBytes : SoundLoader::kMaxClipBytes / 2;
    const bool whole = expected >= 0 && expected <= bound;
    auto clip = std::make_shared<SoundClip>(decoder.format(), whole ? SoundClip::Kind::Whole : SoundClip::Kind::Window,
                                            whole ? expected : 0);
    QByteArray first;
    const bool more = decoder.decodeSome(&first, stepBytes(clip->format()));
    if (first.isEmpty() && !more) {
        done({nullptr, decoder.error().isEmpty() ? QStringLiteral("no audio decoded") : decoder.error()});
        return;
    }
    clip->append(first);
    if (!more)
        clip->finish(decoder.error());
    if (whole)
        SoundClipCache::keep(stamp, clip);
    done({leased(clip), QString()});
    if (more)
        decodeRest(decoder, clip, loop);
    // A file that stalled may read well later.
    if (whole && decoder.gaveUp())
        SoundClipCache::forget(stamp, clip);
}

// A kept clip: answered once its first part is in (another press may still
// be decoding it).
void answerKept(const std::shared_ptr<SoundClip> &clip, const SoundLoader::Done &done)
{
    const qint64 first = stepBytes(clip->format());
    if (!clip->waitFor(first, SoundDecoder::kStallMs)) {
        done({nullptr, QStringLiteral("the file did not read within %1 s").arg(SoundDecoder::kStallMs / 1000)});
        return;
    }
    if (clip->bytes() == 0) {
        done({nullptr, clip->error().isEmpty() ? QStringLiteral("no audio decoded") : clip->error()});
        return;
    }
    done({clip, QString()});
}

void work(const QString &path, bool loop, const SoundLoader::Done &done)
{
    const SoundFileStamp stamp = SoundFileStamp::of(path);
    if (!stamp.exists) {
        done({nullptr, QStringLiteral("not a readable file")});
        return;
    }
    if (const std::shared_ptr<SoundClip> kept = SoundClipCache::find(stamp))
        answerKept(kept, done);
    else
        readFile(stamp, loop, done);
}

} // namespace

void SoundLoader::load(const QString &path, bool loop, Done done)
{
    if (runningWorkers.fetch_add(1) >= kMaxWorkers) {
        --runningWorkers;
        done({nullptr, QStringLiteral("too many sound files are being read at once")});
        return;
    }
    SoundProcessEnd::whenProgramEnds();
    std::thread([path, loop, done = std::move(done)] {
        work(path, loop, done);
        --runningWorkers;
    }).detach();
}

int SoundLoader::workers()
{
    return runningWorkers;
}
