/*
 * Exercises the utilities that decode data URIs, draw random strings, ports and salts, derive and
 * check authentication strings, and reshape images. Most tests are table driven: a _data function
 * lists inputs with expected outputs, and the test runs each row through one call. Two local
 * helpers build inputs. One is a small PNG in memory, used for decoding. The other is an image
 * whose pixels hold their own coordinates, so a placement error in resizing shows at the first
 * wrong pixel. The random tests draw many times and compare counts against bounds rather than
 * exact values.
 */
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QTest>

#include <cmath>

#include "OVCommon/src/utilities.h"

namespace {

// Digits repeat in this alphabet: 0 to 5 appear three times each and 6 to 9 twice. A fair draw
// therefore yields them that much more often than letters.
const QString kBothAlphabet =
    "ABCDabcd0123EFGHefgh4567IJKLijkl8901MNOPmnop2345QRSTqrst6789UVWXuvwx0123YZyz45";
const QString kUpperAlphabet = "ABCD0123EFGH4567IJKL8901MNOP2345QRST6789UVWX0123YZ45";
const QString kLowerAlphabet = "abcd0123efgh4567ijkl8901mnop2345qrst6789uvwx0123yz45";
const QString kDigits = "0123456789";

QByteArray pngBytes()
{
    // Only the encoded bytes matter. The base64 rows must decode to exactly these.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each pixel carries its own coordinates, so a drawn offset can be read back.
QImage coordinateImage(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, 200));
    }
    return image;
}

} // namespace

class TestEncodedData : public QObject
{
    Q_OBJECT

private slots:
    void imageFromDataUri_data();
    void imageFromDataUri();
    void textFromDataUri_data();
    void textFromDataUri();
    void randomStringDrawsEveryCharacterFairly_data();
    void randomStringDrawsEveryCharacterFairly();
    void randomStringLengths();
    void randomServerPort();
    void authentication();
    void hostIpAddressIsIpv4();
    void applicationFileName_data();
    void applicationFileName();
    void pixmapIsOnly48Bit_data();
    void pixmapIsOnly48Bit();
    void resizeImageCentres_data();
    void resizeImageCentres();
    void resizeImageKeepsPalettePicture();
};

void TestEncodedData::imageFromDataUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray png = pngBytes();
    const QString png64 = QString::fromLatin1(png.toBase64());
    const QString svg = QString::fromUtf8("<svg><text>Grüße</text></svg>");

    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("png base64") << "data:image/png;base64," + png64 << png;
    // The data, image type and base64 prefixes are matched in any letter case.
    QTest::newRow("upper-case prefixes") << "DATA:IMAGE/PNG;BASE64," + png64 << png;
    QTest::newRow("mixed-case jpeg") << "Data:Image/JPEG;Base64,QUJD" << QByteArray("ABC");
    // With a utf8 charset, the text after the comma comes back as UTF-8 bytes and is not
    // base64-decoded.
    QTest::newRow("svg utf8") << "data:image/svg+xml;charset=utf8," + svg << svg.toUtf8();
    QTest::newRow("upper-case svg utf8")
        << "DATA:IMAGE/SVG+XML;CHARSET=UTF8," + svg << svg.toUtf8();
    QTest::newRow("svg utf-8") << "data:image/svg+xml;charset=utf-8," + svg
                               << svg.toLocal8Bit();
    QTest::newRow("charset US-ASCII") << "data:image/svg+xml;charset=US-ASCII,<svg/>"
                                      << QByteArray("<svg/>");
    QTest::newRow("US-ASCII") << "data:image/bmp;US-ASCII,abc" << QByteArray("abc");
    // A charset marker placed before base64 still lets the base64 part be decoded.
    QTest::newRow("charset then base64")
        << "data:image/gif;charset=utf8,base64,QUJD" << QByteArray("ABC");
    QTest::newRow("x-icon") << "data:image/x-icon;base64,QUJD" << QByteArray("ABC");
    QTest::newRow("webp") << "data:image/webp;base64,QUJD" << QByteArray("ABC");
    // "base64," alone is enough to decode. Raw base64 with no marker, an unlisted image type such
    // as tiff, or a type with no encoding marker all give empty bytes.
    QTest::newRow("base64 without type") << "base64,QUJD" << QByteArray("ABC");
    QTest::newRow("base64 without any prefix") << png64 << QByteArray();
    QTest::newRow("unknown image type") << "data:image/tiff;base64,QUJD" << QByteArray();
    QTest::newRow("no encoding") << "data:image/png;QUJD" << QByteArray();
}

void TestEncodedData::imageFromDataUri()
{
    QFETCH(QString, uri);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Utilities::getImageFromDataURIScheme(uri), bytes);
}

