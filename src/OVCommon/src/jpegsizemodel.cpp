#include "OVCommon/src/jpegsizemodel.h"

#include <QMutexLocker>

#include <cmath>
#include <cstdlib>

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
    const bool direct = picture.format() == QImage::Format_RGB32
        || picture.format() == QImage::Format_ARGB32
        || picture.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage image = direct ? picture : picture.convertToFormat(QImage::Format_RGB32);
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
    }
    const JpegQualitySearch::Result result = search.run(hint, pixelCount, ceiling);
    learn(kind, pixelCount, result);
    return result;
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
