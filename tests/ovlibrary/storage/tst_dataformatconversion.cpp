#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QTest>

#include "ovlibrary/storage/dataformatconversion.h"

namespace {

// Every pixel a different colour, so any misplaced pixel shows.
QImage numberedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 20, 100 + x + y));
    return image;
}

QImage gradientImage()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 2, (x * y) % 256));
    return image;
}

QImage decode(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

QByteArray encode(const QImage &image, const char *format, int quality = -1, bool rotate = false,
                  double angle = 0, bool flagA = false, bool flagB = false)
{
    return DataFormatConversion::QImageToQByteArray(image, format, quality, rotate, angle, flagA,
                                                    flagB);
}

QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).format();
}

} // namespace

class TestDataFormatConversion : public QObject
{
    Q_OBJECT

private slots:
    void encodesInTheGivenFormat_data();
    void encodesInTheGivenFormat();
    void qualityControlsSize();
    void nothingToEncodeGivesEmptyBytes();
    void turnsClockwiseByExactPixelPermutation_data();
    void turnsClockwiseByExactPixelPermutation();
    void smoothTurnChangesNothingAtRightAngles();
    void keepSizeCropsTurnedImage_data();
    void keepSizeCropsTurnedImage();
    void keepSizeAtOtherAngles();
};

void TestDataFormatConversion::encodesInTheGivenFormat_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("decodedAs");
    QTest::newRow("JPG") << QByteArray("JPG") << QByteArray("jpeg");
    QTest::newRow("jpeg") << QByteArray("jpeg") << QByteArray("jpeg");
    QTest::newRow("PNG") << QByteArray("PNG") << QByteArray("png");
}

void TestDataFormatConversion::encodesInTheGivenFormat()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, decodedAs);
    const QByteArray bytes = encode(gradientImage(), format.constData(), 90);
    QCOMPARE(formatOf(bytes), decodedAs);
    QCOMPARE(decode(bytes).size(), QSize(100, 100));
}

void TestDataFormatConversion::qualityControlsSize()
{
    const QImage image = gradientImage();
    const int best = encode(image, "JPG", 100).size();
    const int worst = encode(image, "JPG", 0).size();
    QVERIFY(worst < encode(image, "JPG", 50).size());
    QVERIFY(encode(image, "JPG", 50).size() < best);
    // -1 leaves the encoder's default, documented as 75.
    QCOMPARE(encode(image, "JPG", -1), encode(image, "JPG", 75));
    // The same input always gives the same bytes; the budget search relies on it.
    QCOMPARE(encode(image, "JPG", 64), encode(image, "JPG", 64));
}

void TestDataFormatConversion::nothingToEncodeGivesEmptyBytes()
{
    QVERIFY(encode(QImage(), "JPG", 100).isEmpty());
    QVERIFY(encode(QImage(), "JPG", 100, true, 90, true, true).isEmpty());
    QVERIFY(encode(gradientImage(), "NOSUCHFORMAT", 100).isEmpty());
}

void TestDataFormatConversion::turnsClockwiseByExactPixelPermutation_data()
{
    QTest::addColumn<bool>("rotate");
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("quarterTurns");

    QTest::newRow("not asked to turn") << false << 90.0 << 0;
    QTest::newRow("0") << true << 0.0 << 0;
    QTest::newRow("90") << true << 90.0 << 1;
    QTest::newRow("180") << true << 180.0 << 2;
    QTest::newRow("270") << true << 270.0 << 3;
    QTest::newRow("-90") << true << -90.0 << 3;
    QTest::newRow("450") << true << 450.0 << 1;
    QTest::newRow("-540") << true << -540.0 << 2;
}

// PNG keeps every pixel, so the turned picture can be checked exactly: a
// clockwise quarter turn moves pixel (x, y) of a w x h image to (h-1-y, x).
void TestDataFormatConversion::turnsClockwiseByExactPixelPermutation()
{
    QFETCH(bool, rotate);
    QFETCH(double, angle);
    QFETCH(int, quarterTurns);

    const QImage source = numberedImage(4, 3);
    QImage expected = source;
    for (int turn = 0; turn < quarterTurns; ++turn) {
        QImage next(expected.height(), expected.width(), QImage::Format_RGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                next.setPixel(expected.height() - 1 - y, x, expected.pixel(x, y));
        expected = next;
    }

    const QImage turned = decode(encode(source, "PNG", -1, rotate, angle, true, false))
                              .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(turned, expected);
}

void TestDataFormatConversion::smoothTurnChangesNothingAtRightAngles()
{
    const QImage image = gradientImage();
    for (const double angle : {90.0, 180.0, 270.0}) {
        QCOMPARE(encode(image, "JPG", 90, true, angle, true, true),
                 encode(image, "JPG", 90, true, angle, false, true));
    }
}

void TestDataFormatConversion::keepSizeCropsTurnedImage_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("keepSize");
    QTest::addColumn<QSize>("result");

    QTest::newRow("wide, 90") << QSize(40, 20) << 90.0 << false << QSize(20, 40);
    QTest::newRow("wide, 90, kept") << QSize(40, 20) << 90.0 << true << QSize(40, 20);
    QTest::newRow("wide, 180") << QSize(40, 20) << 180.0 << false << QSize(40, 20);
    QTest::newRow("square, 270, kept") << QSize(30, 30) << 270.0 << true << QSize(30, 30);
}

void TestDataFormatConversion::keepSizeCropsTurnedImage()
{
    QFETCH(QSize, source);
    QFETCH(double, angle);
    QFETCH(bool, keepSize);
    QFETCH(QSize, result);

    QImage image(source, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QImage turned = decode(encode(image, "PNG", -1, true, angle, false, keepSize));
    QCOMPARE(turned.size(), result);
    // The picture stays centred: its middle is still the source's colour.
    QCOMPARE(turned.pixelColor(result.width() / 2, result.height() / 2), QColor(Qt::blue));
}

// A turn by 45 degrees needs a larger bounding box; keeping the size crops it
// and leaves the uncovered corners transparent.
void TestDataFormatConversion::keepSizeAtOtherAngles()
{
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QImage free = decode(encode(image, "PNG", -1, true, 45, true, false));
    QVERIFY(free.width() > 40 && free.height() > 40);

    const QImage kept = decode(encode(image, "PNG", -1, true, 45, true, true));
    QCOMPARE(kept.size(), QSize(30, 30));
    QCOMPARE(kept.pixelColor(15, 15), QColor(Qt::blue));
    QCOMPARE(kept.pixelColor(0, 0).alpha(), 0);
}

QTEST_MAIN(TestDataFormatConversion)
#include "tst_dataformatconversion.moc"
