/*
 * Main window that runs the program's start-up and shut-down. The constructor calls its steps in a
 * fixed order: it checks the runtime environment (data reset, data folders, database tables,
 * default plugins), registers device models, repairs the current device, gets library services,
 * loads profiles, reads plugins, then builds widgets and system hooks. The first show starts the
 * monitors, connects the keypads after a delay and builds the settings window. Plugins start after
 * the first page or a time limit. Closing only minimises. A restart sets m_restart and leaves the
 * event loop, and the destructor releases the singletons before starting the successor.
 */
#include "shell/orvane.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <utility>

#include "ovlibrary/system/hook.h"
#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/plugins/monitorapplicationstool.h"
#include "ovlibrary/system/monitordisplayfrontapplicationtool.h"
#include "ovlibrary/plugins/monitorpluginprogresstool.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "core/ovcoreconfiguration.h"
#include "shell/ovdebugger.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profilepanel/ovdeviceprofilemanagewidget.h"
#include "ovlibrary/ovlibrary.h"
#include "shell/ovmain.h"
#include "devicecanvas/ovnetworkkeysettings.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "settings/ovsetting.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "shell/ovsystemtrayicon.h"
#include "ovlibrary/system/ovtcpserver.h"
#include "ovlibrary/plugins/ovwebsocketserver.h"
#include "ovlibrary/storage/qtsqlite.h"
#include "OVCommon/src/utilities.h"
#include "widgets/windowplacement.h"

namespace {

// createDataFolders creates each of these under the application data folder on every start, if
// missing.
const char *const kDataFolders[] = {"audio",   "config",   "icons",      "images", "logs",
                                    "plugins", "profiles", "storecache", "update"};

// Editions that install the default plugins on a first run.
const QStringList kDefaultPluginEditions = {
    "OMRU",          "Velka",         "QUORL",           "nenora",      "Trusk",
    "PLENTOR",       "ORBIQ",         "DORNIS",          "L6202L",      "Nevric",
    "WZR-ONE",       "SAMBREX",       "QUORL_ru",        "Fellmark",    "Dalgrin",
    "QUORL_zh_CN",   "Cadmira",       "KRAVON_DECK",     "orvaneQ64",   "OrvaneZP-3",
    "OrvaneZ-618",   "ORVANE_ZP6IN2", "ORVANE_Pindel",   "Pelquin-Kindrel"};

// Set once the YV2 default profiles have been copied; until then every start
// after the first-run copy installs the default plugins again.
const QString kYV2CopyStateKey = QStringLiteral("DefaultYV2ProfileCopyState/copyState");

constexpr int kFirstConnectDelayMs = 1000;
// The plugins start once the first page was queued, or at the latest this
// long after the keypads were opened (a keypad that fails sends none).
constexpr int kFirstPageWaitLimitMs = 3000;
// Delay after construction before the background update check.
constexpr int kUpdateCheckDelayMs = 250;
// Delay of the second attempt to bring the window forward in showEvent.
constexpr int kRaiseDelayMs = 100;
// The edition with network keypads.
const QString kNetworkKeypadEdition = QStringLiteral("SAMBREX");

void createDataFolders()
{
    const QString root = Utilities::getAppDataLocation();
    for (const char *folder : kDataFolders) {
        const QString path = QDir::toNativeSeparators(root + QLatin1Char('/') + QLatin1String(folder));
        // Only missing folders are created. mkpath also creates any missing parents, such as the
        // data root after a reset.
        if (!QDir(path).exists())
            QDir().mkpath(path);
    }
}

// One statement per call; the table name is quoted, never pasted as is.
void createTable(const QString &table, const char *columns)
{
    // Each call opens DataCache.db in the folder getOrvaneConfigPath returns.
    const QByteArray database = (Utilities::getOrvaneConfigPath() + QStringLiteral("/DataCache.db")).toUtf8();
    const QByteArray sql =
        "CREATE TABLE IF NOT EXISTS " + QtSQLite::quoteIdentifier(table).toUtf8() + columns;
    QtSQLite sqlite(nullptr);
    sqlite.executeSqlCmdBySetup(database.constData(), sql.constData());
}

} // namespace

