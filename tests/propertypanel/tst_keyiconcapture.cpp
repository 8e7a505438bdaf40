// A screen capture from the key icon label, for real: on a private X server
// the label starts the RegionGrabber beside this program, XTest drags a
// region, and the region comes back through the X clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "xtestpointer.h"
#include "testmain.h"
#include "xvfbserver.h"

namespace {

constexpr int kWait = 10000;

QColor rootPixel(const QPoint &at)
{
    const QPixmap pixel = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1);
    return pixel.toImage().pixelColor(0, 0);
}

} // namespace

class TestKeyIconCapture : public QObject
{
    Q_OBJECT

private slots:
    void capturesARegionOnX11();
};

void TestKeyIconCapture::capturesARegionOnX11()
{
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// Runs on Xvfb with platform "xcb".
class TestKeyIconCaptureOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void dragGivesTheRegionThroughTheClipboard();
};

void TestKeyIconCaptureOnX11::dragGivesTheRegionThroughTheClipboard()
{
    QWidget backdrop;
    backdrop.setStyleSheet("background-color: rgb(200, 30, 30);");
    backdrop.setGeometry(0, 0, 300, 300);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    QTRY_COMPARE_WITH_TIMEOUT(rootPixel({10, 10}), QColor(200, 30, 30), kWait);
    OVActionPropertyInspectorLabel label(nullptr);
    QSignalSpy completed(&label, &OVActionPropertyInspectorLabel::sigScreenshotCompleted);
    QString markerSeen;
    QImage served;
    connect(&label, &OVActionPropertyInspectorLabel::sigScreenshotCompleted, this, [&] {
        // Still the capture program's data, fetched over X.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        markerSeen = data ? data->text() : QString();
        served = data ? qvariant_cast<QImage>(data->imageData()) : QImage();
    });

    label.startScreenCapture();
    // The frozen picture is shown dimmed once the program takes input.
    QTRY_VERIFY_WITH_TIMEOUT(rootPixel({10, 10}) != QColor(200, 30, 30), kWait);
    XTestPointer pointer;
    QVERIFY(pointer.isOpen());
    pointer.moveTo({20, 20});
    pointer.pressLeft();
    pointer.moveTo({45, 35});
    pointer.moveTo({70, 50});
    pointer.releaseLeft();

    QVERIFY(completed.wait(kWait));
    QCOMPARE(markerSeen, QString("orvane_screenshot"));
    QCOMPARE(served.size(), QSize(50, 30));
    QCOMPARE(served.pixelColor(25, 15), QColor(200, 30, 30));
    // The label keeps the image but drops the marker at once.
    const QMimeData *after = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(after->text(), QString());
    QCOMPARE(qvariant_cast<QImage>(after->imageData()).size(), QSize(50, 30));
}

OV_TEST_MAIN_WITH_X11_RERUN(TestKeyIconCapture, TestKeyIconCaptureOnX11)

#include "tst_keyiconcapture.moc"
