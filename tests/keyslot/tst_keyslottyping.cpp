// The text actions' typing slots: straight typing and pasting through the
// clipboard, each optionally followed by Return, reaching a focused line
// edit through a real X server.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "ovlibrary/system/simulatedmouseevent.h"
#include "testmain.h"
#include "x11clipboardowner.h"
#include "xvfbserver.h"

namespace {

// The longest the GUI thread may go without running its timers.
constexpr int kMaxStallMs = 300;

// The longest gap between ticks of a 20 ms timer while it runs: how long
// the GUI thread was kept from its events.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_since.start();
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    qint64 longest() { return qMax(m_longest, m_since.elapsed()); }

private:
    void tick()
    {
        m_longest = qMax(m_longest, m_since.restart());
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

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
    void secretPasteKeepsAnotherClientsText_data();
    void secretPasteKeepsAnotherClientsText();
    void secretPasteDoesNotWaitForASilentOwner();

private:
    void pasteSecret(const QString &secret);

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

// The secret reaches the focused edit while the GUI thread keeps answering.
void TestKeySlotTypingOnX11::pasteSecret(const QString &secret)
{
    m_edit.clear();
    StallMeter stalls;
    OVActionCanvasLabel slot(nullptr, nullptr);
    slot.onCopyPasteSecretData(secret, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_edit.text(), secret, 5000);
    // The restore comes a second after the paste.
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard()
                                 || QGuiApplication::clipboard()->text() != secret,
                             5000);
    QVERIFY2(stalls.longest() <= kMaxStallMs,
             qPrintable(QStringLiteral("the GUI thread stalled for %1 ms").arg(stalls.longest())));
}

void TestKeySlotTypingOnX11::secretPasteKeepsAnotherClientsText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("short") << QByteArray("before \xc3\xa9");
    QTest::newRow("sent in pieces") << QByteArray(5 * X11ClipboardOwner::kPieceBytes + 17, 'b');
}

// Only the text is kept, and it comes back once the secret was pasted.
void TestKeySlotTypingOnX11::secretPasteKeepsAnotherClientsText()
{
    QFETCH(QByteArray, text);
    X11ClipboardOwner owner(X11ClipboardOwner::Mode::Answering, text);
    QVERIFY(owner.owns());
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard(), 5000);
    pasteSecret("pw");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(text));
}

// An owner that never answers: the secret is pasted and then removed, and
// nothing waits for the owner longer than a moment.
void TestKeySlotTypingOnX11::secretPasteDoesNotWaitForASilentOwner()
{
    X11ClipboardOwner owner(X11ClipboardOwner::Mode::Silent);
    QVERIFY(owner.owns());
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard(), 5000);
    QTest::ignoreMessage(QtWarningMsg, "The clipboard's owner did not answer in time");
    pasteSecret("pw");
    QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
}

OV_TEST_MAIN_WITH_X11_RERUN(TestKeySlotTyping, TestKeySlotTypingOnX11)

#include "tst_keyslottyping.moc"
