// The text actions' typing slots: straight typing and pasting through the
// clipboard, each optionally followed by Return, reaching a focused line
// edit through a real X server.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "ovlibrary/system/simulatedmouseevent.h"
#include "testmain.h"
#include "xvfbserver.h"

namespace {

} // namespace

// Runs headless (offscreen): nothing is typed, the clipboard still works.
class TestKeySlotTyping : public QObject
{
    Q_OBJECT

private slots:
    void withoutX11OnlyTheClipboardChanges();
    void typingReachesAWindowOnX11();
};

void TestKeySlotTyping::withoutX11OnlyTheClipboardChanges()
{
    OVActionCanvasLabel slot(nullptr, nullptr);
    QTest::ignoreMessage(QtInfoMsg, "Typing text is unsupported on this platform");
    QTest::ignoreMessage(QtInfoMsg, "Key simulation is unsupported on this platform");
    slot.onSendString("typed", true);
    QTest::ignoreMessage(QtInfoMsg, "Key simulation is unsupported on this platform");
    QTest::ignoreMessage(QtInfoMsg, "Key simulation is unsupported on this platform");
    slot.onCopyPasteTextData("x", true);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("x"));
}

void TestKeySlotTyping::typingReachesAWindowOnX11()
{
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// Runs on Xvfb with platform "xcb"; the slot types into a line edit that has
// the keyboard focus.
class TestKeySlotTypingOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textArrives_data();
    void textArrives();

private:
    QLineEdit m_edit;
};

void TestKeySlotTypingOnX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_edit.setGeometry(40, 40, 300, 40);
    m_edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_edit));
    // With no window manager the keyboard follows the pointer.
    const QPoint centre = m_edit.mapToGlobal(m_edit.rect().center());
    SimulatedMouseEvent().simulateMouseMove(centre.x(), centre.y(), true);
    m_edit.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_edit));
    QTRY_VERIFY_WITH_TIMEOUT(m_edit.hasFocus(), 5000);
}

void TestKeySlotTypingOnX11::textArrives_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sendEnter");
    QTest::newRow("paste with Return") << "paste" << "x" << true;
    QTest::newRow("paste without Return") << "paste" << QString::fromUtf8("pasted \u00e9\u4e2d") << false;
    QTest::newRow("secret paste with Return") << "secret" << "pw" << true;
    QTest::newRow("typed with Return") << "type" << "typed 1" << true;
    QTest::newRow("typed without Return") << "type" << "typed 2" << false;
}

void TestKeySlotTypingOnX11::textArrives()
{
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(bool, sendEnter);
    m_edit.clear();
    QGuiApplication::clipboard()->setText("before");
    QSignalSpy returned(&m_edit, &QLineEdit::returnPressed);
    OVActionCanvasLabel slot(nullptr, nullptr);
    if (way == "paste")
        slot.onCopyPasteTextData(text, sendEnter);
    else if (way == "secret")
        slot.onCopyPasteSecretData(text, sendEnter);
    else
        slot.onSendString(text, sendEnter);
    // Keys arrive in order: the text is whole once Return is there, and a
    // Return would be there once a marker typed afterwards is.
    if (sendEnter) {
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 1, 5000);
        QCOMPARE(m_edit.text(), text);
    } else {
        SimulatedKeyboardEvent().sendString("|");
        QTRY_COMPARE_WITH_TIMEOUT(m_edit.text(), text + "|", 5000);
        QCOMPARE(returned.size(), 0);
    }
    if (way == "paste")
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    else // a password does not stay on the clipboard
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("before"), 5000);
}

OV_TEST_MAIN_WITH_X11_RERUN(TestKeySlotTyping, TestKeySlotTypingOnX11)

#include "tst_keyslottyping.moc"
