/*
 * Maps between device model ids, USB vendor and product ids, and display names, using one ordered
 * table built on first use. The name a model shows depends on the running edition: displayNameOf
 * picks the first branded name the edition supports, else the plain name. getDeviceByVidPid,
 * getSupportedUsbIds and getLargestKeyImageSize all filter through that shown name, so their
 * results change with the edition. Lookups by id scan the table in order and take the first match.
 * Lookups by name also honour an owning edition, which can claim a name shared by two entries.
 */
#include "core/ovcoreconfiguration.h"

#include "OVCommon/src/utilities.h"

#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace {

// getDeviceByVidPid returns this when no supported model matches, and getSupportedUsbIds compares
// against it to drop USB ids the edition does not support.
const char kUnknownDevice[] = "UnknownDevice";

// One device model. Models that share a USB id follow each other in the
// table; the first of them whose display name the edition supports wins.
struct DeviceModel
{
    // Key for findModel and the lookups built on it; findModel returns the first entry with this
    // id.
    QString id;
    // A vendor id of 0 or below keeps the model out of getSupportedUsbIds.
    int vid;
    int pid;
    // The name shown to the user. For keypads that other firms sell under
    // their own names, the name shown when the edition supports none of them.
    QString name;
    // Key grid; -1 x -1 when the model has none.
    int columns;
    int rows;
    // Names other editions list the keypad under; the first one the running
    // edition supports is shown instead of `name`.
    QStringList brandedNames;
    // Further names that map back to this model besides `name`.
    QStringList alsoNamedBy;
    // When set, `name` maps back to this model only in that edition, and
    // there it wins over any other model of the same name.
    QString nameOwnerEdition;
    // When false, getDeviceInfo returns an empty object for the model, while its name and grid
    // size are still reported by the other lookups.
    bool describedByDeviceInfo;
};

// Builds a model with no branded or extra names, no owning edition, and a device-info description.
DeviceModel plain(const char *id, int vid, int pid, const char *name, int columns, int rows)
{
    return {id, vid, pid, name, columns, rows, {}, {}, {}, true};
}

