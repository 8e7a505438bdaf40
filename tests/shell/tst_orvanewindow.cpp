// The main window's life: what its construction prepares, the first page it
// shows on a headless virtual keypad after its first show, and what its
// destruction releases and closes.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

#include "keypadcontrol.h"
#include "OVCommon/src/language/languageutilities.h"
#include "shell/orvane.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "settings/ovsetting.h"
#include "profiles/ovprofilemanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/storage/qtsqlite.h"
#include "testmain.h"
#include "testsupport.h"
#include "viewkeypad.h"
#include "OVCommon/src/utilities.h"

namespace {

using namespace TestSupport;

constexpr int kWait = 20000; // the default plugin's page also starts the web engine
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kClockPlugin = QStringLiteral("com.nevric.orvane.clock.ovPlugin");
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;

// The installed clock plugin's manifest; its content shows whether an installation ran.
QString installedClockManifest()
{
    return Utilities::getOrvanePluginsPath() + '/' + kClockPlugin + "/manifest.json";
}

// Writes one key to the configuration ini; QSettings saves it when it is destroyed at the end of
// the function, before any window or check reads it.
void setSetting(const QString &key, const QVariant &value)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

// The keypad's commands from `from` on, once the marker queued on `device`
// now has arrived (so has everything queued before it), the marker left out.
QStringList commandsUpToMarker(QLocalSocket &control, OVDevice *device, int from)
{
    // The marker is queued after everything sent before it, so once its LAMP code appears at or
    // after from, all earlier commands have arrived.
    device->addLampControlCommand(QStringLiteral("marker"), true);
    QDeadlineTimer deadline(kWait);
    while (!deadline.hasExpired()) {
        const QStringList codes = KeypadControl::codes(KeypadControl::commandLog(control, kWait));
        // The command log is read again until the deadline. For example, with codes CLEAR_ALL
        // KEY_IMAGE FINISH LAMP and from 0, the result is the first three codes.
        if (codes.lastIndexOf(QStringLiteral("LAMP")) >= from)
            return codes.mid(from, codes.lastIndexOf(QStringLiteral("LAMP")) - from);
    }
    // On timeout, a placeholder entry makes any comparison fail and shows why.
    return {QStringLiteral("<marker never arrived>")};
}

// Null when no view is current; otherwise the device of the view the canvas shows.
OVDevice *shownDevice(const Orvane &window)
{
    const OVDeviceDisplayWidget *view = window.actionCanvas()->getCurrentDisplayWidget();
    return view ? view->getCurrentDevice() : nullptr;
}

QString connectedTitle()
{
    // The title expected once a keypad is connected: the software name, then the translated
    // "DeviceConnected" text, or the fallback given here.
    return OVCoreConfiguration::getSoftwareName() + " - "
        + LanguageUtilities::instance(nullptr)->getTranslation("DeviceConnected",
                                                               QStringLiteral("设备已连接"), QString());
}

} // namespace

// init clears the data folder; cleanup clears the build id override and restores HOME, which the
// data reset tests change.
class TestOrvaneWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionPreparesTheStart();
    void minimumSizeFollowsTheEdition_data();
    void minimumSizeFollowsTheEdition();
    void defaultPluginsInstalledWhenDue_data();
    void defaultPluginsInstalledWhenDue();
    void tableNamesFromSettingsAreQuoted();
    void dataResetDeletesOnlyTheDataFolder_data();
    void dataResetDeletesOnlyTheDataFolder();
    void refusedDataResetKeepsEverything();
    void firstShowOpensTheKeypadWithTheFirstPage();
    void keypadScreenFollowsPressesAndLogOut_data();
    void keypadScreenFollowsPressesAndLogOut();
    void defaultPluginShowsTheTimeOnTheFirstPage();
    void closingMinimisesAndRestoreBringsTheStateBack_data();
    void closingMinimisesAndRestoreBringsTheStateBack();
    void runInBackgroundMinimisesOnlyWhenAsked_data();
    void runInBackgroundMinimisesOnlyWhenAsked();

private:
    QByteArray m_home;
};

void TestOrvaneWindow::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    // Saved after initTestHome, so cleanup puts back the private home rather than the real one.
    m_home = qgetenv("HOME");
}

void TestOrvaneWindow::init()
{
    clearDataFolder();
}

void TestOrvaneWindow::cleanup()
{
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    qputenv("HOME", m_home);
}

