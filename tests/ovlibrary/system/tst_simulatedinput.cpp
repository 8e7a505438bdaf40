/*
 * Tests keyboard, pointer and clipboard simulation in two passes. TestSimulatedInput runs
 * offscreen: every SimulatedKeyboardEvent and SimulatedMouseEvent call only logs, key names map to
 * numeric key values, and WinClipboard copies in process, including secrets whose earlier
 * clipboard is brought back later. TestSimulatedInputOnX11, started through
 * OV_TEST_MAIN_WITH_X11_RERUN, shows one window holding a line edit and a Recorder, and checks
 * what actually arrives through the X server: typed text, key combinations, clicks, pointer moves
 * and wheel turns. Each X11 test clears the Recorder's public lists, sends input, then polls with
 * QTRY until the expected number of events has arrived.
 */
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <limits>
#include <QWidget>

#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "ovlibrary/system/simulatedmouseevent.h"
#include "ovlibrary/system/winclipboard.h"
#include "testmain.h"
#include "xvfbserver.h"

namespace {

// Keeps what reaches it: keys with their modifiers, button events, wheel turns.
class Recorder : public QWidget
{
public:
    // One mouse event as the widget saw it, with the position in the widget's own coordinates.
    struct Click
    {
        QEvent::Type type;
        Qt::MouseButton button;
        QPoint position;
    };
    QList<QKeyCombination> keys;
    QList<Click> clicks;
    // Sum of angleDelta over all wheel events since the last reset; each notch is 120 in Qt's
    // units, so two notches up give (0, 240).
    QPoint wheel;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys from Qt::Key_Shift through Qt::Key_ScrollLock (the modifiers and lock keys) are
        // skipped, so holding Control+V records a single entry that carries ControlModifier.
        if (event->key() < Qt::Key_Shift || event->key() > Qt::Key_ScrollLock)
            keys << event->keyCombination();
    }
    void mousePressEvent(QMouseEvent *event) override { record(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { record(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { record(event); }
    void wheelEvent(QWheelEvent *event) override { wheel += event->angleDelta(); }

private:
    // The position is rounded to a QPoint so it compares exactly with mapFromGlobal of the target.
    void record(QMouseEvent *event) { clicks << Click{event->type(), event->button(), event->position().toPoint()}; }
};

} // namespace

// Runs headless (offscreen): no backend, and the clipboard in process.
class TestSimulatedInput : public QObject
{
    Q_OBJECT

private slots:
    void withoutX11EveryOperationIsALoggedNoOp();
    void keyNames_data();
    void keyNames();
    void clipboardHoldsTheCopiedText();
    void secretLeavesTheClipboardAsItWas();
    void inputReachesAWindowOnX11();
};

void TestSimulatedInput::withoutX11EveryOperationIsALoggedNoOp()
{
    SimulatedKeyboardEvent keyboard;
    SimulatedMouseEvent mouse;
    QVERIFY(!keyboard.isActive());
    QVERIFY(!mouse.isActive());
    QTest::ignoreMessage(QtInfoMsg, "Typing text is unsupported on this platform");
    keyboard.sendString("secret");
    QTest::ignoreMessage(QtInfoMsg, "Key simulation is unsupported on this platform");
    // 36 is the value of "Return" in the key-name table below.
    keyboard.sendKey(36, true);
    QTest::ignoreMessage(QtWarningMsg, "Key value 65572 is out of range");
    // 0x10000 + 36 is 65572, above the 16-bit range, so this call gives a range warning instead of
    // the unsupported-platform message.
    keyboard.sendKey(0x10000 + 36, true);
    QTest::ignoreMessage(QtInfoMsg, "Pointer simulation is unsupported on this platform");
    // Button 0 is the left button, as in the buttonsClick table.
    mouse.simulateMouseClick(0, 10, 10, false);
    QTest::ignoreMessage(QtInfoMsg, "Pointer simulation is unsupported on this platform");
    // Direction 2 is the vertical wheel, as in the wheelTurns table.
    mouse.simulateMouseWheelMovement(2, 1);
}

void TestSimulatedInput::keyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::newRow("letter") << "V" << 9;
    QTest::newRow("digit") << "5" << 23;
    QTest::newRow("Return") << "Return" << 36;
    QTest::newRow("Control") << "Control" << 59;
    QTest::newRow("right Option") << "R-Option" << 61;
    QTest::newRow("NumPad Enter") << "NumPad Enter" << 76;
    QTest::newRow("arrow") << QString::fromUtf8("\u2190") << 123;
    QTest::newRow("backslash") << "\\" << 42;
    QTest::newRow("F1") << "F1" << 122;
    // Names are case-sensitive: "V" maps to 9 but "v" is unknown and gives -1, as the empty name
    // does.
    QTest::newRow("lower case is no name") << "v" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestSimulatedInput::keyNames()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    QCOMPARE(SimulatedKeyboardEvent::keyValueOfName(name), value);
}

void TestSimulatedInput::clipboardHoldsTheCopiedText()
{
    WinClipboard clipboard;
    // The paste command is a list of key names, the form implementSimulateKeyboardInput takes with
    // true in keysAreHeldTogether.
    QCOMPARE(clipboard.getPasteCommand(), QStringList({"Control", "V"}));
    QVERIFY(clipboard.copy("x"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x"));

    bool copiedElsewhere = true;
    // The copy from a worker thread returns false and logs a warning; the clipboard still holds
    // "x" afterwards.
    QThread *worker = QThread::create([&copiedElsewhere] { copiedElsewhere = WinClipboard().copy("y"); });
    QTest::ignoreMessage(QtWarningMsg, "The clipboard is reachable from the GUI thread only");
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    QVERIFY(!copiedElsewhere);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x"));

    // clearClipboard leaves no text at all, not just some other text.
    clipboard.clearClipboard();
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
}

void TestSimulatedInput::secretLeavesTheClipboardAsItWas()
{
    QClipboard *system = QGuiApplication::clipboard();
    WinClipboard clipboard;
    auto *before = new QMimeData;
    before->setText("before");
    before->setData("application/x-orvane-test", "other");
    system->setMimeData(before);
    // The earlier clipboard comes back after the second argument's delay, so the checks poll with
    // QTRY instead of reading once.
    QVERIFY(clipboard.copySecret("pw", 20));
    QCOMPARE(system->text(), QStringLiteral("pw"));
    // The secret also carries a hint format whose value is "secret".
    QCOMPARE(system->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    QTRY_COMPARE_WITH_TIMEOUT(system->text(), QStringLiteral("before"), 5000);
    // Only the text is kept: other formats could each keep the GUI thread waiting.
    QVERIFY(!system->mimeData()->hasFormat("application/x-orvane-test"));

    // A second secret before the first is restored brings back the clipboard
    // from before both, never the first secret.
    QVERIFY(clipboard.copySecret("first", 20));
    // The second secret is copied while the first restore is still pending; what comes back is
    // "before", not "first".
    QVERIFY(clipboard.copySecret("second", 40));
    QTRY_COMPARE_WITH_TIMEOUT(system->text(), QStringLiteral("before"), 5000);

    // Copied over meanwhile: the user's copy stays.
    QVERIFY(clipboard.copySecret("pw", 20));
    system->setText("user");
    bool later = false;
    // The 60 ms wait outlasts the 20 given to copySecret, so by then the restore would already
    // have overwritten "user".
    QTimer::singleShot(60, this, [&later] { later = true; });
    QTRY_VERIFY_WITH_TIMEOUT(later, 5000);
    QCOMPARE(system->text(), QStringLiteral("user"));

    // An empty clipboard is empty again.
    system->clear();
    QVERIFY(clipboard.copySecret("pw", 20));
    // A clipboard that was empty before the secret is empty again afterwards, rather than still
    // holding "pw".
    QTRY_VERIFY_WITH_TIMEOUT(system->text().isEmpty(), 5000);
}

void TestSimulatedInput::inputReachesAWindowOnX11()
{
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// Runs on Xvfb with platform "xcb": a window with a line edit and a recorder
// receives what the simulation sends through the X server.
class TestSimulatedInputOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textIsTyped_data();
    void textIsTyped();
    void returnReachesTheFocusedEdit();
    void keysAreHeldTogether_data();
    void keysAreHeldTogether();
    void buttonsClick_data();
    void buttonsClick();
    void doubleClick();
    void pointerMoves();
    void wheelTurns_data();
    void wheelTurns();

private:
    void focus(QWidget *widget);
    // The result is in global screen coordinates, the coordinates the pointer simulation takes.
    QPoint centreOf(QWidget *widget) const { return widget->mapToGlobal(widget->rect().center()); }

    // The edit and the recorder are created with new and become children of m_window through the
    // layout, so the window deletes them.
    QWidget m_window;
    QLineEdit *m_edit = nullptr;
    Recorder *m_recorder = nullptr;
};

void TestSimulatedInputOnX11::initTestCase()
{
    // Any platform other than xcb would leave the simulation inactive and every check below would
    // time out.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(SimulatedKeyboardEvent().isActive());
    auto *layout = new QVBoxLayout(&m_window);
    m_edit = new QLineEdit;
    m_recorder = new Recorder;
    // StrongFocus lets setFocus give the recorder keyboard focus in focus().
    m_recorder->setFocusPolicy(Qt::StrongFocus);
    m_recorder->setMinimumSize(300, 200);
    layout->addWidget(m_edit);
    layout->addWidget(m_recorder);
    m_window.setGeometry(40, 40, 400, 300);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

// With no window manager the keyboard follows the pointer.
void TestSimulatedInputOnX11::focus(QWidget *widget)
{
    // The pointer is moved first, then the window is activated and focus set; the QTRY wait is
    // needed because focus arrives through X server events.
    SimulatedMouseEvent().simulateMouseMove(centreOf(widget).x(), centreOf(widget).y(), true);
    m_window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_window));
    widget->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(widget->hasFocus(), 5000);
}

void TestSimulatedInputOnX11::textIsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Hello, World 42";
    QTest::newRow("shifted symbols") << "A~!@#$%^&*()_+{}|:\"<>?";
    // Characters missing from the keyboard layout must still come out as typed.
    QTest::newRow("missing from the layout") << QString::fromUtf8("\u00e9\u00df\u20ac\u4e2d\u6587");
    // The same missing characters repeat, so each must type correctly on its second and later
    // uses.
    QTest::newRow("repeated, missing from the layout") << QString::fromUtf8("\u00e0\u00e8\u00e0\u00e8\u00e0");
    // U+1F600 lies outside the 16-bit range and takes two UTF-16 units in a QString.
    QTest::newRow("beyond 16 bits") << QString::fromUtf8("\U0001F600");
}

void TestSimulatedInputOnX11::textIsTyped()
{
    QFETCH(QString, text);
    focus(m_edit);
    // Clearing first makes the comparison exactly the typed text.
    m_edit->clear();
    SimulatedKeyboardEvent().sendString(text);
    QTRY_COMPARE_WITH_TIMEOUT(m_edit->text(), text, 5000);
}

void TestSimulatedInputOnX11::returnReachesTheFocusedEdit()
{
    focus(m_edit);
    QSignalSpy returned(m_edit, &QLineEdit::returnPressed);
    // Key value 36 is Return, which makes the focused edit emit returnPressed.
    SimulatedKeyboardEvent().sendKey(36, true);
    QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 5000);
}

void TestSimulatedInputOnX11::keysAreHeldTogether_data()
{
    QTest::addColumn<QStringList>("names");
    // The numeric values are used only when the names list is empty.
    QTest::addColumn<QList<unsigned short>>("values");
    QTest::addColumn<QKeyCombination>("expected");
    QTest::newRow("paste names") << QStringList{"Control", "V"} << QList<unsigned short>{}
                                 << QKeyCombination(Qt::ControlModifier, Qt::Key_V);
    // In the key-name table, 0x3B (59) is Control and 0x7B (123) is the left arrow; the expected
    // combination shows that 0x38 adds Shift.
    QTest::newRow("hotkey values") << QStringList{} << QList<unsigned short>{0x3B, 0x38, 0x7B}
                                   << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left);
    QTest::newRow("Option and F5") << QStringList{"Option", "F5"} << QList<unsigned short>{}
                                   << QKeyCombination(Qt::AltModifier, Qt::Key_F5);
    QTest::newRow("F20, missing from the layout") << QStringList{"Control", "F20"} << QList<unsigned short>{}
                                                  << QKeyCombination(Qt::ControlModifier, Qt::Key_F20);
    QTest::newRow("Command") << QStringList{"Command", "C"} << QList<unsigned short>{}
                             << QKeyCombination(Qt::MetaModifier, Qt::Key_C);
    // The unknown name is skipped with a warning, and Esc is then sent on its own.
    QTest::newRow("unknown name skipped") << QStringList{"Bogus", "Esc"} << QList<unsigned short>{}
                                          << QKeyCombination(Qt::Key_Escape);
}

void TestSimulatedInputOnX11::keysAreHeldTogether()
{
    QFETCH(QStringList, names);
    QFETCH(QList<unsigned short>, values);
    QFETCH(QKeyCombination, expected);
    focus(m_recorder);
    m_recorder->keys.clear();
    SimulatedKeyboardEvent keyboard;
    if (names.contains("Bogus"))
        QTest::ignoreMessage(QtWarningMsg, "Unknown key name \"Bogus\"");
    if (!names.isEmpty())
        keyboard.implementSimulateKeyboardInput(names, true);
    else
        keyboard.implementSimulateKeyboardInput(values, false);
    // A plain key afterwards shows that every modifier was released.
    keyboard.implementSimulateKeyboardInput(QList<unsigned short>{0x00}, false);
    // Exactly two entries are expected: the combination, then value 0x00, which arrives as a plain
    // Key_A.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->keys.size(), 2, 5000);
    QCOMPARE(m_recorder->keys.at(0), expected);
    QCOMPARE(m_recorder->keys.at(1), QKeyCombination(Qt::Key_A));
}

void TestSimulatedInputOnX11::buttonsClick_data()
{
    // The simulation's button index and the Qt button expected for it; index 3 is left out here
    // and is refused in doubleClick.
    QTest::addColumn<int>("button");
    QTest::addColumn<Qt::MouseButton>("expected");
    QTest::newRow("left") << 0 << Qt::LeftButton;
    QTest::newRow("right") << 1 << Qt::RightButton;
    QTest::newRow("wheel") << 2 << Qt::MiddleButton;
    QTest::newRow("side 1") << 4 << Qt::BackButton;
    QTest::newRow("side 2") << 5 << Qt::ForwardButton;
}

void TestSimulatedInputOnX11::buttonsClick()
{
    QFETCH(int, button);
    QFETCH(Qt::MouseButton, expected);
    m_recorder->clicks.clear();
    // The offset from the centre makes the position check catch a click that lands at the wrong
    // place.
    const QPoint target = centreOf(m_recorder) + QPoint(10, -5);
    SimulatedMouseEvent().simulateMouseClick(button, target.x(), target.y(), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->clicks.size(), 2, 5000);
    QCOMPARE(m_recorder->clicks.at(0).type, QEvent::MouseButtonPress);
    QCOMPARE(m_recorder->clicks.at(0).button, expected);
    QCOMPARE(m_recorder->clicks.at(0).position, m_recorder->mapFromGlobal(target));
    QCOMPARE(m_recorder->clicks.at(1).type, QEvent::MouseButtonRelease);
}

void TestSimulatedInputOnX11::doubleClick()
{
    m_recorder->clicks.clear();
    const QPoint target = centreOf(m_recorder);
    SimulatedMouseEvent mouse;
    // Button 3 is refused with a warning and sends nothing, so the left double click's events
    // start at index 0.
    QTest::ignoreMessage(QtWarningMsg, "Mouse button 3 cannot be clicked");
    mouse.simulateMouseDoubleClick(3, target.x(), target.y(), false);
    mouse.simulateMouseDoubleClick(0, target.x(), target.y(), false);
    // Qt reports a double click as press, release, double-click, release, which puts
    // MouseButtonDblClick at index 2.
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->clicks.size() >= 4, 5000);
    QCOMPARE(m_recorder->clicks.at(2).type, QEvent::MouseButtonDblClick);
    QCOMPARE(m_recorder->clicks.at(2).button, Qt::LeftButton);
}

