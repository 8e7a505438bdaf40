// Composing and encoding one key image through the key slot, against one
// plain JPEG encode of the composed image at the quality the budget search
// ends on, and the composition alone (OVKeyImageComposer, no slot); and one
// animation frame at the 3000-byte budget, before and once its encode is
// reused on later loops.

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QMovie>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "benchhome.h"
#include "gifwriter.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovkeyimagecomposer.h"
#include "ovlibrary/device/ovdevice.h"
#include "profiles/ovprofilemanager.h"
#include "plainjpeg.h"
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
                                                const QString &image)
{
    auto slot = std::make_unique<OVActionCanvasLabel>(g_keys->device.get(), nullptr);
    slot->setLocation(1);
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

void BM_ComposeAndEncodeKey(benchmark::State &state)
{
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

// What every frame cost before: decode, compose and the whole budget search.
void BM_AnimationFrameEncodedEachTime(benchmark::State &state)
{
    for (auto _ : state) {
        nextFrame();
        QImage image = g_keys->animated->getThisImage(true);
        QByteArray bytes = Utilities::getImageByteArrayData(kModel, image, kFrameBudget);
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

BENCHMARK(BM_ComposeAndEncodeKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainJpegOfComposedKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrameEncodedEachTime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrameSteadyState)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchHome home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    QApplication app(argc, argv);

    QDir().mkpath(Utilities::getAppDataLocation());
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
    nextFrame();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    keys.still.reset();
    keys.animated.reset();
    OVProfileManager::release();
    return 0;
}
