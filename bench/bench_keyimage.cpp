// Cost of fitting a key image into the device's per-image byte limit,
// against one plain JPEG encode at the quality the search ends on.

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

#include "benchhome.h"
#include "plainjpeg.h"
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
QImage photoImage()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    quint32 seed = 12345;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 26) - 32;
            const int r = 120 + int(80 * std::sin(x * 0.31) * std::cos(y * 0.17));
            const int g = 110 + int(70 * std::sin((x + y) * 0.23));
            const int b = 140 + int(60 * std::cos(x * 0.11 - y * 0.29));
            image.setPixel(x, y, qRgb(channel(r + grain), channel(g + grain), channel(b + grain)));
        }
    }
    return image;
}

// Argument 0: the icon-like key; 1: the photo.
QImage benchImage(const benchmark::State &state)
{
    return state.range(0) == 0 ? keyImage() : photoImage();
}

void BM_BudgetedKeyImage(benchmark::State &state)
{
    QImage image = benchImage(state);
    for (auto _ : state) {
        QByteArray bytes = Utilities::getImageByteArrayData(kModel, image, kByteBudget);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_PlainJpegAtFittingQuality(benchmark::State &state)
{
    const QImage image = benchImage(state);
    const int quality = PlainJpeg::fittingQuality(image, kByteBudget);
    state.counters["quality"] = quality;
    state.counters["steps"] = quality < 0 ? 27 : (100 - quality) / 4 + 1;
    for (auto _ : state) {
        QByteArray bytes = PlainJpeg::encode(image, quality);
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_BudgetedKeyImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainJpegAtFittingQuality)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Text needs a GUI application; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The rotation setting is the default, never the user's.
    BenchHome home;
    QGuiApplication app(argc, argv);

    // The search must give exactly the plain encode at its final quality.
    for (QImage image : {keyImage(), photoImage()}) {
        const int quality = PlainJpeg::fittingQuality(image, kByteBudget);
        if (Utilities::getImageByteArrayData(kModel, image, kByteBudget)
            != PlainJpeg::encode(image, quality)) {
            std::fprintf(stderr, "budget search and plain encode differ\n");
            return 1;
        }
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
