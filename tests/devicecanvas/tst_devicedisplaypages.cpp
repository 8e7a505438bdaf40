// Pages and folders of the device view: the main profile it starts on, what
// the real test plugin is told and what a headless virtual keypad receives
// on a page change, folders in and out, names from manifests that would
// leave the profile, and the plugin notices and profile strings of the slots.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

#include "keypadcontrol.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "devicecanvas/ovpages.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "widgets/ovradiobutton.h"
#include "testpluginrun.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"

namespace {

// The action UUID that the test plugin's manifest declares; keys built by imageAction belong to
// it, so their notices reach that plugin.
const QString kAction = QStringLiteral("com.example.pages.action");
// The action UUID of a folder key; its ProfileUUID setting names the child profile to open.
const QString kOpenChild = QStringLiteral("com.nevric.orvane.profile.openchild");
// A model without display modes; kModeModel is the one that takes MODE commands.
const QString kPlainModel = QStringLiteral("TamblinDidaVur");
const QString kModeModel = QStringLiteral("Orvane[Q09K]");
constexpr int kPlainVid = 0x0100;
constexpr int kPlainPid = 0x1000;
constexpr int kModeVid = 0x5548;
constexpr int kModePid = 0x6667;
const QString kSerial = QStringLiteral("PAGES01");
// Milliseconds allowed for every wait on the keypad, the plugin or a signal.
constexpr int kWait = 10000;

// A plugin key whose states show a small square of `colour`.
ActionData imageAction(const QString &actionId, Qt::GlobalColor colour = Qt::red)
{
    // Both states show the same square, so the key looks alike in either state.
    const QJsonObject state = ViewPages::plainState(colour);
    ActionData action = KeySlotFixture::pluginAction(kAction, actionId);
    action.States = QJsonArray{state, state};
    return action;
}

ActionData folderKey(const QString &childName)
{
    // Carries no coordinates; put fills them in from the slot the key goes to.
    ActionData action;
    action.UUID = kOpenChild;
    action.Name = QStringLiteral("Open Folder");
    action.Settings = QJsonObject{{"ProfileUUID", childName}};
    return action;
}

} // namespace

using TestPluginRun::eventsOf;

// Runs one real test plugin for the whole class and, per test, a view over an empty data folder,
// opening a headless virtual keypad where a test needs one. Each test checks what reaches the
// keypad, the plugin and the view's slots.
class TestDeviceDisplayPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void initPageWidgetChoosesAndShowsTheMainProfile_data();
    void initPageWidgetChoosesAndShowsTheMainProfile();
    void pageChangeTellsPluginsAfterTheKeypad();
    void quickTurnsStillPairTheNotices();
    void pageTurnShowsTheKeptRecords();
    void pageTurnDoesNotWaitOnASlowDisk();
    void emptyPageNameDoesNothing();
    void foldersOpenAndReturnOneLevel();
    void unusableChildCountsAsMissing_data();
    void unusableChildCountsAsMissing();
    void leavingAnOrphanFolderReturnsToTheMainPage();
    void pluginNotices_data();
    void pluginNotices();
    void buttonSlotsKeepTheirProfile();
    void modeKeypadInScreensaverGetsThePageOnce();

private:
    void makeView(const QString &model);
    // Starts the virtual keypad, opens the view's device on it and waits until the open's own
    // commands have arrived; returns false when any step fails or times out.
    bool openKeypad(const QString &model, int vid, int pid);
    // Every message the plugin received since the last call, in order.
    QJsonArray received();
    // Calls `change` and waits until the view has the page it shows ready.
    bool readyAfter(const std::function<void()> &change);
    // Until the keypad has everything queued for it so far.
    bool keypadSettled();
    // Pages 1 and 2 shown once each, so that turns between them are ready
    // at once; ends on page 1.
    bool bothPagesComposed();
    // The keypad's codes after the first `mark` of them.
    QStringList sentSince(int mark);
    // The number of commands logged so far, used as a mark for sentSince.
    int sentCount() { return int(sent().size()); }
    QStringList sent()
    {
        // Reads the whole command log on each call and keeps only each command's code, such as
        // "KEY_IMAGE", so that lists compare without their numbers.
        return KeypadControl::codes(KeypadControl::commandLog(m_keypad.control, kWait));
    }

    OVPages *pages() const { return m_view->getPages(); }
    OVActionCanvasLabel *slotAt(int index) const
    {
        // An index into the view's slot list, not a grid position; positionOf turns it into one.
        return m_view->getActionCanvasLabelList().at(index);
    }
    QString positionOf(int index) const;
    ProfileData mainProfile() const;
    // The profile behind page button `number` (from 1).
    ProfileData pageProfile(int number) const;
    void put(const ProfileData &page, int slotIndex, ActionData action);
    // Page bar and every slot stand on `profile` of the main profile.
    bool showsProfile(const ProfileData &profile) const;

    QTemporaryDir m_dir;
    QString m_pluginFolder;

    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    KeypadControl::Session m_keypad;
};

