#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

#include "OVCommon/src/ovdatatypes.h"

class OVActionCanvasLabel;
class OVDevice;

// Key slots showing a real page: a main profile and one page made by the
// profile store in the test's private data folder.
namespace KeySlotFixture {

constexpr auto kModel = "TamblinDidaVur";
// Location 8 of that model lies at column 2, row 1.
constexpr int kLocation = 8;
constexpr auto kPosition = "2,1";

struct Page
{
    ProfileData main;
    ProfileData page;
};

// A new main profile of kModel with one page; empty names on failure.
Page makePage();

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
// The action saved under `position` in the page's manifest.json on disk.
QJsonObject savedAction(const Page &page, const QString &position = kPosition);
// A plugin action of `uuid` with two plain states.
ActionData pluginAction(const QString &uuid, const QString &actionId = QString(),
                        const QJsonObject &settings = {});

} // namespace KeySlotFixture
