/*
 * Tests DataFormatConversion's two jobs: encoding a QImage as JPG or PNG bytes with optional
 * turning, and making keypad picture data from image files or frame lists. Encoded bytes are
 * decoded back with QImage and QImageReader, then compared by format, size or exact pixels. Keypad
 * data is parsed by readPicture, which follows its 12-byte header and zlib stream, and is sampled
 * with pixelAt. Test images are built in code, so each expected pixel is known, and files for
 * imageToBin are written to temporary folders that each test owns.
 */
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "ovlibrary/storage/dataformatconversion.h"

namespace {

// Every pixel a different colour, so any misplaced pixel shows.
QImage numberedImage(int width, int height)
{
    // Pixel (2, 1) becomes (40, 20, 103). The colours stay distinct while x × 20 and y × 20 stay
    // under 256, i.e. up to 13 × 13; the tests use 4 × 3.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 20, 100 + x + y));
    return image;
}

QImage gradientImage()
{
    // Every pixel is opaque. The (x × y) % 256 blue changes quickly, which gives JPEG detail that
    // quality affects.
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 2, (x * y) % 256));
    return image;
}

// The format is guessed from the bytes; unreadable input gives a null image.
QImage decode(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

// flagA and flagB are passed straight through; the tests set them per case.
QByteArray encode(const QImage &image, const char *format, int quality = -1, bool rotate = false,
                  double angle = 0, bool flagA = false, bool flagB = false)
{
    return DataFormatConversion::QImageToQByteArray(image, format, quality, rotate, angle, flagA,
                                                    flagB);
}

// QImageReader names the format from the content, in lower case such as "jpeg" or "png",
// regardless of the name the encoder was given.
QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).format();
}

// Reads picture data as a keypad would: the header, then the zlib stream
// unpacked into frames of the pixel format.
struct Picture
{
    int width = 0;
    int height = 0;
    // 1 means three bytes per pixel stored B, G, R; any other value is read as two-byte RGB565.
    int format = 0;
    // Frames are stored one after another in pixels, each width × height × bytes per pixel.
    int frames = 0;
    QByteArray pixels;
};

Picture readPicture(const QByteArray &bytes)
{
    Picture picture;
    // Input shorter than the header gives a Picture of zeros.
    if (bytes.size() < 12)
        return picture;
    picture.width = qFromLittleEndian<quint16>(bytes.constData());
    picture.height = qFromLittleEndian<quint16>(bytes.constData() + 2);
    picture.format = quint8(bytes.at(4));
    // Byte 5 is not read.
    picture.frames = qFromLittleEndian<quint16>(bytes.constData() + 6);
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 8);
    // The 32-bit length must cover exactly the rest of the data; otherwise an empty Picture is
    // returned.
    if (bytes.size() != qsizetype(12 + length))
        return Picture();
    const int bytesPerPixel = picture.format == 1 ? 3 : 2;
    // For example, a 4 × 2 BGR picture of one frame unpacks to 24 bytes.
    const quint32 unpacked = quint32(picture.width * picture.height * bytesPerPixel * picture.frames);
    QByteArray stream(4, '\0');
    // qUncompress expects the unpacked size as a 4-byte big-endian prefix before the zlib data, so
    // it is rebuilt from the header.
    qToBigEndian(unpacked, stream.data());
    picture.pixels = qUncompress(stream + bytes.mid(12));
    return picture;
}

// Pixel (x, y) of frame `frame` as RGB, whatever the pixel format.
QRgb pixelAt(const Picture &picture, int frame, int x, int y)
{
    const int bytesPerPixel = picture.format == 1 ? 3 : 2;
    // Frame 1, pixel (2, 1) of a 3 × 2 BGR picture is at ((1 × 2 + 1) × 3 + 2) × 3 = 33.
    const qsizetype at = ((qsizetype(frame) * picture.height + y) * picture.width + x) * bytesPerPixel;
    const auto *data = reinterpret_cast<const uchar *>(picture.pixels.constData()) + at;
    if (picture.format == 1)
        return qRgb(data[2], data[1], data[0]);
    const quint16 value = qFromLittleEndian<quint16>(data);
    // The 5, 6 and 5 bits are shifted back with zero low bits, so 0xF800 reads as (248, 0, 0).
    return qRgb((value >> 11) << 3, ((value >> 5) & 0x3F) << 2, (value & 0x1F) << 3);
}

// Colours that survive RGB565 exactly.
QImage cornersImage()
{
    // 248 is 31 << 3 and 252 is 63 << 2, so these values go through RGB565 unchanged. The corners
    // show where the top-left and bottom-right pixels end up.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgb(248, 0, 0));   // top left red
    image.setPixel(3, 0, qRgb(0, 252, 0));   // top right green
    image.setPixel(0, 1, qRgb(0, 0, 248));   // bottom left blue
    image.setPixel(3, 1, qRgb(248, 252, 248)); // bottom right white
    return image;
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
    void picturesForTheKeypadScreen_data();
    void picturesForTheKeypadScreen();
    void animatedPictureFrames();
    void picturesThatCannotBeMade();
};

