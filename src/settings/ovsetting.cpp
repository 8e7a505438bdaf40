/*
 * Builds the settings window: a row of checkable tool buttons in an exclusive group, one per page,
 * above the pages placed side by side, of which showPage keeps one visible. The Scene page joins a
 * profile editor to a profile configurator and passes the editor's signals on as the window's own.
 * The Device address page hosts OVDeviceAddress. An Updater window is created alongside; its
 * install signal is passed on, and it is closed and deleted with this window. Each show refreshes
 * the Device page for the model saved as current, and the first show reads the running
 * applications.
 */
#include "settings/ovsetting.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "OVCommon/src/utilities.h"
#include "orvanestore/updater.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/system/utilitiesmac.h"
#include "profilepanel/ovprofileconfigurator.h"
#include "profilepanel/ovprofileeditor.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "settings/customstyleitemdelegate.h"
#include "widgets/ovactionlibrarystyle.h"
#include "settings/ovdeviceaddress.h"
#include "widgets/windowplacement.h"

namespace {

// The current page's button, when checked, takes the page colour rgb(48, 48, 48), so it blends
// into the page below it.
const char *const kWindowStyleSheet =
    "QWidget { background-color: rgb(25, 25, 25); }"
    "QLabel { color: white; background-color: rgb(25, 25, 25); }"
    "QToolButton { color: rgb(150, 150, 150); text-align: left; border: none;"
    " border-top-left-radius: 5px; border-top-right-radius: 5px; }"
    "QToolButton:hover { color: white; background-color: rgb(70, 70, 70); }"
    "QToolButton:checked { color: rgb(230, 230, 230); background-color: rgb(48, 48, 48); }";

const char *const kPlainPageStyleSheet = "QWidget { background-color: rgb(48, 48, 48); }";

// Scrolls vertically only. widgetResizable stretches the content to the area's width; the bar
// appears once the content is taller than the area.
QScrollArea *scrolled(QWidget *content, const QString &styleSheet)
{
    auto *area = new QScrollArea;
    area->setContextMenuPolicy(Qt::NoContextMenu);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setStyleSheet(styleSheet);
    area->setWidget(content);
    return area;
}

} // namespace

OVSetting::OVSetting(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVSetting>(this)
{
    // Read before the pages are built, because the builders hand these sheets to their widgets;
    // the Scene page uses m_scrollAreaStyleSheet, for example.
    m_comboBoxStyleSheet = readStyleSheet(QStringLiteral(":/qss/QComboBox.qss"));
    m_scrollAreaStyleSheet = readStyleSheet(QStringLiteral(":/qss/QScrollArea.qss"));
    m_sliderStyleSheet = readStyleSheet(QStringLiteral(":/qss/QSlider.qss"));

    // Created without a parent. The destructor closes it and schedules its deletion.
    m_updater = new Updater(nullptr);
    connect(m_updater, &Updater::sigStartInstallNewVersion, this,
            &OVSetting::sigStartInstallNewVersion);
    m_updater->hide();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 10, 0, 0);
    buttonRow->setSpacing(0);
    buildPageButtons(buttonRow);
    buttonRow->addStretch();

    // Pages are stored by their Page index, so m_pages, m_pageButtons and the button-group ids
    // line up. showPage, hidePageButton and onToolButtonClicked all rely on that.
    m_pages[GeneralPage] = buildGeneralPage();
    m_pages[DevicePage] = buildDevicePage();
    m_pages[ScenePage] = buildScenePage();
    m_pages[PluginsPage] = buildPluginsPage();
    m_pages[DeviceAddressPage] = buildDeviceAddressPage();
    auto *pageArea = new QHBoxLayout;
    pageArea->setContentsMargins(0, 0, 0, 0);
    pageArea->setSpacing(0);
    pageArea->setAlignment(Qt::AlignCenter);
    // All pages share one layout, and only the visible page takes space, because hidden widgets
    // are left out of the layout.
    for (QWidget *page : m_pages)
        pageArea->addWidget(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttonRow);
    layout->addLayout(pageArea);
    // Until this call every page is visible. It hides all but General and checks General's button.
    showPage(GeneralPage);

    // Drops the parent given to the constructor, so the settings are always a top-level window.
    setParent(nullptr);
    // Without the customize hint Qt adds minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(translated("Setting", QStringLiteral("设置")));
    setFixedSize(700, 540);
    WindowPlacement::placeWhenShown(this);
    setStyleSheet(QLatin1String(kWindowStyleSheet)
                  + readStyleSheet(QStringLiteral(":/qss/QCheckBox.qss")));
}

OVSetting::~OVSetting()
{
    m_updater->close();
    m_updater->deleteLater();
}

QString OVSetting::translated(const char *key, const QString &defaultText)
{
    return Utilities::getCurrentLanguageSceneName(QLatin1String(key), defaultText);
}

