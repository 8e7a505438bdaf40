// The in-window keyboard hook on real key events (with the native scan
// codes X11 gives) sent to a widget, and the pointer polling.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <linux/input-event-codes.h>

#include "ovlibrary/system/hook.h"

namespace {

// X11 keycodes are Linux input event codes plus 8, so adding this gives the native scan code a
// real X11 key press would carry.
constexpr quint32 kX11Offset = 8;

// sendEvent delivers synchronously, so the hook has reacted by the time it returns. The text "x"
// is what the field would show if the key got through.
void sendKey(QWidget *widget, QEvent::Type type, quint32 inputCode, bool autoRepeat = false)
{
    QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, inputCode + kX11Offset, 0, 0,
                    QStringLiteral("x"), autoRepeat);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Hook::instance() is shared by every test, so cleanup turns off both hooks and empties m_field
// after each one.
class TestHook : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void keysAreReportedByPosition_data();
    void keysAreReportedByPosition();
    void keysPassWhileTheHookIsOff();
    void pointerMovesAreReported();

private:
    QLineEdit m_field;
};

void TestHook::cleanup()
{
    Hook::instance()->disableHook();
    Hook::instance()->disableMouseHook();
    m_field.clear();
}

void TestHook::keysAreReportedByPosition_data()
{
    QTest::addColumn<uint>("inputCode");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<int>>("downs");
    QTest::addColumn<QList<int>>("ups");
    // A modifier gives two flag reports, one for the press and one for the release, and no down or
    // up reports; the numbers are the values the hook must send.
    QTest::newRow("left Super is Command") << uint(KEY_LEFTMETA) << false << QList<int>{55, 55}
                                           << QList<int>() << QList<int>();
    QTest::newRow("right Super") << uint(KEY_RIGHTMETA) << false << QList<int>{54, 54}
                                 << QList<int>() << QList<int>();
    QTest::newRow("right Alt is right Option") << uint(KEY_RIGHTALT) << false
                                               << QList<int>{61, 61} << QList<int>() << QList<int>();
    QTest::newRow("left Shift") << uint(KEY_LEFTSHIFT) << false << QList<int>{56, 56}
                                << QList<int>() << QList<int>();
    QTest::newRow("right Control") << uint(KEY_RIGHTCTRL) << false << QList<int>{62, 62}
                                   << QList<int>() << QList<int>();
    // An auto-repeated modifier reports nothing at all.
    QTest::newRow("repeated modifier") << uint(KEY_LEFTCTRL) << true << QList<int>()
                                       << QList<int>() << QList<int>();
    QTest::newRow("A") << uint(KEY_A) << false << QList<int>() << QList<int>{0} << QList<int>{0};
    // Caps lock is reported as an ordinary key down and up, not as a flag.
    QTest::newRow("caps lock") << uint(KEY_CAPSLOCK) << false << QList<int>() << QList<int>{57}
                               << QList<int>{57};
    QTest::newRow("numeric pad Enter") << uint(KEY_KPENTER) << false << QList<int>()
                                       << QList<int>{76} << QList<int>{76};
    QTest::newRow("F20") << uint(KEY_F20) << false << QList<int>() << QList<int>{90}
                         << QList<int>{90};
    // A code the hook has no mapping for reports nothing, yet it is still kept out of the field.
    QTest::newRow("key the table lacks") << uint(KEY_MUTE) << false << QList<int>()
                                         << QList<int>() << QList<int>();
}

// A key reaching the window is reported once and typed nowhere.
void TestHook::keysAreReportedByPosition()
{
    QFETCH(uint, inputCode);
    QFETCH(bool, autoRepeat);
    QFETCH(QList<int>, flags);
    QFETCH(QList<int>, downs);
    QFETCH(QList<int>, ups);
    Hook *hook = Hook::instance();
    QSignalSpy flagSpy(hook, &Hook::sendFlagsValue);
    QSignalSpy downSpy(hook, &Hook::sendKeyDownValue);
    QSignalSpy upSpy(hook, &Hook::sendKeyUpValue);
    hook->enableKeyboardHook();

    sendKey(&m_field, QEvent::KeyPress, inputCode, autoRepeat);
    sendKey(&m_field, QEvent::KeyRelease, inputCode, autoRepeat);

    // Collects the first argument of each emission, in order.
    const auto values = [](const QSignalSpy &spy) {
        QList<int> list;
        for (const QList<QVariant> &arguments : spy)
            list.append(arguments.first().toInt());
        return list;
    };
    QCOMPARE(values(flagSpy), flags);
    QCOMPARE(values(downSpy), downs);
    QCOMPARE(values(upSpy), ups);
    // The field stays empty for every row, so every key was consumed.
    QCOMPARE(m_field.text(), QString());
}

void TestHook::keysPassWhileTheHookIsOff()
{
    Hook *hook = Hook::instance();
    QSignalSpy downSpy(hook, &Hook::sendKeyDownValue);
    hook->enableKeyboardHook();
    // Disabling after enabling lets the key reach the field, which then shows "x".
    hook->disableHook();
    sendKey(&m_field, QEvent::KeyPress, KEY_A);
    QCOMPARE(downSpy.count(), 0);
    QCOMPARE(m_field.text(), QString("x"));
}

void TestHook::pointerMovesAreReported()
{
    Hook *hook = Hook::instance();
    QSignalSpy moves(hook, &Hook::sendCurrentMouseCoordinate);
    QCursor::setPos(10, 20);
    hook->enableMouseHook();
    // Enabling reports the current position at once, with no wait.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves.last(), (QList<QVariant>{10, 20}));
    QCursor::setPos(40, 30);
    // The next position is picked up by polling, hence the timed retry.
    QTRY_COMPARE_WITH_TIMEOUT(moves.count(), 2, 5000);
    QCOMPARE(moves.last(), (QList<QVariant>{40, 30}));
}

// QTEST_MAIN creates the QApplication that the QLineEdit needs.
QTEST_MAIN(TestHook)
#include "tst_hook.moc"