void TestEncodedData::textFromDataUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("text");

    // The prefix and any charset or encoding markers are removed up to the text. base64 text stays
    // encoded, and an address that is not text comes back unchanged.
    QTest::newRow("plain") << "data:text/plain,hello" << "hello";
    QTest::newRow("bare") << "data:,hello" << "hello";
    QTest::newRow("upper-case") << "DATA:TEXT/HTML,CHARSET=UTF8,<b>x</b>" << "<b>x</b>";
    QTest::newRow("base64 stays encoded") << "data:text/css,base64,QUJD" << "QUJD";
    QTest::newRow("all three") << "data:text/javascript,charset=utf-8,US-ASCII,a=1"
                               << "a=1";
    QTest::newRow("image address unchanged") << "data:image/png;base64,QUJD"
                                             << "data:image/png;base64,QUJD";
    QTest::newRow("empty") << "" << "";
}

void TestEncodedData::textFromDataUri()
{
    QFETCH(QString, uri);
    QFETCH(QString, text);
    QCOMPARE(Utilities::getTextFromDataURIScheme(uri), text);
}

void TestEncodedData::randomStringDrawsEveryCharacterFairly_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QString>("alphabet");

    QTest::newRow("upper and lower") << true << true << kBothAlphabet;
    QTest::newRow("upper") << true << false << kUpperAlphabet;
    QTest::newRow("lower") << false << true << kLowerAlphabet;
    QTest::newRow("digits") << false << false << kDigits;
}

// Each character must come up as often as it occurs in the alphabet, the
// last position included: a draw that misses the last position shows as a
// character far below its share.
void TestEncodedData::randomStringDrawsEveryCharacterFairly()
{
    QFETCH(bool, upper);
    QFETCH(bool, lower);
    QFETCH(QString, alphabet);

    QHash<QChar, int> occurrences;
    for (QChar c : alphabet)
        ++occurrences[c];

    const int draws = 2000;
    // Each string is as long as the alphabet, so a character's expected count per string equals
    // the number of times it occurs there.
    const unsigned length = unsigned(alphabet.size());
    QHash<QChar, int> counts;
    for (int i = 0; i < draws; ++i) {
        const QString s = Utilities::getRandomString(length, upper, lower);
        QCOMPARE(s.size(), qsizetype(length));
        for (QChar c : s) {
            // A character outside the alphabet fails at once and is named in the message.
            QVERIFY2(occurrences.contains(c), qPrintable(QString("unexpected %1").arg(c)));
            ++counts[c];
        }
    }
    for (auto it = occurrences.cbegin(); it != occurrences.cend(); ++it) {
        // Worked case for digits: each of the 10 digits occurs once, so 2000 draws expect 2000
        // each, with tolerance 6 × √2000 ≈ 268. In the mixed alphabet, a digit listed three times
        // expects 6000 ± 465.
        const double expected = double(draws) * it.value();
        const double tolerance = 6 * std::sqrt(expected);
        QVERIFY2(std::abs(counts.value(it.key()) - expected) < tolerance,
                 qPrintable(QString("%1 drawn %2 times, expected about %3")
                                .arg(it.key())
                                .arg(counts.value(it.key()))
                                .arg(expected)));
    }
}

void TestEncodedData::randomStringLengths()
{
    // Both overloads are tested: one takes a length with flags, the other a minimum and maximum
    // with flags. Zero gives an empty string.
    QVERIFY(Utilities::getRandomString(0, true, true).isEmpty());
    QVERIFY(Utilities::getRandomString(0, 0, false, false).isEmpty());

    const QString eight = Utilities::getRandomString(8, false, true);
    QCOMPARE(eight.size(), 8);

    for (int i = 0; i < 50; ++i) {
        // With both flags false, only digits are drawn.
        const QString four = Utilities::getRandomString(4, 4, false, false);
        QCOMPARE(four.size(), 4);
        for (QChar c : four)
            QVERIFY(c.isDigit());
    }

    QSet<qsizetype> lengths;
    for (int i = 0; i < 400; ++i)
        lengths.insert(Utilities::getRandomString(2, 5, true, false).size());
    QCOMPARE(lengths, (QSet<qsizetype>{2, 3, 4, 5}));

    // A reversed range gives the upper bound.
    QCOMPARE(Utilities::getRandomString(5, 2, true, true).size(), 2);
}

void TestEncodedData::randomServerPort()
{
    bool sawFiveDigits = false;
    for (int i = 0; i < 2000; ++i) {
        const quint16 port = Utilities::getsARandomServerPort();
        // No port below 1024 may appear in 2000 draws. Seeing one above 9999 shows the range
        // reaches five digits.
        QVERIFY2(port >= 1024, qPrintable(QString::number(port)));
        sawFiveDigits = sawFiveDigits || port > 9999;
    }
    QVERIFY(sawFiveDigits);
}

void TestEncodedData::authentication()
{
    const QString salt = Utilities::generateSalt();
    // A salt is 32 characters, each taken from the mixed alphabet.
    QCOMPARE(salt.size(), 32);
    for (QChar c : salt)
        QVERIFY(kBothAlphabet.contains(c));

    // Fixed inputs, including a non-ASCII password, must give this exact base64 result, so the
    // derivation cannot change without notice.
    QCOMPARE(Utilities::generateSecret(QString::fromUtf8("pässword"), "salt"),
             QString("7r0HuNau7FVB7roBDI2tCFs9LftpWpgVVia8JNOk8E0="));

    const QString authentication = "tCv+2QfZ80udU1KQumYRbGeYgJ9+m09eIkTanX3/fqs=";
    QVERIFY(Utilities::checkAuthenticationString("secret", "challenge", authentication));
    // The check is case-sensitive, and swapping the secret and the challenge makes it fail.
    QVERIFY(!Utilities::checkAuthenticationString("secret", "challenge",
                                                   authentication.toLower()));
    QVERIFY(!Utilities::checkAuthenticationString("challenge", "secret", authentication));
}

