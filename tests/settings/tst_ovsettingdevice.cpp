// The settings window's Device page: what each model shows, and what its
// controls save and send to a real (virtual) keypad.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/language/languageutilities.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "profiles/ovprofilemanager.h"
#include "settings/ovsetting.h"
#include "testsupport.h"
#include "viewkeypad.h"
#include "OVCommon/src/utilities.h"

using namespace TestSupport;

namespace {

const QString kNoDevice = QStringLiteral("Device Not Detected!");

// Shown on the Device page once that page is current.
bool shown(const OVSetting &settings, const char *objectName)
{
    // Visibility is judged relative to the Device page, so the answer does not depend on which
    // page is current or whether the window is shown. A control that is missing counts as hidden.
    const QWidget *widget = settings.findChild<QWidget *>(objectName);
    return widget && widget->isVisibleTo(settings.page(OVSetting::DevicePage));
}

QWidget *control(const OVSetting &settings, const char *objectName)
{
    return settings.findChild<QWidget *>(objectName);
}

// Where the slider's handle sits for `value`.
QPoint handleCentre(QSlider *slider, int value)
{
    // Copies the slider's geometry and range into a style option placed at value and asks the
    // style for the handle rectangle. Mouse presses and moves then land on the handle under
    // whatever style is active.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

} // namespace

class TestOVSettingDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void modelsShowTheirControls_data();
    void modelsShowTheirControls();
    void emptyModelMeansTheSavedOne();
    void hiddenPageHandsOverToGeneral_data();
    void hiddenPageHandsOverToGeneral();
    void rotationIsSavedAndAnnounced();
    void screenOffTimeIsSentNotSaved();
    void brightnessDragsAreSentKeySteps();
    void sliderShowsWhatTheKeypadHolds();
    void largeIconsResendThePage();
    void withoutDeviceChoicesGoNowhere();

private:
    std::unique_ptr<OVDeviceDisplayWidget> stageView(const QString &model);

    // One virtual keypad shared by the tests that stage a view; cleanup stops it after each test.
    ViewKeypad m_keypad;
    ProfileData m_page;
};

void TestOVSettingDevice::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

void TestOVSettingDevice::init()
{
    clearDataFolder();
    QVERIFY(makeDataFolders());
    // Every test starts with ZenloProV2 saved as the current device, unless it saves another.
    Utilities::saveCurrentDevice("ZenloProV2");
}

void TestOVSettingDevice::cleanup()
{
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    m_keypad.stop();
    OVProfileManager::release();
    clearDataFolder();
}

std::unique_ptr<OVDeviceDisplayWidget> TestOVSettingDevice::stageView(const QString &model)
{
    std::unique_ptr<OVDeviceDisplayWidget> view;
    // Returns null when staging fails, so the caller's QVERIFY(view) stops the test.
    if (!ViewPages::stage(m_keypad, view, m_page, model))
        return nullptr;
    Utilities::saveCurrentDevice(model); // staging started a new data folder
    return view;
}

void TestOVSettingDevice::modelsShowTheirControls_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("rotation");
    QTest::addColumn<bool>("largeIcons");
    QTest::addColumn<bool>("brightness");
    QTest::addColumn<QSize>("logo");
    QTest::addColumn<bool>("plugins");
    QTest::addColumn<bool>("address");
    // Most rows use the shipped build id. Under KRAVON_DECK, brightness is hidden even for
    // TamblinDidaVur, which shows it under the shipped id. A zero logo size means the boot logo
    // button is hidden.
    const QString shipped = "Cadmira_Zizi";
    QTest::newRow("Hesk-YV2") << shipped << "Hesk-YV2" << false << false << true << QSize(320, 240) << false << false;
    QTest::newRow("VDR470") << shipped << "VDR470" << false << false << true << QSize(480, 854) << false << false;
    QTest::newRow("L6202L") << shipped << "L6202L" << false << false << true << QSize(854, 480) << false << false;
    QTest::newRow("HB47") << shipped << "HB47" << false << false << true << QSize(272, 480) << false << false;
    QTest::newRow("rotation") << shipped << "TamblinDidaVur" << true << false << true << QSize(800, 480) << false << false;
    QTest::newRow("large icons") << shipped << "Orvane[Q51]" << false << true << false << QSize(800, 480) << false << false;
    QTest::newRow("networked") << shipped << "Orvane[Q54]" << false << true << false << QSize(800, 480) << false << true;
    QTest::newRow("OBS plugin") << shipped << "Orvane[Q09K]" << false << false << false << QSize(0, 0) << true << false;
    QTest::newRow("unknown model") << shipped << "NoSuchModel" << false << false << false << QSize(0, 0) << false << false;
    QTest::newRow("KRAVON_DECK") << "KRAVON_DECK" << "ZenloProV2" << false << false << false << QSize(854, 480) << false << false;
    QTest::newRow("KRAVON_DECK, rotation") << "KRAVON_DECK" << "TamblinDidaVur" << true << false << false << QSize(800, 480) << false << false;
}

