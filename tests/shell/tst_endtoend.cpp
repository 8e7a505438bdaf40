// Orvane end to end, used as a user uses it: the program runs on its own X
// server under openbox with a virtual keypad plugged in and the test plugin
// installed; the test sees only the screen and the keypad. It drags actions
// from the action library onto empty keys with the pointer, presses keys on
// the keypad and asks the window manager to minimise, maximise and close.
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>

#include "orvanesession.h"
#include "pipewatchdog.h"
#include "xscreen.h"
#include "xtestpointer.h"

namespace {

constexpr int kWait = OrvaneSession::kWait;
const QString kPluginFolder = QStringLiteral("com.example.endtoend.ovPlugin");
const QString kPluginAction = QStringLiteral("com.example.endtoend.echo");
const QString kPipedPluginFolder = QStringLiteral("com.example.piped.ovPlugin");
// The plugin's pictures are plain colours that nothing else on the screen shows.
const QColor kCategoryColour(0, 255, 0);
const QColor kActionColour(0, 255, 255);
const QColor kKeyColour(255, 0, 0);
const QColor kSearchBoxColour(0x3b, 0x3b, 0x3b);
// An empty key is a plain square of this colour on the canvas.
const QColor kEmptyKeyColour(0x23, 0x23, 0x23);
// The window's fixed columns: the action library on the right, the property
// inspector below the canvas.
constexpr int kLibraryColumnWidth = 262;
constexpr int kInspectorHeight = 288;
const QString kSoftwareName = QStringLiteral("Cadmira Zizi");

QImage plain(const QColor &colour, int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QJsonObject pluginManifest()
{
    const QJsonObject action{{"UUID", kPluginAction},
                             {"Name", "Echo"},
                             {"Icon", "action.png"},
                             {"States", QJsonArray{QJsonObject{{"Image", "key.png"}, {"Title", ""}}}}};
    return QJsonObject{{"Name", "End to end"},
                       {"Version", "1.0"},
                       {"Category", "End to end"},
                       {"CategoryIcon", "category.png"},
                       {"Actions", QJsonArray{action}}};
}

// Every location the keypad shows a picture on that `before` lacked.
QList<int> newKeys(const QMap<int, QByteArray> &before, const QMap<int, QByteArray> &after)
{
    QList<int> added;
    for (auto key = after.cbegin(); key != after.cend(); ++key) {
        if (!before.contains(key.key()))
            added.append(key.key());
    }
    return added;
}

// Whether a key other than `key` shows something else than in `before`.
bool otherKeysDiffer(QMap<int, QByteArray> shown, const QMap<int, QByteArray> &before, int key)
{
    shown.remove(key);
    return shown != before;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstPageReachesTheKeypad();
    void pluginActionDraggedOntoAKeyAnswersItsPress();
    void pageActionDraggedOntoAKeyTurnsThePage();
    void windowManagerMinimisesMaximisesAndCloses();
    void pipeInPlaceOfAManifestIsPassedOver();

private:
    QRect window() { return m_session.screen().geometry(m_session.window()); }
    QRect libraryArea() { return window().adjusted(window().width() - kLibraryColumnWidth, 0, 0, 0); }
    QRect canvasArea() { return window().adjusted(0, 0, -kLibraryColumnWidth, -kInspectorHeight); }
    QList<QPoint> emptyKeys()
    {
        return ScreenSearch::findPlainSquares(m_session.screen().grab(), canvasArea(), kEmptyKeyColour, 40, 160);
    }
    void click(const QPoint &at);
    void drag(const QPoint &from, const QPoint &to);
    int dropOntoAnEmptyKey(const QPoint &action);
    // Where `find` sees `what` on the screen once it does; null, with the
    // screen saved in the test's home for a look, when it never does.
    QPoint waitToSee(const char *what, const std::function<QPoint(const QImage &)> &find);
    // Starts the program a second time, as a user does; that start ends at once.
    void startAgain();

    OrvaneSession m_session;
    std::unique_ptr<XTestPointer> m_pointer;
    std::unique_ptr<PipeWatchdog> m_pipe;
};

void TestEndToEnd::initTestCase()
{
    QHash<QString, QImage> pictures{{"category.png", plain(kCategoryColour, 48)},
                                    {"action.png", plain(kActionColour, 40)},
                                    {"key.png", plain(kKeyColour, 144)}};
    QVERIFY(m_session.installPlugin(kPluginFolder, QStringLiteral(OV_TEST_PLUGIN), pluginManifest(), pictures));
    // Beside it, a plugin folder whose manifest is a named pipe.
    m_pipe = std::make_unique<PipeWatchdog>(m_session.dataFolder() + "/plugins/" + kPipedPluginFolder
                                            + "/manifest.json");
    QVERIFY(m_pipe->isValid());
    OV_START_ORVANE_OR_SKIP(m_session);
    m_pointer = std::make_unique<XTestPointer>(m_session.display());
    QVERIFY(m_pointer->isOpen());
}

void TestEndToEnd::cleanupTestCase()
{
    m_pointer.reset();
    m_session.stop();
}

void TestEndToEnd::click(const QPoint &at)
{
    m_pointer->moveTo(at);
    m_pointer->pressLeft();
    m_pointer->releaseLeft();
}

// A hand's pace: the program sees a press, a path of moves and a release.
void TestEndToEnd::drag(const QPoint &from, const QPoint &to)
{
    constexpr int kSteps = 20;
    constexpr int kPaceMs = 15;
    m_pointer->moveTo(from);
    QTest::qWait(kPaceMs);
    m_pointer->pressLeft();
    for (int i = 1; i <= kSteps; ++i) {
        QTest::qWait(kPaceMs);
        m_pointer->moveTo(from + (to - from) * i / kSteps);
    }
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(kPaceMs);
        m_pointer->moveTo(to + QPoint(i % 2, 0));
    }
    m_pointer->releaseLeft();
}

QPoint TestEndToEnd::waitToSee(const char *what, const std::function<QPoint(const QImage &)> &find)
{
    QImage seen;
    QPoint at;
    if (QTest::qWaitFor([&] { return !(at = find(seen = m_session.screen().grab())).isNull(); }, kWait))
        return at;
    const QString file = QDir(qEnvironmentVariable("HOME")).filePath("endtoend-seen.png");
    seen.save(file, "PNG");
    qWarning().noquote() << "not on the screen:" << what << "; the screen:" << file;
    return QPoint();
}

// Drags from `action` onto the first empty key on the canvas; the keypad
// location that then shows a picture, or -1.
int TestEndToEnd::dropOntoAnEmptyKey(const QPoint &action)
{
    const QList<QPoint> empty = emptyKeys();
    if (empty.isEmpty())
        return -1;
    const QMap<int, QByteArray> before = m_session.keyImages();
    drag(action, empty.first());
    QList<int> added;
    const bool dropped =
        QTest::qWaitFor([&] { return !(added = newKeys(before, m_session.keyImages())).isEmpty(); }, kWait);
    // The window has done with the drop once it stops changing.
    if (!dropped || added.size() != 1 || m_session.screen().settledGrab(window(), kWait).isNull())
        return -1;
    return added.first();
}

void TestEndToEnd::firstPageReachesTheKeypad()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_session.screen().title(m_session.window()),
                              kSoftwareName + " - Device is Connected", kWait);
    // Every key of the page is on the keypad: those the canvas shows empty
    // show nothing there, all others a picture (5 x 3 keys).
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.keyImages().isEmpty(), kWait);
    const int emptyOnScreen = int(emptyKeys().size());
    QVERIFY(emptyOnScreen > 0);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_session.keyImages().size()), 15 - emptyOnScreen, kWait);
}