void TestEncodedData::hostIpAddressIsIpv4()
{
    // An empty or unparsable string gives an unknown protocol, so this test also fails when no
    // address is returned.
    const QHostAddress address(Utilities::getHostIpAddress());
    QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
}

void TestEncodedData::applicationFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    QTest::newRow("script") << "/opt/tool/run.sh" << "run";
    // Only the last suffix is removed.
    QTest::newRow("two suffixes") << "/tmp/archive.tar.gz" << "archive.tar";
    QTest::newRow("no suffix") << "/usr/bin/orvane-helper" << "orvane-helper";
}

void TestEncodedData::applicationFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(Utilities::getApplicationFileName(path), name);
}

void TestEncodedData::pixmapIsOnly48Bit_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("opaquePixel");
    QTest::addColumn<bool>("only48");

    // Each image is transparent except for one opaque pixel. Per the rows, only a pixel with both
    // x and y at least 49 makes the result false. An image narrower or lower than 50 pixels cannot
    // hold such a pixel.
    QTest::newRow("low image") << QSize(100, 49) << QPoint(60, 48) << true;
    QTest::newRow("opaque at 49,49") << QSize(100, 100) << QPoint(49, 49) << false;
    QTest::newRow("opaque at corner") << QSize(100, 100) << QPoint(99, 99) << false;
    QTest::newRow("opaque left of 49") << QSize(100, 100) << QPoint(48, 99) << true;
    QTest::newRow("opaque above 49") << QSize(100, 100) << QPoint(99, 48) << true;
    QTest::newRow("narrow image") << QSize(40, 100) << QPoint(39, 99) << true;
}

void TestEncodedData::pixmapIsOnly48Bit()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, opaquePixel);
    QFETCH(bool, only48);

    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(opaquePixel, qRgba(255, 255, 255, 255));
    QCOMPARE(Utilities::pixmapIsOnly48Bit(QPixmap::fromImage(image)), only48);
}

void TestEncodedData::resizeImageCentres_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("format");

    // The offsets are (target − source) / 2 with the half dropped: (81 − 100) / 2 = −9.5 → −9, and
    // (21 − 10) / 2 = 5.5 → 5. For 30×4 into 20×10 the offset is (−5, 3), so the first row crops,
    // the second pads and the third does both.
    QTest::newRow("100 onto 81") << QSize(100, 100) << QSize(81, 81) << QPoint(-9, -9)
                                 << int(QImage::Format_ARGB32);
    QTest::newRow("10 onto 21") << QSize(10, 10) << QSize(21, 21) << QPoint(5, 5)
                                << int(QImage::Format_RGB32);
    QTest::newRow("wide onto tall") << QSize(30, 4) << QSize(20, 10) << QPoint(-5, 3)
                                    << int(QImage::Format_RGB888);
}

void TestEncodedData::resizeImageCentres()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(QPoint, offset);
    QFETCH(int, format);

    QImage image = coordinateImage(source.width(), source.height(), QImage::Format(format));
    const QColor background(1, 2, 3);
    const QImage result =
        Utilities::resizeImage(image, target.width(), target.height(), background);

    QCOMPARE(result.size(), target);
    // The result keeps the source format, which the rows vary across ARGB32, RGB32 and RGB888.
    QCOMPARE(result.format(), image.format());
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const QPoint from = QPoint(x, y) - offset;
            // A target pixel whose source point falls outside the image must hold the background
            // colour.
            const QRgb expected = image.rect().contains(from) ? image.pixel(from)
                                                              : background.rgb();
            // QFAIL stops at the first mismatch and names its position, instead of reporting every
            // pixel.
            if (result.pixel(x, y) != expected)
                QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void TestEncodedData::resizeImageKeepsPalettePicture()
{
    // A one-colour palette image. Its 4×4 red square lands at offset 2 in the 8×8 result, so
    // positions 2 to 5 are red and 0, 1, 6 and 7 are the blue background. The checked pixels sit
    // on each side of both edges.
    QImage image(4, 4, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0)});
    image.fill(0);

    const QImage result = Utilities::resizeImage(image, 8, 8, Qt::blue);
    QCOMPARE(result.size(), QSize(8, 8));
    QCOMPARE(result.pixel(0, 0), QColor(Qt::blue).rgb());
    QCOMPARE(result.pixel(2, 2), qRgb(255, 0, 0));
    QCOMPARE(result.pixel(5, 5), qRgb(255, 0, 0));
    QCOMPARE(result.pixel(6, 6), QColor(Qt::blue).rgb());
}

// QTEST_MAIN builds a GUI application, unlike the other files, because QPixmap cannot be used
// without one.
QTEST_MAIN(TestEncodedData)
#include "tst_encodeddata.moc"
