// The display modes of a mode keypad's view: what each switch, whether the
// user's, the device's or a refresh's, sends to a headless virtual keypad,
// and the direction buttons.
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <memory>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profiles/ovprofilemanager.h"
#include "widgets/ovradiobutton.h"
#include "testsupport.h"
#include "viewkeypad.h"

using namespace ViewPages;

namespace {

// The mode keypad model that both the view and the virtual keypad are built for; the clicks below
// make it send MODE 49, 50 and 51.
const QString kModel = QStringLiteral("Orvane[Q09K]");

// The routes back from screensaver mode are the device's refresh signal, a refreshDisplay call, or
// changeMode(50) as if the device reported keypad mode.
enum class Trigger { DeviceSignal, RefreshCall, DeviceReportsKeypadMode };

} // namespace

// Lets addColumn<Trigger> and QFETCH hold a Trigger in a data column.
Q_DECLARE_METATYPE(Trigger)

class TestDeviceDisplayModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionSendsNothingFirstRefreshEntersKeypadMode();
    void returnsToKeypadModeWithThePage_data();
    void returnsToKeypadModeWithThePage();
    void deviceReportedModeIsNotSentBack();
    void userSwitchAfterAnIdleReportIsSent_data();
    void userSwitchAfterAnIdleReportIsSent();
    void directionButtonsNeedAnOpenDevice();

private:
    // A view of kModel on an open keypad, showing one key, in keypad mode.
    void openInKeypadMode();
    // Returns the keypad's commands for the view's device, such as "MODE 50 0"; the tests expect
    // each call to return only what arrived since the previous call.
    QStringList settle() { return m_keypad.settle(m_view->getCurrentDevice()); }
    QStringList pageCommands() const;
    // Checks the mode, checks that data may be sent only in keypad mode, and checks that
    // `shownArea` is the only area not hidden.
    void verifyMode(int mode, QWidget *shownArea);

    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    ViewKeypad m_keypad;
};

void TestDeviceDisplayModes::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    qRegisterMetaType<OVDevice *>();
}

void TestDeviceDisplayModes::init()
{
    // Each test gets an empty data folder, a new view with an empty serial and a running virtual
    // keypad.
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
    m_view = std::make_unique<OVDeviceDisplayWidget>(kModel, QString(), nullptr);
    m_view->initWidget(kModel, OVDeviceDisplayWidget::DisplayDirection0);
    QVERIFY(m_keypad.start(kModel));
}

void TestDeviceDisplayModes::cleanup()
{
    // The profile manager singleton is released so that the next test builds a new one over the
    // cleared folder.
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

QStringList TestDeviceDisplayModes::pageCommands() const
{
    // The slot that the one-key page fills; its location number is what KEY_IMAGE carries.
    OVActionCanvasLabel *key = slotAt(*m_view, "1,0");
    return {"CLEAR_ALL 0 0", QStringLiteral("KEY_IMAGE %1 0").arg(key->getLocation()),
            "FINISH 0 0"};
}

void TestDeviceDisplayModes::openInKeypadMode()
{
    QStringList opening;
    QVERIFY(m_keypad.open(*m_view, &opening));
    // The open sends no MODE command, so the mode first reaches the keypad with the refresh below.
    QCOMPARE(opening.filter("MODE"), QStringList());
    m_view->updateActionData(page(kModel, {{"1,0", imageAction("M1", Qt::green)}}), false);
    m_view->refreshDisplay();
    // That is why this first refresh sends MODE 50 ahead of CLEAR_ALL, KEY_IMAGE and FINISH.
    QCOMPARE(settle(), QStringList{"MODE 50 0"} + pageCommands());
}

void TestDeviceDisplayModes::verifyMode(int mode, QWidget *shownArea)
{
    QCOMPARE(m_view->displayMode(), mode);
    QCOMPARE(m_view->canSendData(), mode == OVDeviceDisplayWidget::DisplayModeKeypad);
    for (QWidget *area :
         {m_view->keypadArea(), m_view->screensaverArea(), m_view->animatedImageArea()})
        QCOMPARE(area->isHidden(), area != shownArea);
}

void TestDeviceDisplayModes::constructionSendsNothingFirstRefreshEntersKeypadMode()
{
    // Before a device opens, the mode is None while the keypad button is already checked, and
    // nothing may be sent.
    QCOMPARE(m_view->displayMode(), int(OVDeviceDisplayWidget::DisplayModeNone));
    QVERIFY(m_view->keypadModeButton()->isChecked());
    QVERIFY(!m_view->canSendData());

    openInKeypadMode(); // opening sent no mode command; the first refresh sends 50
    verifyMode(OVDeviceDisplayWidget::DisplayModeKeypad, m_view->keypadArea());

    m_view->refreshDisplay(); // already in keypad mode: the page alone
    QCOMPARE(settle(), pageCommands());
}

void TestDeviceDisplayModes::returnsToKeypadModeWithThePage_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::newRow("device asks for a refresh") << Trigger::DeviceSignal;
    QTest::newRow("refresh") << Trigger::RefreshCall;
    QTest::newRow("device reports keypad mode") << Trigger::DeviceReportsKeypadMode;
}

