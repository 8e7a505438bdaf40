// Profile switching in the main window: what a switch does to the devices
// and views, the panel's and the settings window's profile operations, the
// front application, and the default profiles when the window closes.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

#include "ovlibrary/system/monitordisplayfrontapplicationtool.h"
#include "shell/orvane.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "devicecanvas/ovpages.h"
#include "profilepanel/ovdeviceprofilemanagewidget.h"
#include "profilepanel/ovprofileeditor.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "profiles/ovprofilemanager.h"
#include "settings/ovsetting.h"
#include "widgets/ovradiobutton.h"
#include "testmain.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "xvfbserver.h"

// After every Qt header: Xlib's macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Bool
#undef None
#undef Status

#include <unistd.h>

namespace {

using namespace TestSupport;

// The model the tests create profiles for; after a fresh window starts, the current device is
// expected to be this model, as profileOfAModelNotShownLeavesTheShownOneAlone checks.
const QString kModel = QStringLiteral("TamblinDidaVur");
// The model whose view gets the page bar with the scene row, once the build id override in
// sceneRowFollowsTheProfileList is in place.
const QString kSceneModel = QStringLiteral("L6202L");

// One profile manager serves every window the tests create and destroy, so profiles made through
// it outlive a window's restart.
OVProfileManager *store()
{
    return OVProfileManager::instance();
}

// Creates a profile for model through the store and returns its information. With a binding, the
// current device is switched to model only for the save and then put back, so the caller's current
// device is unchanged. With an empty binding, nothing is bound.
ProfileInformation newProfile(const QString &model, const QString &binding = QString())
{
    const ProfileData data = store()->createProfile(model, QString());
    // Aggregate order: folder name, folder path, the model as deviceUUID, display name, binding,
    // and an empty last field; the tests pass an application path or "*" as the binding, "*"
    // marking a default profile.
    ProfileInformation information{data.profileName, data.profilePath, model, data.Name, binding,
                                   QString()};
    if (!binding.isEmpty()) {
        const QString current = Utilities::getCurrentDevice();
        Utilities::saveCurrentDevice(model); // the store binds the current device's profiles
        store()->saveProfileAppIdentifier(information);
        Utilities::saveCurrentDevice(current);
    }
    return information;
}

// Reads the profile name saved in model's device config and drops the path; the tests use it to
// tell which profile a switch left in effect.
QString savedProfile(const QString &model)
{
    QString name;
    QString path;
    Utilities::getDeviceConfig(model, name, path);
    return name;
}

} // namespace

// init gives each test a new window over a cleared data folder, and cleanup destroys it before the
// next test clears the folder again.
class TestOrvaneProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void switchDropsTheQueueExceptForThreeModels_data();
    void switchDropsTheQueueExceptForThreeModels();
    void profileOfAModelNotShownLeavesTheShownOneAlone();
    void createRenameRemove();
    void removeButtonAsksEveryTimeAndTheRemovalLasts();
    void sceneRowFollowsTheProfileList();
    void frontApplicationSwitches_data();
    void frontApplicationSwitches();
    void closingSwitchesToTheDefaultProfiles_data();
    void closingSwitchesToTheDefaultProfiles();
    void frontApplicationOnX11();

private:
    OVDevice *shownDevice() const;
    // Owned by the test; tests reset it and construct a new one to stand for a restart, with the
    // old window destroyed first.
    std::unique_ptr<Orvane> m_window;
};

void TestOrvaneProfiles::initTestCase()
{
    // If this fails, QtTest runs none of the tests, so no later clearDataFolder can reach a home
    // other than the private one.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOrvaneProfiles::init()
{
    // The folder is cleared before construction, so each window prepares folders, tables and
    // default profiles from nothing.
    clearDataFolder();
    m_window = std::make_unique<Orvane>(nullptr);
    QVERIFY(m_window->profilePanel());
}

void TestOrvaneProfiles::cleanup()
{
    // The window is destroyed before the build id override is cleared, because some tests
    // construct it under an override.
    m_window.reset();
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
}

// Null when no view is current; otherwise the device of the view the canvas shows.
OVDevice *TestOrvaneProfiles::shownDevice() const
{
    const OVDeviceDisplayWidget *view = m_window->actionCanvas()->getCurrentDisplayWidget();
    return view ? view->getCurrentDevice() : nullptr;
}

// The three rows with dropped false are the models that keep their queue; every other model's
// device must clear it exactly once.
void TestOrvaneProfiles::switchDropsTheQueueExceptForThreeModels_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("Orvane[Q51]") << "Orvane[Q51]" << false;
    QTest::newRow("PQN-L6201") << "PQN-L6201" << false;
    QTest::newRow("Orvane[Q54]") << "Orvane[Q54]" << false;
    QTest::newRow("TamblinDidaVur") << "TamblinDidaVur" << true;
    QTest::newRow("Orvane[Q51S]") << "Orvane[Q51S]" << true;
    QTest::newRow("Orvane[Q64]") << "Orvane[Q64]" << true;
}

