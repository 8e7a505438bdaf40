/*
 * Creates the device link of one keypad view, opens and closes it, and resets the key slots' click
 * state. The constructor makes the OVDevice and the page composer, then forwards the link's
 * signals; several of them are re-emitted with the link as their first argument. openDevice sets
 * the model's packet size before it opens the HID link. closeDevice sends the disconnect command
 * before it closes the link. The event filter sits on the view and on every key slot, and certain
 * presses, releases and drops clear the slots' click state.
 */
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "devicecanvas/ovpagecomposer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QMouseEvent>

#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevice.h"
#include "settings/ovgifdisplayupdatewindow.h"
#include "devicecanvas/ovkeyeventfamily.h"
#include "ovlibrary/ovlibrary.h"
#include "settings/ovscreensaverupdatewindow.h"
#include "OVCommon/src/utilities.h"

OVDeviceDisplayWidget::OVDeviceDisplayWidget(const QString &deviceModel,
                                             const QString &serialNumber, QWidget *parent)
    : QWidget(parent), m_deviceModel(deviceModel), m_serialNumber(serialNumber)
{
    // The link is a child of the view, so it is destroyed with it. Every slot that addSlot builds
    // later gets this same pointer, so the link must exist before initWidget runs.
    m_device = new OVDevice(LanguageUtilities::instance(nullptr), this);
    m_device->setSoftwareUUID(OVCoreConfiguration::getSoftwareUUID());
    m_device->setCurrentDeviceUUID(deviceModel);
    m_pageComposer = new OVPageComposer(this);

    connect(m_device, &OVDevice::sigPrintLog, this, &OVDeviceDisplayWidget::sigPrintLog);
    connect(m_device, &OVDevice::sigSoftwareNotification, this,
            &OVDeviceDisplayWidget::sigSoftwareNotification);
    // These lambdas change the signal's arguments. The link's own signals carry no device, so the
    // view adds m_device as the first argument; the closed-connection string is dropped.
    connect(m_device, &OVDevice::sigWriteThreadHasStarted, this,
            [this] { emit sigWriteThreadHasStarted(m_device); });
    connect(m_device, &OVDevice::sigClosedHidDeviceConnection, this,
            [this](const QString &) { emit sigClosedHidDeviceConnection(m_device); });
    // This uses the default connection type, so an emission from another thread arrives queued on
    // the view's thread.
    connect(m_device, &OVDevice::sigRefreshDisplay, this, &OVDeviceDisplayWidget::refreshDisplay);
    connect(m_device, &OVDevice::sigHandleKeyEvents, this,
            [this](int code, int state) { emit sigHandleKeyEvents(m_device, code, state); });

    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); }"));
    // The view filters its own events too, so a press on its background also clears the slots'
    // click state in eventFilter.
    installEventFilter(this);
}

OVDeviceDisplayWidget::~OVDeviceDisplayWidget()
{
    // A plugin told a key appears is told when it goes.
    sendNotices();
    // The upload windows are top-level windows without a parent.
    if (m_screensaverWindow) {
        // The windows have no parent, so nothing else deletes them; close() hides the window first
        // and deleteLater() frees it once control returns to the event loop.
        m_screensaverWindow->close();
        m_screensaverWindow->deleteLater();
        m_screensaverWindow = nullptr;
    }
    if (m_animatedImageWindow) {
        m_animatedImageWindow->close();
        m_animatedImageWindow->deleteLater();
        m_animatedImageWindow = nullptr;
    }
}

OVDevice *OVDeviceDisplayWidget::openDevice(int vid, int pid, const QString &serialNumber,
                                            int first, int second)
{
    // The link speaks in reports of the model's size and does not know it.
    QString model = m_deviceModel;
    // When the model has no known packet size, the getter returns false and the link keeps the
    // size it already had.
    int packetSize = 0;
    int packetSizePlusOne = 0;
    if (Utilities::getDevicePacketSize(model, packetSize, packetSizePlusOne))
        m_device->setPacketSize(packetSize);
    m_device->openHidDevice(vid, pid, serialNumber, first, second);
    m_device->isHidDeviceOpen();
    return m_device;
}

bool OVDeviceDisplayWidget::closeDevice()
{
    // The disconnect command goes first, while the link is still open to carry it.
    m_device->sendDisconnectCommand();
    m_device->closeHidDevice();
    // True when the link reports closed after the close call.
    return !m_device->isHidDeviceOpen();
}

void OVDeviceDisplayWidget::setSwitchLeftRightWidgetHidden(bool hidden)
{
    // Only the mode keypad layout builds the direction area; for every other model it is null and
    // this call does nothing.
    if (m_directionArea)
        m_directionArea->setHidden(hidden);
}

bool OVDeviceDisplayWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    bool resetSelection = false;
    if (watched == this) {
        // Any button pressed on the view's own surface counts.
        resetSelection = type == QEvent::MouseButtonPress;
    } else if (m_slots.contains(qobject_cast<OVActionCanvasLabel *>(watched))) {
        // The cast to QMouseEvent happens only inside the press and release tests below; a Drop
        // short-circuits the expression first.
        const auto button = [event] { return static_cast<QMouseEvent *>(event)->button(); };
        resetSelection = type == QEvent::Drop
            || (type == QEvent::MouseButtonRelease && button() == Qt::RightButton)
            || (type == QEvent::MouseButtonPress && button() == Qt::LeftButton);
    }
    if (resetSelection)
        resetActionCanvasLabelClickState();
    // The event is never consumed here, so it still reaches its target after the reset.
    return QWidget::eventFilter(watched, event);
}

bool OVDeviceDisplayWidget::isModeKeypad(const QString &deviceModel)
{
    return OVKeyEventFamily::of(deviceModel) == OVKeyEventFamily::ModeKeypad;
}

QString OVDeviceDisplayWidget::coreConfigurationPicture(const QString &fileName)
{
    // For example, "KeyboardKey.png" gives the resource path CoreConfiguration/KeyboardKey.png
    // with the platform's separators, which are backslashes on Windows.
    return QDir::toNativeSeparators(
        OVLibrary::resourcePath(QStringLiteral("CoreConfiguration/") + fileName));
}
