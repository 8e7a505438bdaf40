// The main window as a user first sees it (a fresh data folder, the keypad
// plugged in) under Xvfb at 1280 x 1024 with openbox and Debian's fonts,
// compared with the reference picture in the tree. A pixel differs when one
// of its channels is more than kPixelThreshold away; the picture passes
// while at most kDifferingShare of its pixels differ.
//
// After an intended change of the window, renew the reference with
//   ORVANE_RENEW_SCREENSHOT=1 bash scripts/headless-env.sh ctest --test-dir build -R tst_mainwindowscreenshot
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <cstdlib>

#include "orvanesession.h"
#include "xscreen.h"

namespace {

constexpr int kWait = OrvaneSession::kWait;
constexpr int kPixelThreshold = 40;
constexpr double kDifferingShare = 0.005;
const QString kReference = QStringLiteral(OV_SCREENSHOT_REFERENCE);

int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int distance = qMax(qMax(std::abs(qRed(left[x]) - qRed(right[x])),
                                           std::abs(qGreen(left[x]) - qGreen(right[x]))),
                                      std::abs(qBlue(left[x]) - qBlue(right[x])));
            if (distance > kPixelThreshold)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestMainWindowScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowLooksAsTheReference();

private:
    OrvaneSession m_session;
};

void TestMainWindowScreenshot::initTestCase()
{
    OV_START_ORVANE_OR_SKIP(m_session);
}

void TestMainWindowScreenshot::cleanupTestCase()
{
    m_session.stop();
}

void TestMainWindowScreenshot::windowLooksAsTheReference()
{
    // The first page is on the keypad: the window has nothing left to load.
    QTRY_VERIFY_WITH_TIMEOUT(m_session.screen().title(m_session.window()).endsWith("Device is Connected"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.keyImages().isEmpty(), kWait);
    XScreen &screen = m_session.screen();
    const QImage shown = screen.settledGrab(screen.geometry(m_session.window()), kWait);
    QVERIFY2(!shown.isNull(), "the window kept changing");

    if (qEnvironmentVariableIntValue("ORVANE_RENEW_SCREENSHOT") == 1) {
        QVERIFY(QDir().mkpath(QFileInfo(kReference).path()));
        QVERIFY(shown.save(kReference, "PNG"));
        qInfo().noquote() << "reference renewed:" << kReference;
        return;
    }
    // What was seen stays in the test's home for a look after a failure.
    const QString seen = QDir(qEnvironmentVariable("HOME")).filePath("mainwindow-seen.png");
    shown.save(seen, "PNG");
    const QImage reference = QImage(kReference).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!reference.isNull(), qPrintable("no reference picture " + kReference
                                             + "; make it with ORVANE_RENEW_SCREENSHOT=1"));
    QVERIFY2(reference.size() == shown.size(),
             qPrintable(QStringLiteral("window %1x%2, reference %3x%4; seen: %5")
                            .arg(shown.width()).arg(shown.height())
                            .arg(reference.width()).arg(reference.height()).arg(seen)));
    const int differing = differingPixels(shown, reference);
    const int allowed = int(kDifferingShare * shown.width() * shown.height());
    QVERIFY2(differing <= allowed,
             qPrintable(QStringLiteral("%1 pixels differ, %2 allowed; seen: %3").arg(differing).arg(allowed).arg(seen)));
}

QTEST_GUILESS_MAIN(TestMainWindowScreenshot)
#include "tst_mainwindowscreenshot.moc"