// The queue of the profile's own device is dropped before the switch,
// except for the three models that keep it.
void TestOrvaneProfiles::switchDropsTheQueueExceptForThreeModels()
{
    QFETCH(QString, model);
    QFETCH(bool, dropped);
    // An existing view for the model is reused, otherwise one is created, so the spy has a device
    // to watch.
    OVDeviceDisplayWidget *view = m_window->actionCanvas()->getDisplayWidget(model, QString());
    if (!view)
        view = m_window->actionCanvas()->createDeviceWidget(model, QString());
    QVERIFY(view && view->getCurrentDevice());
    const ProfileInformation profile = newProfile(model);
    // The spy starts after newProfile, so only clears caused by the switch are counted.
    QSignalSpy cleared(view->getCurrentDevice(), &OVDevice::sigQueueCleared);

    m_window->leaveProfileOfModel(profile, true);

    QCOMPARE(cleared.size(), dropped ? 1 : 0);
}

// Today's fault: the shown device's queue was dropped and its keys told to
// disappear for a profile of another model, whose view was not touched.
void TestOrvaneProfiles::profileOfAModelNotShownLeavesTheShownOneAlone()
{
    // A model other than the shown one; its own view is created so its device can be watched
    // separately.
    const QString other = QStringLiteral("Orvane[Q51S]");
    OVDeviceDisplayWidget *shown = m_window->actionCanvas()->getCurrentDisplayWidget();
    QVERIFY(shown && shownDevice());
    OVDeviceDisplayWidget *otherView = m_window->actionCanvas()->createDeviceWidget(other, QString());
    QVERIFY(otherView);
    newProfile(other);
    const ProfileInformation target = newProfile(other);
    // The shown device must see no clear at all, while the other model's device must see at least
    // one.
    QSignalSpy shownCleared(shownDevice(), &OVDevice::sigQueueCleared);
    QSignalSpy otherCleared(otherView->getCurrentDevice(), &OVDevice::sigQueueCleared);

    m_window->onSelectProfile(target);

    QCOMPARE(shownCleared.size(), 0);
    QVERIFY(otherCleared.size() >= 1);
    // The switch must keep the shown view and the current device, yet still save the target as the
    // other model's profile.
    QCOMPARE(m_window->actionCanvas()->getCurrentDisplayWidget(), shown);
    QCOMPARE(Utilities::getCurrentDevice(), kModel);
    QCOMPARE(savedProfile(other), target.profileName);
}

void TestOrvaneProfiles::createRenameRemove()
{
    OVDeviceProfileManageWidget *panel = m_window->profilePanel();
    // Counts are relative to what the fresh window already lists, which includes the imported
    // default profiles.
    const int before = panel->getProfileInformationList().size();

    m_window->onCreateProfile();
    const QList<ProfileInformation> listed = panel->getProfileInformationList();
    QCOMPARE(listed.size(), before + 1);
    // A created profile is appended, so it is the last entry; it also becomes kModel's saved
    // profile and its button is checked.
    ProfileInformation created = listed.last();
    QCOMPARE(savedProfile(kModel), created.profileName);
    QVERIFY(panel->profileButtons().last()->isChecked());

    // onRenameProfile takes the new display name inside the information it is given; both the
    // button and the store must show it.
    created.name = QStringLiteral("Studio");
    m_window->onRenameProfile(created);
    QCOMPARE(panel->profileButtons().last()->text(), QString("Studio"));
    QCOMPARE(store()->getProfileInformationList(kModel).last().name, QString("Studio"));

    // Removal must take the profile out of the panel and the store, and delete its folder from
    // disk.
    m_window->onRemoveProfile(created);
    QCOMPARE(panel->getProfileInformationList().size(), before);
    QVERIFY(!store()->getProfileInformationList(kModel).contains(created));
    QVERIFY(!QFileInfo::exists(created.profilePath));
}

