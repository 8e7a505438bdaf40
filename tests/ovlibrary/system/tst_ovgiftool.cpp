// Decoding animated images off the GUI thread: frames, interval, bounds,
// delivery on the owner's thread, abandoned and destroyed decodes.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "gifwriter.h"
#include "ovlibrary/system/ovgiftool.h"
#include "testsupport.h"

class TestOVGIFTool : public QObject
{
    Q_OBJECT

private:
    // Holds each test's files and is removed with the test object.
    QTemporaryDir m_dir;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        return TestSupport::writeFileIn(m_dir, name, bytes);
    }

private slots:
    void decodesFramesOnWorkerAndDeliversOnOwnerThread()
    {
        const QString path = writeFile("five.gif", GifWriter::animatedGif(8, 6, 5, 3));
        OVGIFTool tool;
        QThread *emittedOn = nullptr;
        // A direct connection runs the lambda in whichever thread emits, so recording that thread
        // shows where the signal was sent.
        connect(&tool, &OVGIFTool::sigGifDecodeFinished, this,
                [&emittedOn] { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
        QSignalSpy spy(&tool, &OVGIFTool::sigGifDecodeFinished);
        tool.getWorkThreadDecodeGif(path, false);
        // Nothing arrives before the call returns; the result comes later through the event loop.
        QVERIFY(spy.isEmpty());
        QVERIFY(spy.wait(5000));
        QCOMPARE(emittedOn, QThread::currentThread());
        const GifInfo info = spy.at(0).at(0).value<GifInfo>();
        QCOMPARE(info.frames.size(), 5);
        QCOMPARE(info.interval, 30);
        QCOMPARE(info.size, QSize(8, 6));
        QCOMPARE(info.frames.first().size(), QSize(8, 6));
        QVERIFY(info.error.isEmpty());
    }

    void boundsUntrustedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("frames");
        QTest::newRow("too many frames")
            << GifWriter::animatedGif(2, 2, OVGIFTool::kMaxFrames + 5) << OVGIFTool::kMaxFrames;
        // One pixel over the side limit rejects the file before any frame is decoded.
        QTest::newRow("too wide") << GifWriter::animatedGif(OVGIFTool::kMaxSide + 1, 1, 2) << 0;
        QTest::newRow("not an image") << QByteArray("GIF89a nonsense") << 0;
    }

    void boundsUntrustedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, frames);
        // decodeGif works synchronously in the calling thread, so the bounds can be checked
        // without signals.
        const GifInfo info = OVGIFTool::decodeGif(writeFile("bounded.gif", bytes));
        QCOMPARE(info.frames.size(), frames);
        QVERIFY(!info.error.isEmpty());
    }

    // Each frame comes whole, drawn over what the frames before it left;
    // at most the frames asked for are decoded.
    void realTimeFramesAreWholeAndCapped()
    {
        const QList<QImage> patched =
            OVGIFTool::decodeGifInRealTime(writeFile("patched.gif", GifWriter::patchedGif(6, 5)), false);
        QCOMPARE(patched.size(), 2);
        QCOMPARE(patched[1].size(), QSize(6, 5));
        QCOMPARE(QColor(patched[1].pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(QColor(patched[1].pixel(5, 4)), QColor(Qt::blue));

        const QString seven = writeFile("seven.gif", GifWriter::animatedGif(4, 4, 7));
        // The third argument caps how many frames are decoded; without it all seven come back.
        QCOMPARE(OVGIFTool::decodeGifInRealTime(seven, false, 3).size(), 3);
        QCOMPARE(OVGIFTool::decodeGifInRealTime(seven, false).size(), 7);
        // Unreadable data gives an empty list rather than an error value.
        QVERIFY(OVGIFTool::decodeGifInRealTime(writeFile("junk.gif", "GIF89a junk"), false).isEmpty());
    }

    void onlyTheLatestDecodeIsDelivered()
    {
        // Large enough that it is likely still decoding when the second request replaces it.
        const QString first = writeFile("first.gif", GifWriter::animatedGif(64, 64, 40));
        const QString second = writeFile("second.gif", GifWriter::animatedGif(4, 4, 2));
        OVGIFTool tool;
        QSignalSpy spy(&tool, &OVGIFTool::sigGifDecodeFinished);
        tool.getWorkThreadDecodeGif(first, false);
        tool.getWorkThreadDecodeGif(second, false);
        QVERIFY(spy.wait(5000));
        // Lets any late queued result of the first decode be delivered, so the count of one is
        // final.
        QCoreApplication::processEvents();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<GifInfo>().path, second);
    }

    void destroyingTheToolMidDecodeIsSafe()
    {
        const QString path = writeFile("big.gif", GifWriter::animatedGif(200, 200, 60));
        auto *tool = new OVGIFTool;
        QSignalSpy spy(tool, &OVGIFTool::sigGifDecodeFinished);
        tool->getWorkThreadDecodeGif(path, false);
        // Deleted while the worker thread may still be decoding.
        delete tool;
        QCoreApplication::processEvents();
        // After deletion no result may be delivered, even once queued events have run.
        QCOMPARE(spy.size(), 0);
    }
};

QTEST_MAIN(TestOVGIFTool)
#include "tst_ovgiftool.moc"