// Static so other windows can style their combo boxes the same way. The popup window is made
// frameless and translucent so the style sheet's shape shows. The delegate is parented to the box
// and is deleted with it.
void OVSetting::setUpComboBox(QComboBox *box, const QString &styleSheet)
{
    box->setMaxVisibleItems(10);
    box->setFixedHeight(30);
    box->setItemDelegate(new CustomStyleItemDelegate(box));
    QWidget *popup = box->view()->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    box->setStyleSheet(styleSheet);
}

QString OVSetting::buttonPageStyleSheet()
{
    return QStringLiteral(
        "QWidget { background-color: rgb(48, 48, 48); }"
        "QPushButton { color: white; background-color: rgb(50, 50, 50);"
        " border: 1px solid rgb(122, 122, 122); border-top-left-radius: 5px;"
        " border-top-right-radius: 5px; padding: 2px; outline: none; }"
        "QPushButton:hover { background-color: rgb(70, 70, 70); }"
        "QCheckBox { color: white; outline: none; }");
}

QHBoxLayout *OVSetting::settingRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    return row;
}

QLabel *OVSetting::rowLabel(const QString &text, Qt::Alignment alignment)
{
    auto *label = new QLabel(text);
    label->setFixedHeight(30);
    // An empty alignment leaves the label's default alignment in place.
    if (alignment)
        label->setAlignment(alignment);
    return label;
}

QPushButton *OVSetting::rowButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFixedHeight(30);
    return button;
}

// The stretch added below the column pushes its rows to the top, and the stretches on either side
// centre it horizontally. The layout is installed on `page`, which must not have one yet.
void OVSetting::centreColumn(QWidget *page, QVBoxLayout *column)
{
    column->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addStretch();
    layout->addLayout(column);
    layout->addStretch();
}

void OVSetting::buildPageButtons(QLayout *row)
{
    // kButtons is indexed by Page, so entry i labels page i.
    static const struct { const char *key; const char *defaultText; } kButtons[PageCount] = {
        {"General", "通用"}, {"Device", "设备"}, {"Scene", "场景"},
        {"Plugins", "插件"}, {"DeviceAddress", "设备地址"}};
    m_pageButtonGroup = new QButtonGroup(this);
    m_pageButtonGroup->setExclusive(true);
    for (int page = 0; page < PageCount; ++page) {
        auto *button = new QToolButton(this);
        // The object name is the key plus "PageButton", for example "DevicePageButton".
        button->setObjectName(QLatin1String(kButtons[page].key) + QStringLiteral("PageButton"));
        button->setFixedSize(100, 24);
        button->setText(translated(kButtons[page].key, QString::fromUtf8(kButtons[page].defaultText)));
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this, &OVSetting::onToolButtonClicked);
        // The id in the group is the page index, which onToolButtonClicked reads back.
        m_pageButtonGroup->addButton(button, page);
        m_pageButtons[page] = button;
        row->addWidget(button);
    }
}

void OVSetting::onToolButtonClicked()
{
    // sender() is the clicked button. id() gives -1 for a button outside the group, and that case
    // is ignored.
    const int page = m_pageButtonGroup->id(qobject_cast<QAbstractButton *>(sender()));
    if (page < 0)
        return;
    showPage(Page(page));
    // A key may have changed the brightness since the window was shown.
    if (page == DevicePage && !m_brightnessSlider->isHidden())
        showDeviceBrightness(Utilities::getCurrentDevice());
}

// Checks and shows only `shown`, unchecking and hiding every other page.
void OVSetting::showPage(Page shown)
{
    for (int page = 0; page < PageCount; ++page) {
        m_pageButtons[page]->setChecked(page == shown);
        m_pages[page]->setVisible(page == shown);
    }
}

// A page whose button goes away while it is current hands over to General.
void OVSetting::hidePageButton(Page page)
{
    // When the page is not current it is already hidden; hiding it again keeps it out of view
    // whatever the state.
    const bool wasCurrent = m_pageButtons[page]->isChecked();
    m_pageButtons[page]->hide();
    if (wasCurrent)
        showPage(GeneralPage);
    else
        m_pages[page]->hide();
}

