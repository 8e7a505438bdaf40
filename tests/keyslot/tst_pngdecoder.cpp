// The PNG fast path against Qt's own reader: for every row filter and both
// channel layouts the same image (pixels, format, resolution, colour space),
// and every file it does not take or that is damaged left to Qt's reader.
#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <cstdlib>

#include "keyslot/ovpngdecoder.h"
#include "testsupport.h"

namespace {

// The largest side the fast path is given in these tests. The last row of
// leavesOtherFilesToQt_data goes one pixel past it.
constexpr int kMaxSide = 4096;

// CRC-32 as PNG chunks carry it.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    // The CRC covers the type and the data, but the length counts the data only, so the empty IEND
    // gets length 0.
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return length + body + crc;
}

int paeth(int a, int b, int c)
{
    // Picks whichever of a, b and c is closest to a + b - c, preferring a and then b on ties. For
    // example, a=10, b=20, c=15 gives p=15 and distances 5, 5 and 0, so c is chosen.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// One row filtered with `filter`, as an encoder would.
QByteArray filtered(const QByteArray &row, const QByteArray &above, int filter, int step)
{
    // The filter type byte comes first. a is the byte one pixel back, b the byte above, and c the
    // byte above and one pixel back, each 0 outside the image.
    QByteArray out(1, char(filter));
    for (int i = 0; i < row.size(); ++i) {
        const int a = i >= step ? uchar(row[i - step]) : 0;
        const int b = uchar(above[i]);
        const int c = i >= step ? uchar(above[i - step]) : 0;
        // Average floors (a + b) / 2, and any filter outside 1..4 predicts 0, as filter 0 does.
        const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c) : 0;
        // The difference wraps modulo 256: a byte of 5 predicted as 10 is stored as 251.
        out.append(char(uchar(uchar(row[i]) - predicted)));
    }
    return out;
}

// A noisy gradient PNG whose rows use the filters in turn (`filter` -1) or
// one filter throughout; `extra` chunks go before the image data.
QByteArray craftedPng(int width, int height, bool alpha, int filter, const QByteArray &extra = {})
{
    const int step = alpha ? 4 : 3;
    // A fixed seed gives the same noise on each run, so every row's bytes are repeatable.
    QRandomGenerator random(7);
    QByteArray rows;
    // Row 0 is filtered against an all-zero row above it.
    QByteArray above(width * step, '\0');
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        for (int x = 0; x < width; ++x) {
            row.append(char((x * 3 + random.bounded(40)) & 0xff));
            row.append(char((y * 5 + random.bounded(40)) & 0xff));
            row.append(char(((x + y) * 2) & 0xff));
            if (alpha)
                row.append(char(random.bounded(256)));
        }
        // With filter -1, row y uses filter y % 5, so 25 rows use each filter five times.
        rows += filtered(row, above, filter < 0 ? y % 5 : filter, step);
        above = row;
    }
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    // Depth 8, with colour type 6 when there is alpha and 2 when there is not. The remaining
    // header bytes stay zero.
    header[8] = 8;
    header[9] = char(alpha ? 6 : 2);
    const QByteArray zlib = qCompress(rows).mid(4); // Qt puts the length first
    // The compressed data is split over two IDAT chunks, so a decoder has to join them.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra
        + chunk("IDAT", zlib.left(zlib.size() / 2)) + chunk("IDAT", zlib.mid(zlib.size() / 2))
        + chunk("IEND", {});
}

QImage readByQt(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

QByteArray resolution(quint32 x, quint32 y, int unit)
{
    QByteArray data(9, '\0');
    qToBigEndian<quint32>(x, data.data());
    qToBigEndian<quint32>(y, data.data() + 4);
    // Unit 1 gives the densities per metre, while unit 0 gives only their ratio.
    data[8] = char(unit);
    return chunk("pHYs", data);
}

QImage photo(QImage::Format format)
{
    QImage image(64, 48, format);
    QRandomGenerator random(3);
    // Alpha runs from 128 to 255, so the ARGB32 photo has partly transparent pixels.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 5, random.bounded(256), 128 + (x + y) % 128));
    }
    return image;
}

} // namespace

class TestPngDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesAsQtDoes_data();
    void decodesAsQtDoes();
    void leavesOtherFilesToQt_data();
    void leavesOtherFilesToQt();
    void scalesAsThePictureCache();
};

