// The Device page of the settings window and what each model shows of it.
#include "settings/ovsetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"

namespace {

// Opened in the browser by the tutorial button on the firmware row.
const char *const kTutorialUrl = "https://forum.orvane.invalid/t/firmware-update";
// The model that gets the DeviceAddress page button; it is also one of the two models shown the
// large-icon box.
const char *const kNetworkedModel = "Orvane[Q54]";

// One item of the screen-off box: its translation key, the text used when there is no translation,
// and the time sent to the device.
struct ScreenOffChoice
{
    const char *key;
    const char *defaultText;
    qint64 milliseconds;
};

// The array order is the box's item order, because box indexes map straight into it; FollowSystem
// must stay last, since kFollowSystemIndex is taken as the last index, and 0 milliseconds stands
// for Never.
const ScreenOffChoice kScreenOffChoices[] = {
    {"1Minute", "1分钟", 60000},      {"5Minute", "5分钟", 300000},
    {"15Minute", "15分钟", 900000},   {"30Minute", "30分钟", 1800000},
    {"1Hour", "1小时", 3600000},      {"2Hour", "2小时", 7200000},
    {"Never", "永不", 0},             {"FollowSystem", "跟随系统", OVDevice::kFollowSystemScreenOff},
};
constexpr int kScreenOffChoiceCount = int(std::size(kScreenOffChoices));
// With the eight entries above, this is index 7.
constexpr int kFollowSystemIndex = kScreenOffChoiceCount - 1;

bool isObsPluginModel(const QString &model)
{
    // Only these models get the Plugins page button and its check box.
    return model == QLatin1String("Orvane[Q09K]") || model == QLatin1String("UW-482");
}

} // namespace

int OVSetting::getRotateIndex()
{
    const int angle = Utilities::getRotationAngle();
    // A saved 90, 180 or 270 maps to 1, 2 or 3; any other angle, such as 0 or 45, shows as Default
    // at index 0.
    return angle == 90 || angle == 180 || angle == 270 ? angle / 90 : 0;
}

int OVSetting::getRotateAngle(int index)
{
    // The inverse of getRotateIndex: 2 gives 180, while 0 or any index outside 1 to 3 gives 0.
    return index >= 1 && index <= 3 ? index * 90 : 0;
}

int OVSetting::getDefaultScreenOffTimeIndex()
{
    const qint64 saved = Utilities::getScreenOffTime();
    // Returns the first entry whose time equals the saved one; for example, 300000 gives 1 and 0
    // gives 6, which is Never.
    for (int index = 0; index < kScreenOffChoiceCount; ++index) {
        if (kScreenOffChoices[index].milliseconds == saved)
            return index;
    }
    // A saved time that is not in the table, say 120000, shows as FollowSystem.
    return kFollowSystemIndex;
}

qint64 OVSetting::getScreenOffTime(int index)
{
    // An index of -1 from a cleared box, or any other index out of range, yields the follow-system
    // value.
    if (index < 0 || index >= kScreenOffChoiceCount)
        return OVDevice::kFollowSystemScreenOff;
    return kScreenOffChoices[index].milliseconds;
}