void TestDeviceDisplayModes::returnsToKeypadModeWithThePage()
{
    QFETCH(Trigger, trigger);
    openInKeypadMode();
    // The user's switch sends MODE 49 at once.
    m_view->screensaverModeButton()->click();
    QCOMPARE(settle(), QStringList{"MODE 49 0"});
    verifyMode(OVDeviceDisplayWidget::DisplayModeScreensaver, m_view->screensaverArea());

    switch (trigger) {
    case Trigger::DeviceSignal: emit m_view->getCurrentDevice()->sigRefreshDisplay(); break;
    case Trigger::RefreshCall: m_view->refreshDisplay(); break;
    case Trigger::DeviceReportsKeypadMode: m_view->changeMode(50); break;
    }

    QCOMPARE(settle(), QStringList{"MODE 50 0"} + pageCommands());
    verifyMode(OVDeviceDisplayWidget::DisplayModeKeypad, m_view->keypadArea());
    // The button follows the mode even when no click set it.
    QVERIFY(m_view->keypadModeButton()->isChecked());
}

void TestDeviceDisplayModes::deviceReportedModeIsNotSentBack()
{
    openInKeypadMode();

    // For a reported mode, the view and its button follow, but the code is not sent back; so the
    // settle below holds only the user's MODE 51.
    m_view->changeMode(49);
    QVERIFY(m_view->screensaverModeButton()->isChecked());
    verifyMode(OVDeviceDisplayWidget::DisplayModeScreensaver, m_view->screensaverArea());
    m_view->screensaverModeButton()->click(); // already there: nothing
    m_view->animatedImageModeButton()->click();

    QCOMPARE(settle(), QStringList{"MODE 51 0"});
    verifyMode(OVDeviceDisplayWidget::DisplayModeAnimatedImage, m_view->animatedImageArea());
}

void TestDeviceDisplayModes::userSwitchAfterAnIdleReportIsSent_data()
{
    // 50 is the mode the view is already in and 7 is no mode; neither may send anything or leave
    // keypad mode.
    QTest::addColumn<int>("code");
    QTest::newRow("the mode it is in") << 50;
    QTest::newRow("no mode") << 7;
}

void TestDeviceDisplayModes::userSwitchAfterAnIdleReportIsSent()
{
    QFETCH(int, code);
    openInKeypadMode();

    m_view->changeMode(code);
    QCOMPARE(settle(), QStringList());
    verifyMode(OVDeviceDisplayWidget::DisplayModeKeypad, m_view->keypadArea());
    // The report left the view's own idea of its mode alone, so this click still sends MODE 49.
    m_view->screensaverModeButton()->click();

    QCOMPARE(settle(), QStringList{"MODE 49 0"});
}

void TestDeviceDisplayModes::directionButtonsNeedAnOpenDevice()
{
    auto *left = m_view->findChild<QPushButton *>("Left");
    auto *right = m_view->findChild<QPushButton *>("Right");
    QVERIFY(left && right);
    // These clicks come before any device is open; none of them may be kept for the open below.
    left->click();
    right->click();

    QStringList opening;
    QVERIFY(m_keypad.open(*m_view, &opening));
    QCOMPARE(opening.filter("DIRECTION"), QStringList()); // nothing was kept for the device
    left->click();
    right->click();

    // Left sends "DIRECTION 0 1" and right sends "DIRECTION 0 0", in click order.
    QCOMPARE(settle(), (QStringList{"DIRECTION 0 1", "DIRECTION 0 0"}));
}

QTEST_MAIN(TestDeviceDisplayModes)
#include "tst_devicedisplaymodes.moc"
