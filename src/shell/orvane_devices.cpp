// The main window's side of the device life cycle: USB arrival and removal,
// screen lock, sleep and wake, the connection title, and the switch of the
// device model the window shows.
#include "shell/orvane.h"

#include <QDebug>
#include <QLabel>
#include <QMutexLocker>
#include <QTimer>

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/plugins/monitorapplicationstool.h"
#include "ovlibrary/system/monitordisplayfrontapplicationtool.h"
#include "ovlibrary/plugins/monitorpluginprogresstool.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profilepanel/ovdeviceprofilemanagewidget.h"
#include "actioneditors/ovmultiactionconfigwidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "widgets/ovsearchwidget.h"
#include "settings/ovsetting.h"
#include "orvanestore/ovstore.h"
#include "ovlibrary/system/ovsystemevents.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/system/winclipboard.h"

namespace {

// The one-second wait between a served device's arrival and the call to connectToDevice; the timer
// takes copies of the ids and serial number, so they outlive the signal's arguments.
constexpr int kUsbArrivalDelayMs = 1000;
// The only model whose connection state is written to the toolbar label; setConnectionLabelText
// compares the saved current device against this text.
const QLatin1String kLabelledModel("L6202L");

// Ids 0 are what an unreadable device reports; they are never on the list.
bool isServedUsbDevice(int vid, int pid)
{
    return vid != 0 && pid != 0 && Utilities::isSoftwareSupportDevice(vid, pid);
}

} // namespace

// ---- Registrations -----------------------------------------------------------

void Orvane::registerSystemEvents()
{
    // The events object is parented to the window, so it goes with the window at the latest; every
    // system signal lands in a slot of this file.
    m_systemEvents = new OVSystemEvents(this);
    connect(m_systemEvents, &OVSystemEvents::sigUsbDeviceArrived, this, &Orvane::onUsbDeviceArrived);
    connect(m_systemEvents, &OVSystemEvents::sigUsbDeviceRemoved, this, &Orvane::onUsbDeviceRemoved);
    connect(m_systemEvents, &OVSystemEvents::sigLocked, this, &Orvane::onScreenLocked);
    connect(m_systemEvents, &OVSystemEvents::sigUnlocked, this, &Orvane::onScreenUnlocked);
    connect(m_systemEvents, &OVSystemEvents::sigWillSleep, this, &Orvane::onSystemWillSleep);
    connect(m_systemEvents, &OVSystemEvents::sigDidWake, this, &Orvane::onSystemDidWake);
}

// The pointer is reset to null so that a second call deletes nothing, and so that
// onSystemWillSleep's null check sees the object is gone.
void Orvane::unregisterSystemEvents()
{
    delete m_systemEvents;
    m_systemEvents = nullptr;
}

// ---- USB -------------------------------------------------------------------

void Orvane::onUsbDeviceArrived(int vid, int pid, const QString &serialNumber)
{
    // An unread or unsupported device is dropped at once; a served one is connected one delay
    // later, and the timer is tied to the window, so no connection runs after the window is
    // destroyed.
    if (!isServedUsbDevice(vid, pid))
        return;
    QTimer::singleShot(kUsbArrivalDelayMs, this,
                       [this, vid, pid, serialNumber] { connectToDevice(vid, pid, serialNumber); });
}

void Orvane::onUsbDeviceRemoved(int vid, int pid, const QString &serialNumber)
{
    if (!isServedUsbDevice(vid, pid))
        return;
    // A zero delay queues the disconnect: it runs from the event loop after the removal signal
    // returns, not inside it.
    QTimer::singleShot(0, this, [this, vid, pid, serialNumber] {
        disconnectFromDevice(vid, pid, serialNumber);
    });
}

// ---- Connecting and disconnecting ------------------------------------------------

void Orvane::connectToDevices()
{
    // Each listed device is connected when its model's info name is supported, or when it is a
    // lamp control device even though its model is not.
    for (const QJsonObject &device : OVDevice::getAllConnectedDevices()) {
        const int vid = device.value("VID").toInt();
        const int pid = device.value("PID").toInt();
        const QString serial = device.value("SerialNumber").toString();
        const QString model = OVCoreConfiguration::getDeviceByVidPid(vid, pid);
        if (OVCoreConfiguration::isSupportThisDevice(OVCoreConfiguration::getDeviceInfoName(model))
            || Utilities::isLampControlDevice(vid, pid))
            connectToDevice(vid, pid, serial);
    }
}

