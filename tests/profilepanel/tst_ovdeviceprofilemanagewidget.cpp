/*
 * Drives OVDeviceProfileManageWidget against real profile storage. Each test starts from an
 * emptied data folder with kCurrent saved as the current device, creates profiles through
 * OVProfileManager, writes display orders and saved profiles through Utilities, and only then
 * builds a panel, because the panel reads that state when it is constructed. Results are read from
 * the panel's buttons, from its list of profile records, from the stored display order and from
 * QSignalSpy on sigSelectProfile, sigCreateProfile and sigUsbDeviceChanged. cleanup drops the
 * build-id override and the profile-manager singleton, so no test sees another's state.
 */
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/ovcoreconfiguration.h"
#include "menuanswer.h"
#include "ovlibrary/storage/qtsqlite.h"
#include "profilepanel/ovdeviceprofilemanagewidget.h"
#include "profiles/ovprofilemanager.h"
#include "widgets/ovbaseselectbutton.h"
#include "widgets/ovradiobutton.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace TestSupport;

namespace {
// kCurrent is the device saved as current in init. kOther is a second model whose profiles exist
// but which is not the current device.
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
    void fillFollowsStoredOrder();
    void deleteProfile_data();
    void deleteProfile();
    void reorder_data();
    void reorder();
    void switchToDefault_data();
    void switchToDefault();
    void sceneModelListsNothing();
    void sceneModelEmptiesAnotherModelsList();
    void modelPicture_data();
    void modelPicture();
    void deviceSelector();

private:
    QList<ProfileInformation> makeProfiles(const QString &model, int count);
    static QStringList listedNames(const OVDeviceProfileManageWidget &panel);
    static QStringList storedOrder(const QString &model);
};

void TestOVDeviceProfileManageWidget::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

// The folder is cleared first, then the app-data path is recreated, and only then is the current
// device saved into it.
void TestOVDeviceProfileManageWidget::init()
{
    clearDataFolder();
    QVERIFY(QDir().mkpath(Utilities::getAppDataLocation()));
    Utilities::saveCurrentDevice(kCurrent);
}

void TestOVDeviceProfileManageWidget::cleanup()
{
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    // Releasing the singleton makes the next test's manager read the freshly cleared files instead
    // of keeping cached profiles.
    OVProfileManager::release();
    clearDataFolder();
}

// Profiles are created with empty names, so the manager chooses each name. The returned list holds
// every profile the model has, which includes any made earlier in the same test.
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
    // A "#n" target becomes the first eight characters of profile n's name, so this row checks
    // that a prefix is enough to match.
    QTest::newRow("prefix") << "#0" << 0;
    // Asking for the already checked profile emits nothing. Empty or unmatched targets move on to
    // the profile after the checked one (index 2), and PreviousScene moves back to index 0.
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
    // Checks profile 1 before the spy exists, so the signal from this click is not counted.
    panel.profileButtons().at(1)->click();
    if (target.startsWith('#'))
        target = profiles.at(target.mid(1).toInt()).profileName.left(8);

    QSignalSpy chosen(&panel, &OVDeviceProfileManageWidget::sigSelectProfile);
    panel.onSwitchProfile(kCurrent, target);
    // A selected index of -1 means no sigSelectProfile at all. Otherwise exactly one is expected,
    // and the matching button becomes checked.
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
    // With profile 2 saved, an unmatched target wraps around to profile 0, and PreviousScene gives
    // profile 1. An exact full name (not a prefix) is used for this model.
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
    // The last profile is the saved one. With a count of 1 that is profile 0, so the
    // single-profile row asks for the profile already in use and expects no signal.
    Utilities::saveDeviceConfig(kOther, saved.profileName, saved.profilePath);
    if (target.startsWith('#'))
        target = profiles.at(target.mid(1).toInt()).profileName;

    // The panel is built after kOther's data exists but lists kCurrent's profiles. The switch
    // therefore has to work from the stored data of a model that is not shown.
    OVDeviceProfileManageWidget panel;
    QSignalSpy chosen(&panel, &OVDeviceProfileManageWidget::sigSelectProfile);
    panel.onSwitchProfile(kOther, target);
    QCOMPARE(chosen.size(), selected < 0 ? 0 : 1);
    if (selected >= 0)
        QCOMPARE(chosen.at(0).at(0).value<ProfileInformation>(), profiles.at(selected));
}

