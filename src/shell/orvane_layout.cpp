// The main window's widgets: built in a fixed order, wired to each other,
// to the window and to the plugin server, laid out once by the device that
// is current at the start, and styled by the edition.
#include "shell/orvane.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "devicecanvas/ovactioncanvaswidget.h"
#include "widgets/ovactionlibrarystyle.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "core/ovcoreconfiguration.h"
#include "shell/ovdebugger.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profilepanel/ovdeviceprofilemanagewidget.h"
#include "actioneditors/ovmultiactionconfigwidget.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "widgets/ovsearchwidget.h"
#include "settings/ovsetting.h"
#include "orvanestore/ovstore.h"
#include "shell/ovsystemtrayicon.h"
#include "shell/ovtoolbarwidget.h"
#include "settings/ovuploaddialog.h"
#include "OVCommon/src/utilities.h"

namespace {

// The keyboard-style keypad, which gets a layout of its own.
const QString kKeyboardStyleDevice = QStringLiteral("L6202L");
// The edition whose left column sits beside the canvas.
const QString kCanvasRowEdition = QStringLiteral("KRAVON_DECK");

} // namespace

OVSetting *Orvane::settingWindow()
{
    buildSettingWindow();
    return m_setting;
}

OVUploadDialog *Orvane::uploadDialog() const
{
    return m_uploadDialog;
}

OVStore *Orvane::storeWindow() const
{
    return m_store;
}

void Orvane::createTrayIcon()
{
    m_trayIcon = new OVSystemTrayIcon(true, true, this);
    connect(m_trayIcon, &OVSystemTrayIcon::sigShowOrvane, this, &Orvane::showOrvane);
    connect(m_trayIcon, &OVSystemTrayIcon::sigShowStore, this, &Orvane::showStoreWindow);
    connect(m_trayIcon, &OVSystemTrayIcon::sigShowSetting, this, &Orvane::showSettingWindow);
    connect(m_trayIcon, &OVSystemTrayIcon::sigExitOrvane, this, &Orvane::exitOrvane);
    m_trayIcon->setVisible(true);
}

// Order matters: sub-windows come first because the store and the canvas log into the debugger,
// and the store must exist before the action library connects to it. The profile panel comes
// before the left column holds it and before the canvas connects to it. The editor and the canvas
// come before the inspector that wires into both, and the search widget comes before the action
// library. The settings window needs the panel, the canvas, the tree and the debugger, so it is
// built only after all of them.
void Orvane::initWidget()
{
    buildSubWindows();
    buildToolbar();
    buildProfilePanel();
    QBoxLayout *leftColumn = newLeftColumn();
    buildMultiActionEditor();
    buildCanvas();
    buildInspector();
    m_searchWidget = new OVSearchWidget(this);
    m_searchWidget->setFixedWidth(260);
    m_searchWidget->setMinimumHeight(50);
    buildActionLibrary();

    // For that device the settings window is built now rather than after the first show; every
    // widget it wires to exists by this point.
    if (Utilities::getCurrentDevice() == kKeyboardStyleDevice) {
        // Its scene row shows the settings window's list from the first show.
        buildSettingWindow();
        layOutKeyboardStyle(leftColumn);
    } else {
        layOutStandard(leftColumn);
    }
    // The style sheet is picked by the edition's UUID, so every edition styles the same widgets
    // differently.
    setStyleSheet(readEditionStyleSheet(QStringLiteral("MainWidget"),
                                        OVCoreConfiguration::getSoftwareUUID()));

    // updateDisplay may swap an unsupported current device for the default one and save it, so the
    // later calls read the device again rather than caching it here.
    updateDisplay(Utilities::getCurrentDevice());
    switchAllToDefaultScenes();
    // A zero-delay single shot runs only once control is back in the event loop, after initWidget
    // and its caller return. Because it is tied to this, it is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        m_searchWidget->onCurrentDeviceChanged(Utilities::getCurrentDevice());
    });
}

// Both windows have no parent, so they are top-level windows outside the main window's child tree.
// They are closed through closeSubWindows.
void Orvane::buildSubWindows()
{
    m_debugger = new OVDebugger(nullptr);
    // Plugin server logs reach the debugger from the start, even while it stays hidden.
    connect(OVPluginServer::instance(), &OVPluginServer::sigPrintLog, m_debugger,
            &OVDebugger::onPrintLog);
    m_debugger->hide();
    m_uploadDialog = new OVUploadDialog(nullptr);
    m_uploadDialog->hide();
    // The store is built here because it logs into the debugger made just above, and
    // buildActionLibrary later connects to it.
    buildStoreWindow();
}

