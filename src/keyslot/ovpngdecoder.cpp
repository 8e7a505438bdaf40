#include "keyslot/ovpngdecoder.h"

#include <QColorSpace>
#include <QtEndian>

#include "keyslot/ovpicturecache.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kSignatureLength = 8;
constexpr int kColourRgb = 2;
constexpr int kColourRgba = 6;

struct Header
{
    quint32 width = 0;
    quint32 height = 0;
    int channels = 0;
    qint32 dotsPerMeterX = 0;
    qint32 dotsPerMeterY = 0;
    bool srgb = false;
};

quint32 bigEndian(const uchar *p)
{
    return qFromBigEndian<quint32>(p);
}

bool is(const uchar *type, const char *name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Chunks that change what Qt's reader makes of the picture, beyond what is
// read here; a file with one goes to Qt's reader.
bool changesTheImage(const uchar *type)
{
    for (const char *name : {"PLTE", "tRNS", "tEXt", "zTXt", "iTXt", "iCCP", "gAMA", "cHRM", "oFFs"}) {
        if (is(type, name))
            return true;
    }
    return false;
}

bool readHeader(const uchar *data, quint32 length, Header &header, int maxSide)
{
    if (length != 13)
        return false;
    header.width = bigEndian(data);
    header.height = bigEndian(data + 4);
    const int depth = data[8], colour = data[9];
    const int compression = data[10], filter = data[11], interlace = data[12];
    if (depth != 8 || (colour != kColourRgb && colour != kColourRgba) || compression != 0
        || filter != 0 || interlace != 0)
        return false;
    header.channels = colour == kColourRgb ? 3 : 4;
    return header.width > 0 && header.height > 0 && header.width <= quint32(maxSide)
        && header.height <= quint32(maxSide);
}

// pHYs in pixels per metre is the image's resolution; other units leave it.
void readResolution(const uchar *data, quint32 length, Header &header)
{
    if (length == 9 && data[8] == 1) {
        header.dotsPerMeterX = qint32(bigEndian(data));
        header.dotsPerMeterY = qint32(bigEndian(data + 4));
    }
}

// Walks the chunks: the header, the image data (its pieces joined) and the
// few ancillary chunks read here. False for anything Qt's reader should see.
bool readChunks(const QByteArray &bytes, Header &header, QByteArray &compressed, int maxSide)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = kSignatureLength;
    bool sawHeader = false;
    bool sawData = false; // Qt's reader takes resolution and sRGB from before the data only
    while (at + 12 <= size) {
        const quint32 length = bigEndian(p + at);
        const uchar *type = p + at + 4;
        const uchar *data = type + 4;
        if (length > quint32(size - at - 12))
            return false;
        if (libdeflate_crc32(0, type, length + 4) != bigEndian(data + length))
            return false;
        if (!sawHeader) {
            if (!is(type, "IHDR") || !readHeader(data, length, header, maxSide))
                return false;
            sawHeader = true;
        } else if (is(type, "IDAT")) {
            sawData = true;
            compressed.append(reinterpret_cast<const char *>(data), length);
        } else if (is(type, "IEND")) {
            return !compressed.isEmpty();
        } else if (is(type, "pHYs")) {
            if (!sawData)
                readResolution(data, length, header);
        } else if (is(type, "sRGB")) {
            if (!sawData)
                header.srgb = length == 1 && data[0] <= 3;
        } else if (changesTheImage(type) || !(type[0] & 0x20)) {
            return false; // an unknown critical chunk too
        }
        at += qsizetype(length) + 12;
    }
    return false;
}

#ifdef __SSE2__
// A row is undone straight into the image: a pixel is four bytes in the
// image's order (blue, green, red, alpha) in the low lanes of a register,
// the row above is the image's previous line, and the pixel to the left
// stays in a register. Each pixel depends on the one before it, so a row
// goes pixel by pixel, its channels side by side.
template <int Step>
__m128i pixelAt(const uchar *raw)
{
    const uint alpha = Step == 4 ? uint(raw[3]) << 24 : 0; // an RGB pixel is made opaque when stored
    return _mm_cvtsi32_si128(int(alpha | uint(raw[0]) << 16 | uint(raw[1]) << 8 | raw[2]));
}