void TestDeviceDisplayPages::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // The test plugin binary must exist and be executable; the failure message names its path.
    QVERIFY2(QFileInfo(QStringLiteral(OV_TEST_PLUGIN)).isExecutable(), OV_TEST_PLUGIN);
    QVERIFY(m_dir.isValid());
    // A manifest that declares kAction as the plugin's only action.
    const QJsonObject manifest{{"Name", "pages"},
                               {"Version", "1.0"},
                               {"CodePath", "testplugin"},
                               {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}}}}};
    // Installs and starts the plugin under the temporary folder; an empty path means it did not
    // come up within kWait.
    m_pluginFolder =
        TestPluginRun::start(m_dir.path(), "pages.ovPlugin", OV_TEST_PLUGIN, manifest, kWait);
    QVERIFY(!m_pluginFolder.isEmpty());
}

void TestDeviceDisplayPages::cleanupTestCase()
{
    // The plugin singletons live across all tests and are released once, at the end.
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestDeviceDisplayPages::init()
{
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
    // Drains what the plugin received before this test, so later calls see only this test's
    // messages.
    received(); // start from nothing
}

void TestDeviceDisplayPages::cleanup()
{
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

void TestDeviceDisplayPages::makeView(const QString &model)
{
    m_view = std::make_unique<OVDeviceDisplayWidget>(model, kSerial, nullptr);
    m_view->initWidget(model, OVDeviceDisplayWidget::DisplayDirection0);
}

bool TestDeviceDisplayPages::openKeypad(const QString &model, int vid, int pid)
{
    OVDeviceDisplayWidget *view = m_view.get();
    if (!m_keypad.start(model, vid, pid, kSerial, kWait)
        || !KeypadControl::Session::openDevice(
            view->getCurrentDevice(), model, [=] { view->openDevice(vid, pid, kSerial, -1, -1); },
            kWait))
        return false;
    // Opening sends a request of its own, which may still be on its way:
    // marks taken later must count it, so wait for a command queued after it.
    view->getCurrentDevice()->addKeyboardUpCommand({});
    return QTest::qWaitFor([this] { return sent().contains("KEYBOARD_UP"); }, kWait);
}

QJsonArray TestDeviceDisplayPages::received()
{
    // The notices of a page change wait for the event loop's next turn.
    QCoreApplication::sendPostedEvents();
    return TestPluginRun::received(kAction, kWait);
}

bool TestDeviceDisplayPages::readyAfter(const std::function<void()> &change)
{
    // The spy is made before `change` runs, so a sigPageReady emitted inside the call is counted
    // too.
    QSignalSpy ready(m_view.get(), &OVDeviceDisplayWidget::sigPageReady);
    change();
    return QTest::qWaitFor([&] { return !ready.isEmpty(); }, kWait);
}

bool TestDeviceDisplayPages::keypadSettled()
{
    // Counts the KEYBOARD_UP codes already logged, so that only the one queued here ends the wait;
    // every command queued before it has arrived by then.
    const int before = int(sent().count("KEYBOARD_UP"));
    m_view->getCurrentDevice()->addKeyboardUpCommand({});
    return QTest::qWaitFor([&] { return sent().count("KEYBOARD_UP") > before; }, kWait);
}

bool TestDeviceDisplayPages::bothPagesComposed()
{
    // Stops at the first page that is not ready within kWait.
    return readyAfter([this] { m_view->initPageWidget(); })
        && readyAfter([this] { m_view->gotoPage(2); })
        && readyAfter([this] { m_view->gotoPage(1); });
}

QStringList TestDeviceDisplayPages::sentSince(int mark)
{
    // Drops the first `mark` codes; for example, with 5 codes logged and mark 3, the last two are
    // returned.
    return sent().mid(mark);
}

QString TestDeviceDisplayPages::positionOf(int index) const
{
    // Turns the slot's location number into the device's grid coordinates and writes them as
    // "x,y", the form that ActionData.coordinates and the split in the tests use.
    const QPoint at = Utilities::getCoordinatesByLocation(m_view->getCurrentDeviceUUID(),
                                                          slotAt(index)->getLocation());
    return QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
}

ProfileData TestDeviceDisplayPages::mainProfile() const
{
    // Returns the main profile's record as the store holds it, looked up by the name and path the
    // page bar reports.
    return OVProfileManager::instance()->getProfileData(pages()->getCurrentMainProfileName(),
                                                        pages()->getCurrentMainProfilePath());
}

ProfileData TestDeviceDisplayPages::pageProfile(int number) const
{
    // Page buttons carry their profile name in the PageID property. The main page's button carries
    // the main profile's own name; any other page is looked up as a child folder of the main
    // profile.
    const QString name = pages()->pageButtons().at(number - 1)->property("PageID").toString();
    if (name == pages()->getCurrentMainProfileName())
        return mainProfile();
    const QString folder =
        OVProfileManager::childFolderPath(pages()->getCurrentMainProfilePath(), name);
    return OVProfileManager::instance()->getProfileData(name, folder);
}

void TestDeviceDisplayPages::put(const ProfileData &page, int slotIndex, ActionData action)
{
    // The copy gets the slot's coordinates before the store inserts it into `page`.
    action.coordinates = positionOf(slotIndex);
    QVERIFY(OVProfileManager::instance()->onInsertAction(page.profileName, page.profilePath,
                                                         action));
}

bool TestDeviceDisplayPages::showsProfile(const ProfileData &profile) const
{
    // An empty name fails at once, so empty ProfileData never counts as shown.
    if (profile.profileName.isEmpty() || pages()->getCurrentProfileName() != profile.profileName
        || pages()->getCurrentProfilePath() != profile.profilePath)
        return false;
    const QString mainName = pages()->getCurrentMainProfileName();
    const QString mainPath = pages()->getCurrentMainProfilePath();
    // Every slot must carry both the page and the main profile, so a slot left on an older page
    // fails the check.
    for (const OVActionCanvasLabel *slot : m_view->getActionCanvasLabelList()) {
        if (slot->getCurrentProfileName() != profile.profileName
            || slot->getCurrentProfilePath() != profile.profilePath
            || slot->getCurrentMainProfileName() != mainName
            || slot->getCurrentMainProfilePath() != mainPath)
            return false;
    }
    return true;
}

// ---- Main profile ----

void TestDeviceDisplayPages::initPageWidgetChoosesAndShowsTheMainProfile_data()
{
    // When true, another profile is saved as the model's device config before initPageWidget runs,
    // and initPageWidget must then pick it.
    QTest::addColumn<bool>("switched");
    QTest::newRow("nothing saved, no profile") << false;
    // As after a profile switch: another profile saved for the model.
    QTest::newRow("another profile saved") << true;
}

void TestDeviceDisplayPages::initPageWidgetChoosesAndShowsTheMainProfile()
{
    QFETCH(bool, switched);
    OVProfileManager *store = OVProfileManager::instance();
    QVERIFY(store->getProfileInformationList(kPlainModel).isEmpty());
    makeView(kPlainModel);
    QVERIFY(openKeypad(kPlainModel, kPlainVid, kPlainPid));
    // With nothing saved, the chosen profile is empty, so its page is CLEAR_ALL and FINISH alone;
    // the switched row adds the one KEY_IMAGE put at slot 0.
    QStringList expectedPage{"CLEAR_ALL", "FINISH"};
    ProfileData other;
    if (switched) {
        other = store->createProfile(kPlainModel, kSerial);
        QVERIFY(Utilities::saveDeviceConfig(kPlainModel, other.profileName, other.profilePath));
        put(other, 0, imageAction("00000000-0000-0000-0000-000000000001"));
        expectedPage = QStringList{"CLEAR_ALL", "KEY_IMAGE", "FINISH"};
    }
    // The mark is taken after the open's commands and the profile setup, so only initPageWidget's
    // page is compared.
    const int mark = sentCount();

    m_view->initPageWidget();

    const QList<ProfileInformation> listed = store->getProfileInformationList(kPlainModel);
    QCOMPARE(listed.size(), switched ? 2 : 1);
    // When switched, the saved `other` must be the choice; otherwise the choice is the one profile
    // listed.
    const ProfileInformation chosen =
        switched ? ProfileInformation{other.profileName, other.profilePath, {}, {}, {}, {}}
                 : listed.first();
    // The choice is written back to the config file under the model's section, and its manifest
    // exists on disk.
    const QSettings config(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    QCOMPARE(config.value("TamblinDidaVurDeviceConfig/ovProfileName").toString(),
             chosen.profileName);
    QCOMPARE(config.value("TamblinDidaVurDeviceConfig/ovProfilePath").toString(),
             chosen.profilePath);
    QVERIFY(QFileInfo::exists(chosen.profilePath + "/manifest.json"));
    QCOMPARE(pages()->getCurrentMainProfileName(), chosen.profileName);
    QVERIFY(showsProfile(mainProfile()));
    QVERIFY(!pages()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark), expectedPage, kWait);
}

// ---- Page change ----

void TestDeviceDisplayPages::pageChangeTellsPluginsAfterTheKeypad()
{
    makeView(kPlainModel);
    QVERIFY(openKeypad(kPlainModel, kPlainVid, kPlainPid));
    const ProfileData first = mainProfile();
    put(first, 0, imageAction("00000000-0000-0000-0000-00000000000a"));
    put(first, 1, imageAction("00000000-0000-0000-0000-00000000000b"));
    const ProfileData second = pageProfile(2);
    put(second, 2, imageAction("00000000-0000-0000-0000-00000000000c", Qt::blue));
    // Showing both pages once first makes the turn below use cached keys, so sigPageReady fires
    // inside gotoPage itself.
    QVERIFY(bothPagesComposed());
    QVERIFY(keypadSettled());
    // Drains the notices sent while the pages were composed.
    received();
    const int mark = sentCount();
    QStringList order;
    // Records sigPageReady and each slot's private-plugin notices in one list, so that their order
    // can be checked.
    connect(m_view.get(), &OVDeviceDisplayWidget::sigPageReady, this,
            [&] { order << "page"; });
    for (OVActionCanvasLabel *slot : m_view->getActionCanvasLabelList()) {
        connect(slot, &OVActionCanvasLabel::sigWillDisappearForPrivatePluginAction, this,
                [&] { order << "disappear"; });
        connect(slot, &OVActionCanvasLabel::sigWillAppearForPrivatePluginAction, this,
                [&] { order << "appear"; });
    }

    m_view->gotoPage(2);

    // The keys were cached: the page is queued and no plugin heard yet.
    QCOMPARE(order, QStringList{"page"});
    // The keypad gets the page first; the plugin notices follow once received() lets posted events
    // run.
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark), (QStringList{"CLEAR_ALL", "KEY_IMAGE", "FINISH"}),
                              kWait);
    const QJsonArray messages = received();
    // Two disappears, for keys a and b of page 1, then one appear, for key c of page 2.
    QCOMPARE(order, (QStringList{"page", "disappear", "disappear", "appear"}));
    QCOMPARE(eventsOf(messages),
             (QStringList{"willDisappear", "willDisappear", "willAppear",
                          "titleParametersDidChange"}));
    // Each context is the action id without its dashes: "…-00000000000a" gives
    // "0000000000000000000000000000000a".
    QCOMPARE(messages.at(0).toObject().value("context").toString(),
             QString("0000000000000000000000000000000a"));
    QCOMPARE(messages.at(1).toObject().value("context").toString(),
             QString("0000000000000000000000000000000b"));
    QCOMPARE(messages.at(2).toObject().value("context").toString(),
             QString("0000000000000000000000000000000c"));
    QVERIFY(showsProfile(second));
    // Slot 0 held key a on page 1 and is empty on page 2.
    QVERIFY(!slotAt(0)->haveAction());
    QCOMPARE(slotAt(2)->getActionUUID(), kAction);
}

