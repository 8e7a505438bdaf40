#include "settings/ovsetting.h"

#include <QButtonGroup>
#include <QFile>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/system/utilitiesmac.h"
#include "profilepanel/ovprofileconfigurator.h"
#include "profilepanel/ovprofileeditor.h"
#include "settings/ovdeviceaddress.h"
#include "profiles/ovprofilemanager.h"

OVSetting::OVSetting(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVSetting>(this)
{
    m_pageButtons = new QButtonGroup(this);
    m_pageButtons->setExclusive(true);
    m_pages = new QStackedWidget(this);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 10, 0, 0);
    buttonRow->setSpacing(0);
    addPage("Scene", "场景", buildScenePage());
    addPage("DeviceAddress", "设备地址", buildDeviceAddressPage());
    for (QAbstractButton *button : m_pageButtons->buttons())
        buttonRow->addWidget(button);
    buttonRow->addStretch();
    m_sceneButton = static_cast<QToolButton *>(m_pageButtons->buttons().first());
    m_sceneButton->setChecked(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttonRow);
    layout->addWidget(m_pages, 1);
    resize(800, 560);
}

void OVSetting::addPage(const char *key, const char *defaultText, QWidget *page)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(key) + QStringLiteral("PageButton"));
    button->setFixedSize(100, 24);
    button->setCheckable(true);
    button->setText(Utilities::getCurrentLanguageSceneName(QLatin1String(key),
                                                           QString::fromUtf8(defaultText)));
    m_pageButtons->addButton(button);
    m_pages->addWidget(page);
    connect(button, &QToolButton::clicked, m_pages, [this, page] { m_pages->setCurrentWidget(page); });
}

namespace {

QScrollArea *scrolled(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setContextMenuPolicy(Qt::NoContextMenu);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    QFile sheet(QStringLiteral(":/qss/QScrollArea.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        area->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    area->setWidget(content);
    return area;
}

} // namespace

QWidget *OVSetting::buildScenePage()
{
    auto *page = new QWidget;
    page->setStyleSheet(QStringLiteral("QWidget { background-color: rgb(48, 48, 48); }"));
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
    layout->addWidget(scrolled(m_profileEditor), 2);
    layout->addWidget(scrolled(m_profileConfigurator), 3);
    return page;
}

QWidget *OVSetting::buildDeviceAddressPage()
{
    auto *page = new QWidget;
    page->setStyleSheet(QStringLiteral("QWidget { background-color: rgb(48, 48, 48); }"));
    m_deviceAddress = new OVDeviceAddress(page);
    m_deviceAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(m_deviceAddress);
    return page;
}

void OVSetting::renameProfile(const ProfileInformation &information)
{
    if (OVProfileEditor *editor = OVProfileEditor::getInstance())
        editor->renameProfile(information);
}

void OVSetting::checkForUpdatesInBackground()
{
    // No updater is built into this window yet.
}

void OVSetting::closeUpdateWindow()
{
    // No update window is built into this window yet.
}

void OVSetting::openEditProfileWidget()
{
    m_sceneButton->click();
    show();
    raise();
    activateWindow();
}

void OVSetting::initEditProfileWidget(const QString &model)
{
    m_profileEditor->initProfileListWidget(model);
}

void OVSetting::updateProfileEditWidgetDisplay(const ProfileInformation &information, bool remove)
{
    m_profileEditor->updateProfileListWidget(information, remove);
}

// The running applications are read when the window is first shown, not
// while the program starts: that walks every process and desktop entry.
void OVSetting::showEvent(QShowEvent *event)
{
    if (!m_runningApplicationsListed) {
        m_runningApplicationsListed = true;
        m_profileConfigurator->initAppIdentifier(UtilitiesMac::getAllRunningUIProcessInfo());
    }
    QWidget::showEvent(event);
}

OVDevice *OVSetting::currentDevice() const
{
    return qobject_cast<OVDevice *>(m_device.data());
}

void OVSetting::setCurrentDevice(OVDevice *device)
{
    m_device = device;
}

void OVSetting::updateDisplay(QString model)
{
    m_model = std::move(model);
}