// (a + b) / 2 rounded down, byte by byte; the average instruction rounds up.
__m128i average(__m128i a, __m128i b)
{
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(a, b), odd);
}

// Of left, above and upper left, the one nearest to left + above - upper
// left (ties go to left, then above), on 16-bit lanes.
__m128i paeth(__m128i a, __m128i b, __m128i c)
{
    const __m128i zero = _mm_setzero_si128();
    const auto absolute = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const __m128i a16 = _mm_unpacklo_epi8(a, zero);
    const __m128i b16 = _mm_unpacklo_epi8(b, zero);
    const __m128i c16 = _mm_unpacklo_epi8(c, zero);
    const __m128i fromA = _mm_sub_epi16(b16, c16); // p - a
    const __m128i fromB = _mm_sub_epi16(a16, c16); // p - b
    const __m128i pa = absolute(fromA);
    const __m128i pb = absolute(fromB);
    const __m128i pc = absolute(_mm_add_epi16(fromA, fromB));
    const __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
    const __m128i takeA = _mm_cmpeq_epi16(least, pa);
    const __m128i takeB = _mm_cmpeq_epi16(least, pb);
    __m128i pick = _mm_or_si128(_mm_and_si128(takeB, b16), _mm_andnot_si128(takeB, c16));
    pick = _mm_or_si128(_mm_and_si128(takeA, a16), _mm_andnot_si128(takeA, pick));
    return _mm_packus_epi16(pick, zero);
}

// One row's pass: the pixel to the left and the one above it.
template <int Step>
struct RowUndo
{
    const uchar *raw;
    const QRgb *above;
    QRgb *target;
    __m128i left = _mm_setzero_si128();
    __m128i upLeft = _mm_setzero_si128();

    template <typename Predict>
    void pixel(quint32 x, Predict predict)
    {
        pixel(x, _mm_cvtsi32_si128(int(above[x])), predict);
    }

    // `up`: the pixel above, as the row above's pass left it in a register
    // (an RGB pixel's fourth lane is not read back: it is made opaque).
    template <typename Predict>
    void pixel(quint32 x, __m128i up, Predict predict)
    {
        constexpr QRgb opaque = Step == 3 ? 0xff000000u : 0u;
        left = _mm_add_epi8(pixelAt<Step>(raw + qsizetype(x) * Step), predict(left, up, upLeft));
        upLeft = up;
        target[x] = QRgb(_mm_cvtsi128_si32(left)) | opaque;
    }
};

template <int Step, typename Predict>
void undoRow(RowUndo<Step> row, quint32 width, Predict predict)
{
    for (quint32 x = 0; x < width; ++x)
        row.pixel(x, predict);
}

// Two rows with the same filter, the second a pixel behind the first: the
// two chains of pixels do not wait on each other, so they run side by side.
// The second takes the pixel above from the first's register: read back
// from the line just written, it waited on the store.
template <int Step, typename Predict>
void undoRows(RowUndo<Step> first, RowUndo<Step> second, quint32 width, Predict predict)
{
    first.pixel(0, predict);
    for (quint32 x = 1; x < width; ++x) {
        const __m128i above = first.left;
        first.pixel(x, predict);
        second.pixel(x - 1, above, predict);
    }
    second.pixel(width - 1, first.left, predict);
}