// Hidden at start and slow to build: built once, just after the first show
// (or when something asks for it earlier), so the wait for the keypads
// covers it. What it sends elsewhere is wired here.
void Orvane::buildSettingWindow()
{
    // std::exchange returns the old flag and sets it to true, so only the first call goes past
    // this line; every later call just returns.
    if (std::exchange(m_settingBuilt, true))
        return;
    using Setting = OVSetting;
    // It has no parent: a separate top-level window, hidden at the end of this method.
    m_setting = new Setting(nullptr);
    connect(m_setting, &Setting::sigRestartApplication, this, &Orvane::onRestartApplication);
    connect(m_setting, &Setting::sigResetApplicationData, this, &Orvane::onResetApplicationData);
    connect(m_setting, &Setting::sigStartInstallNewVersion, this, &Orvane::onStartInstallNewVersion);
    connect(m_setting, &Setting::sigShowUploadProgressDialog, this, &Orvane::onSettingUploadRequest);
    connect(m_setting, &Setting::sigShowDebuggerWindow, this, &Orvane::showDebuggerWindow);
    // This needs m_debugger, so buildSubWindows must already have run.
    connect(m_setting, &Setting::sigPrintLog, m_debugger, &OVDebugger::onPrintLog);
    connect(m_setting, &Setting::sigCreateProfile, this, &Orvane::onCreateProfile);
    connect(m_setting, &Setting::sigProfileAppIdentifierChanged, this,
            &Orvane::onProfileAppIdentifierChanged);
    connect(m_setting, &Setting::sigRenameProfile, this, &Orvane::onRenameProfile);
    // Whether the user confirmed does not matter here.
    connect(m_setting, &Setting::sigRemoveProfile, this,
            [this](const ProfileInformation &information, bool) { onRemoveProfile(information); });
    connect(m_setting, &Setting::sigLoadPlugin, this, &Orvane::loadPlugin);
    // This and the next two connections need m_profilePanel, m_canvas and m_actionTree, so the
    // window can only be built after buildActionLibrary.
    connect(m_setting, &Setting::sigProfileItemPositionChanged, m_profilePanel,
            &OVDeviceProfileManageWidget::onAdjustProfileDisplaySequence);
    connect(m_setting, &Setting::sigDisplayAngleChanged, m_canvas,
            &OVActionCanvasWidget::refreshDisplay);
    connect(m_setting, &Setting::sigUpdateDeviceBrightnessDisplay, m_canvas,
            &OVActionCanvasWidget::onUpdateDeviceBrightnessDisplay);
    connect(m_setting, &Setting::sigUpdateActionList, m_actionTree,
            &OVActionTreeWidget::onUpdateActionList);
    // This connects the canvas's rename requests and the list's row changes, and refreshes a scene
    // row that was built before this window existed.
    connectSceneRowToSettings();
    m_setting->hide();
}

// This is a parentless, hidden window. Its requests to show the main window, to load or uninstall
// plugins and icon packs, and its logs are routed to this window and to the debugger.
void Orvane::buildStoreWindow()
{
    using Store = OVStore;
    m_store = new Store(nullptr);
    connect(m_store, &Store::sigPrintLog, m_debugger, &OVDebugger::onPrintLog);
    connect(m_store, &Store::sigShowOrvane, this, &Orvane::restoreWindow);
    connect(m_store, &Store::sigLoadPlugin, this, &Orvane::loadPlugin);
    connect(m_store, &Store::sigUninstallPlugin, this, &Orvane::uninstallPlugin);
    connect(m_store, &Store::sigLoadIconPack, this, &Orvane::loadIconPack);
    connect(m_store, &Store::sigUninstallIconPack, this, &Orvane::uninstallIconPack);
    m_store->hide();
}

void Orvane::buildToolbar()
{
    m_toolbar = new OVToolbarWidget(this);
    connect(m_toolbar, &OVToolbarWidget::sigShowOrvaneStoreInterface, this,
            &Orvane::showStoreWindow);
    connect(m_toolbar, &OVToolbarWidget::sigShowOrvaneSettingInterface, this,
            &Orvane::showSettingWindow);
    // Which toolbar buttons appear depends on the edition UUID.
    m_toolbar->setButtonsForEdition(OVCoreConfiguration::getSoftwareUUID());
    // The connection label starts with the toolbar's static title until a device reports its
    // state.
    setConnectionLabel(OVToolbarWidget::GetConnectTitle());
}

