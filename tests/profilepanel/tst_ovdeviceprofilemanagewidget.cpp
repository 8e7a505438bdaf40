#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "ovdeviceprofilemanagewidget.h"
#include "ovprofilemanager.h"
#include "ovradiobutton.h"
#include "testsupport.h"
#include "utilities.h"

using namespace TestSupport;

namespace {
const QString kCurrent = "ZenloProV2";
const QString kOther = "L6202L";
} // namespace

class TestOVDeviceProfileManageWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void switchCurrentDevice_data();
    void switchCurrentDevice();
    void switchOtherDevice_data();
    void switchOtherDevice();
    void registration();

private:
    QList<ProfileInformation> makeProfiles(const QString &model, int count);
};

void TestOVDeviceProfileManageWidget::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOVDeviceProfileManageWidget::init()
{
    clearDataFolder();
    QVERIFY(QDir().mkpath(Utilities::getAppDataLocation()));
    Utilities::saveCurrentDevice(kCurrent);
}

void TestOVDeviceProfileManageWidget::cleanup()
{
    OVProfileManager::release();
    clearDataFolder();
}

QList<ProfileInformation> TestOVDeviceProfileManageWidget::makeProfiles(const QString &model,
                                                                       int count)
{
    for (int i = 0; i < count; ++i)
        OVProfileManager::instance()->createProfile(model, QString());
    return OVProfileManager::instance()->getProfileInformationList(model);
}

// Buttons of profiles 0, 1, 2; profile 1 checked. -1: nothing selected.
void TestOVDeviceProfileManageWidget::switchCurrentDevice_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("selected");
    QTest::newRow("prefix") << "#0" << 0;
    QTest::newRow("checked one") << "#1" << -1;
    QTest::newRow("empty goes on") << "" << 2;
    QTest::newRow("unknown goes on") << "nothing-like-it" << 2;
    QTest::newRow("previous") << "PreviousScene" << 0;
}

void TestOVDeviceProfileManageWidget::switchCurrentDevice()
{
    QFETCH(QString, target);
    QFETCH(int, selected);
    OVDeviceProfileManageWidget panel;
    const QList<ProfileInformation> profiles = makeProfiles(kCurrent, 3);
    QCOMPARE(profiles.size(), 3);
    for (const ProfileInformation &profile : profiles)
        panel.onAddProfile(profile);
    panel.profileButtons().at(1)->click();
    if (target.startsWith('#'))
        target = profiles.at(target.mid(1).toInt()).profileName.left(8);

    QSignalSpy chosen(&panel, &OVDeviceProfileManageWidget::sigSelectProfile);
    panel.onSwitchProfile(kCurrent, target);
    QCOMPARE(chosen.size(), selected < 0 ? 0 : 1);
    if (selected >= 0) {
        QCOMPARE(chosen.at(0).at(0).value<ProfileInformation>(), profiles.at(selected));
        QVERIFY(panel.profileButtons().at(selected)->isChecked());
    }
}

// Profiles 0, 1, 2 of another device, profile 2 saved as its current one.
void TestOVDeviceProfileManageWidget::switchOtherDevice_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("selected");
    QTest::newRow("exact name") << 3 << "#1" << 1;
    QTest::newRow("next wraps") << 3 << "nothing-like-it" << 0;
    QTest::newRow("previous") << 3 << "PreviousScene" << 1;
    QTest::newRow("a single profile") << 1 << "#0" << -1;
}

void TestOVDeviceProfileManageWidget::switchOtherDevice()
{
    QFETCH(int, count);
    QFETCH(QString, target);
    QFETCH(int, selected);
    const QList<ProfileInformation> profiles = makeProfiles(kOther, count);
    const ProfileInformation &saved = profiles.last();
    Utilities::saveDeviceConfig(kOther, saved.profileName, saved.profilePath);
    if (target.startsWith('#'))
        target = profiles.at(target.mid(1).toInt()).profileName;

    OVDeviceProfileManageWidget panel;
    QSignalSpy chosen(&panel, &OVDeviceProfileManageWidget::sigSelectProfile);
    panel.onSwitchProfile(kOther, target);
    QCOMPARE(chosen.size(), selected < 0 ? 0 : 1);
    if (selected >= 0)
        QCOMPARE(chosen.at(0).at(0).value<ProfileInformation>(), profiles.at(selected));
}

void TestOVDeviceProfileManageWidget::registration()
{
    auto *first = new OVDeviceProfileManageWidget;
    {
        OVDeviceProfileManageWidget last;
        QCOMPARE(OVDeviceProfileManageWidget::GetInstance(), &last);
    }
    QCOMPARE(OVDeviceProfileManageWidget::GetInstance(), nullptr);
    delete first;
}

QTEST_MAIN(TestOVDeviceProfileManageWidget)
#include "tst_ovdeviceprofilemanagewidget.moc"
