#include "OVCommon/src/jpegsizemodel.h"

#include <QMutexLocker>

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif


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
// The tables alone, with baseline quantisation: two quantisation and four
// Huffman tables.
constexpr int kTableBytes = 570;
// The sample: every other 16 x 16 block (an encoder's unit with halved
// colour) across and down, packed edge to edge. Blocks are coded on their
// own, so the sample's bytes scale to the whole picture's.
constexpr int kBlock = 16;
constexpr int kBlockStride = 2;
// Below this detail a picture grows far less a step up than the search
// assumes (detailed icons measure 7 to 45, photos 27 to 70): the sample is
// encoded a step up too.
constexpr double kFlatDetail = 6;

// The absolute differences of one row's colour bytes from the pixel to
// their left and the pixel below, from the second pixel on. A 32-bit pixel
// keeps alpha in its fourth byte.
int rowDetail(const uchar *row, const uchar *below, int rowBytes)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "alpha is read as the fourth byte");
    int total = 0;
    int i = 4;
#ifdef __SSE2__
    const __m128i colour = _mm_set1_epi32(0x00ffffff);
    __m128i sum = _mm_setzero_si128();
    const auto load = [&colour](const uchar *p) {
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), colour);
    };
    for (; i + 16 <= rowBytes; i += 16) {
        const __m128i here = load(row + i);
        sum = _mm_add_epi64(sum, _mm_sad_epu8(here, load(row + i - 4)));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(here, load(below + i)));
    }
    total = _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
#endif
    for (; i < rowBytes; ++i) {
        if ((i & 3) != 3)
            total += std::abs(row[i] - row[i - 4]) + std::abs(row[i] - below[i]);
    }
    return total;
}

// Mean difference between neighbouring pixels, across and down, on every
// other row: a few thousand reads on a key.
double detailOf(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    qint64 total = 0;
    for (int y = 0; y + 1 < height; y += 2)
        total += rowDetail(image.constScanLine(y), image.constScanLine(y + 1), 4 * width);
    const qint64 count = qint64(height / 2) * 2 * (width - 1);
    return double(total) / double(qMax<qint64>(count, 1));
}

// ---- The sample's JPEG size, counted ----
// libjpeg set up as Qt's writer sets it (defaults, the quality with its
// baseline tables), fed the 32-bit rows as they are and counting the bytes
// instead of keeping them: the writer's own set-up costs more than a
// sample's encode.
struct ByteCounter
{
    jpeg_destination_mgr manager;
    JOCTET buffer[4096];
    qint64 count = 0;
};

void startCounting(j_compress_ptr info)
{
    auto *counter = reinterpret_cast<ByteCounter *>(info->dest);
    counter->manager.next_output_byte = counter->buffer;
    counter->manager.free_in_buffer = sizeof(counter->buffer);
}

boolean countBuffer(j_compress_ptr info)
{
    auto *counter = reinterpret_cast<ByteCounter *>(info->dest);
    counter->count += qint64(sizeof(counter->buffer));
    startCounting(info);
    return TRUE;
}

void finishCounting(j_compress_ptr info)
{
    auto *counter = reinterpret_cast<ByteCounter *>(info->dest);
    counter->count += qint64(sizeof(counter->buffer) - counter->manager.free_in_buffer);
}

struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure *>(info->err)->jump, 1);
}

void silent(j_common_ptr) {}

// Bytes of a 32-bit image as a JPEG at `quality`; -1 when libjpeg fails.
int jpegSize(const QImage &image, int quality)
{
    jpeg_compress_struct info;
    JpegFailure failure;
    ByteCounter counter;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jumpOut;
    failure.manager.output_message = silent;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        return -1;
    }
    jpeg_create_compress(&info);
    counter.manager.init_destination = startCounting;
    counter.manager.empty_output_buffer = countBuffer;
    counter.manager.term_destination = finishCounting;
    info.dest = &counter.manager;
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // The tables are the same bytes at every quality: counted, not written.
    jpeg_suppress_tables(&info, TRUE);
    jpeg_start_compress(&info, FALSE);
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return int(counter.count) + kTableBytes;
}

// `logDetail`: ln(1 + d) of the picture's detail d.
double expectedSize(int quality, double logDetail, int pixelCount)
{
    const double *fit = kBytesPerPixelFit[quality / 4];
    return kHeaderBytes + pixelCount * std::exp(fit[0] + fit[1] * logDetail);
}

// The highest grid quality up to `ceiling` the detail says fits.
int qualityForDetail(double detail, int pixelCount, int byteBudget, int ceiling)
{
    const double logDetail = std::log1p(detail);
    int quality = ceiling;
    while (quality > 0 && expectedSize(quality, logDetail, pixelCount) > byteBudget)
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
        const Start start = startOf(image, byteBudget, top);
        hint = start.quality;
        if (start.stepGrowth > 0)
            search.expectStepGrowth(start.stepGrowth);
    }
    const JpegQualitySearch::Result result = search.run(hint, pixelCount, ceiling);
    learn(kind, pixelCount, result);
    return result;
}

int JpegSizeModel::startQuality(const QImage &image, int byteBudget, int ceiling)
{
    return startOf(image, byteBudget, ceiling).quality;
}

JpegSizeModel::Start JpegSizeModel::startOf(const QImage &picture, int byteBudget, int ceiling)
{
    if (picture.isNull())
        return {};
    const QImage image = isDirect(picture) ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int pixelCount = image.width() * image.height();
    const int top = JpegQualitySearch::isGridQuality(ceiling) ? ceiling : 100;
    const double detail = detailOf(image);
    const int quality = qualityForDetail(detail, pixelCount, byteBudget, top);
    const QImage sample = sampleOf(image);
    if (sample.isNull())
        return {quality};
    const double scale = double(pixelCount) / (sample.width() * sample.height());
    // The whole picture's expected size at a quality, from the sample's.
    const auto expectedAt = [&sample, scale](int q) {
        const int size = jpegSize(sample, q);
        return size < 0 ? -1.0 : kHeaderBytes + qMax(0.0, size - kHeaderBytes) * scale;
    };
    const double atDetail = expectedAt(quality);
    if (atDetail < 0)
        return {quality};
    const int start = JpegQualitySearch::predictedQuality(quality, int(atDetail), byteBudget, top);
    if (start >= top || detail >= kFlatDetail)
        return {start};
    // How much a flat picture grows a step up, so the search does not stop
    // a step short of its best.
    const double atStart = start == quality ? atDetail : expectedAt(start);
    const double above = expectedAt(start + 4);
    if (atStart <= 0 || above <= 0)
        return {start};
    return {start, above / atStart};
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
