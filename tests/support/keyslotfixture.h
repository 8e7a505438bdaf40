#pragma once

#include <memory>

#include "keypagefixture.h"

class OVActionCanvasLabel;
class OVDevice;

// Key slots showing a real page (keypagefixture.h).
namespace KeySlotFixture {

// What each test function starts from: an empty data folder with one page,
// and an unopened device of kModel.
struct Setup
{
    // False when the page could not be made.
    bool begin();
    // Drops the device and the profile store, and empties the data folder.
    void end();
    // A slot of the device at `location`, showing the page.
    std::unique_ptr<OVActionCanvasLabel> placedSlot(int location = kLocation) const;

    Page page;
    std::unique_ptr<OVDevice> device;
};
// Points the slot at the page, as the device view does when it shows it.
void showPage(OVActionCanvasLabel &slot, const Page &page);

} // namespace KeySlotFixture
