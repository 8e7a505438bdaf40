#include "OVCommon/src/jpegsizemodel.h"

#include <QMutexLocker>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ovlibrary/storage/dataformatconversion.h"

namespace {

// Every eighth row, every fourth pixel: a few hundred reads on a key.
constexpr int kRowStride = 8;
constexpr int kPixelStride = 4;
// Kinds per doubling of the mean difference.
constexpr double kKindsPerDoubling = 3.0;

int difference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
        + std::abs(qBlue(a) - qBlue(b));
}

bool isDirect(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied;
}

// ---- A start for a picture of a kind not seen yet ----
// JPEG bytes beyond the headers, per pixel, by quality: exp(a + b ln(1 + d))
// for a picture whose neighbouring pixels differ by d on average (detailOf).
// Fitted on 100 x 100 keys (72 and 126 too): the bundled plugin and icon
// pack pictures with and without titles, photos with grain and animation
// frames. It is right within 20 % for most pictures; the sample encode
// below corrects it.
constexpr double kBytesPerPixelFit[26][2] = {
    {-4.723, 0.445}, {-4.549, 0.440}, {-4.318, 0.466}, {-4.180, 0.484}, {-4.087, 0.502},
    {-4.019, 0.518}, {-3.943, 0.526}, {-3.893, 0.536}, {-3.845, 0.542}, {-3.801, 0.549},
    {-3.767, 0.554}, {-3.730, 0.559}, {-3.712, 0.567}, {-3.699, 0.576}, {-3.672, 0.581},
    {-3.655, 0.590}, {-3.637, 0.600}, {-3.601, 0.607}, {-3.566, 0.614}, {-3.531, 0.623},
    {-3.461, 0.627}, {-3.388, 0.635}, {-3.279, 0.639}, {-3.152, 0.648}, {-2.837, 0.646},
    {-2.423, 0.656}};
// Markers and tables of a JPEG as Qt writes it.
constexpr double kHeaderBytes = 600;
// The sample: every other 16 x 16 block (an encoder's unit with halved
// colour) across and down, packed edge to edge. Blocks are coded on their
// own, so the sample's bytes scale to the whole picture's.
constexpr int kBlock = 16;
constexpr int kBlockStride = 2;

// Mean difference between neighbouring pixels, across and down, on every
// other row: a few thousand reads on a key.
double detailOf(const QImage &image)
{
    qint64 total = 0;
    qint64 count = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const auto *below = reinterpret_cast<const QRgb *>(image.constScanLine(y + 1));
        for (int x = 1; x < image.width(); ++x)
            total += difference(row[x], row[x - 1]) + difference(row[x], below[x]);
        count += 2 * (image.width() - 1);
    }
    return double(total) / double(qMax<qint64>(count, 1));
}

double expectedSize(int quality, double detail, int pixelCount)
{
    const double *fit = kBytesPerPixelFit[quality / 4];
    return kHeaderBytes + pixelCount * std::exp(fit[0] + fit[1] * std::log1p(detail));
}

// The highest grid quality up to `ceiling` the detail says fits.
int qualityForDetail(double detail, int pixelCount, int byteBudget, int ceiling)
{
    int quality = ceiling;
    while (quality > 0 && expectedSize(quality, detail, pixelCount) > byteBudget)
        quality -= 4;
    return quality;
}

QImage sampleOf(const QImage &image)
{
    const int across = (image.width() / kBlock + kBlockStride - 1) / kBlockStride;
    const int down = (image.height() / kBlock + kBlockStride - 1) / kBlockStride;
    if (across < 2 || down < 2)
        return {};
    QImage sample(across * kBlock, down * kBlock, image.format());
    const qsizetype rowBytes = kBlock * 4;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            for (int y = 0; y < kBlock; ++y) {
                const uchar *from = image.constScanLine(j * kBlockStride * kBlock + y)
                    + qsizetype(i) * kBlockStride * rowBytes;
                std::memcpy(sample.scanLine(j * kBlock + y) + qsizetype(i) * rowBytes, from, rowBytes);
            }
        }
    }
    return sample;
}

} // namespace