void TestEndToEnd::pluginActionDraggedOntoAKeyAnswersItsPress()
{
    const QPoint category = waitToSee("the test plugin's category", [this](const QImage &seen) {
        return ScreenSearch::findBlock(seen, libraryArea(), kCategoryColour, 16);
    });
    QVERIFY(!category.isNull());
    click(category);
    const QPoint action = waitToSee("the test plugin's action", [this](const QImage &seen) {
        return ScreenSearch::findBlock(seen, libraryArea(), kActionColour, 14);
    });
    QVERIFY(!action.isNull());

    const int key = dropOntoAnEmptyKey(action);
    QVERIFY2(key >= 0, qPrintable(m_session.log()));
    // The keypad shows the action's own picture there.
    const QByteArray dropped = m_session.keyImages().value(key);
    const QImage shown = QImage::fromData(dropped, "JPG");
    QVERIFY(!shown.isNull());
    const QColor middle = shown.pixelColor(shown.rect().center());
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));

    // The plugin hears the press as keyDown and answers with a title, which
    // the keypad shows on that key.
    QCOMPARE(m_session.keypad(QStringLiteral("press %1").arg(key)), QString("ok"));
    QCOMPARE(m_session.keypad(QStringLiteral("release %1").arg(key)), QString("ok"));
    QVERIFY2(QTest::qWaitFor([&] { return m_session.keyImages().value(key) != dropped; }, kWait),
             qPrintable(m_session.log()));
}