// The table is built by the lambda on the first call and only read afterwards; a function-local
// static is initialised once, even when first calls race. Entry order decides getDeviceByVidPid,
// which returns the first supported entry with a matching USB id.
const std::vector<DeviceModel> &deviceModels()
{
    static const std::vector<DeviceModel> models = [] {
        std::vector<DeviceModel> m;
        // This entry and the next share one USB id. If the edition supports none of this entry's
        // names but does support one of the next entry's branded names, displayNameOf here returns
        // the plain name, that name fails isSupportThisDevice, and the lookup falls through to the
        // next entry.
        m.push_back({"Orvane[Q51]", 0x0483, 0x5750, "Orvane Q51", 5, 3,
                     {"Fennick Dock", "Varnix", "Quillan", "Zenlo Pro", "Stream Hollin LF-730"},
                     // "Zenlo Pro" is the name of its own model and maps back there.
                     {"Fennick Dock", "Varnix", "Quillan", "Stream Hollin LF-730"},
                     {}, true});
        m.push_back({"PQN-L6201", 0x0483, 0x5750, "PQN-L6201", 5, 3,
                     {"Stream Ardel", "LM004", "Lumbra™ VT619"},
                     {"Stream Ardel", "LM004", "Lumbra™ VT619"},
                     {}, true});
        // The name ends with a space, so every string comparison tells it apart from the first
        // entry's name.
        m.push_back(plain("Orvane[Q51V2]", 0x5500, 0x1001, "Orvane Q51 ", 5, 3));
        m.push_back(plain("ZenloPro", 0x0e00, 0x1000, "Zenlo Pro", 5, 3));
        m.push_back(plain("LF-730", 0x0200, 0x1000, "LF-730", 5, 3));
        m.push_back(plain("KivoDeviceVision02", 0x0a00, 0x1000, "Kivo Device V2", 5, 3));
        m.push_back(plain("TamblinDidaVur", 0x0100, 0x1000, "Tamblin Deck One", 5, 3));
        m.push_back(plain("UQ6", 0x3142, 0x0007, "UQ6", 5, 3));
        m.push_back(plain("HB47", 0x0500, 0x1000, "HB47", 5, 3));
        m.push_back(plain("JRMQ51-ARA", 0x0700, 0x1000, "JRMQ51-ARA", 5, 3));
        m.push_back({"JRMQ51_D", 0x0900, 0x1000, "TRM-V-500", 5, 3, {}, {"JRMQ51_D"}, {}, true});
        m.push_back(plain("Orvane[Q51S]", 0x5548, 0x6670, "Orvane Q51S", 6, 3));
        // Shares its USB id with the entry above and is picked only when the edition does not
        // support the name shown for that entry.
        m.push_back({"PQN-L6203L", 0x5548, 0x6670, "GRVMTQNA", 6, 3,
                     {"PQN-LM004"}, {"PQN-LM004"}, {}, true});
        m.push_back(plain("ZenloProV2", 0x0e00, 0x1001, "Zenlo Pro-V2", 6, 3));
        m.push_back(plain("UW-371", 0x0100, 0x1001, "UW-371", 6, 3));
        // The flag is cleared after plain() so getDeviceInfo returns an empty object for this
        // model.
        DeviceModel l6202l = plain("L6202L", 0x5548, 0x6675, "L6202L", 6, 3);
        l6202l.describedByDeviceInfo = false;
        m.push_back(l6202l);
        m.push_back(plain("WZR-ONE", 0x0b00, 0x1000, "WZR-ONE", 6, 3));
        m.push_back(plain("NT280", 0x0c00, 0x1000, "NT280", 6, 3));
        m.push_back(plain("KivoDeviceVision01", 0x0a00, 0x1001, "Kivo Device V1", 6, 3));
        m.push_back(plain("VDR620", 0x5548, 0x6674, "QUORL VDR620", 6, 3));
        m.push_back(plain("VDR620E", 0x0300, 0x1010, "QUORL VDR620E", 6, 3));
        m.push_back(plain("VDR620R", 0x0300, 0x1020, "QUORL VDR620R", 6, 3));
        m.push_back(plain("GW270", 0x0400, 0x1000, "GW270", 6, 3));
        m.push_back(plain("RV06", 0x0500, 0x1001, "RV06", 6, 3));
        m.push_back(plain("OMRU_UQ27", 0x0600, 0x1000, "OMRU UQ27", 6, 3));
        // Same USB id as the entry above, so it is chosen only when the edition does not support
        // the name above but supports this one.
        m.push_back(plain("Pindel_UQ27", 0x0600, 0x1000, "UQ27", 6, 3));
        m.push_back(plain("JRMQ51S-ARA", 0x0700, 0x1001, "JRMQ51S-ARA", 6, 3));
        m.push_back(plain("Hesk-YV2", 0x6602, 0x1000, "Hesk YV2", 4, 3));
        // Shares its USB id with the entry above and has a two-column grid.
        m.push_back(plain("Z-618", 0x6602, 0x1000, "Z-618", 2, 3));
        m.push_back(plain("ZenloProKB", 0x0e00, 0x1002, "Zenlo Pro-KB", 4, 3));
        m.push_back(plain("Hesk-YV4", 0x6602, 0x1001, "Hesk YV4", 5, 3));
        m.push_back(plain("Hesk-YV7", 0x5548, 0x6671, "Hesk YV7", 6, 3));
        m.push_back(plain("Orvane[Q54]", 0x0483, 0x5751, "Orvane Q54", 5, 3));
        // Has no key grid: getDeviceInfoSize gives -1 x -1, and getDeviceInfo reports 0 x 0.
        m.push_back(plain("Orvane[Q58]", 0x33c3, 0x6780, "Orvane Q58", -1, -1));
        // Three columns by five rows, the transposed layout of the 5 x 3 models.
        m.push_back(plain("Orvane[Q64]", 0x5548, 0x6668, "Orvane Q64", 3, 5));
        // The second revision shows the same name; the edition made for it
        // maps the name to it.
        m.push_back({"orvaneQ64", 0x5548, 0x6669, "Orvane Q64", 3, 5, {}, {}, "orvaneQ64", true});
        m.push_back(plain("VDR470", 0x5548, 0x6672, "QUORL VDR470", 3, 5));
        // Shares its USB id with the entry above; the first of the two whose name the edition
        // supports wins.
        m.push_back(plain("ZP-3", 0x5548, 0x6672, "ZP-3", 3, 5));
        m.push_back(plain("GW340", 0x0400, 0x1001, "GW340", 3, 5));
        m.push_back(plain("KEBA", 0x5548, 0x6673, "KEBA", 5, 3));
        m.push_back(plain("ZP6IN2", 0x0100, 0x1004, "ZP6IN2", 5, 3));
        m.push_back(plain("JRMQ64_QZT", 0x0800, 0x1000, "JRMQ64_QZT", 3, 5));
        m.push_back(plain("Orvane[Q09K]", 0x5548, 0x6667, "Orvane Q09K", 4, 3));
        m.push_back(plain("UW-482", 0x0100, 0x1002, "UW-482", 4, 3));
        m.push_back(plain("Orvane[Q57K]", 0x5548, 0x6665, "Orvane Q57K", 4, 3));
        m.push_back(plain("Q29", 0x5548, 0x6666, "Q29", 4, 3));
        m.push_back(plain("Orvane-Q73", 0x80a1, 0x2201, "Orvane Q73", -1, -1));
        DeviceModel sambrex = plain("SAMBREX", 0x0010, 0x0001, "SAMBREX", -1, -1);
        sambrex.describedByDeviceInfo = false;
        m.push_back(sambrex);
        return m;
    }();
    return models;
}

