// Stored pictures decoded at key size: once per file version, shared, and
// within the cache's byte bound.
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "keyslot/ovpicturecache.h"

namespace {

const QSize kKeySize(100, 100);

// A large picture with a distinct colour, as users store photos.
QImage largePicture(QColor colour, int side = 400)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(side / 4, side / 4, side / 2, side / 2), Qt::white);
    painter.end();
    return image;
}

} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void decodesOnceAtKeySize_data();
    void decodesOnceAtKeySize();
    void changedFileDecodesAgain();
    void staysWithinItsBound();
    void refusesWhatDoesNotDecode();

private:
    QString written(const QString &name, const QImage &image, const char *format);
    QTemporaryDir m_dir;
};

void TestPictureCache::init()
{
    QVERIFY(m_dir.isValid());
}

QString TestPictureCache::written(const QString &name, const QImage &image, const char *format)
{
    const QString file = m_dir.filePath(name);
    if (!image.save(file, format))
        return {};
    return file;
}

void TestPictureCache::decodesOnceAtKeySize_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("PNG, scaled once after decoding") << "PNG";
    QTest::newRow("JPEG, scaled while decoding") << "JPG";
}

void TestPictureCache::decodesOnceAtKeySize()
{
    QFETCH(QString, format);
    const QString file = written("photo." + format.toLower(), largePicture(Qt::darkBlue),
                                 qPrintable(format));
    QVERIFY(!file.isEmpty());
    OVPictureCache cache;

    const QImage first = cache.picture(file, kKeySize);
    const QImage again = cache.picture(file, kKeySize);

    QCOMPARE(cache.decodes(), 1);
    QCOMPARE(first.size(), kKeySize);
    QCOMPARE(again, first);
    // The middle is white, the edge the picture's colour, as at full size.
    QCOMPARE(QColor(first.pixel(50, 50)).lightness() > 240, true);
    QVERIFY(qAbs(QColor(first.pixel(2, 2)).blue() - QColor(Qt::darkBlue).blue()) < 8);
    // Only the key-size picture is held, never the full-size one.
    QVERIFY(cache.heldBytes() <= first.sizeInBytes());
    // Another size of the same file is another picture.
    QCOMPARE(cache.picture(file, QSize(72, 72)).size(), QSize(72, 72));
    QCOMPARE(cache.decodes(), 2);
}

void TestPictureCache::changedFileDecodesAgain()
{
    const QString file = written("state.png", largePicture(Qt::red), "PNG");
    OVPictureCache cache;
    QCOMPARE(QColor(cache.picture(file, kKeySize).pixel(2, 2)).red(), 255);

    // A different size, so the change shows however coarse the file times are.
    QVERIFY(!written("state.png", largePicture(Qt::green, 300), "PNG").isEmpty());
    const QImage changed = cache.picture(file, kKeySize);

    QCOMPARE(cache.decodes(), 2);
    QCOMPARE(QColor(changed.pixel(2, 2)).red(), 0);
    QVERIFY(QColor(changed.pixel(2, 2)).green() > 100);
    cache.picture(file, kKeySize);
    QCOMPARE(cache.decodes(), 2);
}

void TestPictureCache::staysWithinItsBound()
{
    const qsizetype keyBytes = QImage(kKeySize, QImage::Format_RGB32).sizeInBytes();
    OVPictureCache cache(3 * keyBytes);
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << written(QString("key%1.png").arg(i), largePicture(QColor(40 * i, 0, 0)), "PNG");

    for (const QString &file : files) {
        cache.picture(file, kKeySize);
        cache.picture(files.first(), kKeySize); // the first stays in use
        QVERIFY(cache.heldBytes() <= 3 * keyBytes);
    }
    QCOMPARE(cache.decodes(), 5);

    // The one used last stays; the least recently used went.
    cache.picture(files.first(), kKeySize);
    QCOMPARE(cache.decodes(), 5);
    cache.picture(files.at(1), kKeySize);
    QCOMPARE(cache.decodes(), 6);
}

void TestPictureCache::refusesWhatDoesNotDecode()
{
    const QString file = m_dir.filePath("broken.png");
    QFile broken(file);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    OVPictureCache cache;
    QVERIFY(cache.picture(file, kKeySize).isNull());
    QVERIFY(cache.picture(m_dir.filePath("missing.png"), kKeySize).isNull());
}

QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