Orvane::Orvane(QWidget *parent)
    : QWidget(parent)
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setMinimumSize(minimumSizeOf(edition));
    setWindowTitle(OVCoreConfiguration::getSoftwareName());
    WindowPlacement::setMainWindow(this);
    // Runs first, so a requested data reset deletes the data folder before any later step reads
    // from it.
    checkRuntimeEnvironment();
    giveDeviceModelsRunIdentifiers();
    repairCurrentDevice();
    obtainLibraryServices();
    loadProfiles();
    setUpPluginManager();
    initWidget();
    registerSystemEvents();
    connectSystemSignal();
    QTimer::singleShot(0, this, &Orvane::createTrayIcon);
    if (edition == kNetworkKeypadEdition)
        connectNetworkKeypads();
    // Runs only if settingWindow() returns a window by then. Otherwise no background check is made
    // on this start.
    QTimer::singleShot(kUpdateCheckDelayMs, this, [this] {
        if (OVSetting *setting = settingWindow())
            setting->checkForUpdatesInBackground();
    });
}

Orvane::~Orvane()
{
    unregisterSystemEvents();
    MonitorApplicationsTool::release();
    MonitorDisplayFrontApplicationTool::release();
    MonitorPluginProgressTool::release();
    releaseSubWindows();
    OVPluginManager::release();
    OVProfileManager::release();
    Hook::release(true);
    HotkeyKeyValueHandler::release();
    OVPluginServer::release();
    OVWebsocketServer::release();
    if (m_canvas)
        m_canvas->closeAllDeviceConnected();
    delete m_trayIcon;
    m_trayIcon = nullptr;
    if (m_debugger) {
        // All its connections are cut before closing, so none of its signals reach a receiver
        // during teardown.
        QObject::disconnect(m_debugger, nullptr, nullptr, nullptr);
        m_debugger->close();
        m_debugger->deleteLater();
        m_debugger = nullptr;
    }
    // Last step, so the successor starts only after everything above has been released.
    if (m_restart)
        startSuccessor();
}

QSize Orvane::minimumSizeOf(const QString &edition)
{
    // SAMBREX gets 1466x980, Nevric 1130x800, and every other edition 980x800.
    if (edition == QLatin1String("SAMBREX"))
        return QSize(1466, 980);
    if (edition == QLatin1String("Nevric"))
        return QSize(1130, 800);
    return QSize(980, 800);
}

// ---- Runtime environment ---------------------------------------------------

bool Orvane::isDeletableDataFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(path);
    // The cleaned path must end in "/Nevric/Orvane". For example,
    // "/home/u/.local/share/Nevric/Orvane/" is accepted, while "/home/u" is refused.
    return folder.endsWith(QLatin1String("/Nevric/Orvane")) && folder != QLatin1String("/")
        && folder != QDir::cleanPath(QDir::homePath());
}

void Orvane::checkRuntimeEnvironment()
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    const QString currentDevice = Utilities::getCurrentDevice();
    const bool resetData = Utilities::isResetData();
    // The language and current device are read before the data folder is deleted, and saved again
    // after it, so both survive a reset. The -1 for a start without reset is never used.
    const int language = resetData ? Utilities::getLanguage(edition) : -1;

    if (resetData) {
        const QString dataFolder = Utilities::getAppDataLocation();
        // A folder that fails the check is logged and kept. A partial deletion is only logged.
        if (!isDeletableDataFolder(dataFolder))
            qCritical().noquote() << "Data reset refused: not an application data folder:" << dataFolder;
        else if (!Utilities::deleteFileOrFolder(dataFolder))
            qCritical().noquote() << QStringLiteral("Files in the data folder are in use: it could not be deleted completely");
    }

    // Runs after any deletion, so a reset start gets a fresh, empty folder tree.
    createDataFolders();
    if (resetData) {
        Utilities::saveLanguage(language);
        Utilities::saveCurrentDevice(currentDevice);
        // A refused deletion kept the settings file, and with it the request.
        Utilities::updateResetDataState(false);
    }

    // Both tables are created if missing: one named after the edition, and one for the current
    // device's display profiles.
    createTable(edition, "(Device TEXT);");
    createTable(Utilities::getDisplayProfileTableName(edition, currentDevice), "(Profile TEXT);");

    if (shouldInstallDefaultPlugins(edition))
        installDefaultPlugins(QDir::toNativeSeparators(Utilities::getAppDataLocation() + "/plugins"));
}