void Orvane::buildProfilePanel()
{
    using Panel = OVDeviceProfileManageWidget;
    m_profilePanel = new Panel(this);
    connect(m_profilePanel, &Panel::sigCreateProfile, this, &Orvane::onCreateProfile);
    // A removal chosen in the panel only updates the settings window's edit list here, with the
    // flag set to true. Calling settingWindow builds that window if it does not exist yet.
    connect(m_profilePanel, &Panel::sigRemoveProfile, this,
            [this](const ProfileInformation &profileInformation) {
                if (OVSetting *setting = settingWindow())
                    setting->updateProfileEditWidgetDisplay(profileInformation, true);
            });
    connect(m_profilePanel, &Panel::sigSelectProfile, this, &Orvane::onSelectProfile);
    // Opening the profile editor also builds the settings window on first use.
    connect(m_profilePanel, &Panel::sigOpenEditProfileWidget, this, [this] {
        if (OVSetting *setting = settingWindow())
            setting->openEditProfileWidget();
    });
    connect(m_profilePanel, &Panel::sigUsbDeviceChanged, this, &Orvane::onUsbDeviceChanged);
}

// The layout is returned without a parent. Whichever layout adds it takes ownership; otherwise
// layOutKeyboardStyle deletes it.
QBoxLayout *Orvane::newLeftColumn()
{
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(1);
    // Stretch 0 for the toolbar and 1 for the panel means any extra height goes to the panel.
    column->addWidget(m_toolbar, 0);
    column->addWidget(m_profilePanel, 1);
    return column;
}

void Orvane::buildMultiActionEditor()
{
    // The editor starts hidden and shares the canvas's place in the layout. When its configuration
    // completes, showActionCanvasWidget brings the canvas back.
    m_multiActionEditor = new OVMultiActionConfigWidget(this);
    m_multiActionEditor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_multiActionEditor, &OVMultiActionConfigWidget::sigMultiActionConfigCompleted, this,
            &Orvane::showActionCanvasWidget);
    m_multiActionEditor->hide();
}

void Orvane::buildCanvas()
{
    m_canvas = new OVActionCanvasWidget(this);
    // The minimum width of 520 matches the inspector's minimum width, so the two line up in one
    // column.
    m_canvas->setMinimumSize(520, 340);
    using Canvas = OVActionCanvasWidget;
    // The panel's save request is sent to the canvas, which pushes the settings to the device.
    // This needs m_profilePanel, so the panel must be built first.
    connect(m_profilePanel, &OVDeviceProfileManageWidget::sigSaveSettings, m_canvas,
            &Canvas::sendSettingsToDevice);
    connect(m_canvas, &Canvas::sigDeviceDisconnectNotification, this,
            &Orvane::onDeviceDisconnectNotification);
    connect(m_canvas, &Canvas::sigDeviceDisconnected, this, &Orvane::onDeviceDisconnected);
    connect(m_canvas, &Canvas::sigDeviceConnected, this, &Orvane::onDeviceConnected);
    connect(m_canvas, &Canvas::sigConnectActionCanvasLabelSignal, this,
            &Orvane::onConnectActionCanvasLabelSignal);
    connect(m_canvas, &Canvas::sigShowActionCanvasWidget, this, &Orvane::showActionCanvasWidget);
    connectPluginRequests(OVPluginServer::instance(), m_canvas);
    connect(m_canvas, &Canvas::sigPrintLog, m_debugger, &OVDebugger::onPrintLog);
    connect(m_canvas, &Canvas::sigShowUploadProgressDialog, this, &Orvane::onCanvasUploadRequest);
    // The canvas's profile switches are passed to the panel, which carries out the switch.
    connect(m_canvas, &Canvas::sigSwitchProfile, m_profilePanel,
            &OVDeviceProfileManageWidget::onSwitchProfile);
    connect(m_canvas, &Canvas::sigSwitchToDefaultProfile, m_profilePanel,
            &OVDeviceProfileManageWidget::onSwitchToDefaultProfile);
    connect(m_canvas, &Canvas::sigSwitchToPreviousProfile, m_profilePanel,
            &OVDeviceProfileManageWidget::onSwitchToPreviousProfile);
    connect(m_canvas, &Canvas::sigSwitchToNextProfile, m_profilePanel,
            &OVDeviceProfileManageWidget::onSwitchToNextProfile);
    // This routes the canvas's scene row into the panel's profile signals and sets where the row
    // reads its entries from.
    connectSceneRow();
}

