/*
 * Answers which device models and USB ids the program serves, and which features each model has.
 * Each capability list is built fresh on every call by joining the same few model groups in a
 * fixed order, so a model added to a group shows up in every list that uses that group. The name
 * checks and the USB id checks are separate: one tests model strings, the other scans a fixed
 * table of vendor and product id pairs.
 */
#include "OVCommon/src/utilities.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

// The 27 models that lead the brightness, device-version and pages lists.
QStringList leadingModels()
{
    return {"Orvane[Q51V2]", "ZenloPro", "Hesk-YV4", "EJ_T400", "LF-730", "KivoDeviceVision02",
            "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D", "Orvane[Q51S]",
            "ZenloProV2", "UW-371", "L6202L", "WZR-ONE", "NT280", "KivoDeviceVision01",
            "PQN-L6203L", "VDR620", "VDR620E", "VDR620R", "GW270", "RV06", "OMRU_UQ27",
            "Pindel_UQ27", "JRMQ51S-ARA"};
}

// Joined into the brightness, device-version and pages lists, always right after or near the
// leading models.
QStringList yv2FamilyModels()
{
    return {"Hesk-YV2", "GW21YV2", "WZR-TWO", "Hesk-YV2E", "VDR07", "VDR07E", "VDR07R",
            "ZenloProKB", "Z-618", "HB82", "Hesk-YV7"};
}

// Also holds KEBA and ZP6IN2, so every list that joins this group covers them too.
QStringList verticalModels()
{
    return {"Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3", "GW340", "KEBA", "ZP6IN2",
            "JRMQ64_QZT"};
}

// Known models that can neither adjust brightness nor show the logo after an upload.
QStringList modelsWithoutBrightness()
{
    return {"Orvane[Q51]", "PQN-L6201", "Orvane[Q54]", "Orvane[Q58]", "Orvane[Q09K]", "UW-482",
            "Orvane[Q57K]", "Q29", "Orvane-Q73", "SAMBREX", "GW14R2", "WP3307"};
}

// One vendor and product id pair, compared only as a whole.
struct UsbId
{
    int vid;
    int pid;
};

// Scanned linearly by isSoftwareSupportDevice(vid, pid); a pair matches only when both numbers are
// equal, and the order of entries does not matter.
constexpr UsbId kServedUsbIds[] = {
    {0x0100, 0x1000}, {0x0100, 0x1001}, {0x0100, 0x1002}, {0x0100, 0x1003}, {0x0100, 0x1004},
    {0x0200, 0x1000},
    {0x0300, 0x1001}, {0x0300, 0x1002}, {0x0300, 0x1003}, {0x0300, 0x1010}, {0x0300, 0x1020},
    {0x0400, 0x1000}, {0x0400, 0x1001},
    {0x0483, 0x5750}, {0x0483, 0x5751},
    {0x0500, 0x1000}, {0x0500, 0x1001}, {0x0500, 0x1002},
    {0x0600, 0x1000},
    {0x0700, 0x1000}, {0x0700, 0x1001},
    {0x0800, 0x1000},
    {0x0900, 0x1000},
    {0x0a00, 0x1000}, {0x0a00, 0x1001},
    {0x0b00, 0x1000}, {0x0b00, 0x1001},
    {0x0c00, 0x1000},
    {0x0e00, 0x1000}, {0x0e00, 0x1001}, {0x0e00, 0x1002},
    {0x3142, 0x0007},
    {0x33c3, 0x6780},
    {0x5500, 0x1001},
    {0x5548, 0x6665}, {0x5548, 0x6666}, {0x5548, 0x6667}, {0x5548, 0x6668}, {0x5548, 0x6669},
    {0x5548, 0x6670}, {0x5548, 0x6671}, {0x5548, 0x6672}, {0x5548, 0x6673}, {0x5548, 0x6674},
    {0x6602, 0x1000}, {0x6602, 0x1001}, {0x6602, 0x1002},
    {0x6603, 0x0001},
    {0x80a1, 0x2201},
};

// This pair also appears in kServedUsbIds, so the lamp control device counts as served as well.
constexpr UsbId kLampControlUsbId{0x6603, 0x0001};

} // namespace

bool Utilities::isSupportDisplayLogoAfterUpload(const QString &deviceId)
{
    // Uses the same membership test as brightness, so a model gains logo display exactly when it
    // joins one of the three brightness groups.
    return getSupportAdjustBrightnessDevices().contains(deviceId);
}

QStringList Utilities::getSupportAdjustBrightnessDevices()
{
    // 27 leading, 8 vertical and 11 family models, 46 names in all.
    return leadingModels() + verticalModels() + yv2FamilyModels();
}

QStringList Utilities::getSupportGetDeviceVersionDevices()
{
    // Adds Orvane[Q58] and five models from the no-brightness group to the brightness groups; the
    // other no-brightness models are left out.
    return leadingModels() + yv2FamilyModels() + QStringList{"Orvane[Q58]"} + verticalModels()
           + QStringList{"Orvane[Q09K]", "GW14R2", "UW-482", "Orvane[Q57K]", "Q29"};
}

QStringList Utilities::getSupportPagesDevices()
{
    // The only list that holds Orvane[Q51], PQN-L6201 and SAMBREX besides the no-brightness group.
    return QStringList{"Orvane[Q51]", "PQN-L6201"} + leadingModels() + yv2FamilyModels()
           + verticalModels() + QStringList{"SAMBREX"};
}

bool Utilities::isSoftwareSupportDevice(const QString &deviceId)
{
    // A model counts as supported when it is in the brightness list or in the no-brightness group;
    // the comparison is exact and case-sensitive.
    return getSupportAdjustBrightnessDevices().contains(deviceId)
           || modelsWithoutBrightness().contains(deviceId);
}

bool Utilities::isSoftwareSupportDevice(int vid, int pid)
{
    return std::any_of(std::begin(kServedUsbIds), std::end(kServedUsbIds),
                       [=](const UsbId &id) { return id.vid == vid && id.pid == pid; });
}

QPair<int, int> Utilities::getLampControlUsbId()
{
    return {kLampControlUsbId.vid, kLampControlUsbId.pid};
}

bool Utilities::isLampControlDevice(int vid, int pid)
{
    return vid == kLampControlUsbId.vid && pid == kLampControlUsbId.pid;
}