// The panel's remove button right after start, after a declined question,
// and once more: each press asks about the checked profile; a removal
// outlives a restart.
void TestOrvaneProfiles::removeButtonAsksEveryTimeAndTheRemovalLasts()
{
    OVDeviceProfileManageWidget *panel = m_window->profilePanel();
    // Two profiles are created, and the window is then rebuilt, so the panel under test comes from
    // stored profiles rather than from the creation path.
    m_window->onCreateProfile();
    m_window->onCreateProfile();
    m_window.reset();
    m_window = std::make_unique<Orvane>(nullptr);
    panel = m_window->profilePanel();
    const QList<ProfileInformation> before = panel->getProfileInformationList();
    QVERIFY(before.size() >= 2);
    const ProfileInformation checked = before.last();
    // After the restart the last profile comes up checked; it is the one each press must ask
    // about.
    QVERIFY(panel->profileButtons().last()->isChecked());

    QStringList asked;
    // Answers in the order the questions come: two declines, then a confirmation; any further
    // question is declined.
    QList<QMessageBox::StandardButton> answers{QMessageBox::No, QMessageBox::No, QMessageBox::Yes};
    // The responder stands in for the message box and records each question's text.
    CustomMessageBox::setResponder([&](QMessageBox::Icon, const QString &, const QString &text) {
        asked << text;
        return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
    });
    auto *remove = panel->findChild<QPushButton *>(QStringLiteral("removeProfileButton"));
    QVERIFY(remove);
    remove->click();
    remove->click();
    // Two presses asked twice and removed nothing; the second question still names the checked
    // profile, so a decline does not lose the selection.
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked.at(1).contains(checked.name));
    QCOMPARE(panel->getProfileInformationList(), before);

    remove->click();
    // Cleared before the checks, because a failing QCOMPARE returns from the test and would
    // otherwise leave the responder set.
    CustomMessageBox::setResponder({});
    QCOMPARE(asked.size(), 3);
    QVERIFY(!panel->getProfileInformationList().contains(checked));
    QVERIFY(!QFileInfo::exists(checked.profilePath));

    // A restart must list one profile fewer, and neither the panel nor the store may know the
    // removed one.
    m_window.reset();
    m_window = std::make_unique<Orvane>(nullptr);
    const QList<ProfileInformation> after = m_window->profilePanel()->getProfileInformationList();
    QCOMPARE(after.size(), before.size() - 1);
    QVERIFY(!after.contains(checked));
    QVERIFY(!store()->getProfileInformationList(kModel).contains(checked));
}

