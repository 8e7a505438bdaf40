/*
 * Shows one device's upload as a status line, a progress bar and a close button. setCurrentDevice
 * chooses the device. Its signals are connected on each show, or at once if the dialog is already
 * visible, and the slots here move the bar and the status. The close button stays disabled until a
 * size-limit, success or failure status. Closing before the bar is full cancels the upload unless
 * setSoftwareRelease(true) was called, and closing forgets the device, so setCurrentDevice must be
 * called again before a later show can follow anything.
 */
#include "settings/ovuploaddialog.h"

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/utilities.h"
#include "widgets/windowplacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

} // namespace

OVUploadDialog::OVUploadDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(LanguageUtilities::translated("UploadProfile", QStringLiteral("上传配置")));
    setAttribute(Qt::WA_ShowModal);
    // Fixed size: title and close button only, no maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(400, 120);
    WindowPlacement::placeWhenShown(this);

    m_label = new QLabel(LanguageUtilities::translated("Uploading", QStringLiteral("正在上传")), this);
    m_label->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setFixedHeight(32);
    m_progress->setAlignment(Qt::AlignCenter);
    // No maximum is set here, so the bar keeps QProgressBar's default of 100 until
    // setMaxProgressSize is called.
    m_progress->setMinimum(0);
    m_progress->setValue(0);
    m_closeButton = new QPushButton(LanguageUtilities::translated("Close", QStringLiteral("关闭")), this);
    m_closeButton->setFixedSize(64, 32);
    // Disabled while an upload runs. showStatus enables it only for a final status.
    m_closeButton->setEnabled(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_progress);
    layout->addLayout(buttonRow);
}

// A dialog already on screen follows the new device at once: showing it
// again would not connect it, and its upload would be left unfollowed.
void OVUploadDialog::setCurrentDevice(OVDevice *device)
{
    disconnectDevice();
    m_device = device;
    if (isVisible())
        connectDevice();
}

void OVUploadDialog::setSoftwareRelease(bool release)
{
    m_softwareRelease = release;
}

void OVUploadDialog::connectDevice()
{
    if (!m_device)
        return;
    // UniqueConnection keeps repeated shows and setCurrentDevice calls from connecting any slot
    // twice.
    connect(m_device, &OVDevice::sigExceededLogoSizeLimit, this,
            &OVUploadDialog::exceededLogoSizeLimit, Qt::UniqueConnection);
    connect(m_device, &OVDevice::sigSetUploadProgressMaxSize, this,
            &OVUploadDialog::setMaxProgressSize, Qt::UniqueConnection);
    connect(m_device, &OVDevice::sigUpdateLogoUploadProgress, this,
            &OVUploadDialog::updateUploadProgress, Qt::UniqueConnection);
    connect(m_device, &OVDevice::sigLogoUploaded, this, &OVUploadDialog::uploadFinished,
            Qt::UniqueConnection);
    connect(m_device, &OVDevice::sigLogoUploadError, this, &OVUploadDialog::uploadError,
            Qt::UniqueConnection);
}

void OVUploadDialog::disconnectDevice()
{
    // Removes every connection from the device to this dialog, not only those made in
    // connectDevice.
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
}

void OVUploadDialog::showStatus(const char *key, const QString &defaultText, bool closable)
{
    m_label->setText(LanguageUtilities::translated(key, defaultText));
    m_closeButton->setEnabled(closable);
}

void OVUploadDialog::setMaxProgressSize(int size)
{
    // Each new size starts the bar again at 0.
    m_progress->setValue(0);
    m_progress->setMaximum(size);
    showStatus("Uploading", QStringLiteral("正在上传"), false);
}

// A report that arrives after the keypad's answer must not move the full
// bar back.
void OVUploadDialog::updateUploadProgress(int value)
{
    // Only values strictly above the current value and below the maximum are shown. With maximum
    // 100 and the bar at 60, both 40 and 100 are ignored, so only uploadFinished fills the bar.
    if (value < m_progress->maximum() && value > m_progress->value())
        m_progress->setValue(value);
}

void OVUploadDialog::exceededLogoSizeLimit()
{
    showStatus("FileSizeExceededLimitSize", QStringLiteral("文件大小超出限制"), true);
}

void OVUploadDialog::uploadFinished()
{
    m_progress->setValue(m_progress->maximum());
    showStatus("UploadSuccessful", QStringLiteral("上传成功"), true);
    // Queued with zero delay, so sigUploadFinihed is emitted from the event loop after this slot
    // has returned.
    QTimer::singleShot(0, this, &OVUploadDialog::sigUploadFinihed);
}

void OVUploadDialog::uploadError()
{
    showStatus("FailedToUpload", QStringLiteral("上传失败"), true);
}

void OVUploadDialog::showEvent(QShowEvent *event)
{
    connectDevice();
    // Only the value is reset. The maximum from an earlier upload stays until setMaxProgressSize
    // is called.
    m_progress->setValue(0);
    showStatus("StartUpload", QStringLiteral("开始上传"), false);
    QDialog::showEvent(event);
}

void OVUploadDialog::closeEvent(QCloseEvent *event)
{
    if (!m_softwareRelease && m_device) {
        const int maximum = m_progress->maximum();
        // A bar never given a maximum still has 100, so closing it at 0 cancels. A bar already at
        // its maximum cancels nothing.
        if (maximum > 0 && m_progress->value() != maximum) {
            m_device->cancelUpload();
            if (Utilities::isSupportDisplayLogoAfterUpload(m_device->getCurrentDeviceUUID()))
                m_device->updateUploadLogoState(false, true);
        }
        disconnectDevice();
        m_device = nullptr;
    }
    QDialog::closeEvent(event);
}