// A page turned away before its notices went out: each key still appears
// before it disappears, and every plugin hears of both.
void TestDeviceDisplayPages::quickTurnsStillPairTheNotices()
{
    // No keypad is opened here; only the plugin notices and the view's profile are checked.
    makeView(kPlainModel);
    put(mainProfile(), 0, imageAction("00000000-0000-0000-0000-00000000000a"));
    put(pageProfile(2), 2, imageAction("00000000-0000-0000-0000-00000000000c", Qt::blue));
    QVERIFY(bothPagesComposed());
    received();

    // Both turns run back to back, before received() lets posted events run.
    m_view->gotoPage(2);
    m_view->gotoPage(1);

    const QJsonArray messages = received();
    QStringList notices;
    for (const QJsonValue &message : messages)
        notices << message.toObject().value("event").toString() + " "
                       + message.toObject().value("context").toString().right(1);
    QCOMPARE(notices, (QStringList{"willDisappear a", "willAppear c",
                                   "titleParametersDidChange c", "willDisappear c",
                                   "willAppear a", "titleParametersDidChange a"}));
    QVERIFY(showsProfile(mainProfile()));
}

// A page is shown from the records the store loaded, not from its files;
// edits through the store reach it.
void TestDeviceDisplayPages::pageTurnShowsTheKeptRecords()
{
    makeView(kPlainModel);
    QVERIFY(openKeypad(kPlainModel, kPlainVid, kPlainPid));
    const ProfileData second = pageProfile(2);
    put(second, 2, imageAction("00000000-0000-0000-0000-00000000000c", Qt::blue));
    QVERIFY(bothPagesComposed());
    QVERIFY(keypadSettled());
    // Moving page 2's manifest away shows that the turn below reads no file.
    const QString manifest = second.profilePath + "/manifest.json";
    QVERIFY(QFile::rename(manifest, manifest + ".away"));
    // Puts the file back if a check fails early; after the explicit rename below, it has nothing
    // left to move.
    auto restore = qScopeGuard([&] { QFile::rename(manifest + ".away", manifest); });
    int mark = sentCount();

    m_view->gotoPage(2);

    QVERIFY(showsProfile(second));
    QCOMPARE(slotAt(2)->getActionUUID(), kAction);
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark), (QStringList{"CLEAR_ALL", "KEY_IMAGE", "FINISH"}),
                              kWait);
    // The file is restored before the edits below, which go through the store.
    QVERIFY(QFile::rename(manifest + ".away", manifest));

    // Removes key c by its "x,y" position, then puts key d on slot 4 of a fresh lookup of page 2.
    const QStringList position = positionOf(2).split(',');
    QVERIFY(OVProfileManager::instance()->onRemoveAction(
        second.profileName, second.profilePath, position.at(0).toInt(), position.at(1).toInt()));
    put(pageProfile(2), 4, imageAction("00000000-0000-0000-0000-00000000000d", Qt::green));
    // Leaving and returning makes the view show page 2 again from the edited records.
    QVERIFY(readyAfter([this] { m_view->gotoPage(1); }));
    QVERIFY(keypadSettled());
    mark = sentCount();
    m_view->gotoPage(2);

    QVERIFY(!slotAt(2)->haveAction());
    QCOMPARE(slotAt(4)->getActionUUID(), kAction);
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark), (QStringList{"CLEAR_ALL", "KEY_IMAGE", "FINISH"}),
                              kWait);
}