// The "L6202L" page bar's scene row and the settings window's profile list:
// what the user does on the row reaches the panel and the list, and a rename
// or removal in the list rebuilds the row.
void TestOrvaneProfiles::sceneRowFollowsTheProfileList()
{
    // The window is destroyed first, because the build id, the current device and the profiles
    // must all be in place before a new one is constructed.
    m_window.reset();
    OVCoreConfiguration::overrideBuildIdForTesting("L6202L_Control_Panel");
    // Two scene-model profiles guarantee at least two rows, which the rename and removal steps
    // below index.
    Utilities::saveCurrentDevice(kSceneModel);
    newProfile(kSceneModel);
    newProfile(kSceneModel);
    m_window = std::make_unique<Orvane>(nullptr);
    OVDeviceDisplayWidget *view =
        m_window->actionCanvas()->createDeviceWidget(kSceneModel, QString());
    QVERIFY(view && view->getPages());
    OVPages *bar = view->getPages();
    OVProfileListWidget *list = m_window->settingWindow()->profileEditor()->profileList();
    const int rows = list->count();
    QVERIFY(rows >= 2);
    // sceneButtons is static and holds one button per row of the settings window's profile list.
    QCOMPARE(OVPages::sceneButtons().size(), rows);

    // Adding from the bar must add a list row and a button, and the new button must carry the new
    // row's display name.
    bar->addProfile();
    QCOMPARE(list->count(), rows + 1);
    QCOMPARE(OVPages::sceneButtons().size(), rows + 1);
    QCOMPARE(OVPages::sceneButtons().last()->text(),
             list->item(rows)->data(OVProfileListWidget::DisplayNameRole).toString());

    // A click on the first scene button makes the first row's profile kSceneModel's saved profile.
    OVPages::sceneButtons().at(0)->click();
    const ProfileInformation first =
        m_window->settingWindow()->profileEditor()->profileInformation(list->item(0));
    QCOMPARE(savedProfile(kSceneModel), first.profileName);

    CustomButton *button = OVPages::sceneButtons().at(0);
    // A double click opens an in-place QLineEdit on the button; editingFinished commits the new
    // name to the list row and the store.
    QTest::mouseDClick(button, Qt::LeftButton);
    auto *edit = button->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setText(QStringLiteral("Studio"));
    emit edit->editingFinished();
    QCOMPARE(list->item(0)->data(OVProfileListWidget::DisplayNameRole).toString(),
             QString("Studio"));
    const QList<ProfileInformation> stored = store()->getProfileInformationList(kSceneModel);
    QVERIFY(std::any_of(stored.begin(), stored.end(), [&](const ProfileInformation &profile) {
        return profile.profileName == first.profileName && profile.name == "Studio";
    }));
    // The QPointer turns null once the old button is deleted, which shows the row was rebuilt
    // rather than relabelled.
    QPointer<CustomButton> renamed = button;
    QTRY_VERIFY(renamed.isNull()); // rebuilt at the next turn
    QCOMPARE(OVPages::sceneButtons().at(0)->text(), QString("Studio"));

    // As the row's in-place editor does.
    list->item(1)->setData(OVProfileListWidget::DisplayNameRole, QStringLiteral("Booth"));
    // After a rename in the list, the row's button must show the new name at once, without waiting
    // for the event loop.
    list->editorTextChanged(list->item(1), QStringLiteral("Booth"));
    QCOMPARE(OVPages::sceneButtons().at(1)->text(), QString("Booth"));

    // Every question gets Yes, covering both removals below.
    CustomMessageBox::setResponder(
        [](QMessageBox::Icon, const QString &, const QString &) { return QMessageBox::Yes; });
    // Removing list row 1 through the editor must drop one row and one button; the button at index
    // 1 then shows what was row 2.
    list->setCurrentRow(1);
    m_window->settingWindow()->profileEditor()->onRemoveProfile();
    QCOMPARE(list->count(), rows);
    QCOMPARE(OVPages::sceneButtons().size(), rows);
    QCOMPARE(OVPages::sceneButtons().at(1)->text(),
             list->item(1)->data(OVProfileListWidget::DisplayNameRole).toString());

    // After the click above, row 0 is the current scene; removing it deletes its folder and leaves
    // rows - 1 rows and buttons.
    bar->delProfile(); // the first scene is the current one
    CustomMessageBox::setResponder({});
    QCOMPARE(list->count(), rows - 1);
    QCOMPARE(OVPages::sceneButtons().size(), rows - 1);
    QVERIFY(!QFileInfo::exists(first.profilePath));
}

// Each row changes one thing from the first row, the only case that switches: a bound profile of
// kModel while the window is minimised.
void TestOrvaneProfiles::frontApplicationSwitches_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("switches");
    QTest::newRow("bound profile, window minimised") << "" << true;
    QTest::newRow("window shown") << "shown" << false;
    QTest::newRow("profile of another model") << "other model" << false;
    QTest::newRow("no folder name") << "no name" << false;
    QTest::newRow("no folder path") << "no path" << false;
    QTest::newRow("already the current profile") << "current" << false;
}

void TestOrvaneProfiles::frontApplicationSwitches()
{
    QFETCH(QString, change);
    QFETCH(bool, switches);
    // The binding only has to be non-empty here; no application runs, because the signal below is
    // emitted by hand with this profile.
    ProfileInformation bound = newProfile(kModel, "/usr/bin/editor");
    // The panel is reloaded for kModel so that it knows the profile just created.
    m_window->profilePanel()->initProfileWidgetDisplay(kModel);
    const QString before = store()->getCurrentMainOVProfileName();
    // Precondition: the bound profile is not current yet, otherwise a switch could not be told
    // apart from no switch.
    QVERIFY(before != bound.profileName);
    if (change == "other model")
        bound.deviceUUID = "Orvane[Q51S]";
    else if (change == "no name")
        bound.profileName.clear();
    else if (change == "no path")
        bound.profilePath.clear();
    else if (change == "current")
        bound.profileName = before;
    // The window is shown first and then minimised, except in the "shown" row; the wait lets the
    // window state settle before the signal is sent.
    m_window->show();
    if (change != "shown")
        m_window->showMinimized();
    QTRY_COMPARE(m_window->isMinimized(), change != "shown");

    // The signal carries the bound profile, as if its application had come to the front.
    emit MonitorDisplayFrontApplicationTool::instance(nullptr)->sigTargetApplicationDisplayFront(bound);

    QCOMPARE(savedProfile(kModel), switches ? bound.profileName : before);
}