QWidget *OVSetting::buildDevicePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("DevicePage"));
    page->setStyleSheet(buttonPageStyleSheet());
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Kept as a member so that updateSerialNumberDisplay can change its text later.
    m_serialNumberLabel = rowLabel(QString(), Qt::AlignLeft | Qt::AlignVCenter);
    m_serialNumberLabel->setObjectName(QStringLiteral("SerialNumberLabel"));
    QHBoxLayout *serialRow = settingRow(
        {rowLabel(translated("SerialNumber_", QStringLiteral("序列号："))), m_serialNumberLabel});
    serialRow->setStretchFactor(m_serialNumberLabel, 1);

    auto *firmware = rowLabel(QString(), Qt::AlignLeft | Qt::AlignVCenter);
    QPushButton *update = rowButton(translated("UpdateFirmware", QStringLiteral("更新固件")));
    connect(update, &QPushButton::clicked, this, &OVSetting::updateFirmware);
    QPushButton *tutorial = rowButton(translated("CheckOutTutorial", QStringLiteral("查看教程")));
    connect(tutorial, &QPushButton::clicked, this,
            [] { Utilities::openWebUrl(QLatin1String(kTutorialUrl)); });
    // The four firmware widgets are kept in a list so that they can be hidden together.
    m_firmwareRow = {rowLabel(translated("FirmwareVersion_", QStringLiteral("固件版本："))),
                     firmware, update, tutorial};
    QHBoxLayout *firmwareRow = settingRow({m_firmwareRow[0], firmware, update, tutorial});
    firmwareRow->setStretchFactor(firmware, 2);
    firmwareRow->setStretchFactor(update, 1);
    firmwareRow->setStretchFactor(tutorial, 1);

    m_rotateLabel = rowLabel(translated("Rotate", QStringLiteral("旋转")));
    m_rotateBox = new QComboBox;
    m_rotateBox->setObjectName(QStringLiteral("RotateBox"));
    m_rotateBox->addItems({translated("Default", QStringLiteral("默认")), QStringLiteral("90°"),
                           QStringLiteral("180°"), QStringLiteral("270°")});
    setUpComboBox(m_rotateBox, m_comboBoxStyleSheet);
    // Set before the connect, so the initial selection neither saves an angle nor emits
    // sigDisplayAngleChanged.
    m_rotateBox->setCurrentIndex(getRotateIndex());
    connect(m_rotateBox, &QComboBox::currentIndexChanged, this, &OVSetting::onRotateAngleChanged);
    QHBoxLayout *rotateRow = settingRow({m_rotateLabel, m_rotateBox});
    rotateRow->setStretchFactor(m_rotateBox, 1);

    m_screenOffBox = new QComboBox;
    m_screenOffBox->setObjectName(QStringLiteral("ScreenOffBox"));
    for (const ScreenOffChoice &choice : kScreenOffChoices)
        m_screenOffBox->addItem(translated(choice.key, QString::fromUtf8(choice.defaultText)));
    setUpComboBox(m_screenOffBox, m_comboBoxStyleSheet);
    // Also set before its connect, so building the page sends no screen-off time.
    m_screenOffBox->setCurrentIndex(getDefaultScreenOffTimeIndex());
    // The choice is sent, not saved: the box shows the saved time next start.
    connect(m_screenOffBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { onScreenOffTimeChanged(getScreenOffTime(index)); });
    QHBoxLayout *screenOffRow = settingRow(
        {rowLabel(translated("AutomaticScreenOff_", QStringLiteral("自动熄屏："))), m_screenOffBox});
    screenOffRow->setStretchFactor(m_screenOffBox, 1);

    // Creates m_brightnessLabel and m_brightnessSlider, which the next row needs, so this call
    // must come before it.
    buildBrightnessSlider();
    QHBoxLayout *brightnessRow = settingRow({m_brightnessLabel, m_brightnessSlider});
    brightnessRow->setStretchFactor(m_brightnessSlider, 1);

    m_largeIconBox = new QCheckBox(translated("LargeIcons", QStringLiteral("大图标")));
    m_largeIconBox->setObjectName(QStringLiteral("LargeIconBox"));
    m_largeIconBox->setToolTip(translated(
        "LargeIconsToolTips", QStringLiteral("此设置仅适用于旧款设备，开启后按键图标将放大显示")));
    m_largeIconBox->setFixedHeight(30);
    // Starts from the saved flag; clicked fires only when the user toggles the box, not on
    // setChecked.
    m_largeIconBox->setChecked(Utilities::useLargeIcon());
    connect(m_largeIconBox, &QCheckBox::clicked, this, &OVSetting::clickLargeIconCheckBox);

    m_bootLogoButton = rowButton(QString());
    m_bootLogoButton->setObjectName(QStringLiteral("BootLogoButton"));
    connect(m_bootLogoButton, &QPushButton::clicked, this, &OVSetting::changedLogo);

    auto *column = new QVBoxLayout;
    // The rows are stacked from top to bottom, with the two standalone widgets under them.
    for (QLayout *row : {serialRow, firmwareRow, rotateRow, screenOffRow, brightnessRow})
        column->addLayout(row);
    column->addWidget(m_largeIconBox);
    column->addWidget(m_bootLogoButton);
    centreColumn(page, column);
    return page;
}

void OVSetting::buildBrightnessSlider()
{
    m_brightnessLabel =
        rowLabel(translated("Brightness_", QStringLiteral("亮度：")), Qt::AlignRight | Qt::AlignVCenter);
    m_brightnessSlider = new QSlider(Qt::Horizontal);
    m_brightnessSlider->setObjectName(QStringLiteral("BrightnessSlider"));
    m_brightnessSlider->setRange(0, 100);
    m_brightnessSlider->setSingleStep(1);
    m_brightnessSlider->setFixedHeight(30);
    m_brightnessSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_brightnessSlider->setStyleSheet(m_sliderStyleSheet);
    // actionTriggered fires only for user actions, so setValue from showDeviceBrightness or
    // updateDeviceBrightnessDisplay sends nothing to the keypad.
    connect(m_brightnessSlider, &QSlider::actionTriggered, this,
            &OVSetting::onBrightnessSliderAction);
}

// Dragging and page steps send; single steps and Home or End do not.
void OVSetting::onBrightnessSliderAction(int action)
{
    if (action != QAbstractSlider::SliderPageStepAdd && action != QAbstractSlider::SliderPageStepSub
        && action != QAbstractSlider::SliderMove)
        return;
    if (OVDevice *device = currentDevice())
        device->addAdjustBrightnessPack(m_brightnessSlider->sliderPosition(), false);
    // Emitted even when there is no device.
    emit sigUpdateDeviceBrightnessDisplay();
}