// Calls `undo` with the predictor of `filter`; false for an unknown filter.
template <typename Undo>
bool withPredictor(int filter, Undo undo)
{
    switch (filter) {
    case 0:
        undo([](__m128i, __m128i, __m128i) { return _mm_setzero_si128(); });
        return true;
    case 1:
        undo([](__m128i a, __m128i, __m128i) { return a; });
        return true;
    case 2:
        undo([](__m128i, __m128i b, __m128i) { return b; });
        return true;
    case 3:
        undo([](__m128i a, __m128i b, __m128i) { return average(a, b); });
        return true;
    case 4:
        undo(paeth);
        return true;
    default:
        return false;
    }
}
#else
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes one row's filter in place (the next row predicts from it) and
// writes its pixels. The pixel to the left and the one above it stay in
// registers: each byte depends on the one a pixel before.
template <int Step, typename Predict>
void unfilterRow(uchar *row, const uchar *previous, quint32 width, QRgb *target, Predict predict)
{
    int left[Step] = {};
    int upLeft[Step] = {};
    for (quint32 x = 0; x < width; ++x, row += Step, previous += Step) {
#pragma GCC unroll 4
        for (int c = 0; c < Step; ++c) {
            const int up = previous[c];
            left[c] = uchar(row[c] + predict(left[c], up, upLeft[c]));
            row[c] = uchar(left[c]);
            upLeft[c] = up;
        }
        if constexpr (Step == 3)
            target[x] = qRgb(left[0], left[1], left[2]);
        else
            target[x] = qRgba(left[0], left[1], left[2], left[3]);
    }
}

template <int Step>
bool unfilterRow(int filter, uchar *row, const uchar *previous, quint32 width, QRgb *target)
{
    switch (filter) {
    case 0:
        unfilterRow<Step>(row, previous, width, target, [](int, int, int) { return 0; });
        return true;
    case 1:
        unfilterRow<Step>(row, previous, width, target, [](int a, int, int) { return a; });
        return true;
    case 2:
        unfilterRow<Step>(row, previous, width, target, [](int, int b, int) { return b; });
        return true;
    case 3:
        unfilterRow<Step>(row, previous, width, target, [](int a, int b, int) { return (a + b) >> 1; });
        return true;
    case 4:
        unfilterRow<Step>(row, previous, width, target, paeth);
        return true;
    default:
        return false;
    }
}
#endif

struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

bool inflate(const QByteArray &compressed, QByteArray &raw)
{
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    size_t written = 0;
    return decompressor
        && libdeflate_zlib_decompress(decompressor.get(), compressed.constData(),
                                      size_t(compressed.size()), raw.data(), size_t(raw.size()),
                                      &written)
        == LIBDEFLATE_SUCCESS
        && written == size_t(raw.size());
}

#ifdef __SSE2__
template <int Step>
bool rowsToImage(const QByteArray &raw, const Header &header, QImage &image)
{
    const qsizetype rawStride = qsizetype(header.width) * Step + 1;
    const auto *rows = reinterpret_cast<const uchar *>(raw.constData());
    const std::vector<QRgb> zeros(header.width, 0);
    const QRgb *above = zeros.data();
    uchar *lines = image.bits();
    const auto line = [&](quint32 y) {
        return reinterpret_cast<QRgb *>(lines + qsizetype(y) * image.bytesPerLine());
    };
    for (quint32 y = 0; y < header.height;) {
        const uchar *row = rows + qsizetype(y) * rawStride;
        const RowUndo<Step> first{row + 1, above, line(y)};
        const bool pair = y + 1 < header.height && row[rawStride] == row[0];
        const bool known = withPredictor(row[0], [&](auto predict) {
            if (pair)
                undoRows(first, RowUndo<Step>{row + rawStride + 1, line(y), line(y + 1)},
                         header.width, predict);
            else
                undoRow(first, header.width, predict);
        });
        if (!known)
            return false;
        y += pair ? 2 : 1;
        above = line(y - 1);
    }
    return true;
}

