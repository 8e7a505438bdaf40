/*
 * Builds the screensaver window on the shared upload window. A combo box of places 1 to 3 serves
 * as its location input, the select button asks for a JPEG or PNG file, and queueUpload turns the
 * checked picture into a Screensaver record for the chosen place. The base class enables and
 * resets the combo box through setLocationEnabled and resetLocation.
 */
#include "settings/ovscreensaverupdatewindow.h"

#include <QComboBox>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/storage/dataformatconversion.h"
#include "settings/ovsetting.h"

namespace {

// Held while a screensaver record is built and queued; the other uploads
// lock mutexes of their own.
QMutex s_uploadMutex;

// Returns an empty string when the resource cannot be opened, which leaves the combo box with its
// plain look.
QString comboBoxStyleSheet()
{
    QFile file(QStringLiteral(":/qss/QComboBox.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

OVScreensaverUpdateWindow::OVScreensaverUpdateWindow(QWidget *parent)
    : OVDeviceUploadWindow(parent)
{
    m_locationBox = new QComboBox;
    m_locationBox->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    m_locationBox->setCurrentIndex(0);
    OVSetting::setUpComboBox(m_locationBox, comboBoxStyleSheet());

    const Texts texts{"UpdateScreensaver", "更新屏保",
                      "ScreensaverPathPlaceholderText", "请输入或选择屏保图片",
                      "SelectScreensaver", "选择屏保",
                      "ScreensaverLocation_", "屏保位置：",
                      "UpdateScreensaver", "更新屏保",
                      "ScreensaverPathPlaceholderText", "请输入或选择屏保图片"};
    buildRows(texts, m_locationBox);
    connect(selectButton(), &QPushButton::clicked, this,
            &OVScreensaverUpdateWindow::selectScreensaver);
}

void OVScreensaverUpdateWindow::selectScreensaver()
{
    choosePicture(translated("SelectScreensaver", "选择屏保"),
                  QStringLiteral("*.jpg *.jpeg *.png"));
}

void OVScreensaverUpdateWindow::queueUpload(const QString &path)
{
    QMutexLocker locker(&s_uploadMutex);
    // The device is read under the lock and can be null if it went away after startUpload's
    // checks.
    OVDevice *device = currentDevice();
    if (!device)
        return;
    ImageStruct record;
    record.type = ImageStruct::Screensaver;
    record.data = DataFormatConversion::imageToBin(path, QImage::Format_RGB16, true, 90.0,
                                                   false, false);
    // Index 0 to 2 becomes place 1 to 3. The finish command follows the record in the same list.
    record.location = m_locationBox->currentIndex() + 1;
    device->appendSendData(QList<ImageStruct>{record, device->getFinishCommand()}, false);
}

void OVScreensaverUpdateWindow::setLocationEnabled(bool enabled)
{
    m_locationBox->setEnabled(enabled);
}

void OVScreensaverUpdateWindow::resetLocation()
{
    m_locationBox->setCurrentIndex(0);
}