void TestOrvaneWindow::constructionPreparesTheStart()
{
    Utilities::saveCurrentDevice("ZenloPro"); // a model this edition does not sell
    auto window = std::make_unique<Orvane>(nullptr);

    // Folders and the two tables.
    for (const char *folder : {"audio", "config", "icons", "images", "logs", "plugins", "profiles",
                               "storecache", "update"})
        QVERIFY2(QFileInfo(Utilities::getAppDataLocation() + '/' + folder).isDir(), folder);
    // The edition's device table, together with a table for the saved device.
    QVERIFY(tableNames().contains("Cadmira"));
    // The unsupported current device was replaced by the edition's own.
    QCOMPARE(Utilities::getCurrentDevice(), kModel);
    QVERIFY(tableNames().contains("ZenloPro")); // made before the repair, from the saved device
    QCOMPARE(Utilities::getDeviceUUID(kModel).size(), 32);

    // Default profiles imported, the default plugin installed and listed.
    QVERIFY(Utilities::isCopyDefaultProfile());
    QVERIFY(!OVProfileManager::instance()->getProfileInformationList(kModel).isEmpty());
    QVERIFY(QFileInfo::exists(installedClockManifest()));
    QVERIFY(OVStoreCacheHandler::getDeviceArrayByPluginName(kClockPlugin).contains(kModel));

    // The plugin manager was told the edition and read both plugin folders.
    OVPluginManager *plugins = OVPluginManager::instance();
    // The plugin manager's software UUID is the edition's device table name.
    QCOMPARE(plugins->softwareUUID(), QString("Cadmira"));
    QCOMPARE(plugins->softwareCategory(), OVCoreConfiguration::getCategory());
    QVERIFY(plugins->getPrivatePluginsData().contains("com.nevric.orvane.page.ovPlugin"));
    const auto installed = plugins->getThirdPartyPluginsData();
    // Exactly one third-party plugin: the clock that construction installed.
    QCOMPARE(installed.size(), 1);
    QCOMPARE(installed.first().first, kClockPlugin);

    // The window and the first page's view.
    // Qt adds the title and system-menu hints that window buttons need.
    QCOMPARE(int(window->windowFlags() & ~(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)),
             0x0A00C000);
    QCOMPARE(window->windowTitle(), OVCoreConfiguration::getSoftwareName());
    QVERIFY(window->actionCanvas()->getCurrentDisplayWidget());
    QCOMPARE(window->actionCanvas()->getCurrentDisplayWidget()->getCurrentDeviceUUID(), kModel);

    // Destroying the window must also destroy the plugin manager singleton.
    window.reset();
    QVERIFY(!OVPluginManager::isCreated());
}

void TestOrvaneWindow::minimumSizeFollowsTheEdition_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("SAMBREX") << "SAMBREX" << QSize(1466, 980);
    QTest::newRow("Nevric") << "ORVANE" << QSize(1130, 800);
    // Any build id not matched by the first two rows gets the last minimum size.
    QTest::newRow("any other (Cadmira)") << "Cadmira_Zizi" << QSize(980, 800);
}

void TestOrvaneWindow::minimumSizeFollowsTheEdition()
{
    QFETCH(QString, buildId);
    QFETCH(QSize, minimum);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    // The folders are made by hand, because the window is constructed here without a prior
    // environment check.
    QVERIFY(makeDataFolders());
    setSetting("NetworkKeys/Port", 0); // the network keypads' server takes any free port

    Orvane window(nullptr);

    QCOMPARE(window.minimumSize(), minimum);
}

void TestOrvaneWindow::defaultPluginsInstalledWhenDue_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<bool>("profilesCopied");
    QTest::addColumn<bool>("yv2Copied");
    QTest::addColumn<bool>("installed");
    // The clock is installed on a first run only for editions on the list, and whenever the
    // profiles were copied but the YV2 set was not; once both are copied, nothing is installed.
    QTest::newRow("first run, listed edition") << "Cadmira_Zizi" << false << false << true;
    QTest::newRow("first run, edition not listed") << "Zenlo_Pro" << false << false << false;
    QTest::newRow("profiles copied, YV2 set not yet") << "Zenlo_Pro" << true << false << true;
    QTest::newRow("profiles and YV2 set copied") << "Cadmira_Zizi" << true << true << false;
}

