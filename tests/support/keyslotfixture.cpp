/*
 * Sets up key-slot tests. begin empties the data folder, recreates the app data location, makes a
 * page and creates an unopened device of kModel. placedSlot builds a slot on that device pointed
 * at the page, and end tears down the device, the profile store and the folder in that order.
 * begin must run before placedSlot, which needs the device.
 */
#include "keyslotfixture.h"

#include <QDir>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace KeySlotFixture {

bool Setup::begin()
{
    TestSupport::clearDataFolder();
    // The folder is recreated because clearing it removes it, and the profile store writes there.
    if (!QDir().mkpath(Utilities::getAppDataLocation()))
        return false;
    page = makePage();
    device = std::make_unique<OVDevice>(nullptr, nullptr);
    device->setCurrentDeviceUUID(kModel);
    // Success is judged by the page name alone; the device is created either way.
    return !page.page.profileName.isEmpty();
}

void Setup::end()
{
    // The device goes before the profile store is released and the folder is emptied.
    device.reset();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

std::unique_ptr<OVActionCanvasLabel> Setup::placedSlot(int location) const
{
    // The slot has no parent and is owned by the returned pointer, but it uses the raw device, so
    // it must not outlive Setup's device.
    auto slot = std::make_unique<OVActionCanvasLabel>(device.get(), nullptr);
    slot->setLocation(location);
    showPage(*slot, page);
    return slot;
}

void showPage(OVActionCanvasLabel &slot, const Page &page)
{
    // Sets the main profile's name and path, then the page's, as the device view does when it
    // shows a page.
    slot.setCurrentMainProfileName(page.main.profileName);
    slot.setCurrentMainProfilePath(page.main.profilePath);
    slot.setCurrentProfileName(page.page.profileName);
    slot.setCurrentProfilePath(page.page.profilePath);
}

} // namespace KeySlotFixture
