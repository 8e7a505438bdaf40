// The JPEG quality search against a top-down scan of the same grid: on real
// encodes of key-like pictures, and on made-up size curves where the sizes
// (and so every decision) are chosen by the test.
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QRadialGradient>
#include <QTest>
#include <QVector>

#include <cmath>

#include "OVCommon/src/jpegqualitysearch.h"
#include "OVCommon/src/jpegsizemodel.h"
#include "ovlibrary/storage/dataformatconversion.h"

namespace {

QByteArray jpeg(const QImage &image, int quality)
{
    return DataFormatConversion::QImageToQByteArray(image, "JPG", quality, false, 0, true, true);
}

// A gradient tile with a glowing disc, as users make keys.
QImage iconPicture()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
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
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(20, 78, 80, 78);
    painter.end();
    return image;
}

// Smooth colour waves with grain, like a photo; another seed and phase make
// another photo of the same kind.
QImage photoPicture(quint32 seed = 12345, double phase = 0)
{
    QImage image(100, 100, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const int grain = random.bounded(64) - 32;
            const int r = 120 + int(80 * std::sin(x * 0.31 + phase) * std::cos(y * 0.17)) + grain;
            const int g = 110 + int(70 * std::sin((x + y) * 0.23 + phase)) + grain;
            const int b = 140 + int(60 * std::cos(x * 0.11 - y * 0.29 + phase)) + grain;
            image.setPixel(x, y, qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255)));
        }
    }
    return image;
}

// An animation frame: fine stripes in four colours, shifted by `frame`.
QImage framePicture(int frame)
{
    static const QRgb colours[] = {qRgb(230, 40, 40), qRgb(40, 200, 60), qRgb(40, 80, 230),
                                   qRgb(240, 220, 40)};
    QImage image(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, colours[((x + 2 * y + 3 * frame) / 3) % 4]);
    }
    return image;
}

QImage picture(const QString &name)
{
    return name == QLatin1String("icon") ? iconPicture() : photoPicture();
}

// What the search replaces: every grid quality from the top until one fits.
int linearQuality(const JpegQualitySearch::Encoder &encode, int budget, int ceiling = 100)
{
    for (int quality = ceiling; quality >= 0; quality -= 4) {
        if (encode(quality).size() <= budget)
            return quality;
    }
    return JpegQualitySearch::kNoQuality;
}

JpegQualitySearch::Encoder encoderOf(const QImage &image)
{
    return [image](int quality) { return jpeg(image, quality); };
}

// An encoder whose size at each grid quality is given (index quality / 4).
JpegQualitySearch::Encoder curveEncoder(const QVector<int> &sizes)
{
    return [sizes](int quality) { return QByteArray(sizes.at(quality / 4), 'j'); };
}

// Sizes that grow by 2 to 40 % a step; with dips, one step in ten shrinks
// by 1 %.
QVector<int> randomCurve(QRandomGenerator &random, bool withDips)
{
    QVector<int> sizes;
    double size = 600 + random.bounded(1500);
    for (int step = 0; step <= 25; ++step) {
        sizes.append(int(size));
        const double growth = 1.02 + random.bounded(0.38);
        size *= withDips && random.bounded(10) == 0 ? 0.99 : growth;
    }
    return sizes;
}

} // namespace

class TestJpegQualitySearch : public QObject
{
    Q_OBJECT

private slots:
    void keyPictures_data();
    void keyPictures();
    void nothingFits();
    void ceilingKeepsItsQualityOrGoesLower_data();
    void ceilingKeepsItsQualityOrGoesLower();
    void madeUpCurves_data();
    void madeUpCurves();
    void estimateStartsAnIconAtFullQuality();
    void modelFitsALikePictureInOneOrTwoEncodes_data();
    void modelFitsALikePictureInOneOrTwoEncodes();
    void newKindFitsInOneOrTwoEncodes_data();
    void newKindFitsInOneOrTwoEncodes();
};

// Hints relative to the top-down scan's answer, or absolute ones no caller
// should pass (they count as no hint).
void TestJpegQualitySearch::keyPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("hintOffset"); // from the scan's quality
    QTest::addColumn<int>("absoluteHint"); // used when hintOffset is kAbsolute
    QTest::addColumn<bool>("exact"); // the scan's quality, or may be one step below
    QTest::addColumn<int>("maxEncodes");

    constexpr int kAbsolute = 1000;
    for (const QString name : {"icon", "photo"}) {
        for (const int budget : {9000, 3000, 5000}) {
            const auto row = [&](const char *what, int offset, int absolute, bool exact,
                                 int maxEncodes) {
                QTest::addRow("%s, %d bytes, %s", qPrintable(name), budget, what)
                    << name << budget << offset << absolute << exact << maxEncodes;
            };
            // Far from the estimate (a photo at a small budget) a cold search
            // takes up to 6 encodes, where the scan takes up to 15.
            row("no hint", kAbsolute, -1, true, 6);
            row("hint right", 0, 0, true, 2);
            row("hint one step high", 4, 0, true, 2);
            row("hint one step low", -4, 0, false, 3);
            row("hint three steps high", 12, 0, true, 5);
            row("hint four steps low", -16, 0, false, 6);
            row("hint off the grid", kAbsolute, 57, true, 6);
            row("hint above 100", kAbsolute, 1000, true, 6);
            row("hint below -1", kAbsolute, -7, true, 6);
        }
    }
}