void TestOVSettingDevice::modelsShowTheirControls()
{
    QFETCH(QString, buildId);
    QFETCH(QString, model);
    QFETCH(bool, rotation);
    QFETCH(bool, largeIcons);
    QFETCH(bool, brightness);
    QFETCH(QSize, logo);
    QFETCH(bool, plugins);
    QFETCH(bool, address);
    // The override is cleared in cleanup, so it lasts only for this row.
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    OVSetting settings;
    settings.updateDisplay(model);

    QCOMPARE(shown(settings, "RotateBox"), rotation);
    QCOMPARE(shown(settings, "LargeIconBox"), largeIcons);
    QCOMPARE(shown(settings, "BrightnessSlider"), brightness);
    QCOMPARE(shown(settings, "BootLogoButton"), !logo.isEmpty());
    // The screen-off box is expected on every model, including the unknown one.
    QCOMPARE(shown(settings, "ScreenOffBox"), true);
    QCOMPARE(settings.pageButton(OVSetting::PluginsPage)->isVisibleTo(&settings), plugins);
    QCOMPARE(settings.pageButton(OVSetting::DeviceAddressPage)->isVisibleTo(&settings), address);
    // The text names the resolution also where the button stays hidden.
    QCOMPARE(settings.findChild<QPushButton *>("BootLogoButton")->text(),
             QStringLiteral("Replace Boot Logo (Resolution %1*%2)").arg(logo.width()).arg(logo.height()));
    QCOMPARE(settings.findChild<QLabel *>("SerialNumberLabel")->text(), kNoDevice);
}

void TestOVSettingDevice::emptyModelMeansTheSavedOne()
{
    // The saved model shows rotation while Hesk-YV2 does not. Passing an empty model falls back to
    // the saved model, so the rotation box appears again.
    Utilities::saveCurrentDevice("TamblinDidaVur");
    OVSetting settings;
    settings.updateDisplay("Hesk-YV2");
    QVERIFY(!shown(settings, "RotateBox"));
    settings.updateDisplay(QString());
    QVERIFY(shown(settings, "RotateBox"));
}

void TestOVSettingDevice::hiddenPageHandsOverToGeneral_data()
{
    QTest::addColumn<QString>("showingModel");
    QTest::addColumn<int>("page");
    QTest::newRow("Plugins") << "Orvane[Q09K]" << int(OVSetting::PluginsPage);
    QTest::newRow("DeviceAddress") << "Orvane[Q54]" << int(OVSetting::DeviceAddressPage);
}

void TestOVSettingDevice::hiddenPageHandsOverToGeneral()
{
    QFETCH(QString, showingModel);
    QFETCH(int, page);
    const auto current = OVSetting::Page(page);
    OVSetting settings;
    settings.updateDisplay(showingModel);
    // The page is made current first, so switching to a model without that page must hide both the
    // page and its button and check General instead.
    settings.pageButton(current)->click();
    QVERIFY(!settings.page(current)->isHidden());

    settings.updateDisplay("TamblinDidaVur");

    QVERIFY(settings.pageButton(current)->isHidden());
    QVERIFY(settings.page(current)->isHidden());
    QVERIFY(settings.pageButton(OVSetting::GeneralPage)->isChecked());
    QVERIFY(!settings.page(OVSetting::GeneralPage)->isHidden());
}

void TestOVSettingDevice::rotationIsSavedAndAnnounced()
{
    auto view = stageView("TamblinDidaVur");
    QVERIFY(view);
    OVSetting settings;
    auto *box = static_cast<QComboBox *>(control(settings, "RotateBox"));
    QSignalSpy angle(&settings, &OVSetting::sigDisplayAngleChanged);

    // Index 3 must save 270. The announcement goes out even though no device has been given.
    box->setCurrentIndex(3);
    QCOMPARE(Utilities::getRotationAngle(), 270);
    QCOMPARE(angle.takeFirst().at(0).value<OVDevice *>(), nullptr); // no device given yet

    settings.setCurrentDevice(view->getCurrentDevice());
    box->setCurrentIndex(0);
    QCOMPARE(Utilities::getRotationAngle(), 0);
    QCOMPARE(angle.takeFirst().at(0).value<OVDevice *>(), view->getCurrentDevice());

    Utilities::saveRotationAngle(45); // not offered: shows "Default"
    QCOMPARE(OVSetting::getRotateIndex(), 0);
}