bool Orvane::shouldInstallDefaultPlugins(const QString &edition)
{
    // When the default YV2 profiles are copied, the stored copy flag alone decides. Otherwise
    // membership in kDefaultPluginEditions does.
    if (Utilities::isCopyDefaultProfile()) {
        const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
        return !settings.value(kYV2CopyStateKey, false).toBool();
    }
    return kDefaultPluginEditions.contains(edition);
}

void Orvane::installDefaultPlugins(const QString &pluginsFolder)
{
    const QString source =
        QDir::toNativeSeparators(OVLibrary::resourcePath(QStringLiteral("defaultData/")));
    // Without a bundled defaultPlugins folder, nothing is copied and the cache file is not merged.
    if (!QFileInfo(source + "defaultPlugins").isDir())
        return;
    if (Utilities::copyDirectoryFiles(source + "defaultPlugins", pluginsFolder, true))
        qInfo().noquote() << QStringLiteral("The default plugin data is set");
    else
        qWarning().noquote() << QStringLiteral("Cannot set the default plugin data");
    // The bundled cache file is merged whether or not the copy succeeded.
    OVStoreCacheHandler::mergeStoreCacheData(source + "defaultPluginsCache.json");
}

// ---- Construction steps ----------------------------------------------------

void Orvane::giveDeviceModelsRunIdentifiers()
{
    for (const QString &displayName : OVCoreConfiguration::getSupportDevice())
        Utilities::insertDeviceUUID(OVCoreConfiguration::getDeviceByDeviceInfoName(displayName));
}

void Orvane::repairCurrentDevice()
{
    const QString current = Utilities::getCurrentDevice();
    // An empty current device is kept, and so is a supported one. Any other is replaced by the
    // supported default device.
    if (current.isEmpty()
        || OVCoreConfiguration::isSupportThisDevice(OVCoreConfiguration::getDeviceInfoName(current)))
        return;
    Utilities::saveCurrentDevice(OVCoreConfiguration::getDeviceByDeviceInfoName(
        OVCoreConfiguration::getSupportedDefaultDevice()));
}

void Orvane::obtainLibraryServices()
{
    // Called for their effect of getting each tool's instance; the results are not used here.
    MonitorApplicationsTool::instance(nullptr);
    MonitorDisplayFrontApplicationTool::instance(nullptr);
    MonitorPluginProgressTool::instance(nullptr);
    OVWebsocketServer *socketServer = OVWebsocketServer::instance();
    OVPluginServer *pluginServer = OVPluginServer::instance();
    // Screen capture and audio volume requests arriving over the websocket are answered by the
    // plugin server.
    connect(socketServer, &OVWebsocketServer::sigGetScreenCapture, pluginServer,
            &OVPluginServer::onGetScreenCapture);
    connect(socketServer, &OVWebsocketServer::sigGetSystemAudioVolume, pluginServer,
            &OVPluginServer::onGetSystemAudioVolume);
}