void TestJpegQualitySearch::keyPictures()
{
    QFETCH(QString, name);
    QFETCH(int, budget);
    QFETCH(int, hintOffset);
    QFETCH(int, absoluteHint);
    QFETCH(bool, exact);
    QFETCH(int, maxEncodes);
    const QImage image = picture(name);
    const JpegQualitySearch::Encoder encode = encoderOf(image);
    const int best = linearQuality(encode, budget);
    QVERIFY(best >= 0);
    const int hint = hintOffset == 1000 ? absoluteHint : best + hintOffset;
    if (hintOffset != 1000 && !JpegQualitySearch::isGridQuality(hint))
        QSKIP("the hint would fall off the grid");

    const JpegQualitySearch::Result result = JpegQualitySearch(encode, budget).run(hint, 10000);

    QVERIFY2(result.bytes.size() <= budget, qPrintable(QString::number(result.bytes.size())));
    QCOMPARE(result.bytes, jpeg(image, result.quality));
    QVERIFY2(result.quality <= best && result.quality >= (exact ? best : best - 4),
             qPrintable(QString("%1 against %2").arg(result.quality).arg(best)));
    QVERIFY2(result.encodes <= maxEncodes, qPrintable(QString::number(result.encodes)));
}

void TestJpegQualitySearch::nothingFits()
{
    const QImage image = photoPicture();
    for (const int hint : {-1, 40, 100}) {
        const JpegQualitySearch::Result result =
            JpegQualitySearch(encoderOf(image), 100).run(hint, 10000);
        QCOMPARE(result.quality, JpegQualitySearch::kNoQuality);
        QVERIFY(result.bytes.isEmpty());
        QVERIFY2(result.encodes <= 3, qPrintable(QString::number(result.encodes)));
    }
}

void TestJpegQualitySearch::ceilingKeepsItsQualityOrGoesLower_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ceiling");
    QTest::addColumn<int>("budget");
    QTest::newRow("fits below its best") << "icon" << 60 << 9000;
    QTest::newRow("fits at its best") << "photo" << 92 << 9000;
    QTest::newRow("goes lower") << "photo" << 92 << 3000;
}

// An animation's later frames: the first frame's quality is their ceiling.
void TestJpegQualitySearch::ceilingKeepsItsQualityOrGoesLower()
{
    QFETCH(QString, name);
    QFETCH(int, ceiling);
    QFETCH(int, budget);
    const JpegQualitySearch::Encoder encode = encoderOf(picture(name));
    const int best = linearQuality(encode, budget, ceiling);

    const JpegQualitySearch::Result result =
        JpegQualitySearch(encode, budget).run(ceiling, 10000, ceiling);

    QCOMPARE(result.quality, best);
    QCOMPARE(result.bytes, encode(best));
    if (best == ceiling)
        QCOMPARE(result.encodes, 1);
}

// Every start on many curves. The bytes always fit and the quality is never
// above the scan's, dips or not. On curves that only grow, a search that
// comes from above (or starts at 100) finds the scan's quality, and a start
// that is right or one step high costs at most two encodes.
void TestJpegQualitySearch::madeUpCurves_data()
{
    QTest::addColumn<bool>("withDips");
    QTest::newRow("growing") << false;
    QTest::newRow("with dips") << true;
}

void TestJpegQualitySearch::madeUpCurves()
{
    QFETCH(bool, withDips);
    QRandomGenerator random(2024);
    for (int curve = 0; curve < 300; ++curve) {
        const QVector<int> sizes = randomCurve(random, withDips);
        const JpegQualitySearch::Encoder encode = curveEncoder(sizes);
        const int budget = sizes.first() + random.bounded(sizes.last() - sizes.first());
        const int best = linearQuality(encode, budget);
        for (int hint = -4; hint <= 100; hint += 4) {
            const JpegQualitySearch::Result result = JpegQualitySearch(encode, budget).run(hint, 0);
            const QString where = QString("curve %1, hint %2: %3 against %4")
                                      .arg(curve).arg(hint).arg(result.quality).arg(best);
            QVERIFY2(result.bytes.size() <= budget && result.bytes == encode(result.quality),
                     qPrintable(where));
            QVERIFY2(result.quality <= best, qPrintable(where));
            if (withDips)
                continue;
            if (hint < 0 || hint > best)
                QVERIFY2(result.quality == best, qPrintable(where));
            if (hint == best || hint == best + 4)
                QVERIFY2(result.encodes <= 2, qPrintable(where));
        }
    }
}