// The main manifest is written on a thread of its own: pages reach the
// keypad while that write hangs, and the turns made meanwhile land as one
// write of the newest page.
void TestDeviceDisplayPages::pageTurnDoesNotWaitOnASlowDisk()
{
    makeView(kPlainModel);
    QVERIFY(openKeypad(kPlainModel, kPlainVid, kPlainPid));
    const ProfileData main = mainProfile();
    put(main, 0, imageAction("00000000-0000-0000-0000-0000000000d1"));
    put(pageProfile(2), 1, imageAction("00000000-0000-0000-0000-0000000000d2", Qt::blue));
    const ProfileData third = pageProfile(3);
    put(third, 2, imageAction("00000000-0000-0000-0000-0000000000d3", Qt::green));
    m_view->initPageWidget();
    // Waits for the first page's FINISH before the hook goes in.
    QTRY_VERIFY_WITH_TIMEOUT(sentSince(0).endsWith("FINISH"), kWait);

    // Each manifest write calls the hook, which blocks until the semaphore is released or kWait
    // passes; `writes` counts the calls.
    QSemaphore disk;
    std::atomic<int> writes{0};
    OVProfileManager *store = OVProfileManager::instance();
    store->setManifestWriteHook([&](const QString &) {
        ++writes;
        disk.tryAcquire(1, kWait);
    });
    // Releases any write still held and clears the hook even when a check returns early, so no
    // writer stays blocked past the test.
    const auto unblock = qScopeGuard([&] {
        disk.release(100);
        store->flushManifestWrites();
        store->setManifestWriteHook({});
    });
    const QStringList page{"CLEAR_ALL", "KEY_IMAGE", "FINISH"};
    int mark = sentCount();
    m_view->gotoPage(2);
    // The turn to page 2 starts one write, which now hangs in the hook.
    QTRY_COMPARE_WITH_TIMEOUT(writes.load(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark), page, kWait);
    // Three more turns happen while that write hangs; each still reaches the keypad in full.
    for (int turn : {3, 2, 3}) {
        mark = sentCount();
        m_view->gotoPage(turn);
        QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark), page, kWait);
    }
    // No further write began, and the manifest on disk still names the main profile as current.
    QCOMPARE(writes.load(), 1);
    QCOMPARE(TestSupport::readManifest(main.profilePath).value("Pages").toObject()
                 .value("Current").toString(),
             main.profileName);

    disk.release(100);
    store->flushManifestWrites();
    // Once released, one more write lands, not three, and it names page 3, the last page turned
    // to.
    QCOMPARE(writes.load(), 2);
    QCOMPARE(TestSupport::readManifest(main.profilePath).value("Pages").toObject()
                 .value("Current").toString(),
             third.profileName);
    QVERIFY(showsProfile(third));
}

