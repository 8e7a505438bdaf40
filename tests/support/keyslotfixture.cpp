#include "keyslotfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include "keypadcontrol.h"
#include "ovactioncanvaslabel.h"
#include "ovdevice.h"
#include "ovprofilemanager.h"
#include "utilities.h"
#include "testsupport.h"

namespace KeySlotFixture {

Page makePage()
{
    Page page;
    page.main = OVProfileManager::instance()->createProfile(kModel, QString());
    if (!page.main.profileName.isEmpty())
        page.page = OVProfileManager::instance()->createPageProfile(kModel,
                                                                    page.main.profileName);
    return page;
}

bool Setup::begin()
{
    TestSupport::clearDataFolder();
    if (!QDir().mkpath(Utilities::getAppDataLocation()))
        return false;
    page = makePage();
    device = std::make_unique<OVDevice>(nullptr, nullptr);
    device->setCurrentDeviceUUID(kModel);
    return !page.page.profileName.isEmpty();
}

void Setup::end()
{
    device.reset();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

std::unique_ptr<OVActionCanvasLabel> Setup::placedSlot(int location) const
{
    auto slot = std::make_unique<OVActionCanvasLabel>(device.get(), nullptr);
    slot->setLocation(location);
    showPage(*slot, page);
    return slot;
}

Keypad::~Keypad()
{
    m_control.abort();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    if (m_runtimeChanged)
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
}

bool Keypad::open(OVDevice &device, int waitMs)
{
    const QString serial = QStringLiteral("KEYSLOT01");
    if (!m_runtime.isValid())
        return false;
    // The keypad and this process must agree on the socket folder.
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_runtimeChanged = true;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    if (!KeypadControl::start(m_process, m_runtime.path(), kModel, serial, waitMs)
        || !KeypadControl::connect(
            m_control, m_runtime.path() + "/orvane-keypads/0100_1000_" + serial + ".sock.ctl",
            waitMs))
        return false;
    QString model = kModel;
    int packetSize = 0;
    int packetSizePlusOne = 0;
    if (!Utilities::getDevicePacketSize(model, packetSize, packetSizePlusOne))
        return false;
    device.setPacketSize(packetSize);
    QSignalSpy started(&device, &OVDevice::sigWriteThreadHasStarted);
    device.openHidDevice(0x0100, 0x1000, QString(), -1, -1);
    return started.wait(waitMs) && device.isHidDeviceOpen();
}

QStringList Keypad::commandLog(int waitMs)
{
    return KeypadControl::commandLog(m_control, waitMs);
}

QString Keypad::command(const QString &text, int waitMs)
{
    return KeypadControl::command(m_control, text, waitMs);
}

void showPage(OVActionCanvasLabel &slot, const Page &page)
{
    slot.setCurrentMainProfileName(page.main.profileName);
    slot.setCurrentMainProfilePath(page.main.profilePath);
    slot.setCurrentProfileName(page.page.profileName);
    slot.setCurrentProfilePath(page.page.profilePath);
}

QJsonObject savedAction(const Page &page, const QString &position)
{
    return TestSupport::readManifest(page.page.profilePath)
        .value("Actions").toObject().value(position).toObject();
}

ActionData pluginAction(const QString &uuid, const QString &actionId)
{
    ActionData action;
    action.UUID = uuid;
    action.ActionID = actionId;
    action.Name = QStringLiteral("Test action");
    action.States = QJsonArray{QJsonObject{{"Image", ""}, {"Title", "zero"}},
                               QJsonObject{{"Image", ""}, {"Title", "one"}}};
    return action;
}

} // namespace KeySlotFixture
