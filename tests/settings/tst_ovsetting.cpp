// The settings window's profile editor page as the main window drives it.
#include <QDir>
#include <QListWidgetItem>
#include <QSignalSpy>
#include <QTest>

#include "core/ovcoreconfiguration.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "profilepanel/ovprofileeditor.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "profiles/ovprofilemanager.h"
#include "settings/ovsetting.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace TestSupport;

namespace {
const QString kModel = QStringLiteral("ZenloProV2");

QStringList listedFolders(const OVSetting &settings)
{
    QStringList folders;
    OVProfileEditor *editor = settings.profileEditor();
    for (int row = 0; row < editor->profileList()->count(); ++row)
        folders << editor->profileInformation(editor->profileList()->item(row)).profileName;
    return folders;
}
} // namespace

class TestOVSetting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(initTestHome(), "run through ctest (private home)"); }
    void init();
    void cleanup();
    void editorFollowsTheModelInDisplayOrder();
    void editorAddsSelectsAndRemoves();
    void openingShowsTheWindow();
};

void TestOVSetting::init()
{
    clearDataFolder();
    QVERIFY(QDir().mkpath(Utilities::getAppDataLocation()));
    Utilities::saveCurrentDevice(kModel);
}

void TestOVSetting::cleanup()
{
    OVProfileManager::release();
    clearDataFolder();
}

void TestOVSetting::editorFollowsTheModelInDisplayOrder()
{
    OVProfileManager *store = OVProfileManager::instance();
    const QString first = store->createProfile(kModel, QString()).profileName;
    const QString second = store->createProfile(kModel, QString()).profileName;
    store->createProfile("Orvane[Q51S]", QString());
    Utilities::updateDisplayProfileList(OVCoreConfiguration::getSoftwareUUID(), kModel,
                                        {second, first});
    OVSetting settings;

    settings.initEditProfileWidget(kModel);
    QCOMPARE(listedFolders(settings), QStringList({second, first}));
    settings.initEditProfileWidget(kModel); // refilled, not appended
    QCOMPARE(listedFolders(settings), QStringList({second, first}));
}

void TestOVSetting::editorAddsSelectsAndRemoves()
{
    OVSetting settings;
    const ProfileInformation a{"A.ovProfile", "/p/A.ovProfile", kModel, "A", "", ""};
    const ProfileInformation b{"B.ovProfile", "/p/B.ovProfile", kModel, "B", "", ""};

    settings.updateProfileEditWidgetDisplay(a, false);
    settings.updateProfileEditWidgetDisplay(b, false);
    QCOMPARE(listedFolders(settings), QStringList({"A.ovProfile", "B.ovProfile"}));
    QCOMPARE(settings.profileEditor()->profileList()->currentRow(), 1);

    // The editor asks before it removes a row.
    CustomMessageBox::setResponder([](QMessageBox::Icon, const QString &, const QString &) {
        return QMessageBox::Yes;
    });
    QSignalSpy removed(&settings, &OVSetting::sigRemoveProfile);
    settings.updateProfileEditWidgetDisplay(a, true);
    CustomMessageBox::setResponder({});
    QCOMPARE(listedFolders(settings), QStringList({"B.ovProfile"}));
    QCOMPARE(removed.size(), 1);
    settings.updateProfileEditWidgetDisplay(a, true); // not listed: nothing
    QCOMPARE(listedFolders(settings), QStringList({"B.ovProfile"}));
}

void TestOVSetting::openingShowsTheWindow()
{
    OVSetting settings;
    settings.openEditProfileWidget();
    QVERIFY(settings.isVisible());
    QVERIFY(settings.profileEditor()->isVisible());
}

QTEST_MAIN(TestOVSetting)
#include "tst_ovsetting.moc"