void TestPngDecoder::decodesAsQtDoes_data()
{
    QTest::addColumn<QByteArray>("png");
    const char *names[] = {"none", "sub", "up", "average", "paeth"};
    for (const bool alpha : {false, true}) {
        for (int filter = 0; filter < 5; ++filter) {
            QTest::addRow("%s, %s", alpha ? "RGBA" : "RGB", names[filter])
                << craftedPng(37, 11, alpha, filter);
        }
        QTest::addRow("%s, filters in turn", alpha ? "RGBA" : "RGB") << craftedPng(40, 25, alpha, -1);
    }
    QTest::newRow("resolution in pixels per metre") << craftedPng(9, 9, false, -1, resolution(5000, 2000, 1));
    QTest::newRow("resolution in no unit") << craftedPng(9, 9, false, -1, resolution(5000, 2000, 0));
    QTest::newRow("sRGB") << craftedPng(9, 9, true, -1, chunk("sRGB", QByteArray(1, '\0')));
    QTest::newRow("an unknown ancillary chunk") << craftedPng(9, 9, false, -1, chunk("zzZz", "x"));
    QTest::newRow("saved by Qt, RGB") << TestSupport::pngBytes(photo(QImage::Format_RGB32));
    QTest::newRow("saved by Qt, RGBA") << TestSupport::pngBytes(photo(QImage::Format_ARGB32));
}

void TestPngDecoder::decodesAsQtDoes()
{
    QFETCH(QByteArray, png);
    const QImage expected = readByQt(png);
    QVERIFY(!expected.isNull());

    QImage image;
    // An empty size asks for the picture at full size.
    QCOMPARE(OVPngDecoder::decode(png, QSize(), image, kMaxSide), OVPngDecoder::Outcome::Decoded);

    QCOMPARE(image.format(), expected.format());
    QCOMPARE(image, expected);
    QCOMPARE(image.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(image.dotsPerMeterY(), expected.dotsPerMeterY());
    // Besides the pixels, the format, both densities and the colour space must match Qt's reader.
    QCOMPARE(image.colorSpace(), expected.colorSpace());
}

void TestPngDecoder::leavesOtherFilesToQt_data()
{
    QTest::addColumn<QByteArray>("png");
    QImage indexed = photo(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    QImage withText = photo(QImage::Format_RGB32);
    withText.setText("Author", "someone");
    QImage withProfile = photo(QImage::Format_RGB32);
    withProfile.setColorSpace(QColorSpace::DisplayP3);
    QByteArray badCrc = craftedPng(9, 9, false, -1);
    // Flips a bit 20 bytes from the end. Past the 12-byte IEND and the 4-byte CRC of the last
    // IDAT, this lands in that chunk's data, so its stored CRC no longer matches.
    badCrc[badCrc.size() - 20] = char(badCrc[badCrc.size() - 20] ^ 0x40);
    const QByteArray whole = craftedPng(9, 9, false, -1);

    QTest::newRow("palette") << TestSupport::pngBytes(indexed);
    QTest::newRow("grey") << TestSupport::pngBytes(photo(QImage::Format_Grayscale8));
    QTest::newRow("16 bits") << TestSupport::pngBytes(photo(QImage::Format_RGBA64));
    QTest::newRow("text") << TestSupport::pngBytes(withText);
    QTest::newRow("colour profile") << TestSupport::pngBytes(withProfile);
    QTest::newRow("gamma") << craftedPng(9, 9, false, -1, chunk("gAMA", QByteArray("\0\0\xb1\x8f", 4)));
    QTest::newRow("damaged data") << badCrc;
    // Dropping 30 bytes removes IEND and the last IDAT's CRC, along with part of its data.
    QTest::newRow("cut short") << whole.left(whole.size() - 30);
    QTest::newRow("not a PNG") << QByteArray("GIF89a not at all");
    // A width of kMaxSide + 1 is just over the bound.
    QTest::newRow("larger than the bound") << craftedPng(kMaxSide + 1, 1, false, 0);
}

void TestPngDecoder::leavesOtherFilesToQt()
{
    QFETCH(QByteArray, png);
    // A red pixel is set first, so a refusal can be seen to leave the output image untouched.
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::red);
    QCOMPARE(OVPngDecoder::decode(png, QSize(), image, kMaxSide), OVPngDecoder::Outcome::NotHandled);
    QCOMPARE(image.pixel(0, 0), QColor(Qt::red).rgb());
}

// A key-size picture is the full one scaled smoothly, as Qt's would be, and
// each call gets an image of its own.
void TestPngDecoder::scalesAsThePictureCache()
{
    const QByteArray png = TestSupport::pngBytes(photo(QImage::Format_ARGB32));
    // The expected key-size picture is Qt's full decode scaled smoothly to 20 by 15, with the
    // aspect ratio ignored.
    const QImage expected = readByQt(png).scaled(20, 15, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
    QImage small;
    QImage full;
    QCOMPARE(OVPngDecoder::decode(png, QSize(20, 15), small, kMaxSide), OVPngDecoder::Outcome::Decoded);
    QCOMPARE(OVPngDecoder::decode(png, QSize(), full, kMaxSide), OVPngDecoder::Outcome::Decoded);
    QCOMPARE(small, expected);
    // The full-size decode after the scaled one must not be affected by it.
    QCOMPARE(full, readByQt(png));
}

QTEST_GUILESS_MAIN(TestPngDecoder)
#include "tst_pngdecoder.moc"