void Orvane::connectToDevice(int vid, int pid, const QString &serialNumber)
{
    // A keypad that arrived just before a lock or sleep stays closed until
    // the unlock or wake connects every device again.
    if (m_devicesHeldClosed)
        return;
    // Held for the whole call; the same mutex guards disconnectFromDevice and
    // disconnectFromDevices, so a connect and a disconnect never interleave on the canvas.
    QMutexLocker lock(&m_deviceConnectionMutex);
    OVDevice::debugHidDeviceInformation(vid, pid);
    // Lamp devices keep their serial number and never reach the keypad path below.
    if (Utilities::isLampControlDevice(vid, pid)) {
        m_canvas->onLampDeviceConnected(vid, pid, serialNumber);
        return;
    }
    // Keypads go without serial number: a second keypad of a model opens in
    // the model's view.
    m_canvas->onDeviceConnected(vid, pid, QString(), -1, -1);
}

void Orvane::disconnectFromDevice(int vid, int pid, const QString &serialNumber)
{
    QMutexLocker lock(&m_deviceConnectionMutex);
    if (Utilities::isLampControlDevice(vid, pid)) {
        m_canvas->onLampDeviceDisconnected(vid, pid, serialNumber);
        return;
    }
    // The keypad side also goes without serial number, matching connectToDevice.
    m_canvas->onDeviceDisconnected(vid, pid, QString());
    const OVDevice *shown = shownDevice();
    // The title turns to disconnected only when the removed ids map to the shown device's model:
    // with model A shown, removing a keypad of model B leaves the title as it was.
    if (shown && shown->getCurrentDeviceUUID() == OVCoreConfiguration::getDeviceByVidPid(vid, pid))
        setConnectionTitle(false);
}

void Orvane::disconnectFromDevices()
{
    QMutexLocker lock(&m_deviceConnectionMutex);
    m_canvas->closeAllDeviceConnected();
    // Title and label change only when the canvas shows a device; the label changes only for the
    // labelled model.
    if (shownDevice()) {
        setConnectionTitle(false);
        setConnectionLabelText(false);
    }
}

void Orvane::onDeviceConnected(OVDevice *device)
{
    if (!device)
        return;
    const QString model = device->getCurrentDeviceUUID();
    // Only a device of the saved current model updates the title, label and settings window, and
    // settingWindow() builds that window on its first call; any connected device refreshes the
    // profile panel's list.
    if (model == Utilities::getCurrentDevice()) {
        setConnectionTitle(true);
        setConnectionLabelText(true);
        if (OVSetting *settings = settingWindow()) {
            settings->setCurrentDevice(device);
            settings->updateDisplay(model);
        }
    }
    if (m_profilePanel)
        m_profilePanel->updateDisplayDeviceList(OVCoreConfiguration::getDeviceInfoName(model));
}

void Orvane::setConnectionLabel(QLabel *label)
{
    m_connectionLabel = label;
}

void Orvane::setConnectionLabelText(bool connected)
{
    // The label is held through a QPointer, so a deleted label reads as null and is skipped.
    if (Utilities::getCurrentDevice() != kLabelledModel || !m_connectionLabel)
        return;
    m_connectionLabel->setText(connected ? QStringLiteral("设备连接状态:设备已连接")
                                         : QStringLiteral("设备连接状态:未检测到设备！"));
}

// ---- Lock, sleep and wake ------------------------------------------------------

void Orvane::onScreenLocked()
{
    // The flag is raised before the disconnect, so a delayed arrival that fires meanwhile returns
    // early in connectToDevice.
    m_devicesHeldClosed = true;
    disconnectFromDevices();
}

void Orvane::onScreenUnlocked()
{
    m_devicesHeldClosed = false;
    // Reconnection is queued, running once the unlock signal has returned.
    QTimer::singleShot(0, this, &Orvane::connectToDevices);
}

void Orvane::onSystemWillSleep()
{
    qInfo().noquote() << QStringLiteral("The computer is going to sleep");
    // The order matters: the plugin server learns of the sleep, the devices close, and only then
    // is sleep allowed.
    OVPluginServer::instance()->setIsSleeping(true);
    m_devicesHeldClosed = true;
    disconnectFromDevices();
    // The devices are closed: the computer may go to sleep now.
    if (m_systemEvents)
        m_systemEvents->allowSleep();
}

void Orvane::onSystemDidWake()
{
    qInfo().noquote() << QStringLiteral("The computer woke up from sleep");
    OVPluginServer::instance()->setIsSleeping(false);
    m_devicesHeldClosed = false;
    // The wake event to the plugins, the plugin reload and the reconnection are queued together
    // and run in that order.
    QTimer::singleShot(0, this, [this] {
        OVPluginServer::instance()->sendGlobalEvent(QStringLiteral("systemDidWakeUp"), QString(),
                                                    QString());
        OVPluginManager::instance(nullptr, nullptr)->reloadJSPlugins(true);
        connectToDevices();
    });
}

// ---- The shown device model ---------------------------------------------------

