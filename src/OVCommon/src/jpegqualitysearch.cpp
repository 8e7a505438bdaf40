#include "OVCommon/src/jpegqualitysearch.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

constexpr int kStep = 4;
constexpr int kTopQuality = 100;

// How the size moves with quality, measured on 100 x 100 key pictures (the
// bundled plugin icons, gradient icons with titles, photos, animation
// frames). libjpeg divides by its base tables scaled by tableScale(); the
// size grows about as that scale to the power -0.4 (0.35 to 0.45 for
// detailed pictures, less for flat ones). The last step, to quality 100
// where every divisor is 1, adds 36 to 55 %.
constexpr double kSizeSlope = 0.4;
constexpr double kGrowthTo100 = 1.45;
// A lower slope for stopping on one encode (see mayStopEarly): at quality
// 92 it expects 23 % to the next step where detailed pictures grow 25 to
// 32 %, and 2 % at quality 48 where they grow 2 to 5 %.
constexpr double kCautiousSlope = 0.3;
// A typical key picture at quality 100: 0.75 to 0.81 bytes per pixel for
// the icons measured (photos take about twice that, flat pictures a third).
constexpr double kTypicalBytesPerPixel = 0.8;

// libjpeg's scaling of its base tables in percent; divisors clip at 255,
// so below about quality 10 a step changes little.
double tableScale(int quality)
{
    const int q = qMax(quality, 1);
    return qMin(q < 50 ? 5000.0 / q : 200.0 - 2.0 * q, 500.0);
}

// Expected size at quality + 4 over the size at quality.
double stepGrowth(int quality, double slope)
{
    if (quality + kStep >= kTopQuality)
        return kGrowthTo100;
    return std::pow(tableScale(quality) / tableScale(quality + kStep), slope);
}

// The highest grid quality up to `ceiling` the model expects to fit, from
// the size of one encode at `quality`.
int predictedFit(int quality, double size, int budget, int ceiling)
{
    while (size <= budget && quality + kStep <= ceiling
           && size * stepGrowth(quality, kSizeSlope) <= budget) {
        size *= stepGrowth(quality, kSizeSlope);
        quality += kStep;
    }
    while (size > budget && quality > 0) {
        quality -= kStep;
        size /= stepGrowth(quality, kSizeSlope);
    }
    return quality;
}

} // namespace

int JpegQualitySearch::predictedQuality(int quality, int size, int byteBudget, int ceiling)
{
    if (!isGridQuality(quality) || !isGridQuality(ceiling))
        return kNoQuality;
    return qMin(predictedFit(quality, size, byteBudget, qMax(quality, ceiling)), ceiling);
}

JpegQualitySearch::JpegQualitySearch(Encoder encoder, int byteBudget)
    : m_encoder(std::move(encoder)), m_budget(byteBudget)
{
}

bool JpegQualitySearch::isGridQuality(int quality)
{
    return quality >= 0 && quality <= kTopQuality && quality % kStep == 0;
}

int JpegQualitySearch::estimatedQuality(int pixelCount, int byteBudget)
{
    return predictedFit(kTopQuality, kTypicalBytesPerPixel * qMax(pixelCount, 0), byteBudget,
                        kTopQuality);
}

JpegQualitySearch::Result JpegQualitySearch::run(int hint, int pixelCount, int ceiling)
{
    if (!isGridQuality(ceiling))
        ceiling = kTopQuality;
    m_result = {};
    m_fit = -kStep;
    m_ceiling = ceiling;
    m_fail = ceiling + kStep;
    m_previousSize = -1;
    std::fill(std::begin(m_sizes), std::end(m_sizes), 0);
    const bool hinted = isGridQuality(hint) && hint <= ceiling;
    int quality = hinted ? hint : qMin(estimatedQuality(pixelCount, m_budget), ceiling);
    for (;;) {
        const int size = probe(quality);
        if (settled() || mayStopEarly(quality, size, hinted && m_result.encodes == 1)) {
            if (m_result.quality != kNoQuality && m_result.quality < kTopQuality)
                m_result.nextStepSize = m_sizes[(m_result.quality + kStep) / kStep] - 1;
            return m_result;
        }
        const int next = nextQuality(quality, size);
        m_previousQuality = quality;
        m_previousSize = size;
        quality = next;
    }
}

int JpegQualitySearch::probe(int quality)
{
    QByteArray bytes = m_encoder(quality);
    ++m_result.encodes;
    const int size = int(bytes.size());
    m_sizes[quality / kStep] = size + 1;
    if (size > m_budget) {
        m_fail = quality;
    } else {
        m_fit = quality;
        m_result.bytes = std::move(bytes);
        m_result.quality = quality;
    }
    return size;
}

bool JpegQualitySearch::settled() const
{
    // The best fit sits right below the lowest failure (or at the ceiling),
    // or even quality 0 failed.
    return m_fail - m_fit == kStep;
}

// Going up, a fit that the next step would very probably overshoot ends the
// search without encoding that step. This gives up the rare picture that
// grows less than expected: it gets one grid step less than it could (a
// flat picture at an odd budget possibly more), and a hint stays there while
// the picture does.
bool JpegQualitySearch::mayStopEarly(int quality, int size, bool hintedStart) const
{
    // Once a failure above is known, halving the gap is exact and cheap.
    if (size > m_budget || m_fail <= m_ceiling)
        return false;
    // Two fits one step apart: expect the next step to grow as this one did.
    if (m_previousQuality == quality - kStep && m_previousSize > 0)
        return double(size) * size / m_previousSize > m_budget;
    // A picture like this one grew by this much a step.
    if (hintedStart && m_expectedGrowth > 0)
        return size * m_expectedGrowth > m_budget;
    // The quality that fitted the key's previous picture, with little room.
    return hintedStart && size * stepGrowth(quality, kCautiousSlope) > m_budget;
}

int JpegQualitySearch::nextQuality(int quality, int size) const
{
    int next;
    if (m_result.encodes == 1) // the neighbour: a start one step off costs two encodes
        next = size <= m_budget ? quality + kStep : quality - kStep;
    else if (m_fit >= 0 && m_fail <= kTopQuality) // bracketed: halve the gap
        next = (m_fit + m_fail) / (2 * kStep) * kStep;
    else
        next = predictedFit(quality, size, m_budget, m_fail - kStep);
    return qBound(m_fit + kStep, next, m_fail - kStep);
}