// GetInstance returns the most recently constructed panel. Once that panel is destroyed it returns
// nullptr, even though the earlier one is still alive.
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

QStringList TestOVDeviceProfileManageWidget::listedNames(const OVDeviceProfileManageWidget &panel)
{
    QStringList names;
    for (const ProfileInformation &profile : panel.getProfileInformationList())
        names.append(profile.profileName);
    return names;
}

QStringList TestOVDeviceProfileManageWidget::storedOrder(const QString &model)
{
    return Utilities::getDisplayProfileList(OVCoreConfiguration::getSoftwareUUID(), model, {});
}

// The stored order comes first, profiles it lacks follow, names without a
// profile and repeats drop out, and the saved profile is the checked one.
void TestOVDeviceProfileManageWidget::fillFollowsStoredOrder()
{
    const QList<ProfileInformation> p = makeProfiles(kCurrent, 3);
    // The stored order has profile 2, a name with no profile behind it, profile 0, and profile 2
    // again. Filling yields 2, 0, 1, and the stored order is rewritten to match.
    Utilities::updateDisplayProfileList(OVCoreConfiguration::getSoftwareUUID(), kCurrent,
                                        {p[2].profileName, "gone.ovProfile", p[0].profileName,
                                         p[2].profileName});
    Utilities::saveDeviceConfig(kCurrent, p[0].profileName, p[0].profilePath);

    OVDeviceProfileManageWidget panel;
    const QStringList expected{p[2].profileName, p[0].profileName, p[1].profileName};
    QCOMPARE(listedNames(panel), expected);
    QCOMPARE(storedOrder(kCurrent), expected);
    // Saved profile 0 lands at position 1 of the list, so button 1 must be the checked one.
    QVERIFY(panel.profileButtons().at(1)->isChecked());
}

// Three listed profiles, the middle one checked; `count` 1 lists one.
void TestOVDeviceProfileManageWidget::deleteProfile_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("created");
    QTest::addColumn<int>("selected"); // -1: no selection reported
    // Deleting the only profile asks for a new one through sigCreateProfile. Deleting the checked
    // middle profile selects profile 0, and deleting an unchecked one or an unknown record selects
    // nothing.
    QTest::newRow("the last one asks for a new one") << 1 << 0 << 1 << -1;
    QTest::newRow("the checked one selects the top") << 3 << 1 << 0 << 0;
    QTest::newRow("an unchecked one") << 3 << 2 << 0 << -1;
    QTest::newRow("an unknown record") << 3 << -1 << 0 << -1;
}

void TestOVDeviceProfileManageWidget::deleteProfile()
{
    QFETCH(int, count);
    QFETCH(int, removed);
    QFETCH(int, created);
    QFETCH(int, selected);
    const QList<ProfileInformation> p = makeProfiles(kCurrent, count);
    // count / 2 gives 1 for three profiles and 0 for one, so a single profile is also the saved
    // and checked one.
    const ProfileInformation &checked = p.at(count / 2);
    Utilities::saveDeviceConfig(kCurrent, checked.profileName, checked.profilePath);
    OVDeviceProfileManageWidget panel;
    QSignalSpy create(&panel, &OVDeviceProfileManageWidget::sigCreateProfile);
    QSignalSpy chosen(&panel, &OVDeviceProfileManageWidget::sigSelectProfile);

    // For the unknown row only deviceUUID is filled in, so the record matches no listed profile
    // and both the list and the stored order stay whole.
    ProfileInformation record;
    record.deviceUUID = kCurrent;
    if (removed >= 0)
        record = p.at(removed);
    panel.onDeleteProfile(record);

    QStringList expected;
    for (int i = 0; i < count; ++i) {
        if (i != removed)
            expected.append(p.at(i).profileName);
    }
    QCOMPARE(listedNames(panel), expected);
    QCOMPARE(storedOrder(kCurrent), expected);
    QCOMPARE(create.size(), created);
    QCOMPARE(chosen.size(), selected < 0 ? 0 : 1);
    if (selected >= 0) {
        QCOMPARE(chosen.at(0).at(0).value<ProfileInformation>(), p.at(selected));
        // After the middle button goes, profile 0 is still at position 0 and must be the checked
        // one.
        QVERIFY(panel.profileButtons().at(0)->isChecked());
    }
}