void Orvane::onUsbDeviceChanged(const QString &displayName)
{
    // Guards the whole switch of the shown model against a second, overlapping switch.
    QMutexLocker lock(&m_shownDeviceMutex);
    // Only our own copied key belongs to the shown device; anything else on
    // the clipboard is the user's.
    if (OVActionCanvasLabel::clipboardHoldsCopiedKey())
        WinClipboard().clearClipboard();

    QString model = OVCoreConfiguration::getDeviceByDeviceInfoName(displayName);
    // An unknown display name falls back to the supported default device's model, which is saved
    // as current before its profile is loaded.
    if (model.isEmpty())
        model = OVCoreConfiguration::getDeviceByDeviceInfoName(
            OVCoreConfiguration::getSupportedDefaultDevice());
    Utilities::saveCurrentDevice(model);

    QString name;
    QString path;
    // Fills name and path by reference with the model's remembered profile.
    Utilities::getDeviceConfig(model, name, path);
    switchModelToProfile(model, name, path);

    // The canvas shows the new model before the editing layout is restored and the panels are set
    // up for it.
    m_canvas->updateCurrentWidgetDisplay(model, QString(), false);
    m_canvas->isPluginHaveBeenDeleted(model, QString(), QString());
    showNormalEditingLayout();
    // Both widgets are looked up among the window's children by type; one that is absent is
    // skipped.
    if (auto *inspector = findChild<OVPropertyInspectorWidget *>())
        inspector->showSelectActionTipsWidget();
    if (auto *search = findChild<OVSearchWidget *>())
        search->onCurrentDeviceChanged(model);
    m_canvas->stopAudioPlay(QString());
    if (m_profilePanel)
        m_profilePanel->initProfileWidgetDisplay(model);
    if (OVSetting *settings = settingWindow())
        settings->initEditProfileWidget(model);
    // The open store page offers what the newly shown model can use.
    if (m_store && m_store->isVisible())
        m_store->reloadStore();

    // Read after the switch, so it is the new model's device; the settings window receives it even
    // when it is null.
    OVDevice *device = shownDevice();
    if (device)
        setConnectionTitle(device->isHidDeviceOpen());
    updateSettingsDevice(device, model);
}

// The editing widgets the layout made, back from the multi-action editor.
void Orvane::showNormalEditingLayout()
{
    // Needs the canvas, inspector, multi-action editor and action tree to exist; none is checked
    // for null here.
    m_canvas->show();
    m_inspector->onHideMultiActionConfigWidget();
    m_inspector->show();
    // The editor drops its multi-action before it hides.
    m_multiActionEditor->setMultiActionPointer(nullptr);
    m_multiActionEditor->hide();
    m_actionTree->onNormalSetup();
}

void Orvane::updateSettingsDevice(OVDevice *device, const QString &deviceModel)
{
    if (OVSetting *settings = settingWindow()) {
        settings->setCurrentDevice(device);
        settings->updateDisplay(deviceModel);
    }
}

// ---- Monitors ------------------------------------------------------------------

void Orvane::startMonitors()
{
    MonitorPluginProgressTool *progress = MonitorPluginProgressTool::instance(nullptr);
    // Restart requests are acted on from the start; the watch thread itself starts only after
    // m_pluginWatchDelayMs, 20000 by default, and the plugin manager's restart state is changed
    // just before it.
    connect(progress, &MonitorPluginProgressTool::sigPluginProgressNeedToRestart, this,
            [](const QString &uuid) { OVPluginManager::instance(nullptr, nullptr)->restartPlugin(uuid); });
    QTimer::singleShot(m_pluginWatchDelayMs, this, [] {
        OVPluginManager::instance(nullptr, nullptr)->changeReststartPluginProgressLoadedState();
        MonitorPluginProgressTool::instance(nullptr)->startThread();
    });

    MonitorApplicationsTool *applications = MonitorApplicationsTool::instance(nullptr);
    // Each launch or termination the watcher reports goes to the plugin server with its receiver
    // and application names.
    connect(applications, &MonitorApplicationsTool::applicationLaunchedStateChanged, this,
            [](const QString &receiver, const QString &application, bool launched) {
                OVPluginServer *server = OVPluginServer::instance();
                if (launched)
                    server->applicationDidLaunch(receiver, application);
                else
                    server->applicationDidTerminate(receiver, application);
            });
    applications->startThread();

    MonitorDisplayFrontApplicationTool *front = MonitorDisplayFrontApplicationTool::instance(nullptr);
    // The front-application watcher drives automatic profile switching through these two slots.
    connect(front, &MonitorDisplayFrontApplicationTool::sigTargetApplicationDisplayFront, this,
            &Orvane::onFrontApplicationChanged);
    connect(front, &MonitorDisplayFrontApplicationTool::sigSwitchToDefaultScene, this,
            &Orvane::trySwitchingToDefaultScene);
    front->startThread();
}