void TestOVSettingDevice::screenOffTimeIsSentNotSaved()
{
    auto view = stageView("TamblinDidaVur");
    QVERIFY(view);
    OVDevice *device = view->getCurrentDevice();
    // Five minutes are saved before the window is built, so the box opens on index 1.
    Utilities::saveScreenOffTime(300000);
    OVSetting settings;
    settings.setCurrentDevice(device);
    settings.updateDisplay("TamblinDidaVur");
    QCOMPARE(settings.findChild<QLabel *>("SerialNumberLabel")->text(), "VIEW01");
    auto *box = static_cast<QComboBox *>(control(settings, "ScreenOffBox"));
    QCOMPARE(box->currentIndex(), 1); // the saved five minutes

    // Each pair gives a box index and the screen-off time in milliseconds that the device must
    // then hold. The last choice, 7200000, is the one that must survive the timer reset.
    const QList<QPair<int, qint64>> choices{{6, 0}, {7, -10087}, {0, 60000}, {5, 7200000}};
    for (const auto &[index, milliseconds] : choices) {
        box->setCurrentIndex(index);
        QCOMPARE(device->getScreenOffTime(), milliseconds);
    }
    device->resetScreenOffTimer(-1); // activity restarts the countdown, keeps the time
    QCOMPARE(device->getScreenOffTime(), 7200000);
    // None of the choices is saved: the stored value is still the 300000 set above.
    QCOMPARE(Utilities::getScreenOffTime(), 300000);
    // The keypad must have received "SCREEN_OFF_TIME 0 0" among the settled commands.
    QVERIFY(m_keypad.settle(device).contains("SCREEN_OFF_TIME 0 0"));

    Utilities::saveScreenOffTime(12345); // not offered: "FollowSystem"
    OVSetting rebuilt;
    QCOMPARE(static_cast<QComboBox *>(control(rebuilt, "ScreenOffBox"))->currentIndex(), 7);
}

void TestOVSettingDevice::brightnessDragsAreSentKeySteps()
{
    const QString model = "TamblinDidaVur";
    auto view = stageView(model);
    QVERIFY(view);
    OVDevice *device = view->getCurrentDevice();
    OVSetting settings;
    settings.setCurrentDevice(device);
    // The Device page is made current and the window exposed, so the slider is visible and takes
    // real mouse events.
    settings.pageButton(OVSetting::DevicePage)->click();
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    auto *slider = static_cast<QSlider *>(control(settings, "BrightnessSlider"));
    QVERIFY(slider->isVisible());
    // The slider opens at the value the keypad holds.
    QCOMPARE(QString::number(slider->value()), m_keypad.command("brightness"));
    QSignalSpy redraw(&settings, &OVSetting::sigUpdateDeviceBrightnessDisplay);

    // Pressing on the handle and moving it makes a drag. Each move must reach the keypad as the
    // slider position, set the device brightness to that position and emit exactly one redraw.
    QTest::mousePress(slider, Qt::LeftButton, {}, handleCentre(slider, slider->value()));
    int sent = 0;
    for (int target : {60, 80, 40}) {
        QTest::mouseMove(slider, handleCentre(slider, target));
        QTRY_COMPARE(m_keypad.command("brightness"), QString::number(slider->sliderPosition()));
        QCOMPARE(device->getCurrentBrightness(), slider->sliderPosition());
        QCOMPARE(redraw.size(), ++sent);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handleCentre(slider, slider->sliderPosition()));
    const QString dragged = m_keypad.command("brightness");

    slider->setFocus();
    // Right, Left, Home and then End leave the value at 100, yet none of these steps is sent or
    // redrawn, so only drags reach the keypad.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(slider, key);
    QCOMPARE(slider->value(), 100); // the keys moved it
    m_keypad.settle(device);
    QCOMPARE(m_keypad.command("brightness"), dragged); // and sent nothing
    QCOMPARE(redraw.size(), sent);
}