void TestDeviceDisplayPages::emptyPageNameDoesNothing()
{
    makeView(kPlainModel);
    QVERIFY(openKeypad(kPlainModel, kPlainVid, kPlainPid));
    put(mainProfile(), 0, imageAction("00000000-0000-0000-0000-00000000000a"));
    m_view->initPageWidget();
    QTRY_VERIFY_WITH_TIMEOUT(sentSince(0).endsWith("FINISH"), kWait);
    received();
    const ProfileData shown = mainProfile();
    const int mark = sentCount();
    QSignalSpy logs(m_view.get(), &OVDeviceDisplayWidget::sigPrintLog);
    QSignalSpy shows(m_view.get(), &OVDeviceDisplayWidget::sigShowActionCanvasWidget);

    // An empty page name gives one log entry from onPageChanged and one show signal, but no plugin
    // notice, no profile change and no cleared keys.
    m_view->onPageChanged(QString());

    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.at(0).at(0).toString(), QString("onPageChanged"));
    QCOMPARE(shows.size(), 1);
    QCOMPARE(received(), QJsonArray());
    QVERIFY(showsProfile(shown));
    QVERIFY(slotAt(0)->haveAction());
    // A finish of our own: whatever the view had queued would arrive first.
    m_view->getCurrentDevice()->addFinishCommand();
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark), QStringList{"FINISH"}, kWait);
}

