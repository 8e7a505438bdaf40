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

Keypad::~Keypad() = default;

bool Keypad::open(OVDevice &device, int waitMs)
{
    const QString serial = QStringLiteral("KEYSLOT01");
    return m_session.start(kModel, 0x0100, 0x1000, serial, waitMs)
        && KeypadControl::Session::openDevice(
               &device, kModel, [&device] { device.openHidDevice(0x0100, 0x1000, QString(), -1, -1); },
               waitMs);
}

QStringList Keypad::commandLog(int waitMs)
{
    return KeypadControl::commandLog(m_session.control, waitMs);
}

QString Keypad::command(const QString &text, int waitMs)
{
    return KeypadControl::command(m_session.control, text, waitMs);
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

ActionData pluginAction(const QString &uuid, const QString &actionId,
                        const QJsonObject &settings)
{
    ActionData action;
    action.UUID = uuid;
    action.ActionID = actionId;
    action.Settings = settings;
    action.Name = QStringLiteral("Test action");
    action.States = QJsonArray{QJsonObject{{"Image", ""}, {"Title", "zero"}},
                               QJsonObject{{"Image", ""}, {"Title", "one"}}};
    return action;
}

} // namespace KeySlotFixture
