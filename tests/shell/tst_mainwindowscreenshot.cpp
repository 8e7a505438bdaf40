// The main window as a user first sees it (a fresh data folder, the keypad
// plugged in) under Xvfb at 1280 x 1024 with openbox and Debian's fonts,
// compared with the reference picture in the tree (see screenshotcheck.h).
//
// After an intended change of the window, renew the reference with
//   ORVANE_RENEW_SCREENSHOT=1 bash scripts/headless-env.sh ctest --test-dir build -R tst_mainwindowscreenshot
#include <QDir>
#include <QImage>
#include <QTest>

#include "orvanesession.h"
#include "screenshotcheck.h"
#include "xscreen.h"

namespace {

constexpr int kWait = OrvaneSession::kWait;
const QString kReference = QStringLiteral(OV_SCREENSHOT_REFERENCE);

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

    const QString failure =
        ScreenshotCheck::compareWithReference(shown, kReference, "mainwindow-seen.png");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestMainWindowScreenshot)
#include "tst_mainwindowscreenshot.moc"