void TestOrvaneWindow::defaultPluginsInstalledWhenDue()
{
    QFETCH(QString, buildId);
    QFETCH(bool, profilesCopied);
    QFETCH(bool, yv2Copied);
    QFETCH(bool, installed);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    QVERIFY(makeDataFolders());
    setSetting("DefaultProfileCopyState/copyState", profilesCopied);
    setSetting("DefaultYV2ProfileCopyState/copyState", yv2Copied);
    // A user's edit of the plugin: an installation overwrites it.
    QVERIFY(writeBytes(installedClockManifest(), "{}"));
    // A store cache with another plugin's entry: that entry must survive, and an installation adds
    // the clock's entry next to it.
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(),
                       R"({"Plugins":{"other.ovPlugin":{"Devices":["UQ6"]}}})"));

    Orvane::checkRuntimeEnvironment();

    // The manifest is still exactly "{}" precisely when no installation ran.
    QCOMPARE(readBytes(installedClockManifest()) != "{}", installed);
    QCOMPARE(OVStoreCacheHandler::getDeviceArrayByPluginName(kClockPlugin).contains(kModel),
             installed);
    QCOMPARE(OVStoreCacheHandler::getDeviceArrayByPluginName("other.ovPlugin"),
             QStringList{"UQ6"});
}

void TestOrvaneWindow::tableNamesFromSettingsAreQuoted()
{
    // A device name containing quotes, parentheses and SQL statement text.
    const QString hostile = QStringLiteral("x\"(a);DROP TABLE \"Cadmira\";--");
    QVERIFY(makeDataFolders());
    Orvane::checkRuntimeEnvironment();
    QVERIFY(insertRows("Cadmira", {"Tamblin Deck One"}));
    Utilities::saveCurrentDevice(hostile);

    // The second check must create a table with exactly this name, while the existing table keeps
    // its row.
    Orvane::checkRuntimeEnvironment();

    QVERIFY(tableNames().contains(hostile));
    QCOMPARE(rows("Cadmira"), QStringList{"Tamblin Deck One"});
}

void TestOrvaneWindow::dataResetDeletesOnlyTheDataFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("deletable");
    // Only the application data path under HOME is deletable, with or without a trailing slash;
    // HOME itself, the root, a parent, a path whose last parts merely end alike, and the empty
    // path are refused.
    QTest::newRow("application data folder") << "/srv/u/.local/share/Nevric/Orvane" << "/srv/u" << true;
    QTest::newRow("with a trailing slash") << "/srv/u/.local/share/Nevric/Orvane/" << "/srv/u" << true;
    QTest::newRow("the home folder") << "/srv/Nevric/Orvane" << "/srv/Nevric/Orvane" << false;
    QTest::newRow("the root") << "/" << "/srv/u" << false;
    QTest::newRow("another folder") << "/srv/u/.local/share" << "/srv/u" << false;
    QTest::newRow("name only ends alike") << "/srv/u/XNevric/Orvane" << "/srv/u" << false;
    QTest::newRow("empty") << "" << "/srv/u" << false;
}

void TestOrvaneWindow::dataResetDeletesOnlyTheDataFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(bool, deletable);
    // HOME changes for each row; cleanup restores it.
    qputenv("HOME", home.toUtf8());
    QCOMPARE(Orvane::isDeletableDataFolder(path), deletable);
}

void TestOrvaneWindow::refusedDataResetKeepsEverything()
{
    Orvane::checkRuntimeEnvironment();
    const QString keep = Utilities::getOrvaneProfilePath() + "/A.ovProfile/manifest.json";
    QVERIFY(writeBytes(keep, "x"));
    Utilities::updateResetDataState(true);
    // HOME is pointed at the data folder itself, so the reset target is the home folder, which
    // isDeletableDataFolder refuses.
    qputenv("HOME", QDir::cleanPath(Utilities::getAppDataLocation()).toUtf8());

    Orvane::checkRuntimeEnvironment();

    QVERIFY(QFileInfo::exists(keep));
    QVERIFY(!Utilities::isResetData()); // not asked again at every start
}