// ---- Folders ----

void TestDeviceDisplayPages::foldersOpenAndReturnOneLevel()
{
    makeView(kPlainModel);
    OVProfileManager *store = OVProfileManager::instance();
    const QString mainName = pages()->getCurrentMainProfileName();
    const ProfileData page = pageProfile(2);
    // Two folder children of the main profile: the outer folder's key goes on page 2, and the
    // inner folder's key goes inside outer.
    const ProfileData outer = store->createFolderActionProfile(kPlainModel, mainName);
    const ProfileData inner = store->createFolderActionProfile(kPlainModel, mainName);
    put(page, 3, folderKey(outer.profileName));
    put(page, 4, imageAction("00000000-0000-0000-0000-00000000000a"));
    put(outer, 5, folderKey(inner.profileName));
    m_view->gotoPage(2);
    QVERIFY(showsProfile(page));
    // The back key a folder child is made with.
    const auto backKey = [this] {
        for (const OVActionCanvasLabel *slot : m_view->getActionCanvasLabelList()) {
            if (slot->getActionUUID() == QLatin1String("com.nevric.orvane.profile.backtoparent"))
                return slot->getActionData();
        }
        return ActionData();
    };

    // Opening a folder replaces the shown page with the child profile; slot 5 of outer holds the
    // inner folder's key.
    m_view->displayChildWidget(slotAt(3)->getActionData());
    QVERIFY(showsProfile(store->getProfileData(outer.profileName, outer.profilePath)));
    QCOMPARE(slotAt(5)->getActionUUID(), kOpenChild);
    m_view->displayChildWidget(slotAt(5)->getActionData());
    QVERIFY(showsProfile(store->getProfileData(inner.profileName, inner.profilePath)));

    // Each back key returns one level, from inner to outer and then from outer to page 2, not
    // straight to the main page.
    m_view->displayParentWidget(backKey());
    QVERIFY(showsProfile(store->getProfileData(outer.profileName, outer.profilePath)));
    m_view->displayParentWidget(backKey());
    QVERIFY(showsProfile(pageProfile(2)));
    // Page 2 comes back with its own keys and no back key.
    QCOMPARE(slotAt(3)->getActionData().Settings.value("ProfileUUID").toString(),
             outer.profileName);
    QCOMPARE(slotAt(4)->getActionUUID(), kAction);
    QCOMPARE(backKey().UUID, QString());
}

void TestDeviceDisplayPages::unusableChildCountsAsMissing_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("resent");
    // The folder key shows an image too.
    const QStringList samePage{"CLEAR_ALL", "KEY_IMAGE", "KEY_IMAGE", "FINISH"};
    // A name with no profile folder behind it.
    QTest::newRow("missing folder") << true << "0123456789abcdef.ovProfile" << samePage;
    // "../../x" would climb out of the profile's "profiles" folder.
    QTest::newRow("folder leaving the profile") << true << "../../x" << samePage;
    QTest::newRow("page leaving the profile")
        << false << "../../x" << QStringList{"CLEAR_ALL", "FINISH"};
}