void TestDataFormatConversion::encodesInTheGivenFormat_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("decodedAs");
    // Format names are given in either case and spelling; decodedAs is what QImageReader reports.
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
    // Sizes must grow strictly from quality 0 through 50 to 100 for this image.
    QVERIFY(worst < encode(image, "JPG", 50).size());
    QVERIFY(encode(image, "JPG", 50).size() < best);
    // -1 leaves the encoder's default, documented as 75.
    QCOMPARE(encode(image, "JPG", -1), encode(image, "JPG", 75));
    // The same input always gives the same bytes; the budget search relies on it.
    QCOMPARE(encode(image, "JPG", 64), encode(image, "JPG", 64));
}

void TestDataFormatConversion::nothingToEncodeGivesEmptyBytes()
{
    // A null image gives empty bytes even when a turn is asked for.
    QVERIFY(encode(QImage(), "JPG", 100).isEmpty());
    QVERIFY(encode(QImage(), "JPG", 100, true, 90, true, true).isEmpty());
    // An unknown format name also gives empty bytes.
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
    // Angles reduce to quarter turns: -90 is 3, 450 is 1, and -540 is 180, i.e. 2. With rotate
    // false, 90 is ignored.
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
    // Each pass turns `expected` once by the rule above; in a 4 × 3 image, pixel (0, 0) lands at
    // (2, 0) of the 3 × 4 result.
    for (int turn = 0; turn < quarterTurns; ++turn) {
        QImage next(expected.height(), expected.width(), QImage::Format_RGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                next.setPixel(expected.height() - 1 - y, x, expected.pixel(x, y));
        expected = next;
    }

    // Both sides are converted to RGB32 before comparing, so a different format from the PNG
    // decode cannot cause a mismatch.
    const QImage turned = decode(encode(source, "PNG", -1, rotate, angle, true, false))
                              .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(turned, expected);
}

void TestDataFormatConversion::smoothTurnChangesNothingAtRightAngles()
{
    const QImage image = gradientImage();
    for (const double angle : {90.0, 180.0, 270.0}) {
        // At right angles the JPEG bytes must not depend on flagA when flagB is set.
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

    // Without keeping, a 40 × 20 image turned 90° becomes 20 × 40; with keeping it stays 40 × 20.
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
    // The source is a single colour, so its centre stays blue whatever is cropped.
    image.fill(Qt::blue);
    // The keepSize column is passed as flagB.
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
    // A 30 × 30 square turned 45° needs a box of about 30 × √2 ≈ 42.4 pixels.
    QVERIFY(free.width() > 40 && free.height() > 40);

    const QImage kept = decode(encode(image, "PNG", -1, true, 45, true, true));
    QCOMPARE(kept.size(), QSize(30, 30));
    QCOMPARE(kept.pixelColor(15, 15), QColor(Qt::blue));
    // PNG keeps alpha, so the corner outside the turned square reads as fully transparent.
    QCOMPARE(kept.pixelColor(0, 0).alpha(), 0);
}

void TestDataFormatConversion::picturesForTheKeypadScreen_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("rotate");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("mirrorLeftRight");
    QTest::addColumn<bool>("mirrorTopBottom");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("red"); // where the top-left pixel lands
    QTest::addColumn<QPoint>("white"); // where the bottom-right one lands
    const int bgr = QImage::Format_BGR888;
    const int rgb16 = QImage::Format_RGB16;
    QTest::newRow("BGR888 as is") << bgr << false << 0.0 << false << false << QSize(4, 2) << QPoint(0, 0) << QPoint(3, 1);
    QTest::newRow("mirrored both ways") << bgr << false << 0.0 << true << true << QSize(4, 2) << QPoint(3, 1) << QPoint(0, 0);
    // A 90° turn of 4 × 2 gives 2 × 4, and (x, y) moves to (h − 1 − y, x): red (0, 0) goes to (1,
    // 0), white (3, 1) to (0, 3).
    QTest::newRow("turned 90") << rgb16 << true << 90.0 << false << false << QSize(2, 4) << QPoint(1, 0) << QPoint(0, 3);
    QTest::newRow("turned -270 is 90") << bgr << true << -270.0 << false << false << QSize(2, 4) << QPoint(1, 0) << QPoint(0, 3);
    QTest::newRow("turned 270") << bgr << true << 270.0 << false << false << QSize(2, 4) << QPoint(0, 3) << QPoint(1, 0);
    QTest::newRow("turned 180") << bgr << true << 180.0 << false << false << QSize(4, 2) << QPoint(3, 1) << QPoint(0, 0);
    QTest::newRow("angle unused without rotate") << rgb16 << false << 90.0 << false << false << QSize(4, 2) << QPoint(0, 0) << QPoint(3, 1);
}

void TestDataFormatConversion::picturesForTheKeypadScreen()
{
    QFETCH(int, format);
    QFETCH(bool, rotate);
    QFETCH(double, angle);
    QFETCH(bool, mirrorLeftRight);
    QFETCH(bool, mirrorTopBottom);
    QFETCH(QSize, size);
    QFETCH(QPoint, red);
    QFETCH(QPoint, white);
    QTemporaryDir folder;
    const QString path = folder.filePath("corners.png");
    // imageToBin reads from a path, so the corners image is saved to disk first.
    QVERIFY(cornersImage().save(path));

    const Picture picture = readPicture(DataFormatConversion::imageToBin(
        path, QImage::Format(format), rotate, angle, mirrorLeftRight, mirrorTopBottom));

    QCOMPARE(QSize(picture.width, picture.height), size);
    // The header's format byte is 1 for BGR888 and 2 for RGB16.
    QCOMPARE(picture.format, format == QImage::Format_BGR888 ? 1 : 2);
    QCOMPARE(picture.frames, 1);
    // For example, 2 × 4 RGB16 must unpack to 16 bytes.
    QCOMPARE(picture.pixels.size(), qsizetype(size.width() * size.height() * (picture.format == 1 ? 3 : 2)));
    QCOMPARE(pixelAt(picture, 0, red.x(), red.y()), qRgb(248, 0, 0));
    QCOMPARE(pixelAt(picture, 0, white.x(), white.y()), qRgb(248, 252, 248));
}

// Frames follow one another; a transparent pixel arrives black and a frame
// of another size is fitted to the first one's.
void TestDataFormatConversion::animatedPictureFrames()
{
    QImage first(3, 2, QImage::Format_ARGB32);
    first.fill(Qt::transparent);
    first.setPixel(0, 0, qRgb(248, 0, 0));
    QImage second(5, 5, QImage::Format_RGB32);
    second.fill(qRgb(0, 0, 248));
    QImage third(3, 2, QImage::Format_RGB32);
    third.fill(qRgb(0, 252, 0));
    // count is both a limit and a result: gifToBin sets it to the number of frames it wrote.
    int count = 10; // more than there are
    const Picture picture = readPicture(DataFormatConversion::gifToBin(
        {first, second, third}, count, QImage::Format_BGR888, false, false, 0, false, false));
    QCOMPARE(count, 3);
    QCOMPARE(picture.frames, 3);
    QCOMPARE(QSize(picture.width, picture.height), QSize(3, 2));
    QCOMPARE(pixelAt(picture, 0, 0, 0), qRgb(248, 0, 0));
    // The transparent parts of the first frame come out black.
    QCOMPARE(pixelAt(picture, 0, 2, 1), qRgb(0, 0, 0));
    // The 5 × 5 blue frame is fitted to the first frame's 3 × 2.
    QCOMPARE(pixelAt(picture, 1, 2, 1), qRgb(0, 0, 248));
    QCOMPARE(pixelAt(picture, 2, 1, 1), qRgb(0, 252, 0));

    // A count of 2 keeps only the first two of the three frames.
    count = 2;
    QCOMPARE(readPicture(DataFormatConversion::gifToBin({first, second, third}, count,
                                                        QImage::Format_RGB16, false, true, 90, false, false))
                 .frames, 2);
}

void TestDataFormatConversion::picturesThatCannotBeMade()
{
    QTemporaryDir folder;
    const QString broken = folder.filePath("broken.png");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QString good = folder.filePath("good.png");
    QVERIFY(cornersImage().save(good));

    QVERIFY(DataFormatConversion::imageToBin(broken, QImage::Format_BGR888, false, 0, false, false).isEmpty());
    QVERIFY(DataFormatConversion::imageToBin(folder.filePath("missing.png"), QImage::Format_BGR888, false, 0, false, false).isEmpty());
    // The same valid file gives nothing when asked for ARGB32.
    QVERIFY(DataFormatConversion::imageToBin(good, QImage::Format_ARGB32, false, 0, false, false).isEmpty());
    int count = 1;
    // An empty frame list gives empty bytes and sets count to 0.
    QVERIFY(DataFormatConversion::gifToBin({}, count, QImage::Format_RGB16, false, false, 0, false, false).isEmpty());
    QCOMPARE(count, 0);
}

QTEST_MAIN(TestDataFormatConversion)
#include "tst_dataformatconversion.moc"
