// Opening and closing keypads and lamp-control accessories, and the
// navigation requests forwarded to the view of a device.
#include "devicecanvas/ovactioncanvaswidget.h"

#include <QDebug>

#include <algorithm>

#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "OVCommon/src/utilities.h"

// A view whose device object exists but whose HID handle is closed counts as not connected, and
// without a view getDevice gives null, so the answer is false.
bool OVActionCanvasWidget::isDeviceConnected(const QString &deviceModel,
                                             const QString &serialNumber) const
{
    const OVDevice *device = getDevice(deviceModel, serialNumber);
    return device && device->isHidDeviceOpen();
}

bool OVActionCanvasWidget::isDeviceConnected(int vid, int pid, const QString &serialNumber) const
{
    // The USB id pair is first turned into a model name; the check then runs on that model and
    // serial as above.
    return isDeviceConnected(OVCoreConfiguration::getDeviceByVidPid(vid, pid), serialNumber);
}

bool OVActionCanvasWidget::hasOpenDevice() const
{
    // True as soon as one view has an open device; with no views the answer is false.
    return std::any_of(m_views.cbegin(), m_views.cend(), [](const OVDeviceDisplayWidget *view) {
        const OVDevice *device = view->getCurrentDevice();
        return device && device->isHidDeviceOpen();
    });
}

void OVActionCanvasWidget::onDeviceConnected(int vid, int pid, const QString &serialNumber,
                                             int first, int second)
{
    const QString model = OVCoreConfiguration::getDeviceByVidPid(vid, pid);
    OVDeviceDisplayWidget *view = nullptr;
    // The first view of the same model whose serial is empty (not yet bound to a keypad) or equal
    // is reused. A second keypad of that model with another serial matches no view and gets one of
    // its own.
    for (OVDeviceDisplayWidget *candidate : std::as_const(m_views)) {
        const QString serial = candidate->getCurrentDeviceSerialNumber();
        if (candidate->getCurrentDeviceUUID() == model
            && (serial.isEmpty() || serial == serialNumber)) {
            view = candidate;
            break;
        }
    }
    if (!view) {
        // createDeviceWidget gives null for a model that gets no view; that keypad is then logged
        // and left unopened.
        view = createDeviceWidget(model, serialNumber);
        if (!view) {
            // Ids are printed as four zero-padded hex digits: vid 4660 prints as 1234.
            const QString line = QStringLiteral("Keypad %1:%2 (%3) has no view; not opened")
                                     .arg(vid, 4, 16, QLatin1Char('0'))
                                     .arg(pid, 4, 16, QLatin1Char('0'))
                                     .arg(model);
            qInfo().noquote() << line;
            emit sigPrintLog(line);
            return;
        }
        // A new view stays hidden unless its model is the one currently selected, so plugging in
        // another model does not change what is shown.
        if (Utilities::getCurrentDevice() != model)
            view->hide();
    }
    view->openDevice(vid, pid, serialNumber, first, second);
}

bool OVActionCanvasWidget::onDeviceDisconnected(int vid, int pid, const QString &serialNumber)
{
    OVDeviceDisplayWidget *view =
        viewOf(OVCoreConfiguration::getDeviceByVidPid(vid, pid), serialNumber);
    // False when no view has this model and serial; otherwise whatever closeDevice reports.
    return view ? view->closeDevice() : false;
}

OVDevice *OVActionCanvasWidget::lampDeviceOf(int vid, int pid, const QString &serialNumber) const
{
    // A lamp matches only on vid, pid and serial together.
    for (OVDevice *lamp : m_lampDevices) {
        if (lamp->getVid() == vid && lamp->getPid() == pid
            && lamp->getSerialNumber() == serialNumber)
            return lamp;
    }
    return nullptr;
}

OVDevice *OVActionCanvasWidget::onLampDeviceConnected(int vid, int pid,
                                                      const QString &serialNumber)
{
    // A repeated connect of a listed lamp hands back the open one instead of opening it twice.
    if (OVDevice *open = lampDeviceOf(vid, pid, serialNumber))
        return open;
    auto *lamp = new OVDevice(LanguageUtilities::instance(nullptr), this);
    lamp->setSoftwareUUID(OVCoreConfiguration::getSoftwareUUID());
    lamp->setCurrentDeviceUUID(QString());
    // A lamp that fails to open is never listed, so later lookups and closeAllDeviceConnected do
    // not see it.
    if (!lamp->openHidDevice(vid, pid, serialNumber)) {
        lamp->deleteLater();
        return nullptr;
    }
    m_lampDevices.append(lamp);
    return lamp;
}

bool OVActionCanvasWidget::onLampDeviceDisconnected(int vid, int pid, const QString &serialNumber)
{
    OVDevice *lamp = lampDeviceOf(vid, pid, serialNumber);
    if (!lamp)
        return false;
    // Closed, unlisted, then deleted later; false was returned above for a lamp that was never
    // listed.
    lamp->closeHidDevice();
    m_lampDevices.removeOne(lamp);
    lamp->deleteLater();
    return true;
}

void OVActionCanvasWidget::closeAllDeviceConnected()
{
    // Each view closes its USB device and drops its network client; the lamps are then closed and
    // emptied from the list one at a time.
    for (OVDeviceDisplayWidget *view : std::as_const(m_views)) {
        view->closeDevice();
        view->onTcpClientDisconnected();
    }
    while (!m_lampDevices.isEmpty()) {
        OVDevice *lamp = m_lampDevices.takeFirst();
        lamp->closeHidDevice();
        lamp->deleteLater();
    }
}

void OVActionCanvasWidget::onUsbDeviceConnected(OVDevice *device)
{
    // Listeners hear of the device before its view redraws.
    emit sigDeviceConnected(device);
    refreshDisplay(device);
}

void OVActionCanvasWidget::onUsbDeviceDisconnected(OVDevice *device)
{
    emit sigDeviceDisconnected(device);
}

void OVActionCanvasWidget::refreshDisplay(OVDevice *device)
{
    // This and each navigation request below do nothing when no view holds the device.
    if (OVDeviceDisplayWidget *view = viewOf(device))
        view->refreshDisplay();
}

void OVActionCanvasWidget::displayParentWidget(OVDevice *device, const ActionData &action)
{
    if (OVDeviceDisplayWidget *view = viewOf(device))
        view->displayParentWidget(action);
}

void OVActionCanvasWidget::displayChildWidget(OVDevice *device, const ActionData &action)
{
    if (OVDeviceDisplayWidget *view = viewOf(device))
        view->displayChildWidget(action);
}

void OVActionCanvasWidget::gotoPreviousPage(OVDevice *device)
{
    if (OVDeviceDisplayWidget *view = viewOf(device))
        view->gotoPreviousPage();
}

void OVActionCanvasWidget::gotoNextPage(OVDevice *device)
{
    if (OVDeviceDisplayWidget *view = viewOf(device))
        view->gotoNextPage();
}

void OVActionCanvasWidget::gotoPage(OVDevice *device, int page)
{
    if (OVDeviceDisplayWidget *view = viewOf(device))
        view->gotoPage(page);
}