void TestOrvaneWindow::firstShowOpensTheKeypadWithTheFirstPage()
{
    // The virtual keypad starts before the window, so the connection after the first show finds
    // it.
    KeypadControl::Session keypad;
    QVERIFY(keypad.start(kModel, kVid, kPid, "VKSHELL1", kWait));
    auto window = std::make_unique<Orvane>(nullptr);
    QSignalSpy connected(window->actionCanvas(), &OVActionCanvasWidget::sigDeviceConnected);
    // Before the first show, the device is either absent or not open.
    QVERIFY(!shownDevice(*window) || !shownDevice(*window)->isHidDeviceOpen());
    // The default plugin's web page (and with it the web engine) waits for
    // the first page.
    const auto pluginPages = [] {
        return OVPluginManager::instance()->findChildren<QWebEnginePage *>().size();
    };
    // -1 means no page has been sent yet; the lambda records the plugin page count only at the
    // first sigPageSent.
    qsizetype pagesWhenSent = -1;
    connect(window->actionCanvas(), &OVActionCanvasWidget::sigPageSent, this, [&] {
        if (pagesWhenSent < 0)
            pagesWhenSent = pluginPages();
    });

    QElapsedTimer sinceShow;
    sinceShow.start();
    window->show();
    QVERIFY(connected.wait(kWait));
    // The elapsed milliseconds are printed if the connection came sooner.
    QVERIFY2(sinceShow.elapsed() >= 990, qPrintable(QString::number(sinceShow.elapsed())));
    QCOMPARE(window->windowTitle(), connectedTitle());

    // The whole first page reached the keypad: cleared, the keys, shown.
    OVDevice *device = shownDevice(*window);
    QVERIFY(device && device->isHidDeviceOpen());
    const QStringList page = commandsUpToMarker(keypad.control, device, 0);
    // The first page must contain CLEAR_ALL, at least one KEY_IMAGE, and a FINISH after the last
    // KEY_IMAGE.
    QVERIFY2(page.contains("CLEAR_ALL") && page.count("KEY_IMAGE") > 0
                 && page.lastIndexOf("FINISH") > page.lastIndexOf("KEY_IMAGE"),
             qPrintable(page.join(' ')));
    // The plugin's page appears later, and none existed when the first page was sent.
    QTRY_COMPARE_WITH_TIMEOUT(pluginPages(), 1, kWait);
    QCOMPARE(pagesWhenSent, 0);

    // Shutdown lets go of the keypad.
    window.reset();
    // Destroying the window must put DISCONNECT in the keypad's command log.
    QTRY_VERIFY_WITH_TIMEOUT(
        KeypadControl::codes(KeypadControl::commandLog(keypad.control, kWait)).contains("DISCONNECT"),
        kWait);
}

void TestOrvaneWindow::keypadScreenFollowsPressesAndLogOut_data()
{
    QTest::addColumn<bool>("logOut"); // the desktop's request to save before a log-out, else a press
    QTest::addColumn<qlonglong>("screenOffTime");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("press, following the system (-10087): nothing")
        << false << qlonglong(-10087) << QStringList();
    QTest::newRow("press, five minutes: timer restarted, screen woken")
        << false << qlonglong(300000) << QStringList{"SCREEN_OFF_TIME", "WAKE_UP"};
    QTest::newRow("log-out, following the system: screen left alone")
        << true << qlonglong(-10087) << QStringList();
    QTest::newRow("log-out, five minutes: screen off")
        << true << qlonglong(300000) << QStringList{"SCREEN_OFF"};
}

void TestOrvaneWindow::keypadScreenFollowsPressesAndLogOut()
{
    QFETCH(bool, logOut);
    QFETCH(qlonglong, screenOffTime);
    QFETCH(QStringList, sent);
    KeypadControl::Session keypad;
    QVERIFY(keypad.start(kModel, kVid, kPid, "VKSHELL2", kWait));
    Orvane window(nullptr);
    QSignalSpy connected(window.actionCanvas(), &OVActionCanvasWidget::sigDeviceConnected);
    // The window connects without being shown; the spy is in place first, and the count check
    // covers a connection signalled during the call itself.
    window.connectToDevices();
    QVERIFY(connected.count() > 0 || connected.wait(kWait));
    OVDevice *device = shownDevice(window);
    QVERIFY(device);
    // Plus one to skip the first marker as well. For example, a page of five commands followed by
    // its LAMP gives 6, so later slices hold only new commands.
    const int settled = commandsUpToMarker(keypad.control, device, 0).size() + 1;
    // The screen-off time is changed only after the first page has settled, and the settings
    // window is shown so the log-out case can check that it closes.
    Utilities::saveScreenOffTime(screenOffTime);
    window.settingWindow()->show();

    if (logOut) {
        // The request reaches the window through its connection, which the
        // disconnect finds.
        QVERIFY(QObject::disconnect(qApp, &QGuiApplication::commitDataRequest, &window,
                                    &Orvane::onCommitDataRequest));
        window.onCommitDataRequest();
    } else {
        window.pressedWindow();
    }

    // Only commands sent after the settled point count, up to the next marker.
    QCOMPARE(commandsUpToMarker(keypad.control, device, settled), sent);
    QCOMPARE(window.settingWindow()->isVisible(), !logOut); // sub-windows closed at log-out
}