void TestDeviceDisplayPages::unusableChildCountsAsMissing()
{
    QFETCH(bool, folder);
    QFETCH(QString, name);
    QFETCH(QStringList, resent);
    makeView(kPlainModel);
    QVERIFY(openKeypad(kPlainModel, kPlainVid, kPlainPid));
    const ProfileData page = mainProfile();
    put(page, 0, imageAction("00000000-0000-0000-0000-00000000000a"));
    put(page, 1, folderKey(name));
    m_view->initPageWidget();
    QTRY_VERIFY_WITH_TIMEOUT(sentSince(0).endsWith("FINISH"), kWait);
    // A profile folder where the escaping name leads, so only the name
    // check keeps the view out of it.
    const QString outside = QDir::cleanPath(page.profilePath + "/profiles/../../x");
    QVERIFY(TestSupport::writeManifest(outside, QJsonObject{{"Actions", QJsonObject()}}));
    const int mark = sentCount();
    TestSupport::LogCapture log;

    if (folder)
        m_view->displayChildWidget(slotAt(1)->getActionData());
    else
        m_view->onPageChanged(name);

    // Expects exactly one "Profile is not exists:" line, ending with the native path "/profiles/"
    // plus the name.
    const QStringList missing = log.lines.filter("Profile is not exists:");
    QCOMPARE(missing.size(), 1);
    QVERIFY2(missing.first().endsWith(QDir::toNativeSeparators("/profiles/" + name)),
             qPrintable(missing.first()));
    // The view stays on its page. For a folder, the keys stay and the page is sent again with both
    // images; for a page name, the slots are left empty and the keypad gets CLEAR_ALL and FINISH.
    QVERIFY(showsProfile(page));
    QCOMPARE(slotAt(0)->haveAction(), folder);
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark), resent, kWait);
}

void TestDeviceDisplayPages::leavingAnOrphanFolderReturnsToTheMainPage()
{
    makeView(kPlainModel);
    OVProfileManager *store = OVProfileManager::instance();
    const ProfileData page = pageProfile(3);
    // The child belongs to the main profile, while its folder key sits on page 3.
    const ProfileData child =
        store->createFolderActionProfile(kPlainModel, pages()->getCurrentMainProfileName());
    put(page, 3, folderKey(child.profileName));
    put(mainProfile(), 4, imageAction("00000000-0000-0000-0000-00000000000a"));
    m_view->gotoPage(3);
    m_view->displayChildWidget(slotAt(3)->getActionData());
    QVERIFY(showsProfile(store->getProfileData(child.profileName, child.profilePath)));
    const QStringList position = positionOf(3).split(',');
    // Removing the folder key from page 3 while its child is shown leaves the child with no key
    // leading to it.
    QVERIFY(store->onRemoveAction(page.profileName, page.profilePath, position.at(0).toInt(),
                                  position.at(1).toInt()));
    ActionData back;
    back.UUID = QStringLiteral("com.nevric.orvane.profile.backtoparent");

    // A bare back key with no settings is enough here.
    m_view->displayParentWidget(back);

    // With its folder key gone, the back key lands on the main page, shown by key a on slot 4, not
    // on page 3.
    QVERIFY(showsProfile(mainProfile()));
    QCOMPARE(slotAt(4)->getActionUUID(), kAction);
}

// ---- Plugin notices and profile strings ----

void TestDeviceDisplayPages::pluginNotices_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("events");
    const QStringList none;
    // In each row, `call` picks the view method, `removed` deletes the plugin manifest first, and
    // `events` lists what the plugin must hear for key a.
    QTest::newRow("appear, none listed") << "appear other" << false << none;
    QTest::newRow("appear, listed") << "appear" << false
                                    << QStringList{"willAppear", "titleParametersDidChange"};
    QTest::newRow("appear, plugin removed") << "appear" << true << none;
    QTest::newRow("disappear") << "disappear" << false << QStringList{"willDisappear"};
    QTest::newRow("disappear, plugin removed") << "disappear" << true << none;
    // The inspector is shown for a key whatever became of its plugin.
    QTest::newRow("inspector, plugin removed")
        << "inspector" << true << QStringList{"propertyInspectorDidAppear"};
    QTest::newRow("inspector, other context") << "inspector other" << false << none;
}