// The editor and configurator are wired both ways. Selecting an item opens it in the configurator,
// deselecting brings back the tips, and an app identifier edited in the configurator goes back to
// the editor. The list is first filled for the model saved as current; initEditProfileWidget
// refills it for another model.
QWidget *OVSetting::buildScenePage()
{
    auto *page = new QWidget;
    page->setStyleSheet(QLatin1String(kPlainPageStyleSheet));
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_profileEditor = new OVProfileEditor;
    m_profileEditor->setFixedWidth(256);
    m_profileEditor->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    using Editor = OVProfileEditor;
    connect(m_profileEditor, &Editor::sigProfileItemPositionChanged, this,
            &OVSetting::sigProfileItemPositionChanged);
    connect(m_profileEditor, &Editor::sigCreateProfile, this, &OVSetting::sigCreateProfile);
    connect(m_profileEditor, &Editor::sigProfileAppIdentifierChanged, this,
            &OVSetting::sigProfileAppIdentifierChanged);
    connect(m_profileEditor, &Editor::sigRenameProfile, this, &OVSetting::sigRenameProfile);
    connect(m_profileEditor, &Editor::sigRemoveProfile, this, &OVSetting::sigRemoveProfile);
    connect(m_profileEditor, &Editor::sigRowsChanged, this, &OVSetting::sigProfileRowsChanged);
    m_profileEditor->initProfileListWidget(Utilities::getCurrentDevice());

    m_profileConfigurator = new OVProfileConfigurator;
    m_profileConfigurator->setFixedWidth(384);
    m_profileConfigurator->showSelectProfileTips();
    using Configurator = OVProfileConfigurator;
    connect(m_profileEditor, &Editor::sigSelectItem, m_profileConfigurator,
            &Configurator::showProfileConfigurator);
    connect(m_profileEditor, &Editor::sigDeselectItem, m_profileConfigurator,
            &Configurator::showSelectProfileTips);
    connect(m_profileConfigurator, &Configurator::sigAppIdentifierChanged, m_profileEditor,
            &Editor::onAppIdentifierChanged);
    connect(m_profileEditor, &Editor::sigConflictReminder, m_profileConfigurator,
            &Configurator::onConflictDetected);

    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);
    // Stretch factors 2 and 3 match the 256 : 384 ratio of the fixed widths.
    layout->addWidget(scrolled(m_profileEditor, m_scrollAreaStyleSheet), 2);
    layout->addWidget(scrolled(m_profileConfigurator, m_scrollAreaStyleSheet), 3);
    return page;
}

QWidget *OVSetting::buildDeviceAddressPage()
{
    auto *page = new QWidget;
    page->setStyleSheet(QLatin1String(kPlainPageStyleSheet));
    m_deviceAddress = new OVDeviceAddress(page);
    m_deviceAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(m_deviceAddress);
    return page;
}

void OVSetting::renameProfile(const ProfileInformation &newProfileInformation)
{
    m_profileEditor->renameProfile(newProfileInformation);
}

// The name change is first emitted on the editor's list. The item's profile information is then
// read back and handed to renameProfile.
void OVSetting::renameScene(QListWidgetItem *item, const QString &name)
{
    emit m_profileEditor->profileList()->sigProfileNameChanged(item, name);
    renameProfile(m_profileEditor->profileInformation(item));
}

void OVSetting::checkForUpdatesInBackground()
{
    // true for the quiet background check, false for the check the user asked for.
    m_updater->checkForUpdates(true);
}

void OVSetting::checkForUpdates()
{
    m_updater->checkForUpdates(false);
}

void OVSetting::closeUpdateWindow()
{
    m_updater->close();
}

void OVSetting::openEditProfileWidget()
{
    // Uses click() rather than showPage, so onToolButtonClicked runs just as it does for a user
    // click. The window is then shown, raised and activated to bring it to the front.
    m_pageButtons[ScenePage]->click();
    show();
    raise();
    activateWindow();
}

void OVSetting::initEditProfileWidget(const QString &device)
{
    m_profileEditor->initProfileListWidget(device);
}

void OVSetting::updateProfileEditWidgetDisplay(const ProfileInformation &profileInformation,
                                               bool isRemove)
{
    m_profileEditor->updateProfileListWidget(profileInformation, isRemove);
}

// Every show brings the Device page up to the model saved as current. The
// running applications are read on the first show, not while the program
// starts: that walks every process and desktop entry.
void OVSetting::showEvent(QShowEvent *event)
{
    updateDisplay(Utilities::getCurrentDevice());
    if (!m_runningApplicationsListed) {
        m_runningApplicationsListed = true;
        m_profileConfigurator->initAppIdentifier(UtilitiesMac::getAllRunningUIProcessInfo());
    }
    QWidget::showEvent(event);
}

bool OVSetting::eventFilter(QObject *watched, QEvent *event)
{
    // Acts only on objects this filter is installed on. A double click on the version label asks
    // for the debugger window, and every event of the Plugins page goes through filterPluginDrop.
    // The base class's answer is returned, so the events still reach their targets.
    if (watched == m_versionLabel && event->type() == QEvent::MouseButtonDblClick)
        emit sigShowDebuggerWindow();
    else if (watched == m_pages[PluginsPage])
        filterPluginDrop(event);
    return QWidget::eventFilter(watched, event);
}

OVDevice *OVSetting::currentDevice() const
{
    // The cast runs on each call, so the result is null when no device is set, when the object is
    // gone, or when it is not an OVDevice.
    return qobject_cast<OVDevice *>(m_device.data());
}

void OVSetting::setCurrentDevice(OVDevice *device)
{
    m_device = device;
}
