// The animated-image label: which sources it takes, when its frame timer
// runs, and how the frames cycle.
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "gifwriter.h"
#include "devicecanvas/ovgifdisplaylabel.h"
#include "ovlibrary/system/ovgiftool.h"
#include "testsupport.h"

namespace {

// Builds a 4x4 RGB32 image filled with one colour, so every pixel, including (0, 0), reads back as
// that colour.
QImage solid(QColor colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Builds decoder output with the given interval and `frames` identical red frames; an interval of
// 0 or a frame count of 0 gives the incomplete results the tests below feed in.
GifInfo redFrames(int interval, int frames)
{
    GifInfo info;
    info.interval = interval;
    for (int i = 0; i < frames; ++i)
        info.frames.append(solid(Qt::red));
    return info;
}

// Reads the top-left pixel of the label's current pixmap; with frames from solid(), this tells
// which frame is on screen.
QColor shownColour(const QLabel &label)
{
    return label.pixmap().toImage().pixelColor(0, 0);
}

} // namespace

class TestOVGifDisplayLabel : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole test object; every file from writeFile() is placed in
    // it.
    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        return TestSupport::writeFileIn(m_dir, name, bytes);
    }

private slots:
    // Each row is a source that setGifSource() must refuse. The upper-case row holds a real
    // animated GIF, so the file name alone decides. An empty name marks the row whose file is
    // never written.
    void rejectsSourcesAndLeavesLabelUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("upper-case extension") << "x.GIF" << GifWriter::animatedGif(4, 4, 2);
        QTest::newRow("unreadable") << "broken.gif" << QByteArray("not a picture");
        QTest::newRow("missing") << "" << QByteArray();
    }

    void rejectsSourcesAndLeavesLabelUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        // For the empty-name row the path points into the directory but nothing is written there,
        // so the file does not exist.
        const QString path = name.isEmpty() ? m_dir.filePath("absent.gif") : writeFile(name, bytes);
        OVGifDisplayLabel label;
        label.setPixmap(QPixmap::fromImage(solid(Qt::magenta)));
        // The cache key is compared afterwards, so the test proves the magenta pixmap was not
        // replaced at all, not merely that an equal image is shown.
        const qint64 before = label.pixmap().cacheKey();
        // The spy watches the label's child decoder; the 200 ms wait with no signal shows that a
        // refused source never starts a decode.
        QSignalSpy decoded(label.findChild<OVGIFTool *>(), &OVGIFTool::sigGifDecodeFinished);

        QVERIFY(!label.setGifSource(path));
        QCOMPARE(label.pixmap().cacheKey(), before);
        QVERIFY(!decoded.wait(200));
        QVERIFY(!label.isPlaying());
    }

    void decodedSourcePlays()
    {
        const QString path = writeFile("play.gif", GifWriter::animatedGif(8, 8, 3, 5));
        OVGifDisplayLabel label;
        QSignalSpy decoded(label.findChild<OVGIFTool *>(), &OVGIFTool::sigGifDecodeFinished);
        QVERIFY(label.setGifSource(path));
        // The pixmap is already 8x8 before the decode signal arrives, so the first frame is shown
        // without waiting for the decoder.
        QCOMPARE(label.pixmap().size(), QSize(8, 8));
        // The decoder reports asynchronously; only after its signal is the frame timer expected to
        // run.
        QVERIFY(decoded.wait(5000));
        QVERIFY(label.isPlaying());
        QCOMPARE(label.findChild<QTimer *>()->timerType(), Qt::PreciseTimer);
        // The 50 ms interval is taken from the delay stored in the written file.
        QCOMPARE(label.findChild<QTimer *>()->interval(), 50);
    }

    // Qt's GIF reader turns a zero delay into 100 ms, so the decoder's
    // result is handed over directly here.
    void decodeWithoutIntervalOrFramesStartsNoTimer_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("frames");
        QTest::newRow("interval 0") << 0 << 3;
        QTest::newRow("no frames") << 40 << 0;
    }

    void decodeWithoutIntervalOrFramesStartsNoTimer()
    {
        QFETCH(int, interval);
        QFETCH(int, frames);
        const GifInfo info = redFrames(interval, frames);
        OVGifDisplayLabel label;
        label.setPixmap(QPixmap::fromImage(solid(Qt::magenta)));
        emit label.findChild<OVGIFTool *>()->sigGifDecodeFinished(info);
        QVERIFY(!label.isPlaying());
        // Magenta is still shown, so an incomplete result neither starts the timer nor replaces
        // the pixmap.
        QCOMPARE(shownColour(label), QColor(Qt::magenta));
    }

    void startDisplayNeedsIntervalAndFrames_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("plays");
        QTest::newRow("interval 0") << 0 << 2 << false;
        QTest::newRow("no frames") << 40 << 0 << false;
        QTest::newRow("both") << 40 << 2 << true;
    }

    // setGifInfo() alone never starts playback. startDisplay() plays only when the interval is
    // non-zero and there are frames. stopDisplay() stops playback and clears the pixmap in every
    // row.
    void startDisplayNeedsIntervalAndFrames()
    {
        QFETCH(int, interval);
        QFETCH(int, frames);
        QFETCH(bool, plays);
        const GifInfo info = redFrames(interval, frames);
        OVGifDisplayLabel label;
        label.setGifInfo(info);
        QVERIFY(!label.isPlaying());
        label.startDisplay();
        QCOMPARE(label.isPlaying(), plays);
        label.stopDisplay();
        QVERIFY(!label.isPlaying());
        QVERIFY(label.pixmap().isNull());
    }

    void framesWrapAfterTheLast()
    {
        GifInfo info;
        info.interval = 60000; // the test drives the timeouts itself
        info.frames = {solid(Qt::red), solid(Qt::green), solid(Qt::blue)};
        OVGifDisplayLabel label;
        label.setGifInfo(info);
        label.startDisplay();
        // The label's QTimer child; its timeout is emitted by name below, so each call advances
        // exactly one frame.
        QTimer *timer = label.findChild<QTimer *>();
        // Three frames shown five times: red, green, blue, then back to red and green. The first
        // timeout after startDisplay() shows frame 0.
        const QList<QColor> expected = {Qt::red, Qt::green, Qt::blue, Qt::red, Qt::green};
        for (const QColor &colour : expected) {
            QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
            QCOMPARE(shownColour(label), colour);
        }
    }
};

QTEST_MAIN(TestOVGifDisplayLabel)
#include "tst_ovgifdisplaylabel.moc"