void TestOVDeviceProfileManageWidget::reorder_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("order");
    // `to` counts positions in the list before the move. Moving 0 to 3 on [0, 1, 2] gives [1, 2,
    // 0], and moving 2 to 0 gives [2, 0, 1]. A `from` of 3 (past the end) or -1 leaves the order
    // untouched.
    QTest::newRow("top to the end") << 0 << 3 << QList<int>{1, 2, 0};
    QTest::newRow("bottom to the top") << 2 << 0 << QList<int>{2, 0, 1};
    QTest::newRow("same place") << 1 << 1 << QList<int>{0, 1, 2};
    QTest::newRow("past the end") << 3 << 0 << QList<int>{0, 1, 2};
    QTest::newRow("negative") << -1 << 0 << QList<int>{0, 1, 2};
}

void TestOVDeviceProfileManageWidget::reorder()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, order);
    const QList<ProfileInformation> p = makeProfiles(kCurrent, 3);
    OVDeviceProfileManageWidget panel;
    panel.onAdjustProfileDisplaySequence(from, to);
    QStringList expected;
    for (int i : order)
        expected.append(p.at(i).profileName);
    QCOMPARE(listedNames(panel), expected);
    // The new order must be written back to the store as well as shown.
    QCOMPARE(storedOrder(kCurrent), expected);
}

// Profile 1 is the default ("*"); `saved` is the model's saved profile.
void TestOVDeviceProfileManageWidget::switchToDefault_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("saved");
    QTest::addColumn<bool>("selects");
    QTest::newRow("current, elsewhere") << kCurrent << 3 << 0 << true;
    QTest::newRow("current, already on it") << kCurrent << 3 << 1 << false;
    QTest::newRow("other, elsewhere") << kOther << 3 << 0 << true;
    QTest::newRow("other, already on it") << kOther << 3 << 1 << false;
    // This row makes two profiles, then removes profile 0 from the manifest and saves profile 1.
    // The default is then the model's only profile and already saved, so nothing is selected.
    QTest::newRow("other, one profile") << kOther << 2 << 0 << false;
}

void TestOVDeviceProfileManageWidget::switchToDefault()
{
    QFETCH(QString, model);
    QFETCH(int, count);
    QFETCH(int, saved);
    QFETCH(bool, selects);
    // Profile 1's identifier is set to "*" only in this copy. saveProfileAppIdentifier below is
    // what stores it.
    QList<ProfileInformation> p = makeProfiles(model, count);
    p[1].appIdentifier = "*";
    Utilities::saveCurrentDevice(model); // the store binds profiles of the current device
    OVProfileManager::instance()->saveProfileAppIdentifier(p[1]);
    Utilities::saveCurrentDevice(kCurrent);
    if (count == 2) { // leave the other model a single profile: its default
        OVProfileManager::instance()->removeManifestProfileName(p[0]);
        saved = 1;
    }
    // For kOther rows the current device has already been switched back to kCurrent, so the panel
    // is built for kCurrent while switching kOther.
    Utilities::saveDeviceConfig(model, p[saved].profileName, p[saved].profilePath);

    OVDeviceProfileManageWidget panel;
    QSignalSpy chosen(&panel, &OVDeviceProfileManageWidget::sigSelectProfile);
    panel.onSwitchToDefaultProfile(model);
    QCOMPARE(chosen.size(), selects ? 1 : 0);
    if (selects)
        QCOMPARE(chosen.at(0).at(0).value<ProfileInformation>(), p[1]);
}