JpegSizeModel &JpegSizeModel::shared()
{
    static JpegSizeModel model;
    return model;
}

int JpegSizeModel::kindOf(const QImage &picture)
{
    if (picture.width() < 2 * kPixelStride || picture.height() < 1)
        return 0;
    const QImage image = isDirect(picture) ? picture : picture.convertToFormat(QImage::Format_RGB32);
    qint64 total = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); y += kRowStride) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = kPixelStride; x < image.width(); x += kPixelStride) {
            total += difference(row[x], row[x - kPixelStride]);
            ++count;
        }
    }
    const double mean = double(total) / double(qMax<qint64>(count, 1));
    return int(std::log2(1.0 + mean) * kKindsPerDoubling);
}

JpegQualitySearch::Result JpegSizeModel::search(const QImage &image,
                                                const JpegQualitySearch::Encoder &encode,
                                                int byteBudget, int hint, int ceiling)
{
    const int pixelCount = image.width() * image.height();
    JpegQualitySearch search(encode, byteBudget);
    const int top = JpegQualitySearch::isGridQuality(ceiling) ? ceiling : 100;
    // The key's own previous picture is the better guess, and costs nothing.
    if (JpegQualitySearch::isGridQuality(hint) && hint <= top)
        return search.run(hint, pixelCount, ceiling);
    const int kind = kindOf(image);
    Outcome seen;
    if (outcomeOf(kind, seen)) {
        hint = JpegQualitySearch::predictedQuality(
            seen.quality, int(seen.bytesPerPixel * pixelCount), byteBudget, top);
        // Growth changes with quality: it counts only where it was seen.
        if (seen.stepGrowth > 0 && hint == seen.growthQuality)
            search.expectStepGrowth(seen.stepGrowth);
    } else {
        hint = startQuality(image, byteBudget, top);
    }
    const JpegQualitySearch::Result result = search.run(hint, pixelCount, ceiling);
    learn(kind, pixelCount, result);
    return result;
}

int JpegSizeModel::startQuality(const QImage &picture, int byteBudget, int ceiling)
{
    if (picture.isNull())
        return JpegQualitySearch::kNoQuality;
    const QImage image = isDirect(picture) ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int pixelCount = image.width() * image.height();
    const int top = JpegQualitySearch::isGridQuality(ceiling) ? ceiling : 100;
    const int quality = qualityForDetail(detailOf(image), pixelCount, byteBudget, top);
    const QImage sample = sampleOf(image);
    if (sample.isNull())
        return quality;
    const int sampleSize = int(
        DataFormatConversion::QImageToQByteArray(sample, "JPG", quality, false, 0, false, false).size());
    const double scale = double(pixelCount) / (sample.width() * sample.height());
    const double expected = kHeaderBytes + qMax(0.0, sampleSize - kHeaderBytes) * scale;
    return JpegQualitySearch::predictedQuality(quality, int(expected), byteBudget, top);
}

bool JpegSizeModel::outcomeOf(int kind, Outcome &outcome) const
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_outcomes.constFind(kind);
    if (found == m_outcomes.constEnd())
        return false;
    outcome = found.value();
    return true;
}

void JpegSizeModel::learn(int kind, int pixelCount, const JpegQualitySearch::Result &result)
{
    if (result.quality == JpegQualitySearch::kNoQuality || pixelCount <= 0)
        return;
    QMutexLocker locker(&m_mutex);
    Outcome &outcome = m_outcomes[kind];
    const int size = int(result.bytes.size());
    // A growth seen once stays until another is seen: most searches that
    // start right never encode the step above.
    if (result.nextStepSize > 0 && size > 0) {
        outcome.stepGrowth = double(result.nextStepSize) / size;
        outcome.growthQuality = result.quality;
    }
    outcome.quality = result.quality;
    outcome.bytesPerPixel = double(size) / pixelCount;
}

void JpegSizeModel::clear()
{
    QMutexLocker locker(&m_mutex);
    m_outcomes.clear();
}