void Orvane::loadProfiles()
{
    OVProfileManager *profiles = OVProfileManager::instance();
    for (const QString &name : profiles->getAllMainOVProfileNames()) {
        const ProfileData profile = profiles->loadProfile(name);
        // Each main profile is registered by name, path, device, name and the AppIdentifier from
        // its manifest, before the default profile is imported and the current one loaded.
        profiles->insertManifestProfileName(ProfileInformation{
            profile.profileName, profile.profilePath, profile.DeviceUUID, profile.Name,
            profile.manifest.object().value("AppIdentifier").toString(), QString()});
    }
    profiles->importDefaultProfile();
    profiles->loadCurrentProfileData();
    connect(profiles, &OVProfileManager::sigImportProfile, this, &Orvane::onImportProfile);
}

void Orvane::setUpPluginManager()
{
    OVPluginManager *plugins = OVPluginManager::instance(LanguageUtilities::instance(nullptr), nullptr);
    plugins->setSoftwareUUID(OVCoreConfiguration::getSoftwareUUID());
    plugins->setSoftwareCategory(OVCoreConfiguration::getCategory());
    // Only read here: their code starts after the first page (startPlugins).
    plugins->readPlugins();
    plugins->getPrivatePluginsData();
    plugins->getThirdPartyPluginsData();
}

// A web page plugin starts the web engine, which holds this thread for most
// of a second: the plugins wait until the keypads have their first page. A
// plugin that registers later still hears of that page's keys
// (OVActionCanvasWidget::onRegisterPlugin).
void Orvane::connectToFirstDevices()
{
    // The connection is kept so startPlugins can undo it. It is queued, so startPlugins runs only
    // after the code that sent the page has returned.
    m_firstPageSent = connect(m_canvas, &OVActionCanvasWidget::sigPageSent, this,
                              &Orvane::startPlugins, Qt::QueuedConnection);
    connectToDevices();
    // With no device open, no page will come, so plugins start at once. Otherwise the timer caps
    // the wait: a page sent after 800 ms starts them then, and the timer at 3000 ms finds them
    // already started.
    if (m_canvas->hasOpenDevice())
        QTimer::singleShot(kFirstPageWaitLimitMs, this, &Orvane::startPlugins);
    else
        startPlugins();
}

void Orvane::startPlugins()
{
    // Cuts the first-page connection whichever path, page or timer, arrives first.
    disconnect(m_firstPageSent);
    // std::exchange sets the flag and returns its old value, so only the first call starts the
    // plugins.
    if (std::exchange(m_pluginsStarted, true))
        return;
    OVPluginManager::instance(nullptr, nullptr)->startPlugins();
}

void Orvane::connectNetworkKeypads()
{
    OVTcpServer *server = OVTcpServer::instance();
    OVNetworkKeySettings::startServer(server, OVCoreConfiguration::getSoftwareUUID());
    connect(server, &OVTcpServer::sigClientConnected, m_canvas,
            &OVActionCanvasWidget::onTcpClientConnected);
    connect(server, &OVTcpServer::sigClientDisconnected, m_canvas,
            &OVActionCanvasWidget::onTcpClientDisconnected);
    connect(server, &OVTcpServer::sigPrintLog, m_debugger, &OVDebugger::onPrintLog);
    connect(server, &OVTcpServer::sigClientKeyDown, m_canvas,
            &OVActionCanvasWidget::handleTcpClientKeyEvents);
    connect(server, &OVTcpServer::sigClientKeyUp, m_canvas,
            &OVActionCanvasWidget::handleTcpClientKeyEvents);
}

// ---- Device title ----------------------------------------------------------

void Orvane::setConnectionTitle(bool connected)
{
    const QString state = connected
        ? LanguageUtilities::translated("DeviceConnected", QStringLiteral("设备已连接"))
        : LanguageUtilities::translated("DeviceNotDetected", QStringLiteral("未检测到设备！"));
    // For example, the software name, " - ", then the translated "DeviceConnected" text.
    setWindowTitle(OVCoreConfiguration::getSoftwareName() + QStringLiteral(" - ") + state);
}

OVDevice *Orvane::shownDevice() const
{
    // Returns null when there is no canvas, no current display widget or no device on it.
    const OVDeviceDisplayWidget *view = m_canvas ? m_canvas->getCurrentDisplayWidget() : nullptr;
    return view ? view->getCurrentDevice() : nullptr;
}