// A scene model shown as the current device gets no buttons, and adding, renaming or deleting
// leaves both the buttons and its stored order as they were. The order is captured after
// construction, so what the panel wrote when it was built is the baseline.
void TestOVDeviceProfileManageWidget::sceneModelListsNothing()
{
    const QString sceneModel = "Orvane[Q58]";
    Utilities::saveCurrentDevice(sceneModel);
    const QList<ProfileInformation> p = makeProfiles(sceneModel, 2);
    OVDeviceProfileManageWidget panel;
    QVERIFY(panel.profileButtons().isEmpty());
    const QStringList order = storedOrder(sceneModel);
    panel.onAddProfile(p[0]);
    panel.onRenameProfile(p[0]);
    panel.onDeleteProfile(p[1]);
    QVERIFY(panel.profileButtons().isEmpty());
    QCOMPARE(storedOrder(sceneModel), order);
}

// The buttons of the model shown before go, so that no switch for the scene
// model clicks another model's profile.
void TestOVDeviceProfileManageWidget::sceneModelEmptiesAnotherModelsList()
{
    const QString sceneModel = "Orvane[Q58]";
    const QList<ProfileInformation> p = makeProfiles(kCurrent, 3);
    Utilities::saveDeviceConfig(kCurrent, p[1].profileName, p[1].profilePath);
    OVDeviceProfileManageWidget panel;
    QCOMPARE(panel.profileButtons().size(), 3);
    // The scene model's profiles are made after the panel already lists kCurrent's three buttons.
    makeProfiles(sceneModel, 2);

    Utilities::saveCurrentDevice(sceneModel);
    panel.initProfileWidgetDisplay(sceneModel);
    QVERIFY(panel.profileButtons().isEmpty());
    // The scene model's two profiles still have a stored order, even though none of them is
    // listed.
    QCOMPARE(storedOrder(sceneModel).size(), 2);
    // The spy starts after the switch, so only the four calls below are counted. None of them may
    // select anything, including a name of one of kCurrent's profiles.
    QSignalSpy chosen(&panel, &OVDeviceProfileManageWidget::sigSelectProfile);
    panel.onSwitchToNextProfile(sceneModel);
    panel.onSwitchToPreviousProfile(sceneModel);
    panel.onSwitchToDefaultProfile(sceneModel);
    panel.onSwitchProfile(sceneModel, p[0].profileName);
    QCOMPARE(chosen.size(), 0);
}

void TestOVDeviceProfileManageWidget::modelPicture_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("picture"); // empty: none
    QTest::addColumn<bool>("saveButton");
    // The save button is shown only for the Orvane[Q54] rows. The last two rows hide the picture
    // whatever the model is.
    QTest::addColumn<bool>("pictureShown");
    // Editions other than two show the picture below the device box.
    QTest::newRow("standalone model") << "ORVANE" << "Orvane[Q54]" << "Q51.png" << true << true;
    QTest::newRow("portrait grid") << "ORVANE" << "Orvane[Q64]" << "Q64.png" << false << true;
    QTest::newRow("column-wise grid") << "ORVANE" << "UW-371" << "Q51S.png" << false << true;
    QTest::newRow("no picture drawn") << "ORVANE" << "Orvane[Q58]" << "" << false << true;
    QTest::newRow("unknown model") << "ORVANE" << "Nothing-Like-It" << "" << false << true;
    QTest::newRow("edition without pictures") << "KRAVON_DECK" << "Orvane[Q54]" << "Q51.png"
                                              << true << false;
    QTest::newRow("the other one") << "Cadmira_Zizi" << "Orvane[Q64]" << "Q64.png" << false
                                   << false;
}