void TestEndToEnd::pageActionDraggedOntoAKeyTurnsThePage()
{
    XScreen &screen = m_session.screen();
    // The search bar, atop the library, narrows it to the one action. Keys
    // go to what has the focus: the window settles after the last drop first.
    const QPoint search = waitToSee("the search bar", [this](const QImage &seen) {
        return ScreenSearch::findBlock(seen, libraryArea(), kSearchBoxColour, 12, 2);
    });
    QVERIFY(!search.isNull());
    // Typing waits for the text cursor: until it shows, keys may go nowhere.
    const QRect box(libraryArea().left(), search.y() - 8, libraryArea().width(), 20);
    const QImage unfocused = screen.grab(box);
    click(search + QPoint(100, 4));
    QTRY_VERIFY_WITH_TIMEOUT(screen.hasFocus(m_session.window()) && screen.grab(box) != unfocused, kWait);
    m_pointer->typeText(QStringLiteral("Next Page"));
    const QImage actionIcon(QCoreApplication::applicationDirPath()
                            + "/../Resources/plugins/com.nevric.orvane.page.ovPlugin/Images/btn_page_next.png");
    QVERIFY(!actionIcon.isNull());

    const QPoint action = waitToSee("the next-page action", [this, &actionIcon](const QImage &seen) {
        return ScreenSearch::findPicture(seen, libraryArea(), actionIcon, QSize(20, 20));
    });
    QVERIFY(!action.isNull());

    const int key = dropOntoAnEmptyKey(action);
    QVERIFY2(key >= 0, qPrintable(m_session.log()));
    QMap<int, QByteArray> firstPage = m_session.keyImages();
    firstPage.remove(key);

    QCOMPARE(m_session.keypad(QStringLiteral("click %1").arg(key)), QString("ok"));
    // The next page's keys replace the first page's on the keypad.
    QTRY_VERIFY_WITH_TIMEOUT(otherKeysDiffer(m_session.keyImages(), firstPage, key), kWait);
}

void TestEndToEnd::windowManagerMinimisesMaximisesAndCloses()
{
    XScreen &screen = m_session.screen();
    const unsigned long window = m_session.window();
    // Closing only minimises: the program runs on and serves the keypad.
    screen.close(window);
    QTRY_VERIFY_WITH_TIMEOUT(screen.isMinimised(window), kWait);
    QCOMPARE(screen.windowOf(m_session.pid()), window);
    QCOMPARE(m_session.keypad(QStringLiteral("status")), QString("connected"));
    startAgain();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.isMinimised(window), kWait);
    QVERIFY(!screen.isMaximised(window));

    screen.maximise(window);
    QTRY_VERIFY_WITH_TIMEOUT(screen.isMaximised(window), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(screen.geometry(window).width(), OrvaneSession::kScreenWidth, kWait);
    // The window raises itself 100 ms after it is shown; when that raise
    // crosses a minimise on its way to the window manager, it undoes it, as
    // it would a user's click. The second click then holds.
    for (int click = 0; click < 2 && !screen.isMinimised(window); ++click) {
        screen.minimise(window);
        QTest::qWaitFor([&] { return screen.isMinimised(window); }, click == 0 ? 3000 : kWait);
    }
    QVERIFY(screen.isMinimised(window));
    // Another start brings the running window back as it was: maximised.
    startAgain();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.isMinimised(window), kWait);
    QVERIFY(screen.isMaximised(window));
    QCOMPARE(screen.geometry(window).width(), OrvaneSession::kScreenWidth);
}

// The start read the installed plugins without waiting on the pipe, said
// which one it passed over, and loaded the other (whose action the tests
// above drag and press).
void TestEndToEnd::pipeInPlaceOfAManifestIsPassedOver()
{
    QVERIFY2(m_pipe->released() == 0, "the start waited on the pipe");
    const QString log = m_session.log();
    QVERIFY2(log.contains(QRegularExpression("not a regular file.*" + QRegularExpression::escape(kPipedPluginFolder))),
             qPrintable(log));
}

void TestEndToEnd::startAgain()
{
    QProcess second;
    second.setProcessEnvironment(m_session.environment());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(m_session.program(), {});
    QVERIFY(second.waitForFinished(kWait));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