bool rowsToImage(QByteArray &raw, const Header &header, QImage &image)
{
    return header.channels == 3 ? rowsToImage<3>(raw, header, image)
                                : rowsToImage<4>(raw, header, image);
}
#else
bool rowsToImage(QByteArray &raw, const Header &header, QImage &image)
{
    const qsizetype rowLength = qsizetype(header.width) * header.channels;
    auto *rows = reinterpret_cast<uchar *>(raw.data());
    const QByteArray zeros(rowLength, '\0');
    const uchar *previous = reinterpret_cast<const uchar *>(zeros.constData());
    for (quint32 y = 0; y < header.height; ++y) {
        uchar *row = rows + qsizetype(y) * (rowLength + 1);
        auto *target = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        const bool known = header.channels == 3
            ? unfilterRow<3>(row[0], row + 1, previous, header.width, target)
            : unfilterRow<4>(row[0], row + 1, previous, header.width, target);
        if (!known)
            return false;
        previous = row + 1;
    }
    return true;
}
#endif

// Each pool thread keeps its buffers between pictures: fresh buffers of this
// size come from the system each time, and touching their pages costs more
// than decoding into them. Buffers beyond the bound are given back at once.
constexpr qsizetype kMaxKeptBytes = 4 * 1024 * 1024;

struct Scratch
{
    QByteArray compressed;
    QByteArray raw;
    QImage full;
    // A new image's resolution, for pictures that give none.
    int defaultDotsPerMeterX = 0;
    int defaultDotsPerMeterY = 0;

    void release()
    {
        if (compressed.capacity() > kMaxKeptBytes)
            compressed = QByteArray();
        if (raw.capacity() > kMaxKeptBytes)
            raw = QByteArray();
        if (full.sizeInBytes() > kMaxKeptBytes)
            full = QImage();
    }
};

thread_local Scratch t_scratch;

// The scratch image, of the size and format asked for, keeping its memory
// where it can.
QImage &fullImage(const Header &header)
{
    const QImage::Format format = header.channels == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    QImage &full = t_scratch.full;
    const QSize size(int(header.width), int(header.height));
    if (full.size() != size || full.format() != format) {
        full = QImage(size, format);
        t_scratch.defaultDotsPerMeterX = full.dotsPerMeterX();
        t_scratch.defaultDotsPerMeterY = full.dotsPerMeterY();
    }
    return full;
}

// The picture into the scratch image, with the resolution and colour space
// Qt's reader gives it.
bool decodeInto(const QByteArray &bytes, int maxSide)
{
    Header header;
    QByteArray &compressed = t_scratch.compressed;
    compressed.resize(0);
    if (!readChunks(bytes, header, compressed, maxSide))
        return false;
    const qsizetype rowLength = qsizetype(header.width) * header.channels;
    QByteArray &raw = t_scratch.raw;
    raw.resize(qsizetype(header.height) * (rowLength + 1));
    if (!inflate(compressed, raw))
        return false;
    QImage &full = fullImage(header);
    if (full.isNull() || !rowsToImage(raw, header, full))
        return false;
    full.setDotsPerMeterX(header.dotsPerMeterX > 0 ? header.dotsPerMeterX
                                                   : t_scratch.defaultDotsPerMeterX);
    full.setDotsPerMeterY(header.dotsPerMeterY > 0 ? header.dotsPerMeterY
                                                   : t_scratch.defaultDotsPerMeterY);
    full.setColorSpace(header.srgb ? QColorSpace(QColorSpace::SRgb) : QColorSpace());
    return true;
}

} // namespace

OVPngDecoder::Outcome OVPngDecoder::decode(const QByteArray &bytes, const QSize &size,
                                           QImage &image, int maxSide)
{
    if (bytes.size() < kSignatureLength
        || std::memcmp(bytes.constData(), kSignature, kSignatureLength) != 0)
        return Outcome::NotHandled;
    const bool decoded = decodeInto(bytes, maxSide);
    if (decoded) {
        // The scratch image stays with the thread: the caller gets its own.
        const QImage &full = t_scratch.full;
        image = full.size() == size || size.isEmpty() ? full.copy()
                                                      : OVPictureCache::scaled(full, size);
    }
    t_scratch.release();
    return decoded ? Outcome::Decoded : Outcome::NotHandled;
}