void TestSimulatedInputOnX11::pointerMoves()
{
    SimulatedMouseEvent().simulateMouseMove(123, 234, true);
    // QCursor::pos reads the pointer position from the X server, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(123, 234), 5000);
}

void TestSimulatedInputOnX11::wheelTurns_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QPoint>("expected");
    // Each notch is worth 120: amount 2 upward gives +240 on y; on direction 3 a positive amount
    // gives a negative x, so right 1 gives -120 and left -3 gives +360.
    QTest::newRow("up") << 2 << 2 << QPoint(0, 240);
    QTest::newRow("down") << 2 << -1 << QPoint(0, -120);
    QTest::newRow("right") << 3 << 1 << QPoint(-120, 0);
    QTest::newRow("left") << 3 << -3 << QPoint(360, 0);
    // At most 100 notches a call, whatever the amount.
    QTest::newRow("most negative") << 2 << std::numeric_limits<int>::min() << QPoint(0, -12000);
}

void TestSimulatedInputOnX11::wheelTurns()
{
    QFETCH(int, direction);
    QFETCH(int, amount);
    QFETCH(QPoint, expected);
    SimulatedMouseEvent mouse;
    mouse.simulateMouseMove(centreOf(m_recorder).x(), centreOf(m_recorder).y(), true);
    // Waiting for the pointer to reach the recorder makes the wheel events go to it.
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), centreOf(m_recorder), 5000);
    // The recorder sums wheel turns, so the total is reset before each row.
    m_recorder->wheel = {};
    mouse.simulateMouseWheelMovement(direction, amount);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->wheel, expected, 5000);
}

OV_TEST_MAIN_WITH_X11_RERUN(TestSimulatedInput, TestSimulatedInputOnX11)

#include "tst_simulatedinput.moc"
