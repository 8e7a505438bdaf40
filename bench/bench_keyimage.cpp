// Cost of fitting a key image into the device's per-image byte limit, with
// no hint (cold) and with the quality the key's previous picture fitted at
// (the hint a key passes from one picture to the next), against one plain
// JPEG encode at the quality the search ends on. Prints each case's ratio
// to that floor at the end. The last case is a photo key the program has not
// seen before: eight different photos in turn, each without a hint, against
// their plain encodes at the qualities they end on. Then an icon and a photo
// of a kind not seen before (the shared size model emptied before each
// search), against their plain encodes at the qualities they end on, and
// the start estimate such a picture pays on its own.

#include <QByteArray>
#include <QtGlobal>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "benchhome.h"
#include "plainjpeg.h"
#include "ratioreporter.h"
#include "OVCommon/src/jpegqualitysearch.h"
#include "OVCommon/src/jpegsizemodel.h"
#include "OVCommon/src/utilities.h"

namespace {

constexpr int kByteBudget = 9000;
const QString kModel = QStringLiteral("TamblinDidaVur");

// A key as users make them: a coloured tile, a glyph and a title.
QImage keyImage()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, 100, 100);
    background.setColorAt(0, QColor(0x2b, 0x5a, 0xc8));
    background.setColorAt(1, QColor(0x8a, 0x2b, 0xc8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(4, 4, 92, 92), 14, 14);

    QRadialGradient glow(50, 38, 26);
    glow.setColorAt(0, QColor(255, 255, 255, 230));
    glow.setColorAt(1, QColor(255, 220, 120, 200));
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(50, 38), 22, 22);

    QPainterPath play;
    play.moveTo(43, 27);
    play.lineTo(62, 38);
    play.lineTo(43, 49);
    play.closeSubpath();
    painter.setBrush(QColor(0x2b, 0x3a, 0x88));
    painter.drawPath(play);

    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 66, 100, 24), Qt::AlignCenter, QStringLiteral("Play Music"));
    painter.end();
    return image;
}

int channel(int value) { return qBound(0, value, 255); }

// A photo on a key: fine detail everywhere, as a user's own picture has.
QImage photoImage(quint32 seed = 12345, double phase = 0)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 26) - 32;
            const int r = 120 + int(80 * std::sin(x * 0.31 + phase) * std::cos(y * 0.17));
            const int g = 110 + int(70 * std::sin((x + y) * 0.23 + phase));
            const int b = 140 + int(60 * std::cos(x * 0.11 - y * 0.29 + phase));
            image.setPixel(x, y, qRgb(channel(r + grain), channel(g + grain), channel(b + grain)));
        }
    }
    return image;
}

struct Case
{
    const char *picture;
    QImage image;
    int hint; // -1: cold
    int quality = -1; // reached
    int encodes = 0;
};

// Fills in the quality the search reaches and how many encodes it takes,
// and checks that its bytes are the plain encode at that quality.
bool measure(Case &c)
{
    int quality = c.hint;
    const QByteArray bytes = Utilities::getImageByteArrayData(kModel, c.image, kByteBudget, &quality);
    c.quality = quality;
    const auto encode = [&c](int q) { return PlainJpeg::encode(c.image, q); };
    c.encodes = JpegQualitySearch(encode, kByteBudget)
                    .run(c.hint, c.image.width() * c.image.height())
                    .encodes;
    return quality >= 0 && bytes == PlainJpeg::encode(c.image, quality);
}

std::string floorName(const Case &c)
{
    return "BM_PlainJpeg/" + std::string(c.picture) + "/q" + std::to_string(c.quality);
}

void registerCase(const Case &c, RatioReporter &reporter)
{
    const std::string name = std::string("BM_BudgetedKeyImage/") + c.picture
        + (c.hint < 0 ? "/cold" : "/previous_quality_as_hint");
    const QImage image = c.image;
    const int hint = c.hint;
    const int quality = c.quality;
    benchmark::RegisterBenchmark(name.c_str(), [image, hint](benchmark::State &state) {
        QImage picture = image;
        for (auto _ : state) {
            int used = hint;
            QByteArray bytes = Utilities::getImageByteArrayData(kModel, picture, kByteBudget, &used);
            benchmark::DoNotOptimize(bytes);
        }
    })->Unit(benchmark::kMicrosecond);
    reporter.addRatio(name, floorName(c));
    std::printf("%s: quality %d, %d encode(s)\n", name.c_str(), quality, c.encodes);
}

void registerFloor(const Case &c)
{
    const QImage image = c.image;
    const int quality = c.quality;
    benchmark::RegisterBenchmark(floorName(c).c_str(), [image, quality](benchmark::State &state) {
        for (auto _ : state) {
            QByteArray bytes = PlainJpeg::encode(image, quality);
            benchmark::DoNotOptimize(bytes);
        }
    })->Unit(benchmark::kMicrosecond);
}

