/*
 * Maps a keypad model name to its key-event family through a table built once on first use. From
 * that family it derives whether a key's press and release are both honoured.
 */
#include "devicecanvas/ovkeyeventfamily.h"

#include <QHash>

#include <initializer_list>

OVKeyEventFamily::Family OVKeyEventFamily::of(const QString &model)
{
    // Built on the first call only; C++ makes this function-local static initialisation
    // thread-safe.
    static const QHash<QString, Family> families = [] {
        QHash<QString, Family> table;
        const auto add = [&table](Family family, std::initializer_list<const char *> models) {
            for (const char *model : models)
                table.insert(QString::fromLatin1(model), family);
        };
        add(MappedPressRelease, {"Orvane[Q51V2]", "ZenloPro", "LF-730", "KivoDeviceVision02",
                                 "JRMQ51_D", "JRMQ51-ARA", "TamblinDidaVur", "UQ6"});
        add(MappedClick, {"Orvane[Q51]", "PQN-L6201", "KEBA", "ZP6IN2", "HB47", "Orvane[Q54]"});
        add(Direct, {"Orvane[Q51S]", "ZenloProV2", "UW-371", "WZR-ONE", "NT280",
                     "KivoDeviceVision01", "JRMQ51S-ARA", "PQN-L6203L", "VDR620", "VDR620E",
                     "VDR620R", "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27"});
        add(PageBar, {"L6202L"});
        add(SceneKeyKnob, {"Hesk-YV2", "ZenloProKB"});
        add(FourKnob, {"Hesk-YV4"});
        add(SixKnob, {"Hesk-YV7"});
        add(TwoByThreeKnob, {"Z-618"});
        add(ThreeByFive, {"Orvane[Q64]", "orvaneQ64", "JRMQ64_QZT", "VDR470", "ZP-3", "GW340"});
        add(ModeKeypad, {"Orvane[Q09K]", "UW-482", "Orvane[Q57K]", "Q29"});
        return table;
    }();
    // Matching is exact and case-sensitive, and an unlisted model gets None. A model listed in two
    // add calls keeps the family of the later one.
    return families.value(model, None);
}

bool OVKeyEventFamily::honoursPressAndRelease(const QString &model, int location)
{
    switch (of(model)) {
    case None:
    case MappedPressRelease:
    case FourKnob:
        return true;
    case SixKnob:
        // For "Hesk-YV7", location 3 honours press and release, while location 22 in the button
        // row clicks.
        return !isSixKnobButtonRow(location);
    default:
        return false;
    }
}
