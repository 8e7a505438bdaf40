// Composing and encoding one key image through the key slot, against one
// plain JPEG encode of the composed image at the quality the budget search
// ends on, and the composition alone (OVKeyImageComposer, no slot); and
// animation frames at the 3000-byte budget: the encode of a new frame (the
// first frame's search, later frames at the quality it found), a frame
// decoded, composed and encoded, and the steady state once frames are
// reused. The animation rows print their ratio to their floors at the end.
// Then a page of 15 photo keys never shown before (each its own 400 x 400
// PNG; the composed-key cache emptied before each round, and in the second
// case the files touched, so they are read again), composed and encoded side by side on the thread pool as a page
// turn does; its floors: the 15 plain encodes of the composed keys at the
// qualities they end with, side by side the same way, and the same with
// each picture decoded by Qt's reader and scaled first. And an animation's
// first frame when no picture of its kind was seen (the shared size model
// emptied before each search).

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QMovie>
#include <QPainter>
#include <QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchhome.h"
#include "gifwriter.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovkeyimagecache.h"
#include "keyslot/ovkeyimagecomposer.h"
#include "keyslot/ovkeyimagejob.h"
#include "ovlibrary/device/ovdevice.h"
#include "profiles/ovprofilemanager.h"
#include "plainjpeg.h"
#include "ratioreporter.h"
#include "OVCommon/src/jpegqualitysearch.h"
#include "OVCommon/src/jpegsizemodel.h"
#include "OVCommon/src/ovfilestamps.h"
#include "OVCommon/src/utilities.h"