// Eight photos in turn, as fresh photo keys come; false when a search's
// bytes are not the plain encode at the quality it reports.
bool registerNewPhotos(RatioReporter &reporter)
{
    std::vector<QImage> photos;
    std::vector<int> qualities;
    for (int i = 0; i < 8; ++i) {
        QImage photo = photoImage(777u * quint32(i + 1), 0.9 * i);
        int quality = -1;
        const QByteArray bytes = Utilities::getImageByteArrayData(kModel, photo, kByteBudget, &quality);
        if (quality < 0 || bytes != PlainJpeg::encode(photo, quality))
            return false;
        photos.push_back(photo);
        qualities.push_back(quality);
    }
    const std::string name = "BM_BudgetedKeyImage/photo/new_picture_each_time";
    const std::string floor = "BM_PlainJpeg/photo/new_picture_each_time";
    benchmark::RegisterBenchmark(name.c_str(), [photos](benchmark::State &state) {
        std::vector<QImage> pictures = photos;
        size_t next = 0;
        for (auto _ : state) {
            int used = -1;
            QByteArray bytes =
                Utilities::getImageByteArrayData(kModel, pictures[next], kByteBudget, &used);
            benchmark::DoNotOptimize(bytes);
            next = (next + 1) % pictures.size();
        }
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(floor.c_str(), [photos, qualities](benchmark::State &state) {
        size_t next = 0;
        for (auto _ : state) {
            QByteArray bytes = PlainJpeg::encode(photos[next], qualities[next]);
            benchmark::DoNotOptimize(bytes);
            next = (next + 1) % photos.size();
        }
    })->Unit(benchmark::kMicrosecond);
    reporter.addRatio(name, floor);
    return true;
}

// A picture of a kind the program has not seen yet: no hint and nothing
// learnt, so the search starts where the picture's own estimate says.
void registerNoHistory(const char *picture, const QImage &image, RatioReporter &reporter)
{
    JpegSizeModel fresh;
    const JpegQualitySearch::Result result = fresh.search(
        image, [&image](int q) { return PlainJpeg::encode(image, q); }, kByteBudget, -1);
    const std::string name = std::string("BM_BudgetedKeyImage/") + picture + "/no_history";
    const std::string floor = "BM_PlainJpeg/" + std::string(picture) + "/no_history_q"
        + std::to_string(result.quality);
    const std::string estimate = std::string("BM_StartEstimate/") + picture;
    benchmark::RegisterBenchmark(name.c_str(), [image](benchmark::State &state) {
        QImage key = image;
        for (auto _ : state) {
            JpegSizeModel::shared().clear();
            int used = -1;
            QByteArray bytes = Utilities::getImageByteArrayData(kModel, key, kByteBudget, &used);
            benchmark::DoNotOptimize(bytes);
        }
    })->Unit(benchmark::kMicrosecond);
    const int quality = result.quality;
    benchmark::RegisterBenchmark(floor.c_str(), [image, quality](benchmark::State &state) {
        for (auto _ : state) {
            QByteArray bytes = PlainJpeg::encode(image, quality);
            benchmark::DoNotOptimize(bytes);
        }
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(estimate.c_str(), [image](benchmark::State &state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(JpegSizeModel::startQuality(image, kByteBudget));
    })->Unit(benchmark::kMicrosecond);
    reporter.addRatio(name, floor);
    reporter.addRatio(estimate, floor);
    std::printf("%s: quality %d, %d encode(s)\n", name.c_str(), result.quality, result.encodes);
}

} // namespace

int main(int argc, char **argv)
{
    // Text needs a GUI application; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The rotation setting is the default, never the user's.
    BenchHome home;
    QGuiApplication app(argc, argv);

    std::vector<Case> cases;
    for (const auto &[picture, image] : {std::pair{"icon", keyImage()}, std::pair{"photo", photoImage()}}) {
        Case cold{picture, image, -1};
        if (!measure(cold)) {
            std::fprintf(stderr, "budget search and plain encode differ\n");
            return 1;
        }
        // The next picture of the same key starts where this one ended.
        Case hinted{picture, image, cold.quality};
        if (!measure(hinted)) {
            std::fprintf(stderr, "budget search and plain encode differ\n");
            return 1;
        }
        cases.push_back(cold);
        cases.push_back(hinted);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    std::set<std::string> floors;
    for (const Case &c : cases) {
        registerCase(c, reporter);
        if (floors.insert(floorName(c)).second)
            registerFloor(c);
    }
    registerNoHistory("icon", keyImage(), reporter);
    registerNoHistory("photo", photoImage(), reporter);
    if (!registerNewPhotos(reporter)) {
        std::fprintf(stderr, "budget search and plain encode differ\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