// The plugins' requests reach the keys they name; without these a plugin
// started at start-up would never hear of the keys of the first page.
void Orvane::connectPluginRequests(OVPluginServer *server, OVActionCanvasWidget *canvas)
{
    using Server = OVPluginServer;
    using Canvas = OVActionCanvasWidget;
    // Each server signal maps one-to-one onto the canvas slot with the same name.
    connect(server, &Server::sigRegisterPlugin, canvas, &Canvas::onRegisterPlugin);
    connect(server, &Server::sigRegisterPropertyInspector, canvas,
            &Canvas::onRegisterPropertyInspector);
    connect(server, &Server::sigPropertyInspectorDidDisappear, canvas,
            &Canvas::onPropertyInspectorDidDisappear);
    connect(server, &Server::sigSetTitle, canvas, &Canvas::onSetTitle);
    connect(server, &Server::sigSetImage, canvas, &Canvas::onSetImage);
    connect(server, &Server::sigShowAlert, canvas, &Canvas::onShowAlert);
    connect(server, &Server::sigShowOk, canvas, &Canvas::onShowOk);
    connect(server, &Server::sigGetSettings, canvas, &Canvas::onGetSettings);
    connect(server, &Server::sigSetSettings, canvas, &Canvas::onSetSettings);
    connect(server, &Server::sigGetGlobalSettings, canvas, &Canvas::onGetGlobalSettings);
    connect(server, &Server::sigSetGlobalSettings, canvas, &Canvas::onSetGlobalSettings);
    connect(server, &Server::sigSetState, canvas, &Canvas::onSetState);
    connect(server, &Server::sigSwitchToProfile, canvas, &Canvas::onSwitchToProfile);
    connect(server, &Server::sigSendToPropertyInspector, canvas,
            &Canvas::onSendToPropertyInspector);
    connect(server, &Server::sigSendToPlugin, canvas, &Canvas::onSendToPlugin);
    connect(server, &Server::sigSendToDevice, canvas, &Canvas::onSendToDevice);
}

void Orvane::buildInspector()
{
    m_inspector = new OVPropertyInspectorWidget(this);
    // The inspector gets the panel directly, so the panel must already exist.
    m_inspector->setOVDeviceProfileManageWidget(m_profilePanel);
    m_inspector->setFixedHeight(288);
    m_inspector->setMinimumWidth(520);
    using Inspector = OVPropertyInspectorWidget;
    using Editor = OVMultiActionConfigWidget;
    // The editor and the inspector are wired both ways. The editor drives the delay view and the
    // selected item; the inspector sends back item titles.
    connect(m_multiActionEditor, &Editor::sigShowMultiActionDelaysConfigWidget, m_inspector,
            &Inspector::onShowMultiActionDelaysConfigWidget);
    connect(m_multiActionEditor, &Editor::sigHideMultiActionDelaysConfigWidget, m_inspector,
            &Inspector::onHideMultiActionDelaysConfigWidget);
    connect(m_multiActionEditor, &Editor::sigMultiActionCurrentItemChanged, m_inspector,
            &Inspector::onMultiActionCurrentItemChanged);
    connect(m_inspector, &Inspector::sigMultiActionItemTitleChanged, m_multiActionEditor,
            &Editor::setMultiActionTitle);
    // Settings edited in the inspector go to onSetPrivatePluginActionSettings, not to
    // onSetSettings, which serves the plugin server's requests.
    connect(m_inspector, &OVPropertyInspectorWidget::sigSetSettings, m_canvas,
            &OVActionCanvasWidget::onSetPrivatePluginActionSettings);
    connect(m_inspector, &OVPropertyInspectorWidget::sigSetState, m_canvas,
            &OVActionCanvasWidget::onSetState);
    OVActionPropertyInspectorLabel *iconLabel = m_inspector->getActionPropertyInspectorLabel();
    connect(iconLabel, &OVActionPropertyInspectorLabel::sigShowOrvaneIconLibrary, this,
            &Orvane::showIconLibraryWindow);
    // After a screenshot is taken, the main window is restored.
    connect(iconLabel, &OVActionPropertyInspectorLabel::sigScreenshotCompleted, this,
            &Orvane::restoreWindow);
}

