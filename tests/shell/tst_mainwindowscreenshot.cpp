// The main window as a user first sees it (a fresh data folder, the keypad
// plugged in) under Xvfb at 1280 x 1024 with openbox and Debian's fonts,
// compared with the reference picture in the tree (see screenshotcheck.h);
// then its menus and windows as they show on that screen, which has no
// compositing manager.
//
// After an intended change of the window, renew the reference with
//   ORVANE_RENEW_SCREENSHOT=1 bash scripts/headless-env.sh ctest --test-dir build -R tst_mainwindowscreenshot
#include <QDir>
#include <QImage>
#include <QTest>

#include <memory>

#include "orvanesession.h"
#include "screenshotcheck.h"
#include "xscreen.h"
#include "xtestpointer.h"

namespace {

constexpr int kWait = OrvaneSession::kWait;
constexpr int kWindowWait = OrvaneSession::kWindowWait;
const QString kReference = QStringLiteral(OV_SCREENSHOT_REFERENCE);

// Places in the main window, from its top-left inside corner (the layout
// of the reference picture).
const QPoint kKey(278, 252);         // a key of the middle row
const QPoint kModelButton(100, 100); // the device panel's model drop-down
const QPoint kStoreButton(78, 26);   // toolbar
const QPoint kSettingsButton(120, 26);
const QPoint kEmptyCanvas(500, 60);

// Most of a drawn menu is its grey background and its texts.
constexpr double kMaxBlackShare = 0.9;

} // namespace

class TestMainWindowScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowLooksAsTheReference();
    void openMenuIsDrawn_data();
    void openMenuIsDrawn();
    void windowOpensOverTheMainWindowInsideTheScreen_data();
    void windowOpensOverTheMainWindowInsideTheScreen();

private:
    QPoint inWindow(const QPoint &place);
    void click(const QPoint &at, Qt::MouseButton button);

    OrvaneSession m_session;
    std::unique_ptr<XTestPointer> m_pointer;
};

void TestMainWindowScreenshot::initTestCase()
{
    OV_START_ORVANE_OR_SKIP(m_session);
    m_pointer = std::make_unique<XTestPointer>(m_session.display());
    QVERIFY(m_pointer->isOpen());
}

void TestMainWindowScreenshot::cleanupTestCase()
{
    m_pointer.reset();
    m_session.stop();
}

QPoint TestMainWindowScreenshot::inWindow(const QPoint &place)
{
    return m_session.screen().geometry(m_session.window()).topLeft() + place;
}

void TestMainWindowScreenshot::click(const QPoint &at, Qt::MouseButton button)
{
    m_pointer->moveTo(at);
    if (button == Qt::RightButton) {
        m_pointer->clickRight();
        return;
    }
    m_pointer->pressLeft();
    m_pointer->releaseLeft();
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

void TestMainWindowScreenshot::openMenuIsDrawn_data()
{
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("button");
    // Where the open menu lies, from the place clicked.
    QTest::addColumn<QRect>("menuArea");
    QTest::newRow("key menu") << kKey << int(Qt::RightButton) << QRect(4, 4, 120, 60);
    QTest::newRow("model drop-down") << kModelButton << int(Qt::LeftButton) << QRect(-90, 20, 150, 20);
}

// Seen from outside, as a screenshot of the whole screen shows it.
void TestMainWindowScreenshot::openMenuIsDrawn()
{
    QFETCH(QPoint, place);
    QFETCH(int, button);
    QFETCH(QRect, menuArea);
    XScreen &screen = m_session.screen();
    const QPoint at = inWindow(place);
    const QRect area = menuArea.translated(at);
    QVERIFY(!screen.settledGrab(area, kWait).isNull());
    const QImage before = screen.grab(area);

    click(at, Qt::MouseButton(button));
    QTRY_VERIFY2_WITH_TIMEOUT(screen.grab(area) != before, "no menu opened", kWait);
    const QImage shown = screen.settledGrab(area, kWait);
    click(inWindow(kEmptyCanvas), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(screen.grab(area) != shown, kWait);

    const QString seen = QDir(qEnvironmentVariable("HOME")).filePath(
        QStringLiteral("menu-%1-seen.png").arg(QTest::currentDataTag()).replace(' ', '-'));
    shown.save(seen, "PNG");
    QVERIFY2(ScreenshotCheck::blackShare(shown) < kMaxBlackShare,
             qPrintable("the open menu shows black; seen: " + seen));
}

void TestMainWindowScreenshot::windowOpensOverTheMainWindowInsideTheScreen_data()
{
    QTest::addColumn<QPoint>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("settings") << kSettingsButton << "Setting";
    QTest::newRow("store") << kStoreButton << "Store";
}

void TestMainWindowScreenshot::windowOpensOverTheMainWindowInsideTheScreen()
{
    QFETCH(QPoint, button);
    QFETCH(QString, title);
    XScreen &screen = m_session.screen();
    click(inWindow(button), Qt::LeftButton);
    unsigned long window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = screen.windowOf(m_session.pid(), title)) != 0, kWindowWait);
    QRect frame;
    QTRY_VERIFY_WITH_TIMEOUT(!(frame = screen.frameGeometry(window)).isNull(), kWait);
    const QRect mainFrame = screen.frameGeometry(m_session.window());
    const QRect workArea = screen.workArea();
    screen.close(window);
    QTRY_COMPARE_WITH_TIMEOUT(screen.windowOf(m_session.pid(), title), 0ul, kWindowWait);

    const QString where = QStringLiteral("%1 at %2,%3 %4x%5; main window centre %6,%7")
                              .arg(title).arg(frame.x()).arg(frame.y()).arg(frame.width())
                              .arg(frame.height()).arg(mainFrame.center().x()).arg(mainFrame.center().y());
    QVERIFY2(workArea.contains(frame), qPrintable(where));
    // Centred as far as the screen lets it be.
    QVERIFY2((frame.center() - mainFrame.center()).manhattanLength() <= 2, qPrintable(where));
}

QTEST_GUILESS_MAIN(TestMainWindowScreenshot)
#include "tst_mainwindowscreenshot.moc"