void OVSetting::updateDisplay(QString model)
{
    // These start hidden for every model, and the checks below show only the ones the model
    // supports; nothing here shows the boot-up list again.
    for (QWidget *widget : {static_cast<QWidget *>(m_bootUpList),
                            static_cast<QWidget *>(m_rotateLabel), static_cast<QWidget *>(m_rotateBox),
                            static_cast<QWidget *>(m_largeIconBox),
                            static_cast<QWidget *>(m_bootLogoButton)})
        widget->hide();
    if (model.isEmpty())
        model = Utilities::getCurrentDevice();

    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    // Example: a model on the supported list still has its brightness row hidden under that one
    // edition.
    const bool brightness = Utilities::getSupportAdjustBrightnessDevices().contains(model)
        && edition != QLatin1String("KRAVON_DECK");
    // The slider is filled only when it will be visible.
    if (brightness)
        showDeviceBrightness(model);
    m_brightnessLabel->setVisible(brightness);
    m_brightnessSlider->setVisible(brightness);

    m_rotateLabel->setVisible(model == QLatin1String("TamblinDidaVur"));
    m_rotateBox->setVisible(model == QLatin1String("TamblinDidaVur"));
    m_largeIconBox->setVisible(model == QLatin1String("Orvane[Q51]")
                               || model == QLatin1String(kNetworkedModel));
    const QSize logo = bootLogoResolution(model);
    m_bootLogoButton->setText(
        translated("ReplaceBootLogo", QStringLiteral("更换开机图片"))
        + translated("Resolution", QStringLiteral("（分辨率%1*%2）"))
              .arg(logo.width())
              .arg(logo.height()));
    // Shown only when the model has a still logo row; the text is set either way.
    m_bootLogoButton->setVisible(!logo.isEmpty());

    if (isObsPluginModel(model)) {
        m_importPluginTips->hide();
        // Reads the enabled state stored for the saved current device.
        m_obsPluginBox->setChecked(OVStoreCacheHandler::isPluginEnabled(
            QStringLiteral("OBS Studio"), QStringLiteral("com.nevric.orvane.obsstudio.ovPlugin"),
            Utilities::getCurrentDevice()));
        m_obsPluginBox->show();
        m_pageButtons[PluginsPage]->show();
    } else {
        m_obsPluginBox->hide();
        hidePageButton(PluginsPage);
    }
    if (model == QLatin1String(kNetworkedModel))
        m_pageButtons[DeviceAddressPage]->show();
    else
        hidePageButton(DeviceAddressPage);

    OVDevice *device = currentDevice();
    // Without an open keypad, the label shows a not-detected text in place of a serial number.
    updateSerialNumberDisplay(device && device->isHidDeviceOpen()
                                  ? device->getSerialNumber()
                                  : translated("DeviceNotDetected", QStringLiteral("未检测到设备")));
    for (QWidget *widget : m_firmwareRow)
        widget->hide();
}

// What the open keypad holds, so that the slider never shows one value while
// the keys glow at another; the saved value only without a keypad.
void OVSetting::showDeviceBrightness(const QString &model)
{
    OVDevice *device = currentDevice();
    m_brightnessSlider->setValue(device && device->isHidDeviceOpen()
                                     ? device->getCurrentBrightness()
                                     : Utilities::getDeviceBrightness(
                                           OVCoreConfiguration::getSoftwareUUID(), model));
}

void OVSetting::onRotateAngleChanged(int angleIndex)
{
    // Saves the angle for the index, so index 3 saves 270, then signals with the current device,
    // which may be null.
    Utilities::saveRotationAngle(getRotateAngle(angleIndex));
    emit sigDisplayAngleChanged(currentDevice());
}

void OVSetting::onScreenOffTimeChanged(qint64 time)
{
    // Without a device the choice is simply dropped.
    if (OVDevice *device = currentDevice())
        device->resetScreenOffTimer(time);
}

// The composer reads the flag; the device's view sends its page again.
void OVSetting::clickLargeIconCheckBox(bool checked)
{
    // Saved first, so that the refresh which follows reads the new flag.
    Utilities::saveUseLargeIconFlags(checked);
    if (OVDevice *device = currentDevice()) {
        // Drops queued images drawn at the old icon size before the device is asked for a fresh
        // page.
        device->clearAllData();
        emit device->sigRefreshDisplay();
    }
}

void OVSetting::updateFirmware()
{
    qInfo().noquote() << "updateFirmware" << "the firmware update button was clicked";
}

void OVSetting::updateSerialNumberDisplay(const QString &serialNumber)
{
    // updateDisplay also writes its serial number or not-detected text through this slot.
    m_serialNumberLabel->setText(serialNumber);
}

void OVSetting::updateFirmwareVersionDisplay(const QString &)
{
    for (QWidget *widget : m_firmwareRow)
        widget->hide();
}

void OVSetting::updateDeviceBrightnessDisplay(int deviceBrightness)
{
    // Moves the slider without sending anything, since only actionTriggered sends brightness.
    m_brightnessSlider->setValue(deviceBrightness);
}