void Orvane::buildActionLibrary()
{
    using Tree = OVActionTreeWidget;
    m_actionTree = new Tree(this);
    connect(m_actionTree, &Tree::sigUpdateOrvaneStoreDownloadedData, this,
            &Orvane::onUninstallUpdateOrvaneStoreDownloadedData);
    connect(m_actionTree, &Tree::sigInstallPlugin, this, &Orvane::onPluginListChanged);
    connect(m_actionTree, &Tree::sigClickUninstallPlugin, this, &Orvane::uninstallPlugin);
    connect(m_actionTree, &Tree::sigUninstallPlugin, this, &Orvane::onPluginRemoved);
    // The search widget's cancel, text and controller changes filter the tree. It must be built
    // before this method runs.
    connect(m_searchWidget, &OVSearchWidget::sigCancelSearch, m_actionTree, &Tree::onCancelSearch);
    connect(m_searchWidget, &OVSearchWidget::sigSearchContentChanged, m_actionTree,
            &Tree::onSearchContentChanged);
    connect(m_searchWidget, &OVSearchWidget::sigControllerChanged, m_actionTree,
            &Tree::setCurrentController);
    // Plugins downloaded again through the store are shown or hidden in the tree. This needs
    // m_store, built in buildSubWindows.
    connect(m_store, &OVStore::sigShowRedownloadedPlugin, m_actionTree, &Tree::requestShowPlugin);
    connect(m_store, &OVStore::sigHideRedownloadedPlugin, m_actionTree, &Tree::requestHidePlugin);
}

void Orvane::layOutStandard(QBoxLayout *leftColumn)
{
    // For the canvas-row edition, the row is horizontal as [left column | canvas | editor], and
    // the window holds [middle | right]. For any other edition, the row is vertical, with the
    // canvas above the editor, and the window holds [left | middle | right].
    const bool leftColumnInCanvasRow = OVCoreConfiguration::getSoftwareUUID() == kCanvasRowEdition;
    // The cast gives both branches of the conditional the common type QBoxLayout.
    QBoxLayout *canvasRow = leftColumnInCanvasRow ? static_cast<QBoxLayout *>(new QHBoxLayout)
                                                  : new QVBoxLayout;
    canvasRow->setContentsMargins(0, 0, 0, 0);
    canvasRow->setSpacing(0);
    if (leftColumnInCanvasRow)
        canvasRow->addLayout(leftColumn);
    canvasRow->addWidget(m_canvas, 0);
    canvasRow->addWidget(m_multiActionEditor, 0);

    auto *middleColumn = new QVBoxLayout;
    middleColumn->addLayout(canvasRow);
    middleColumn->addWidget(m_inspector);

    auto *rightColumn = new QVBoxLayout;
    rightColumn->setContentsMargins(1, 0, 1, 0);
    rightColumn->setSpacing(1);
    rightColumn->addWidget(m_searchWidget, 0);
    rightColumn->addWidget(m_actionTree, 1);

    auto *windowLayout = new QHBoxLayout(this);
    windowLayout->setContentsMargins(1, 1, 0, 1);
    windowLayout->setSpacing(1);
    // In the canvas-row edition the left column is already inside the canvas row, so it is not
    // added a second time here.
    if (!leftColumnInCanvasRow)
        windowLayout->addLayout(leftColumn, 0);
    windowLayout->addLayout(middleColumn, 0);
    windowLayout->addLayout(rightColumn, 0);
}