void TestOVDeviceProfileManageWidget::modelPicture()
{
    QFETCH(QString, buildId);
    QFETCH(QString, model);
    QFETCH(QString, picture);
    QFETCH(bool, saveButton);
    QFETCH(bool, pictureShown);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    OVDeviceProfileManageWidget panel;
    // An image is shown first, so the rows that expect no picture prove that a later model clears
    // the earlier image instead of leaving it in place.
    panel.updateEquipmentModelImage("Orvane[Q54]");
    panel.updateEquipmentModelImage(model);

    const auto *label = panel.findChild<QLabel *>("equipmentModelLabel");
    QVERIFY(label);
    const QImage shown = label->pixmap().toImage();
    if (picture.isEmpty()) {
        QVERIFY(shown.isNull());
    } else {
        const QImage expected(":/images/EquipmentModel/" + picture);
        // The expected picture must load from the resources, or the comparison would be comparing
        // nothing.
        QVERIFY(!expected.isNull());
        // The shown image is converted to the resource image's format, because the trip through a
        // pixmap can change the pixel format.
        QCOMPARE(shown.convertToFormat(expected.format()), expected);
    }
    // The panel is never shown, so visibility is judged relative to the panel.
    QCOMPARE(label->isVisibleTo(&panel), pictureShown);
    QCOMPARE(panel.findChild<QPushButton *>("saveSettings")->isVisibleTo(&panel), saveButton);
}

void TestOVDeviceProfileManageWidget::deviceSelector()
{
    OVCoreConfiguration::overrideBuildIdForTesting("ORVANE"); // an edition of several models
    // The edition's table of the device list, as the main window creates it.
    QVERIFY(QDir().mkpath(Utilities::getOrvaneConfigPath()));
    // The table is created in the database file under the config path before the panel exists,
    // because the panel reads the device list when it is built.
    const QByteArray database = (Utilities::getOrvaneConfigPath() + "/DataCache.db").toUtf8();
    QVERIFY(QtSQLite(nullptr).executeSqlCmdBySetup(
        database.constData(), "CREATE TABLE IF NOT EXISTS \"Nevric\"(Device TEXT);"));
    OVDeviceProfileManageWidget panel;
    auto *selector = panel.findChild<OVBaseSelectButton *>();
    QVERIFY(selector);
    const QStringList devices = OVCoreConfiguration::getDisplayDeviceList();
    // The edition must offer at least two devices, so that index 0 and an appended entry are
    // distinct.
    QVERIFY(devices.size() >= 2);
    QCOMPARE(selector->getItems(), devices);
    selector->setDefaultItem(0);
    QSignalSpy changed(&panel, &OVDeviceProfileManageWidget::sigUsbDeviceChanged);

    // A connected model missing from the list joins it once; the entry stays.
    const QString connected = "Orvane Q54";
    QVERIFY(!devices.contains(connected));
    panel.updateDisplayDeviceList(connected);
    // The second call must not add the connected model again.
    panel.updateDisplayDeviceList(connected);
    QCOMPARE(selector->getItems(), devices + QStringList{connected});
    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), devices + QStringList{connected});
    // Appending an entry leaves the default item as the first device.
    QCOMPARE(selector->getDefaultItem(), devices.first());

    {
        // Each MenuAnswer is kept in its own block, so it is gone before the next step. Picking
        // the entry that is already current emits nothing.
        MenuAnswer sameEntry(0);
        selector->showMenu();
    }
    // Index devices.size() + 1 lies past the appended entry, so it emits nothing.
    panel.onDeviceChanged(devices.size() + 1);
    QCOMPARE(changed.size(), 0);
    {
        // Index devices.size() is the appended connected model. Picking it emits its name once and
        // shows the save button.
        MenuAnswer lastEntry(int(devices.size()));
        selector->showMenu();
    }
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toString(), connected);
    QVERIFY(panel.findChild<QPushButton *>("saveSettings")->isVisibleTo(&panel));
}

QTEST_MAIN(TestOVDeviceProfileManageWidget)
#include "tst_ovdeviceprofilemanagewidget.moc"