// A fresh start leaves the keypad at its own brightness, not the saved
// default; a brightness key may change it while the window is open.
void TestOVSettingDevice::sliderShowsWhatTheKeypadHolds()
{
    const QString model = "TamblinDidaVur";
    auto view = stageView(model);
    QVERIFY(view);
    OVDevice *device = view->getCurrentDevice();
    m_keypad.settle(device);
    // The value the keypad holds after settling is read directly from the keypad, not from the
    // saved settings.
    const QString held = m_keypad.command("brightness");
    QVERIFY2(held != QString::number(Utilities::getDeviceBrightness(
                         OVCoreConfiguration::getSoftwareUUID(), model)),
             "the keypad must start away from the saved value");
    OVSetting settings;
    settings.setCurrentDevice(device);
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    auto *slider = static_cast<QSlider *>(control(settings, "BrightnessSlider"));
    settings.pageButton(OVSetting::DevicePage)->click();
    QCOMPARE(QString::number(slider->value()), held);

    // The page is left, and the brightness is lowered by 30 on the device itself. Coming back to
    // the Device page must read the new value from the keypad.
    settings.pageButton(OVSetting::GeneralPage)->click();
    device->decreaseBrightness(30); // as a brightness key does
    m_keypad.settle(device);
    settings.pageButton(OVSetting::DevicePage)->click();
    QCOMPARE(QString::number(slider->value()), m_keypad.command("brightness"));
    QCOMPARE(slider->value(), held.toInt() - 30);

    settings.setCurrentDevice(nullptr); // no keypad: the saved value
    settings.updateDisplay(model);
    QCOMPARE(slider->value(), Utilities::getDeviceBrightness(OVCoreConfiguration::getSoftwareUUID(), model));
}

void TestOVSettingDevice::largeIconsResendThePage()
{
    const QString model = "Orvane[Q51]";
    auto view = stageView(model);
    QVERIFY(view);
    OVDevice *device = view->getCurrentDevice();
    // One red image action on key 0,0, so resending the page produces a key image.
    ViewPages::show(*view, ViewPages::page(model, {{"0,0", ViewPages::imageAction("A1", Qt::red)}}));
    m_keypad.settle(device);
    OVSetting settings;
    settings.setCurrentDevice(device);
    settings.updateDisplay(model);
    auto *box = static_cast<QCheckBox *>(control(settings, "LargeIconBox"));
    QVERIFY(shown(settings, "LargeIconBox"));

    box->click();

    QVERIFY(Utilities::useLargeIcon());
    const QStringList sent = m_keypad.settle(device);
    // Turning large icons on saves the choice and resends the whole page: CLEAR_ALL first, a
    // KEY_IMAGE line next, and FINISH last.
    QVERIFY2(sent.size() >= 3 && sent.first() == "CLEAR_ALL 0 0" && sent.last() == "FINISH 0 0"
                 && sent[1].startsWith("KEY_IMAGE "),
             qPrintable(sent.join(", ")));
}

// No device, or one that went away while the window held it: choices are
// saved where they are saved at all, and nothing is sent or read.
void TestOVSettingDevice::withoutDeviceChoicesGoNowhere()
{
    auto device = std::make_unique<OVDevice>(nullptr, nullptr);
    OVSetting settings;
    settings.setCurrentDevice(device.get());
    // The device is destroyed while the window still holds it, after which currentDevice must
    // report null.
    device.reset();
    QCOMPARE(settings.currentDevice(), nullptr);
    settings.updateDisplay("Orvane[Q51]");
    QCOMPARE(settings.findChild<QLabel *>("SerialNumberLabel")->text(), kNoDevice);
    QSignalSpy redraw(&settings, &OVSetting::sigUpdateDeviceBrightnessDisplay);

    // Each control is changed with no device present: large icons on, screen-off index 6, and one
    // page step of brightness.
    static_cast<QCheckBox *>(control(settings, "LargeIconBox"))->click();
    static_cast<QComboBox *>(control(settings, "ScreenOffBox"))->setCurrentIndex(6);
    static_cast<QSlider *>(control(settings, "BrightnessSlider"))->triggerAction(QAbstractSlider::SliderPageStepAdd);

    // The large-icon choice is still saved, and the brightness redraw is emitted once.
    QVERIFY(Utilities::useLargeIcon());
    QCOMPARE(redraw.size(), 1); // announced even so
}

QTEST_MAIN(TestOVSettingDevice)
#include "tst_ovsettingdevice.moc"