// The default plugin starts after the window looked for keypads (none here)
// and registers after the first page is shown; it still hears of that
// page's clock key and titles it, and keeps the time going while the key
// shows it (with seconds after a press).
void TestOrvaneWindow::defaultPluginShowsTheTimeOnTheFirstPage()
{
    Orvane::checkRuntimeEnvironment();
    // A page with a clock key at 0,0, saved as kModel's current profile before the window reads
    // it.
    const ProfileData first = ViewPages::page(
        kModel, {{"0,0", ViewPages::imageAction("clock-key", Qt::black, "com.nevric.orvane.clock.time")}});
    QVERIFY(!first.profilePath.isEmpty());
    Utilities::saveCurrentDevice(kModel);
    Utilities::saveDeviceConfig(kModel, first.profileName, first.profilePath);

    Orvane window(nullptr);
    window.show();

    OVActionCanvasLabel *key =
        ViewPages::slotAt(*window.actionCanvas()->getCurrentDisplayWidget(), "0,0");
    QVERIFY(key);
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d$"));
    // First the key shows HH:MM; after a press it shows HH:MM:SS, and a later, different HH:MM:SS
    // value shows the time keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(time.match(key->getTmpDisplayString()).hasMatch(), kWait);

    key->keyDown();
    key->keyUp();
    const QRegularExpression withSeconds(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    QTRY_VERIFY_WITH_TIMEOUT(withSeconds.match(key->getTmpDisplayString()).hasMatch(), kWait);
    const QString shown = key->getTmpDisplayString();
    QTRY_VERIFY_WITH_TIMEOUT(key->getTmpDisplayString() != shown
                                 && withSeconds.match(key->getTmpDisplayString()).hasMatch(),
                             kWait);
}

void TestOrvaneWindow::closingMinimisesAndRestoreBringsTheStateBack_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void TestOrvaneWindow::closingMinimisesAndRestoreBringsTheStateBack()
{
    QFETCH(bool, maximised);
    Orvane window(nullptr);
    if (maximised)
        window.showMaximized();
    else
        window.show();
    // The window state is applied asynchronously, so it is polled until it matches.
    QTRY_COMPARE(window.isMaximized(), maximised);

    QVERIFY(!window.close()); // refused: the window stays, minimised
    QTRY_VERIFY(window.isMinimized());
    QVERIFY(window.isVisible());

    // Must bring back the state from before the minimise, maximised or not.
    window.restoreWindow();
    QTRY_VERIFY(!window.isMinimized());
    QCOMPARE(window.isMaximized(), maximised);
}

void TestOrvaneWindow::runInBackgroundMinimisesOnlyWhenAsked_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("minimised");
    // The flag counts anywhere in the arguments, but only with this exact case.
    QTest::newRow("asked") << QStringList{"Orvane", "-x", "--RunInBackground"} << true;
    QTest::newRow("other case") << QStringList{"Orvane", "--runinbackground"} << false;
    QTest::newRow("not asked") << QStringList{"Orvane"} << false;
}

void TestOrvaneWindow::runInBackgroundMinimisesOnlyWhenAsked()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, minimised);
    Orvane window(nullptr);
    window.show();
    window.runInBackground(arguments);
    // The close comes half a second later: a window left alone stays normal
    // well past that.
    const bool becameMinimised =
        QTest::qWaitFor([&window] { return window.isMinimized(); }, minimised ? kWait : 1500);
    QCOMPARE(becameMinimised, minimised);
    // A minimised window still counts as visible.
    QVERIFY(window.isVisible());
}

// The web engine of the default plugin needs a GUI application with shared
// OpenGL contexts.
OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestOrvaneWindow)

#include "tst_orvanewindow.moc"
