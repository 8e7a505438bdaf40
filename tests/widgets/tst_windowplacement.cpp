// Where windows of their own open: centred over the main window, wholly
// inside the screen's free area, and smaller when the screen is too small;
// on a real X server with openbox, whose frames count.
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "testmain.h"
#include "widgets/windowplacement.h"
#include "xscreen.h"
#include "xvfbserver.h"

namespace {

// Milliseconds to wait for the window manager and for frames.
constexpr int kWait = 10000;

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void frameRect_data();
    void frameRect();
    void onAnXServerWithOpenbox();
};

void TestWindowPlacement::frameRect_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1280, 1024);
    QTest::newRow("centred over the anchor")
        << QSize(702, 565) << QRect(150, 100, 980, 820) << screen << QRect(289, 227, 702, 565);
    QTest::newRow("anchor near the bottom-right corner")
        << QSize(702, 565) << QRect(900, 800, 380, 224) << screen << QRect(578, 459, 702, 565);
    QTest::newRow("anchor off the top-left")
        << QSize(400, 200) << QRect(-300, -200, 300, 200) << screen << QRect(0, 0, 400, 200);
    QTest::newRow("no anchor: the screen's centre")
        << QSize(400, 200) << QRect() << screen << QRect(440, 412, 400, 200);
    QTest::newRow("a panel at the top and the left")
        << QSize(400, 300) << QRect(0, 0, 400, 300) << QRect(60, 30, 1220, 994) << QRect(60, 30, 400, 300);
    QTest::newRow("larger than the screen")
        << QSize(1082, 745) << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 570) << QRect(0, 0, 800, 570);
}

void TestWindowPlacement::frameRect()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, anchor);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(WindowPlacement::frameRect(frame, anchor, available), expected);
}

// The window manager comes first: a program that connects before it does
// is not framed.
void TestWindowPlacement::onAnXServerWithOpenbox()
{
    const QString program = QStandardPaths::findExecutable("openbox");
    if (program.isEmpty())
        QSKIP("openbox is not installed");
    XvfbServer xvfb;
    OV_START_XVFB_OR_SKIP(xvfb);
    QProcess openbox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", xvfb.display());
    openbox.setProcessEnvironment(environment);
    openbox.setStandardOutputFile(QProcess::nullDevice());
    openbox.setStandardErrorFile(QProcess::nullDevice());
    openbox.start(program, {});
    XScreen screen(xvfb.display());
    QVERIFY(screen.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(screen.hasWindowManager(), kWait);
    QByteArray output;
    // The result and output of xvfb.runThisProgram decide the test; openbox is stopped first, so
    // it ends whether the run passed or not.
    const bool passed = xvfb.runThisProgram(&output);
    openbox.terminate();
    openbox.waitForFinished(kWait);
    QVERIFY2(passed, output.constData());
}

// Runs on a 640 x 480 Xvfb of its own, with openbox.
class TestWindowPlacementX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowOpensInsideTheScreen_data();
    void windowOpensInsideTheScreen();

private:
    std::unique_ptr<XScreen> m_screen;
    // The main window that WindowPlacement centres new windows over.
    QWidget m_main;
};

void TestWindowPlacementX11::initTestCase()
{
    // The display comes from the environment of the run on Xvfb.
    m_screen = std::make_unique<XScreen>(qEnvironmentVariable("DISPLAY"));
    QVERIFY(m_screen->isOpen() && m_screen->hasWindowManager());
    WindowPlacement::setMainWindow(&m_main);
    m_main.setWindowTitle("main");
    m_main.resize(300, 200);
    m_main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_main));
}

void TestWindowPlacementX11::cleanupTestCase()
{
    m_main.close();
}

void TestWindowPlacementX11::windowOpensInsideTheScreen_data()
{
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fits");
    // On the 640 x 480 screen only the first row can sit centred; the other rows need only stay
    // inside the work area.
    QTest::newRow("small") << QPoint(100, 100) << QSize(200, 120) << QSize(200, 120) << true;
    QTest::newRow("main window at the bottom-right")
        << QPoint(330, 250) << QSize(400, 300) << QSize(400, 300) << false;
    QTest::newRow("minimum larger than the screen")
        << QPoint(100, 100) << QSize(1080, 720) << QSize(1080, 720) << false;
    QTest::newRow("larger than the screen") << QPoint(100, 100) << QSize(100, 100) << QSize(900, 700) << false;
}

void TestWindowPlacementX11::windowOpensInsideTheScreen()
{
    QFETCH(QPoint, mainAt);
    QFETCH(QSize, minimum);
    QFETCH(QSize, size);
    QFETCH(bool, fits);
    m_main.move(mainAt);
    // Where the window manager has put it, as this program knows it.
    QTRY_VERIFY_WITH_TIMEOUT(m_screen->frameGeometry(m_main.winId()).topLeft() == mainAt
                                 && m_main.frameGeometry() == m_screen->frameGeometry(m_main.winId()),
                             kWait);

    QWidget window;
    window.setWindowTitle("window");
    window.setMinimumSize(minimum);
    window.resize(size);
    // Asked for before show.
    WindowPlacement::placeWhenShown(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRect frame;
    // Polls until the window manager reports the new window's frame.
    QTRY_VERIFY_WITH_TIMEOUT(!(frame = m_screen->frameGeometry(window.winId())).isNull(), kWait);

    const QString where = QStringLiteral("frame %1,%2 %3x%4")
                              .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    QVERIFY2(m_screen->workArea().contains(frame), qPrintable(where));
    if (fits) {
        const QPoint offCentre = frame.center() - m_screen->frameGeometry(m_main.winId()).center();
        // The two frame centres may be at most 2 pixels apart, counted as a Manhattan length.
        QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(where));
    }
}

OV_TEST_MAIN_WITH_X11_RERUN(TestWindowPlacement, TestWindowPlacementX11)
#include "tst_windowplacement.moc"