// ---- Restart ---------------------------------------------------------------

void Orvane::onRestartApplication()
{
    restartApp();
}

void Orvane::onResetApplicationData()
{
    // Only the reset request is stored here. checkRuntimeEnvironment on the next start performs
    // the deletion.
    Utilities::updateResetDataState(true);
    restartApp();
}

void Orvane::restartApp()
{
    // The destructor reads m_restart and then starts the successor.
    m_restart = true;
    QCoreApplication::exit(0);
}

void Orvane::startSuccessor()
{
    // The single-instance guard hands its lock on to the successor, which
    // gets the original arguments without the program path.
    if (!OVMain::startSuccessor())
        qCritical().noquote() << "The program could not be started again";
}

// ---- Window state ----------------------------------------------------------

void Orvane::pressedWindow()
{
    // With the screen-off time set to kFollowSystemScreenOff, clicking the window sends nothing to
    // the device.
    if (Utilities::getScreenOffTime() == kFollowSystemScreenOff)
        return;
    if (OVDevice *device = shownDevice()) {
        device->resetScreenOffTimer(-1);
        device->sendWakeUpScreenPack();
    }
}

void Orvane::runInBackground(const QStringList &arguments)
{
    if (arguments.contains(QStringLiteral("--RunInBackground")))
        QTimer::singleShot(500, this, [this] { close(); });
}

void Orvane::restoreWindow()
{
    if (isMinimized()) {
        // A minimised window returns maximised or normal, as m_maximised last recorded. A hidden
        // one gets back the geometry saved at close or resize.
        if (m_maximised)
            showMaximized();
        else
            showNormal();
    } else if (isHidden()) {
        setGeometry(m_savedGeometry);
    }
    show();
}

void Orvane::showOrvane()
{
    restoreWindow();
}

void Orvane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates state = windowState();
        // The comparison matches only these exact states. Minimising leaves m_maximised unchanged,
        // so restoreWindow can maximise the window again.
        if (state == Qt::WindowMaximized || state == Qt::WindowMinimized) {
            if (state == Qt::WindowMaximized)
                m_maximised = true;
            m_savedGeometry = geometry();
        } else if (state == Qt::WindowNoState) {
            m_maximised = false;
        }
    }
    QWidget::changeEvent(event);
}

void Orvane::resizeEvent(QResizeEvent *event)
{
    // Every resize records whether the window is maximised and saves its geometry.
    m_maximised = windowState() == Qt::WindowMaximized;
    m_savedGeometry = geometry();
    QWidget::resizeEvent(event);
}

void Orvane::closeEvent(QCloseEvent *event)
{
    // Ignoring the event means this handler never closes the window. It saves the geometry and
    // minimises instead.
    event->ignore();
    m_savedGeometry = geometry();
    showMinimized();
    switchAllToDefaultScenes();
    MonitorDisplayFrontApplicationTool::instance(nullptr)->updateAppVisibleState(false);
}

void Orvane::showEvent(QShowEvent *event)
{
    MonitorDisplayFrontApplicationTool::instance(nullptr)->updateAppVisibleState(true);
    // Only the first show saves the geometry, starts the monitors, connects the keypads after 1000
    // ms and queues building the settings window.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_savedGeometry = geometry();
        startMonitors();
        QTimer::singleShot(kFirstConnectDelayMs, this, &Orvane::connectToFirstDevices);
        QTimer::singleShot(0, this, &Orvane::buildSettingWindow);
    }
    // A window minimised since it was shown stays so: activating it would restore it.
    const auto bringForward = [this] {
        if (isMinimized())
            return;
        activateWindow();
        raise();
    };
    // Tried once from the event loop and again after kRaiseDelayMs. Each try does nothing if the
    // window is minimised by then.
    QTimer::singleShot(0, this, bringForward);
    QTimer::singleShot(kRaiseDelayMs, this, bringForward);
    QWidget::showEvent(event);
}

void Orvane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
}