namespace {

const QString kModel = QStringLiteral("Orvane[Q51V2]"); // 100 x 100 keys, not turned
constexpr int kStillBudget = 9000;
constexpr int kFrameBudget = 3000;

struct Keys
{
    std::unique_ptr<OVDevice> device;
    std::unique_ptr<OVActionCanvasLabel> still;
    std::unique_ptr<OVActionCanvasLabel> animated;
    QMovie *movie = nullptr;
    // The still key as the composer takes it.
    ActionData stillAction;
    OVKeyImageComposer::Key stillKey;
    // The animation's composed frames, the quality its first frame finds and
    // the quality each frame is sent at.
    std::vector<QImage> frames;
    int animationQuality = -1;
    std::vector<int> frameQualities;
    // The first frame's quality with nothing learnt before.
    int freshFrameQuality = -1;
    // A page of photo keys, their picture files, and the composed keys with
    // the qualities their search ended on.
    std::vector<std::unique_ptr<OVActionCanvasLabel>> photoKeys;
    QStringList photoFiles;
    std::vector<QImage> composedPhotos;
    std::vector<int> photoQualities;
    int touches = 0;
};
Keys *g_keys = nullptr;

// A state picture as users make them: a 256 x 256 gradient tile with a disc.
QByteArray statePng()
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 256, 256);
    background.setColorAt(0, QColor(0x2b, 0x5a, 0xc8));
    background.setColorAt(1, QColor(0x8a, 0x2b, 0xc8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 36, 36);
    painter.setBrush(QColor(255, 230, 160));
    painter.drawEllipse(QPointF(128, 100), 56, 56);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int channel(int value) { return qBound(0, value, 255); }

// A user's own photo, 400 x 400: fine detail and grain, different per key.
QByteArray photoPng(int key)
{
    QImage image(400, 400, QImage::Format_RGB32);
    quint32 seed = 977u * quint32(key + 1);
    const double phase = key * 0.7;
    for (int y = 0; y < 400; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 400; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 27) - 16;
            const int r = 120 + int(80 * std::sin(x * 0.08 + phase) * std::cos(y * 0.05));
            const int g = 110 + int(70 * std::sin((x + y) * 0.06 + phase));
            const int b = 140 + int(60 * std::cos(x * 0.03 - y * 0.07 + phase));
            line[x] = qRgb(channel(r + grain), channel(g + grain), channel(b + grain));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ActionData titledAction(const QString &image)
{
    const QJsonObject state{{"Image", image},         {"Title", "Play\nMusic"},
                            {"ShowTitle", true},      {"TitleColor", "#ffffff"},
                            {"TitleAlignment", "bottom"}, {"FontFamily", "DejaVu Sans"},
                            {"FontSize", 9}};
    ActionData action;
    action.UUID = QStringLiteral("com.example.bench.key");
    action.Name = QStringLiteral("Bench");
    action.States = QJsonArray{state, state};
    return action;
}

std::unique_ptr<OVActionCanvasLabel> placedSlot(const ProfileData &main, const ProfileData &page,
                                                const QString &image, int location = 1)
{
    auto slot = std::make_unique<OVActionCanvasLabel>(g_keys->device.get(), nullptr);
    slot->setLocation(location);
    slot->setCurrentMainProfileName(main.profileName);
    slot->setCurrentMainProfilePath(main.profilePath);
    slot->setCurrentProfileName(page.profileName);
    slot->setCurrentProfilePath(page.profilePath);
    slot->setActionData(titledAction(image));
    return slot;
}

void nextFrame()
{
    if (!g_keys->movie->jumpToNextFrame())
        g_keys->movie->jumpToFrame(0);
}

// A key composed afresh: the composed-key cache emptied before each.
void BM_ComposeAndEncodeKey(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        OVKeyImageCache::instance().clear();
        state.ResumeTiming();
        ImageStruct record = g_keys->still->getThisImageDataStruct();
        benchmark::DoNotOptimize(record.data);
    }
}

// The same key shown again: its bytes come from the composed-key cache,
// after the key's recipe is read and its files looked at.
void BM_CachedKey(benchmark::State &state)
{
    g_keys->still->getThisImageDataStruct();
    for (auto _ : state) {
        ImageStruct record = g_keys->still->getThisImageDataStruct();
        benchmark::DoNotOptimize(record.data);
    }
}

// The composition share of the above: picture, scaling and title.
void BM_ComposeKey(benchmark::State &state)
{
    for (auto _ : state) {
        OVKeyImageComposer composer(g_keys->stillAction, g_keys->stillKey);
        QImage image = composer.keyImage(true);
        benchmark::DoNotOptimize(image);
    }
}

void BM_PlainJpegOfComposedKey(benchmark::State &state)
{
    const QImage image = OVKeyImageComposer(g_keys->stillAction, g_keys->stillKey).keyImage(true);
    const int quality = PlainJpeg::fittingQuality(image, kStillBudget);
    state.counters["quality"] = quality;
    for (auto _ : state) {
        QByteArray bytes = PlainJpeg::encode(image, quality);
        benchmark::DoNotOptimize(bytes);
    }
}

// The frame encoder reads the rotation setting once per frame, for the
// frame's cache key, and hands it to the search: the search rows do too.
int rotationSetting()
{
    static const int angle = Utilities::getRotationAngle();
    return angle;
}

// The first frame of an animation: the search without a hint.
void BM_AnimationFrameSearch(benchmark::State &state)
{
    QImage image = g_keys->frames.front();
    for (auto _ : state) {
        int quality = -1;
        QByteArray bytes = Utilities::getImageByteArrayData(kModel, image, kFrameBudget, &quality,
                                                            rotationSetting());
        benchmark::DoNotOptimize(bytes);
    }
}

// The first frame of an animation when no picture of its kind was seen.
void BM_AnimationFrameSearchNoHistory(benchmark::State &state)
{
    QImage image = g_keys->frames.front();
    for (auto _ : state) {
        JpegSizeModel::shared().clear();
        int quality = -1;
        QByteArray bytes = Utilities::getImageByteArrayData(kModel, image, kFrameBudget, &quality,
                                                            rotationSetting());
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_AnimationFramePlainJpegNoHistory(benchmark::State &state)
{
    const QImage image = g_keys->frames.front();
    const int quality = g_keys->freshFrameQuality;
    state.counters["quality"] = quality;
    for (auto _ : state) {
        QByteArray bytes = PlainJpeg::encode(image, quality);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_AnimationFramePlainJpegFirst(benchmark::State &state)
{
    const QImage image = g_keys->frames.front();
    const int quality = g_keys->frameQualities.front();
    state.counters["quality"] = quality;
    for (auto _ : state) {
        QByteArray bytes = PlainJpeg::encode(image, quality);
        benchmark::DoNotOptimize(bytes);
    }
}

// A new frame after the first: at the animation's quality, lower if needed.
void BM_AnimationFrameAtItsQuality(benchmark::State &state)
{
    std::vector<QImage> frames = g_keys->frames;
    size_t next = 0;
    for (auto _ : state) {
        QByteArray bytes = Utilities::getImageByteArrayDataAtMost(
            kModel, frames[next], kFrameBudget, g_keys->animationQuality, rotationSetting());
        benchmark::DoNotOptimize(bytes);
        next = (next + 1) % frames.size();
    }
}

// The floor of the above and of the next: each frame's plain encode at the
// quality it is sent at.
void BM_AnimationFramePlainJpeg(benchmark::State &state)
{
    size_t next = 0;
    for (auto _ : state) {
        QByteArray bytes = PlainJpeg::encode(g_keys->frames[next], g_keys->frameQualities[next]);
        benchmark::DoNotOptimize(bytes);
        next = (next + 1) % g_keys->frames.size();
    }
}

// A new frame through the slot's steps: decode, compose, encode at the
// animation's quality (what the first loop pays per frame).
void BM_AnimationFrameEncodedEachTime(benchmark::State &state)
{
    for (auto _ : state) {
        nextFrame();
        QImage image = g_keys->animated->getThisImage(true);
        QByteArray bytes = Utilities::getImageByteArrayDataAtMost(kModel, image, kFrameBudget,
                                                                  g_keys->animationQuality);
        benchmark::DoNotOptimize(bytes);
    }
}

// Its floor: decode, compose and the plain encode at the frame's quality.
void BM_AnimationFrameComposedPlainJpeg(benchmark::State &state)
{
    for (auto _ : state) {
        nextFrame();
        QImage image = g_keys->animated->getThisImage(true);
        const int frame = g_keys->movie->currentFrameNumber();
        QByteArray bytes = PlainJpeg::encode(image, g_keys->frameQualities[size_t(frame)]);
        benchmark::DoNotOptimize(bytes);
    }
}

// Steady state of a looping animation: the frame's bytes are reused.
void BM_AnimationFrameSteadyState(benchmark::State &state)
{
    for (auto _ : state) {
        nextFrame();
        ImageStruct record = g_keys->animated->getThisImageDataStruct();
        benchmark::DoNotOptimize(record.data);
    }
}

// A new version of every photo on disk, as if the page had never been shown.
void touchPhotos()
{
    const QDateTime when = QDateTime::currentDateTime().addSecs(++g_keys->touches);
    for (const QString &name : qAsConst(g_keys->photoFiles)) {
        QFile file(name);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(when, QFileDevice::FileModificationTime);
    }
}

// The page's keys composed and encoded side by side, as a page turn does:
// the jobs made with the files' stamps and the rotation setting read once
// for the page.
QList<OVKeyImageJob> composePhotoPage()
{
    QList<OVKeyImageJob> jobs;
    {
        const OVFileStamps::Batch fileStamps;
        const OVActionCanvasLabel::RotationSnapshot rotation;
        for (const auto &key : g_keys->photoKeys)
            jobs += key->pageImageJobs();
    }
    QtConcurrent::blockingMap(jobs, [](OVKeyImageJob &job) { job.run(); });
    for (const OVKeyImageJob &job : qAsConst(jobs))
        job.keep();
    return jobs;
}

// Arg 1: the picture files are new as well (touched), so they are read and
// decoded; arg 0: only the keys are new, their pictures were read before
// (the window's previews of the page read them at the same size).
void BM_FifteenFreshPhotoKeys(benchmark::State &state)
{
    const bool newFiles = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (newFiles)
            touchPhotos();
        OVKeyImageCache::instance().clear();
        state.ResumeTiming();
        QList<OVKeyImageJob> jobs = composePhotoPage();
        benchmark::DoNotOptimize(jobs);
    }
}

void BM_FifteenPhotoKeysPlainJpeg(benchmark::State &state)
{
    std::vector<int> keys(g_keys->composedPhotos.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = int(i);
    for (auto _ : state) {
        QtConcurrent::blockingMap(keys, [](int key) {
            QByteArray bytes = PlainJpeg::encode(g_keys->composedPhotos[size_t(key)],
                                                 g_keys->photoQualities[size_t(key)]);
            benchmark::DoNotOptimize(bytes);
        });
    }
}

// Each picture decoded by Qt's reader, scaled to the key and encoded plain
// at its key's quality, side by side on the pool.
void BM_FifteenPhotoKeysPlainDecodeAndJpeg(benchmark::State &state)
{
    std::vector<int> keys(g_keys->photoFiles.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = int(i);
    for (auto _ : state) {
        QtConcurrent::blockingMap(keys, [](int key) {
            QImageReader reader(g_keys->photoFiles.at(key));
            const QImage image = reader.read().scaled(100, 100, Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation);
            QByteArray bytes = PlainJpeg::encode(image, g_keys->photoQualities[size_t(key)]);
            benchmark::DoNotOptimize(bytes);
        });
    }
}

bool preparePhotoPage(Keys &keys, const ProfileData &main, const ProfileData &page)
{
    const QString images = page.profilePath + "/Images/";
    for (int key = 0; key < 15; ++key) {
        const QString name = QStringLiteral("photo%1.png").arg(key);
        QFile file(images + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(photoPng(key)) < 0)
            return false;
        keys.photoFiles << images + name;
        keys.photoKeys.push_back(placedSlot(main, page, name, key + 1));
    }
    touchPhotos();
    OVKeyImageCache::instance().clear();
    for (const OVKeyImageJob &job : composePhotoPage()) {
        if (job.entry.quality < 0
            || job.entry.bytes != PlainJpeg::encode(job.entry.image, job.entry.quality))
            return false;
        keys.composedPhotos.push_back(job.entry.image);
        keys.photoQualities.push_back(job.entry.quality);
    }
    return keys.composedPhotos.size() == 15;
}

// The composed frames, in the movie's order, and their qualities as the
// slot picks them; false when the search's bytes are not the plain encode.
bool prepareFrames(Keys &keys)
{
    const auto encoderOf = [](const QImage &image) {
        return [image](int quality) { return PlainJpeg::encode(image, quality); };
    };
    keys.movie->jumpToFrame(0);
    for (int frame = 0; frame < keys.movie->frameCount(); ++frame) {
        keys.movie->jumpToFrame(frame);
        keys.frames.push_back(keys.animated->getThisImage(true));
    }
    QImage first = keys.frames.front();
    const QByteArray firstBytes =
        Utilities::getImageByteArrayData(kModel, first, kFrameBudget, &keys.animationQuality);
    if (keys.animationQuality < 0
        || firstBytes != PlainJpeg::encode(first, keys.animationQuality))
        return false;
    for (QImage &image : keys.frames) {
        const JpegQualitySearch::Result result =
            JpegQualitySearch(encoderOf(image), kFrameBudget)
                .run(keys.animationQuality, 0, keys.animationQuality);
        if (result.bytes != Utilities::getImageByteArrayDataAtMost(kModel, image, kFrameBudget,
                                                                   keys.animationQuality))
            return false;
        keys.frameQualities.push_back(result.quality);
        std::printf("frame %zu: quality %d, %d encode(s)\n", keys.frameQualities.size() - 1,
                    result.quality, result.encodes);
    }
    const auto encoder = encoderOf(first);
    std::printf("first frame, no hint: quality %d, %d encode(s)\n", keys.animationQuality,
                JpegQualitySearch(encoder, kFrameBudget).run(-1, first.width() * first.height())
                    .encodes);
    JpegSizeModel fresh;
    const JpegQualitySearch::Result result = fresh.search(first, encoder, kFrameBudget, -1);
    keys.freshFrameQuality = result.quality;
    std::printf("first frame, no history: quality %d, %d encode(s)\n", result.quality,
                result.encodes);
    return result.quality >= 0;
}

BENCHMARK(BM_ComposeAndEncodeKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainJpegOfComposedKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrameSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFramePlainJpegFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrameSearchNoHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFramePlainJpegNoHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrameAtItsQuality)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFramePlainJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrameEncodedEachTime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrameComposedPlainJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrameSteadyState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FifteenFreshPhotoKeys)->ArgName("new_files")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FifteenPhotoKeysPlainJpeg)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FifteenPhotoKeysPlainDecodeAndJpeg)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchHome home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    QApplication app(argc, argv);

    // The program makes its data folders at start; settings are looked up there.
    QDir().mkpath(Utilities::getOrvaneConfigPath());
    const ProfileData main = OVProfileManager::instance()->createProfile(kModel, QString());
    const ProfileData page =
        OVProfileManager::instance()->createPageProfile(kModel, main.profileName);
    const QString images = page.profilePath + "/Images/";
    QDir().mkpath(images);
    QFile png(images + "state.png");
    QFile gif(images + "anim.gif");
    // 12 frames at 10 frames per second.
    if (!png.open(QIODevice::WriteOnly) || png.write(statePng()) < 0 || !gif.open(QIODevice::WriteOnly)
        || gif.write(GifWriter::animatedGif(100, 100, 12, 10)) < 0) {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }
    png.close();
    gif.close();

    Keys keys;
    g_keys = &keys;
    keys.device = std::make_unique<OVDevice>(nullptr, nullptr);
    keys.device->setCurrentDeviceUUID(kModel);
    keys.still = placedSlot(main, page, "state.png");
    keys.animated = placedSlot(main, page, "anim.gif");
    keys.movie = keys.animated->findChild<QMovie *>();
    keys.stillAction = keys.still->getActionData();
    keys.stillKey.deviceModel = kModel;
    keys.stillKey.location = 1;
    keys.stillKey.pagePath = page.profilePath;
    keys.stillKey.mainProfileName = main.profileName;
    keys.stillKey.mainProfilePath = main.profilePath;
    const QImage still = keys.still->getThisImage(true);
    if (!keys.movie || still.size() != QSize(100, 100)
        || OVKeyImageComposer(keys.stillAction, keys.stillKey).keyImage(true) != still) {
        std::fprintf(stderr, "the keys did not compose as expected\n");
        return 1;
    }
    keys.movie->setPaused(true);
    if (!prepareFrames(keys)) {
        std::fprintf(stderr, "budget search and plain encode differ\n");
        return 1;
    }
    nextFrame();
    if (!preparePhotoPage(keys, main, page)) {
        std::fprintf(stderr, "the photo keys did not compose as expected\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    reporter.addRatio("BM_ComposeAndEncodeKey", "BM_PlainJpegOfComposedKey");
    reporter.addRatio("BM_CachedKey", "BM_PlainJpegOfComposedKey");
    reporter.addRatio("BM_AnimationFrameSearch", "BM_AnimationFramePlainJpegFirst");
    reporter.addRatio("BM_AnimationFrameSearchNoHistory", "BM_AnimationFramePlainJpegNoHistory");
    reporter.addRatio("BM_AnimationFrameAtItsQuality", "BM_AnimationFramePlainJpeg");
    reporter.addRatio("BM_AnimationFrameEncodedEachTime", "BM_AnimationFrameComposedPlainJpeg");
    reporter.addRatio("BM_AnimationFrameSteadyState", "BM_AnimationFrameComposedPlainJpeg");
    reporter.addRatio("BM_FifteenFreshPhotoKeys/new_files:0/real_time",
                      "BM_FifteenPhotoKeysPlainJpeg/real_time");
    reporter.addRatio("BM_FifteenFreshPhotoKeys/new_files:1/real_time",
                      "BM_FifteenPhotoKeysPlainJpeg/real_time");
    reporter.addRatio("BM_FifteenFreshPhotoKeys/new_files:1/real_time",
                      "BM_FifteenPhotoKeysPlainDecodeAndJpeg/real_time");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    keys.still.reset();
    keys.animated.reset();
    keys.photoKeys.clear();
    OVProfileManager::release();
    return 0;
}