// A linear scan returning a pointer into the static table, which lives for the rest of the
// program, or nullptr for an unknown id.
const DeviceModel *findModel(const QString &deviceId)
{
    for (const DeviceModel &model : deviceModels()) {
        if (model.id == deviceId)
            return &model;
    }
    return nullptr;
}

// Example: a model with branded names A and B and plain name N shows B in an edition that supports
// B but not A, and shows N when the edition supports neither.
QString displayNameOf(const DeviceModel &model)
{
    for (const QString &branded : model.brandedNames) {
        if (OVCoreConfiguration::isSupportThisDevice(branded))
            return branded;
    }
    return model.name;
}

// The match is exact, including case and spaces. brandedNames are not consulted, so a branded name
// maps back only if it is also listed in alsoNamedBy.
bool isNamedBy(const DeviceModel &model, const QString &displayName)
{
    return model.name == displayName || model.alsoNamedBy.contains(displayName);
}

} // namespace

// A USB id that is in the table but whose models the edition does not support also gives the
// unknown id.
QString OVCoreConfiguration::getDeviceByVidPid(int vid, int pid)
{
    for (const DeviceModel &model : deviceModels()) {
        if (model.vid == vid && model.pid == pid && isSupportThisDevice(displayNameOf(model)))
            return model.id;
    }
    return QString::fromLatin1(kUnknownDevice);
}

// Each distinct USB id is tested through getDeviceByVidPid, so an id shared by several models is
// listed if any one of them is supported.
QList<QPair<int, int>> OVCoreConfiguration::getSupportedUsbIds()
{
    QList<QPair<int, int>> ids;
    for (const DeviceModel &model : deviceModels()) {
        const QPair<int, int> id{model.vid, model.pid};
        if (model.vid > 0 && !ids.contains(id)
            && getDeviceByVidPid(model.vid, model.pid) != QLatin1String(kUnknownDevice))
            ids.append(id);
    }
    // The lamp accessory's id is added whatever the edition, unless a keypad entry already yielded
    // the same pair.
    if (!ids.contains(Utilities::getLampControlUsbId()))
        ids.append(Utilities::getLampControlUsbId());
    return ids;
}

// Returns an empty string for an unknown id, otherwise the edition-dependent shown name.
QString OVCoreConfiguration::getDeviceInfoName(QString deviceId)
{
    const DeviceModel *model = findModel(deviceId);
    return model ? displayNameOf(*model) : QString();
}

// Scans the whole table. An entry owned by the running edition returns at once; otherwise the
// first unowned entry with the name is kept, and entries owned by other editions are skipped.
// Example: of two entries showing one name, the second owned by edition E, E gets the second id
// and every other edition gets the first. The result is empty when nothing matches.
QString OVCoreConfiguration::getDeviceByDeviceInfoName(const QString &displayName)
{
    QString found;
    for (const DeviceModel &model : deviceModels()) {
        if (!isNamedBy(model, displayName))
            continue;
        if (model.nameOwnerEdition.isEmpty()) {
            if (found.isEmpty())
                found = model.id;
        } else if (getSoftwareUUID() == model.nameOwnerEdition) {
            return model.id;
        }
    }
    return found;
}

// Columns by rows; -1 x -1 for an unknown id as well as for a model without a grid.
QSize OVCoreConfiguration::getDeviceInfoSize(QString deviceId)
{
    const DeviceModel *model = findModel(deviceId);
    return model ? QSize(model->columns, model->rows) : QSize(-1, -1);
}

// Gives an empty object for unknown ids and for models flagged as not described; otherwise the
// object holds the shown name, the grid size and a type that is 0 here.
QJsonObject OVCoreConfiguration::getDeviceInfo(QString deviceId)
{
    const DeviceModel *model = findModel(deviceId);
    if (!model || !model->describedByDeviceInfo)
        return {};
    // Models without a key grid are described with an empty one.
    const QJsonObject size{{"columns", qMax(0, model->columns)}, {"rows", qMax(0, model->rows)}};
    return QJsonObject{{"name", displayNameOf(*model)}, {"size", size}, {"type", 0}};
}

QSize OVCoreConfiguration::getLargestKeyImageSize()
{
    // Hidden devices count alongside the listed ones, so their key images also set the size.
    const QStringList supported = getSupportDevice() + getHiddenDevices();
    QSize largest(0, 0);
    for (const DeviceModel &model : deviceModels()) {
        if (!supported.contains(displayNameOf(model)))
            continue;
        // expandedTo takes the larger width and the larger height separately, so the result can
        // mix two models: 100 x 60 and 80 x 90 give 100 x 90. The fallback QSize() is -1 x -1,
        // which leaves the running size unchanged.
        for (const char *slotKind : {"Keypad", "Knob", "Information"})
            largest = largest.expandedTo(
                Utilities::getDeviceSize(model.id, QLatin1String(slotKind), QSize()));
    }
    return largest;
}