void TestJpegQualitySearch::estimateStartsAnIconAtFullQuality()
{
    QCOMPARE(JpegQualitySearch::estimatedQuality(100 * 100, 9000), 100);
    const JpegQualitySearch::Result icon =
        JpegQualitySearch(encoderOf(iconPicture()), 9000).run(-1, 100 * 100);
    QCOMPARE(icon.quality, 100);
    QCOMPARE(icon.encodes, 1);
    // A frame's smaller budget starts lower, a larger key lower still.
    QVERIFY(JpegQualitySearch::estimatedQuality(100 * 100, 3000) < 100);
    QVERIFY(JpegQualitySearch::estimatedQuality(126 * 126, 3000)
            < JpegQualitySearch::estimatedQuality(100 * 100, 3000));
}

// A photo key after other photos, an animation's first frame after another
// animation's: the model starts where such pictures ended. Pictures of
// another kind in between do not disturb it.
void TestJpegQualitySearch::modelFitsALikePictureInOneOrTwoEncodes_data()
{
    QTest::addColumn<QImage>("seen");
    QTest::addColumn<QImage>("next");
    QTest::addColumn<int>("budget");
    QTest::newRow("photo key") << photoPicture(1, 0.0) << photoPicture(2, 1.3) << 9000;
    QTest::newRow("photo key, small budget") << photoPicture(3, 0.4) << photoPicture(4, 2.1) << 5000;
    QTest::newRow("first frame") << framePicture(0) << framePicture(5) << 3000;
}

void TestJpegQualitySearch::modelFitsALikePictureInOneOrTwoEncodes()
{
    QFETCH(QImage, seen);
    QFETCH(QImage, next);
    QFETCH(int, budget);
    JpegSizeModel model;
    QCOMPARE_NE(JpegSizeModel::kindOf(iconPicture()), JpegSizeModel::kindOf(next));
    QCOMPARE(JpegSizeModel::kindOf(seen), JpegSizeModel::kindOf(next));
    model.search(seen, encoderOf(seen), budget, -1);
    model.search(iconPicture(), encoderOf(iconPicture()), 9000, -1);

    const JpegQualitySearch::Result result = model.search(next, encoderOf(next), budget, -1);

    const int best = linearQuality(encoderOf(next), budget);
    QVERIFY2(result.encodes <= 2, qPrintable(QString::number(result.encodes)));
    QVERIFY2(result.bytes.size() <= budget, qPrintable(QString::number(result.bytes.size())));
    QCOMPARE(result.bytes, jpeg(next, result.quality));
    QVERIFY2(result.quality <= best && result.quality >= best - 4,
             qPrintable(QString("%1 against %2").arg(result.quality).arg(best)));
    // The same picture again (the key shown after a change of title, the
    // animation started again) takes one.
    QCOMPARE(model.search(next, encoderOf(next), budget, -1).encodes, 1);
}

// A picture of a kind the model has not seen (the first photo key, an
// animation's first frame): its start comes from the picture itself.
void TestJpegQualitySearch::newKindFitsInOneOrTwoEncodes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("budget");
    QTest::newRow("photo key") << photoPicture(5, 0.8) << 9000;
    QTest::newRow("photo key, small budget") << photoPicture(6, 2.0) << 5000;
    QTest::newRow("icon key") << iconPicture() << 9000;
    QTest::newRow("icon key, frame budget") << iconPicture() << 3000;
    QTest::newRow("first frame") << framePicture(0) << 3000;
    QTest::newRow("small key") << photoPicture(7, 0.3).scaled(72, 72) << 3000;
}

void TestJpegQualitySearch::newKindFitsInOneOrTwoEncodes()
{
    QFETCH(QImage, image);
    QFETCH(int, budget);
    JpegSizeModel model;

    const JpegQualitySearch::Result result = model.search(image, encoderOf(image), budget, -1);

    const int best = linearQuality(encoderOf(image), budget);
    QVERIFY2(result.encodes <= 2, qPrintable(QString::number(result.encodes)));
    QVERIFY2(result.bytes.size() <= budget, qPrintable(QString::number(result.bytes.size())));
    QCOMPARE(result.bytes, jpeg(image, result.quality));
    QVERIFY2(result.quality <= best && result.quality >= best - 4,
             qPrintable(QString("%1 against %2").arg(result.quality).arg(best)));
}

QTEST_GUILESS_MAIN(TestJpegQualitySearch)
#include "tst_jpegqualitysearch.moc"