void TestOrvaneProfiles::closingSwitchesToTheDefaultProfiles_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<bool>("switches");
    // Only kModel with a "*" profile switches; with Orvane[Q58] as the current device, the default
    // is not applied even though one exists.
    QTest::newRow("a default profile") << kModel << true << true;
    QTest::newRow("no default profile") << kModel << false << false;
    QTest::newRow("current device with themes") << "Orvane[Q58]" << true << false;
}

void TestOrvaneProfiles::closingSwitchesToTheDefaultProfiles()
{
    QFETCH(QString, current);
    QFETCH(bool, withDefault);
    QFETCH(bool, switches);
    // "*" marks the default profile; an empty binding leaves kModel without one.
    const ProfileInformation fallback = newProfile(kModel, withDefault ? "*" : "");
    m_window->profilePanel()->initProfileWidgetDisplay(kModel);
    const QString before = savedProfile(kModel);
    QVERIFY(before != fallback.profileName);
    m_window->show();
    // The current device is set after show and before close, so that close reads this value.
    Utilities::saveCurrentDevice(current);

    // The refused close minimises the window, and on the way it may switch kModel to its default
    // profile.
    QVERIFY(!m_window->close()); // only minimised

    QCOMPARE(savedProfile(kModel), switches ? fallback.profileName : before);
}

// Runs this binary on a private Xvfb, where FrontApplicationOnX11 checks
// the whole way from _NET_ACTIVE_WINDOW to the switched profile.
void TestOrvaneProfiles::frontApplicationOnX11()
{
    // Either reruns this binary on Xvfb or skips the test.
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// On Xvfb with platform "xcb": plays the window manager by making a window
// of this process the active one.
class FrontApplicationOnX11 : public QObject
{
    Q_OBJECT

private slots:
    // The rerun is a separate process, so it needs its own private home before the data folder is
    // cleared.
    void initTestCase() { QVERIFY2(initTestHome(), "run through ctest (private home)"); }
    void minimisedWindowFollowsTheFrontApplication();
};

void FrontApplicationOnX11::minimisedWindowFollowsTheFrontApplication()
{
    clearDataFolder();
    Orvane window(nullptr);
    // The canonical path of this test binary, so the application found behind the active window's
    // process matches the binding exactly.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const ProfileInformation bound = newProfile(kModel, self);
    // The "*" profile is what the window falls back to once an unbound application comes to the
    // front.
    const ProfileInformation fallback = newProfile(kModel, "*");
    window.profilePanel()->initProfileWidgetDisplay(kModel);
    const QString before = savedProfile(kModel);
    QVERIFY(before != bound.profileName);
    window.show();
    window.showMinimized();
    // The switch only happens while the window is minimised, so the test waits for that state
    // first.
    QTRY_VERIFY(window.isMinimized());

    Display *display = XOpenDisplay(nullptr);
    QVERIFY(display);
    // A 10×10 window owned by this process, given _NET_WM_PID with this process's id.
    const Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    // Xlib takes format 32 property data as an array of long, hence the long copies of the pid and
    // the window id.
    const long pid = long(getpid());
    XChangeProperty(display, own, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&pid), 1);
    const long active = long(own);
    XChangeProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&active), 1);
    // Flushing sends both property changes to the server before polling starts.
    XFlush(display);

    // The front application is noticed asynchronously, so the saved profile is polled for up to 10
    // s.
    QTRY_COMPARE_WITH_TIMEOUT(savedProfile(kModel), bound.profileName, 10000);

    // Another application in front: back to the default profile.
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    // The second window has no _NET_WM_PID, so no bound application is in front and the default
    // "*" profile is expected.
    const long otherActive = long(other);
    XChangeProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&otherActive), 1);
    XFlush(display);
    QTRY_COMPARE_WITH_TIMEOUT(savedProfile(kModel), fallback.profileName, 10000);
    XCloseDisplay(display);
}

// Both test classes go to one main, which uses an application that shares GL contexts.
OV_TEST_MAIN_WITH_X11_RERUN(TestOrvaneProfiles, FrontApplicationOnX11, TestMain::Application::WidgetsSharingGlContexts)

#include "tst_orvaneprofiles.moc"