// The layout is [brand, search, tree] on the left and [toolbar, canvas, editor, inspector] on the
// right.
void Orvane::layOutKeyboardStyle(QBoxLayout *leftColumn)
{
    // The toolbar moves to the right column and the panel is not shown.
    delete leftColumn;
    // Deleting a layout does not delete the widgets it managed. The toolbar and the panel remain
    // children of the window; the toolbar is added again below, and the panel is hidden.
    m_profilePanel->hide();

    auto *brand = new QLabel(QStringLiteral("   DELMAK"), this);
    brand->setObjectName(QStringLiteral("brandLabel"));
    brand->setScaledContents(true);
    QFont brandFont(QStringLiteral("Times"), 30, QFont::Bold, false);
    brand->setFont(brandFont);
    brand->setStyleSheet(QStringLiteral("color:white"));
    m_searchWidget->setStyleSheet(QStringLiteral("QFrame{background:#232323;}"));
    // This takes the tree's width at this moment, before any layout has sized it.
    m_searchWidget->setMaximumWidth(m_actionTree->width());

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->setContentsMargins(0, 0, 0, 0);
    left->setAlignment(Qt::AlignTop);
    left->addWidget(brand);
    left->addWidget(m_searchWidget);
    left->addWidget(m_actionTree);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->setContentsMargins(0, 0, 0, 0);
    right->setAlignment(Qt::AlignTop);
    // The height is capped at 100; the width bound only needs to be large.
    m_toolbar->setMaximumSize(99999, 100);
    right->addWidget(m_toolbar);
    m_canvas->setMaximumHeight(1000);
    // The 20-pixel top margin separates the canvas from the toolbar above it.
    m_canvas->setContentsMargins(0, 20, 0, 0);
    m_canvas->setStyleSheet(QStringLiteral("background-color: #000000;"));
    right->addWidget(m_canvas);
    // In the canvas's place while it is open; without a layout it would be
    // a small stray widget in the window's corner.
    right->addWidget(m_multiActionEditor);
    right->addWidget(m_inspector);

    auto *windowLayout = new QHBoxLayout(this);
    windowLayout->setSpacing(0);
    windowLayout->addLayout(left);
    windowLayout->addLayout(right);
}

// ---- Handlers of the wiring rows ---------------------------------------------

void Orvane::onStartInstallNewVersion()
{
    // The installer replaces the program: no restart of this one.
    closeSubWindows();
    // Sub-windows have no parent, so they are closed explicitly before the event loop exits with
    // code 0.
    QCoreApplication::exit(0);
}

void Orvane::onDeviceDisconnectNotification(OVDevice *device, const QString &text)
{
    // noquote prints the message without the quotes and escapes qDebug-style streams add to a
    // QString.
    qCritical().noquote() << text;
    // With a null device, the notice is only logged and the title is left unchanged.
    if (device)
        setConnectionTitle(device->isHidDeviceOpen());
}

void Orvane::onDeviceDisconnected(OVDevice *device)
{
    if (!device)
        return;
    // Only a disconnect of the current device model reaches the settings window; other models
    // return early. This call builds that window if it is not built yet.
    const QString model = device->getCurrentDeviceUUID();
    OVSetting *setting = settingWindow();
    if (!setting || model != Utilities::getCurrentDevice())
        return;
    setting->setCurrentDevice(device);
    setting->updateDisplay(model);
}

// The device is looked up in the canvas by UUID and serial number. Unlike the canvas request, this
// one leaves the progress maximum and value as they are.
void Orvane::onSettingUploadRequest(const QString &deviceUUID, const QString &deviceSerialNumber)
{
    if (!m_uploadDialog)
        return;
    m_uploadDialog->setCurrentDevice(m_canvas->getDevice(deviceUUID, deviceSerialNumber));
    m_uploadDialog->show();
}

void Orvane::onCanvasUploadRequest(OVDevice *device, int size)
{
    if (!m_uploadDialog)
        return;
    m_uploadDialog->setCurrentDevice(device);
    // The maximum is set before the progress is reset to 0, so the dialog opens at an empty bar
    // for the new size.
    m_uploadDialog->setMaxProgressSize(size);
    m_uploadDialog->updateUploadProgress(0);
    m_uploadDialog->show();
}

void Orvane::onPluginListChanged(const QString &pluginName, const QString &pluginPath)
{
    if (m_inspector)
        m_inspector->showSelectActionTipsWidget();
    if (m_canvas)
        m_canvas->isPluginHaveBeenDeleted(QString(), pluginName, pluginPath);
}

void Orvane::onPluginRemoved(const QString &pluginName, const QString &pluginPath, bool deleteKey)
{
    onPluginListChanged(pluginName, pluginPath);
    // Both keychain entries a plugin's global settings may sit under.
    if (deleteKey)
        OVController::instance(nullptr, nullptr)->deletePluginKeys(pluginName);
}

// ---- System -------------------------------------------------------------------

void Orvane::connectSystemSignal()
{
    // Qt emits commitDataRequest when the session manager ends the session, for example at logout.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Orvane::onCommitDataRequest);
}

void Orvane::onCommitDataRequest()
{
    // Unless the screen-off setting follows the system, the shown device is told to turn its
    // screen off before the program goes.
    if (Utilities::getScreenOffTime() != kFollowSystemScreenOff) {
        if (OVDevice *device = shownDevice())
            device->sendScreenOffPack();
    }
    // The parentless sub-windows are closed here as well.
    closeSubWindows();
}