void TestDeviceDisplayPages::pluginNotices()
{
    QFETCH(QString, call);
    QFETCH(bool, removed);
    QFETCH(QStringList, events);
    makeView(kPlainModel);
    put(mainProfile(), 2, imageAction("00000000-0000-0000-0000-00000000000a"));
    QVERIFY(readyAfter([this] { m_view->initPageWidget(); }));
    // Only key a's inspector context is "inspector-1", so "inspector-2" matches no slot.
    slotAt(2)->setPropertyInspectorContext("inspector-1");
    received();
    const QString manifest = m_pluginFolder + "/manifest.json";
    const QByteArray content = TestSupport::readBytes(manifest);
    // Restores the plugin manifest's bytes after each row, also when the row deleted the file.
    auto restore = qScopeGuard([&] { TestSupport::writeBytes(manifest, content); });
    if (removed)
        QVERIFY(QFile::remove(manifest));
    QSignalSpy privateDisappear(slotAt(2),
                                &OVActionCanvasLabel::sigWillDisappearForPrivatePluginAction);

    // The list holding kAction gets willAppear and titleParametersDidChange, while the upper-cased
    // id gets nothing, so the match is case-sensitive.
    if (call == "appear")
        m_view->willAppear({"com.example.other", kAction});
    else if (call == "appear other")
        m_view->willAppear({"com.example.other", kAction.toUpper()});
    else if (call == "disappear")
        m_view->willDisappear();
    else
        m_view->propertyInspectorDidAppear(call == "inspector" ? "inspector-1" : "inspector-2");

    const QJsonArray messages = received();
    QCOMPARE(eventsOf(messages), events);
    for (const QJsonValue &message : messages)
        QCOMPARE(message.toObject().value("context").toString(),
                 QString("0000000000000000000000000000000a"));
    // The private disappear signal fires only when willDisappear reaches a key whose plugin is
    // still listed.
    QCOMPARE(privateDisappear.size(), call == "disappear" && !removed ? 1 : 0);
}

void TestDeviceDisplayPages::buttonSlotsKeepTheirProfile()
{
    // This model's slots include seven with the controller "btn"; their profile strings are
    // recorded first.
    makeView(QStringLiteral("Hesk-YV7"));
    QList<QStringList> buttonStrings;
    for (const OVActionCanvasLabel *slot : m_view->getActionCanvasLabelList()) {
        if (slot->getController() == QLatin1String("btn"))
            buttonStrings.append({slot->getCurrentProfileName(), slot->getCurrentProfilePath(),
                                  slot->getCurrentMainProfileName(),
                                  slot->getCurrentMainProfilePath()});
    }
    QCOMPARE(buttonStrings.size(), 7);

    // Only slots without the "btn" controller take the new page and main profile strings; each
    // button keeps what it had.
    m_view->updateProfileInfo("page", "/page", "main", "/main");

    int index = 0;
    for (const OVActionCanvasLabel *slot : m_view->getActionCanvasLabelList()) {
        const QStringList strings{slot->getCurrentProfileName(), slot->getCurrentProfilePath(),
                                  slot->getCurrentMainProfileName(),
                                  slot->getCurrentMainProfilePath()};
        if (slot->getController() == QLatin1String("btn"))
            QCOMPARE(strings, buttonStrings.at(index++));
        else
            QCOMPARE(strings, (QStringList{"page", "/page", "main", "/main"}));
    }
}

// ---- Mode keypads ----

void TestDeviceDisplayPages::modeKeypadInScreensaverGetsThePageOnce()
{
    makeView(kModeModel);
    QVERIFY(openKeypad(kModeModel, kModeVid, kModePid));
    put(pageProfile(2), 0, imageAction("00000000-0000-0000-0000-00000000000a"));
    m_view->initPageWidget();
    QTRY_VERIFY_WITH_TIMEOUT(sentSince(0).endsWith("FINISH"), kWait);
    // The device reports screensaver mode (49) before the turn.
    m_view->changeMode(49);
    QCOMPARE(m_view->displayMode(), int(OVDeviceDisplayWidget::DisplayModeScreensaver));
    const int mark = sentCount();

    // Turning a page from screensaver brings back keypad mode: the button is checked, the keypad
    // area is shown, and MODE is sent once, ahead of the page.
    m_view->gotoPage(2);

    QCOMPARE(m_view->displayMode(), int(OVDeviceDisplayWidget::DisplayModeKeypad));
    QVERIFY(m_view->keypadModeButton()->isChecked());
    QVERIFY(!m_view->keypadArea()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark),
                              (QStringList{"MODE", "CLEAR_ALL", "KEY_IMAGE", "FINISH"}), kWait);
    // Nothing follows: a second page would arrive before this finish.
    m_view->getCurrentDevice()->addFinishCommand();
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(mark),
                              (QStringList{"MODE", "CLEAR_ALL", "KEY_IMAGE", "FINISH", "FINISH"}),
                              kWait);
}

QTEST_MAIN(TestDeviceDisplayPages)
#include "tst_devicedisplaypages.moc"
