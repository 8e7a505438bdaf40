/*
 * Checks the device-model lookups of OVCoreConfiguration: identifier to display name, grid size
 * and JSON info; display name back to identifier; vid/pid pair to identifier; and the largest key
 * image size. Every result depends on the edition, so each test first forces one with
 * overrideBuildIdForTesting, and cleanup drops that override again. Most checks are data-driven: a
 * _data slot fills rows and its partner fetches one row per run. The round-trip test instead walks
 * every build id in kAllBuildIds within one run. For each edition it links the supported and
 * hidden names to the forward and reverse lookups.
 */
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

#include <iterator>

#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/utilities.h"

namespace {

// Identifier that getDeviceByVidPid reports when no model matches. Fed back in as a model
// identifier, it must find no row, like any other unknown string.
const QString kUnknown = QStringLiteral("UnknownDevice");

// Build ids of every edition, in the order they are compared.
const QStringList kAllBuildIds = {
    "ORVANE", "ORVANE_KXM", "ORVANE_OMRU", "ORVANE_Merivah", "ORVANE_QZT", "ORVANE_DORNIS",
    "ORVANE_Q64", "ORVANE_ZP_3", "ORVANE_Z_618", "Control_Vestra", "Control_Yarvel",
    "Lumbra_Vantis_Stream_Interface", "Kindrel_Streaming_Deck", "Fennick_Dock",
    "Quelfar_Varnix", "Quillan_Dock", "Zenlo_Pro", "ORVANE_QUORL", "ORVANE_QUORL_zh_CN",
    "ORVANE_QUORL_ru", "Cadmira_Zizi", "nenora_Control_Yarvel", "Trusk_Deck", "ORVANE_ZP6IN2",
    "ORVANE_Pindel", "KRAVON_DECK", "Fellmark_Stream_Hollin", "QOLEV_DECK",
    "Velka_Mode_Controller", "WZR_ONE", "Stream_Ardel_NT280", "ORBIQ_Studio_Controller",
    "SAMBREX", "L6202L_Control_Panel", "ORVANE_QUORL_Test"};

} // namespace

// Slots run in declaration order. Every test slot sets its own edition, so none depends on what an
// earlier test left behind.
class TestDeviceModelRegistry : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and after each data row, so an override never
    // leaks into the next row.
    void cleanup();
    void everyModelRow_data();
    void everyModelRow();
    void identifiersOutsideTable_data();
    void identifiersOutsideTable();
    void usbIdPerEdition_data();
    void usbIdPerEdition();
    void brandedDisplayNames_data();
    void brandedDisplayNames();
    void displayNameMapsBack_data();
    void displayNameMapsBack();
    void everyEditionDeviceNameRoundTrips();
    void largestKeyImagePerEdition_data();
    void largestKeyImagePerEdition();
};

void TestDeviceModelRegistry::cleanup()
{
    // An empty id clears the override, so the getters go back to the edition the binary was built
    // for.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
}

// Builds one row per model identifier, holding the values seen under Cadmira_Zizi. The row count
// is pinned below, so a lost or extra row fails at once.
void TestDeviceModelRegistry::everyModelRow_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    // Width is the column count and height the row count, as the JSON check reads them. {-1, -1}
    // marks a model without a known grid, such as Orvane[Q58], Orvane-Q73 and SAMBREX.
    QTest::addColumn<QSize>("grid");
    // Equal to id except where two models share a name: orvaneQ64 shows as "Orvane Q64", which
    // under Cadmira_Zizi maps back to Orvane[Q64].
    QTest::addColumn<QString>("nameMapsBackTo");
    // False for L6202L and SAMBREX. Their name lookups still work and their sizes match the table,
    // but getDeviceInfo returns an empty object for them.
    QTest::addColumn<bool>("describedByDeviceInfo");

    // Shown as in an edition that supports none of the branded names.
    const struct
    {
        const char *id;
        const char *name;
        QSize grid;
        const char *mapsBackTo;
        bool describedByInfo;
    } rows[] = {
        {"Orvane[Q51]", "Orvane Q51", {5, 3}, "Orvane[Q51]", true},
        {"PQN-L6201", "PQN-L6201", {5, 3}, "PQN-L6201", true},
        {"Orvane[Q51V2]", "Orvane Q51 ", {5, 3}, "Orvane[Q51V2]", true},
        {"ZenloPro", "Zenlo Pro", {5, 3}, "ZenloPro", true},
        {"LF-730", "LF-730", {5, 3}, "LF-730", true},
        {"KivoDeviceVision02", "Kivo Device V2", {5, 3}, "KivoDeviceVision02", true},
        {"TamblinDidaVur", "Tamblin Deck One", {5, 3}, "TamblinDidaVur", true},
        {"UQ6", "UQ6", {5, 3}, "UQ6", true},
        {"HB47", "HB47", {5, 3}, "HB47", true},
        {"JRMQ51-ARA", "JRMQ51-ARA", {5, 3}, "JRMQ51-ARA", true},
        {"JRMQ51_D", "TRM-V-500", {5, 3}, "JRMQ51_D", true},
        {"Orvane[Q51S]", "Orvane Q51S", {6, 3}, "Orvane[Q51S]", true},
        {"PQN-L6203L", "GRVMTQNA", {6, 3}, "PQN-L6203L", true},
        {"ZenloProV2", "Zenlo Pro-V2", {6, 3}, "ZenloProV2", true},
        {"UW-371", "UW-371", {6, 3}, "UW-371", true},
        {"L6202L", "L6202L", {6, 3}, "L6202L", false},
        {"WZR-ONE", "WZR-ONE", {6, 3}, "WZR-ONE", true},
        {"NT280", "NT280", {6, 3}, "NT280", true},
        {"KivoDeviceVision01", "Kivo Device V1", {6, 3}, "KivoDeviceVision01", true},
        {"VDR620", "QUORL VDR620", {6, 3}, "VDR620", true},
        {"VDR620E", "QUORL VDR620E", {6, 3}, "VDR620E", true},
        {"VDR620R", "QUORL VDR620R", {6, 3}, "VDR620R", true},
        {"GW270", "GW270", {6, 3}, "GW270", true},
        {"RV06", "RV06", {6, 3}, "RV06", true},
        {"OMRU_UQ27", "OMRU UQ27", {6, 3}, "OMRU_UQ27", true},
        {"Pindel_UQ27", "UQ27", {6, 3}, "Pindel_UQ27", true},
        {"JRMQ51S-ARA", "JRMQ51S-ARA", {6, 3}, "JRMQ51S-ARA", true},
        {"Hesk-YV2", "Hesk YV2", {4, 3}, "Hesk-YV2", true},
        {"Z-618", "Z-618", {2, 3}, "Z-618", true},
        {"ZenloProKB", "Zenlo Pro-KB", {4, 3}, "ZenloProKB", true},
        {"Hesk-YV4", "Hesk YV4", {5, 3}, "Hesk-YV4", true},
        {"Hesk-YV7", "Hesk YV7", {6, 3}, "Hesk-YV7", true},
        {"Orvane[Q54]", "Orvane Q54", {5, 3}, "Orvane[Q54]", true},
        {"Orvane[Q58]", "Orvane Q58", {-1, -1}, "Orvane[Q58]", true},
        {"Orvane[Q64]", "Orvane Q64", {3, 5}, "Orvane[Q64]", true},
        // Outside its own edition the shared name belongs to the first revision.
        {"orvaneQ64", "Orvane Q64", {3, 5}, "Orvane[Q64]", true},
        {"VDR470", "QUORL VDR470", {3, 5}, "VDR470", true},
        {"ZP-3", "ZP-3", {3, 5}, "ZP-3", true},
        {"GW340", "GW340", {3, 5}, "GW340", true},
        {"KEBA", "KEBA", {5, 3}, "KEBA", true},
        {"ZP6IN2", "ZP6IN2", {5, 3}, "ZP6IN2", true},
        {"JRMQ64_QZT", "JRMQ64_QZT", {3, 5}, "JRMQ64_QZT", true},
        {"Orvane[Q09K]", "Orvane Q09K", {4, 3}, "Orvane[Q09K]", true},
        {"UW-482", "UW-482", {4, 3}, "UW-482", true},
        {"Orvane[Q57K]", "Orvane Q57K", {4, 3}, "Orvane[Q57K]", true},
        {"Q29", "Q29", {4, 3}, "Q29", true},
        {"Orvane-Q73", "Orvane Q73", {-1, -1}, "Orvane-Q73", true},
        {"SAMBREX", "SAMBREX", {-1, -1}, "SAMBREX", false},
    };
    // std::size counts the array elements. A QCOMPARE failing here fails the data slot, so adding
    // or removing a row without updating 48 is caught.
    QCOMPARE(std::size(rows), size_t(48));
    for (const auto &row : rows) {
        // The identifier doubles as the row tag, so a failure names the model.
        QTest::newRow(row.id) << QString(row.id) << QString(row.name) << row.grid
                              << QString(row.mapsBackTo) << row.describedByInfo;
    }
}

void TestDeviceModelRegistry::everyModelRow()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QSize, grid);
    QFETCH(QString, nameMapsBackTo);
    QFETCH(bool, describedByDeviceInfo);
    // Cadmira_Zizi lists only "Tamblin Deck One", so table names stay unbranded. For example,
    // PQN-L6201 stays "PQN-L6201" instead of "Stream Ardel" as under Control_Vestra.
    OVCoreConfiguration::overrideBuildIdForTesting("Cadmira_Zizi");

    QCOMPARE(OVCoreConfiguration::getDeviceInfoName(id), name);
    QCOMPARE(OVCoreConfiguration::getDeviceInfoSize(id), grid);
    // The reverse lookup uses the expected name, not the id, so shared names resolve to
    // nameMapsBackTo: "Orvane Q64" yields Orvane[Q64] for both Q64 rows.
    QCOMPARE(OVCoreConfiguration::getDeviceByDeviceInfoName(name), nameMapsBackTo);
    // Every model the registry knows is one the application serves.
    QVERIFY(Utilities::isSoftwareSupportDevice(id));

    const QJsonObject info = OVCoreConfiguration::getDeviceInfo(id);
    // Models without an info object skip the JSON comparison; only the empty result is required of
    // them.
    if (!describedByDeviceInfo) {
        QVERIFY(info.isEmpty());
        return;
    }
    // Negative grid sizes are reported as 0. So Orvane[Q58] with {-1, -1} expects columns 0 and
    // rows 0, while Orvane[Q64] with {3, 5} expects columns 3 and rows 5. The type is 0 for every
    // described model.
    const QJsonObject expected{{"name", name},
                               {"size", QJsonObject{{"columns", qMax(0, grid.width())},
                                                    {"rows", qMax(0, grid.height())}}},
                               {"type", 0}};
    // QJsonObject equality covers all keys, so an extra or missing field fails just like a wrong
    // value.
    QCOMPARE(info, expected);
}

// Each row is a string that must match no identifier. Lookups are exact, so a changed letter case,
// a trailing blank or a display name in place of the identifier all miss.
void TestDeviceModelRegistry::identifiersOutsideTable_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("unknown device") << kUnknown;
    QTest::newRow("empty") << QString();
    QTest::newRow("model without USB id") << QStringLiteral("VDR07");
    QTest::newRow("other letter case") << QStringLiteral("orvane[q51]");
    QTest::newRow("trailing blank") << QStringLiteral("Orvane[Q51] ");
    QTest::newRow("display name, not identifier") << QStringLiteral("Tamblin Deck One");
}

void TestDeviceModelRegistry::identifiersOutsideTable()
{
    QFETCH(QString, id);
    OVCoreConfiguration::overrideBuildIdForTesting("ORVANE");
    // A miss yields an empty name, size {-1, -1} and an empty info object. The size alone cannot
    // tell an unknown identifier from a known model without a grid, such as Orvane[Q58].
    QCOMPARE(OVCoreConfiguration::getDeviceInfoName(id), QString());
    QCOMPARE(OVCoreConfiguration::getDeviceInfoSize(id), QSize(-1, -1));
    QVERIFY(OVCoreConfiguration::getDeviceInfo(id).isEmpty());
}

// Several models share one vid/pid pair, and the edition decides which one the pair resolves to.
// For example, 0x5548/0x6670 gives Orvane[Q51S] under ORVANE and PQN-L6203L under Control_Yarvel
// and Kindrel_Streaming_Deck. It gives UnknownDevice under Cadmira_Zizi, which serves none of
// them. A match needs both ids in their places, as the swapped-id and changed-pid rows show.
void TestDeviceModelRegistry::usbIdPerEdition_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("expected");

    const struct
    {
        // A pair also resolves to a model the edition only hides: 0x0483/0x5750 gives Orvane[Q51]
        // under ORVANE, whose hidden list holds "Orvane Q51".
        const char *tag;
        const char *buildId;
        int vid;
        int pid;
        // The identifier the pair must resolve to. "UnknownDevice", not an empty string, marks no
        // match.
        const char *expected;
    } rows[] = {
        {"Cadmira: its own keypad", "Cadmira_Zizi", 0x0100, 0x1000, "TamblinDidaVur"},
        {"Cadmira: same vendor, other product", "Cadmira_Zizi", 0x0100, 0x1001, "UnknownDevice"},
        {"Cadmira: ids swapped", "Cadmira_Zizi", 0x1000, 0x0100, "UnknownDevice"},
        {"Cadmira: shared id, neither supported", "Cadmira_Zizi", 0x0483, 0x5750, "UnknownDevice"},
        {"Cadmira: second shared id", "Cadmira_Zizi", 0x5548, 0x6670, "UnknownDevice"},
        {"Cadmira: SAMBREX not supported", "Cadmira_Zizi", 0x0010, 0x0001, "UnknownDevice"},
        {"Nevric: Q51 hidden", "ORVANE", 0x0483, 0x5750, "Orvane[Q51]"},
        {"Nevric: Q51 revision", "ORVANE", 0x5500, 0x1001, "Orvane[Q51V2]"},
        {"Nevric: Q51S before PQN", "ORVANE", 0x5548, 0x6670, "Orvane[Q51S]"},
        {"Nevric: YV2 before Z-618", "ORVANE", 0x6602, 0x1000, "Hesk-YV2"},
        {"Nevric: VDR470/ZP-3 neither", "ORVANE", 0x5548, 0x6672, "UnknownDevice"},
        {"Nevric: Q64", "ORVANE", 0x5548, 0x6668, "Orvane[Q64]"},
        {"Nevric: second Q64", "ORVANE", 0x5548, 0x6669, "orvaneQ64"},
        {"Nevric: vendor alone", "ORVANE", 0x0483, 0x5752, "UnknownDevice"},
        {"Nevric: zero ids", "ORVANE", 0, 0, "UnknownDevice"},
        {"LM004: Q51 id", "Control_Yarvel", 0x0483, 0x5750, "PQN-L6201"},
        {"LM004: Q51S id", "Control_Yarvel", 0x5548, 0x6670, "PQN-L6203L"},
        {"Stream Ardel: Q51 id", "Control_Vestra", 0x0483, 0x5750, "PQN-L6201"},
        {"VT619: Q51 id", "Lumbra_Vantis_Stream_Interface", 0x0483, 0x5750, "PQN-L6201"},
        {"Kindrel: Q51S id", "Kindrel_Streaming_Deck", 0x5548, 0x6670, "PQN-L6203L"},
        {"Kindrel: Q51 id", "Kindrel_Streaming_Deck", 0x0483, 0x5750, "UnknownDevice"},
        {"Fennick: Q51 id", "Fennick_Dock", 0x0483, 0x5750, "Orvane[Q51]"},
        {"Quelfar: Q51 id", "Quelfar_Varnix", 0x0483, 0x5750, "Orvane[Q51]"},
        {"Quillan: Q51 id", "Quillan_Dock", 0x0483, 0x5750, "Orvane[Q51]"},
        {"BRUNAX: Q51 id", "Zenlo_Pro", 0x0483, 0x5750, "Orvane[Q51]"},
        {"BRUNAX: Zenlo Pro", "Zenlo_Pro", 0x0e00, 0x1000, "ZenloPro"},
        {"BRUNAX: Zenlo Pro-KB", "Zenlo_Pro", 0x0e00, 0x1002, "ZenloProKB"},
        {"Fellmark: Q51 id", "Fellmark_Stream_Hollin", 0x0483, 0x5750, "UnknownDevice"},
        {"Fellmark: LF-730", "Fellmark_Stream_Hollin", 0x0200, 0x1000, "LF-730"},
        {"orvaneQ64: first Q64", "ORVANE_Q64", 0x5548, 0x6668, "Orvane[Q64]"},
        {"orvaneQ64: second Q64", "ORVANE_Q64", 0x5548, 0x6669, "orvaneQ64"},
        {"ZP-3: second of shared", "ORVANE_ZP_3", 0x5548, 0x6672, "ZP-3"},
        {"QUORL: VDR470 hidden", "ORVANE_QUORL", 0x5548, 0x6672, "VDR470"},
        {"Z-618: second of shared", "ORVANE_Z_618", 0x6602, 0x1000, "Z-618"},
        {"OMRU: first of shared", "ORVANE_OMRU", 0x0600, 0x1000, "OMRU_UQ27"},
        {"Pindel: second of shared", "ORVANE_Pindel", 0x0600, 0x1000, "Pindel_UQ27"},
        {"DORNIS: TRM-V-500", "ORVANE_DORNIS", 0x0900, 0x1000, "JRMQ51_D"},
        {"SAMBREX", "SAMBREX", 0x0010, 0x0001, "SAMBREX"},
        {"no edition", "NoSuchEdition", 0x0100, 0x1000, "UnknownDevice"},
    };
    for (const auto &row : rows) {
        QTest::newRow(row.tag) << QString(row.buildId) << row.vid << row.pid << QString(row.expected);
    }
}

void TestDeviceModelRegistry::usbIdPerEdition()
{
    QFETCH(QString, buildId);
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(QString, expected);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    // The same pair 0x5548/0x6669 gives orvaneQ64 under both ORVANE and ORVANE_Q64. The shared
    // name "Orvane Q64", by contrast, reverses differently per edition.
    QCOMPARE(OVCoreConfiguration::getDeviceByVidPid(vid, pid), expected);
}

// A model keeps one identifier but takes the name the edition gives it. Orvane[Q51] shows as
// "Fennick Dock" under Fennick_Dock and "Varnix" under Quelfar_Varnix. It keeps its table name
// "Orvane Q51" under Fellmark_Stream_Hollin, ORVANE and an unknown build id.
void TestDeviceModelRegistry::brandedDisplayNames_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Q51 in Fennick") << "Fennick_Dock" << "Orvane[Q51]" << "Fennick Dock";
    QTest::newRow("Q51 in Quelfar") << "Quelfar_Varnix" << "Orvane[Q51]" << "Varnix";
    QTest::newRow("Q51 in PeVa") << "Quillan_Dock" << "Orvane[Q51]" << "Quillan";
    QTest::newRow("Q51 in BRUNAX") << "Zenlo_Pro" << "Orvane[Q51]" << "Zenlo Pro";
    QTest::newRow("Q51 in Fellmark") << "Fellmark_Stream_Hollin" << "Orvane[Q51]" << "Orvane Q51";
    QTest::newRow("Q51 in Nevric") << "ORVANE" << "Orvane[Q51]" << "Orvane Q51";
    QTest::newRow("L6201 in Vestra") << "Control_Vestra" << "PQN-L6201" << "Stream Ardel";
    QTest::newRow("L6201 in Yarvel") << "Control_Yarvel" << "PQN-L6201" << "LM004";
    // fromUtf8 decodes the bytes of the ™ sign explicitly, so the expected string matches the
    // name.
    QTest::newRow("L6201 in VT619") << "Lumbra_Vantis_Stream_Interface" << "PQN-L6201"
                                    << QString::fromUtf8("Lumbra™ VT619");
    QTest::newRow("L6201 in Cadmira") << "Cadmira_Zizi" << "PQN-L6201" << "PQN-L6201";
    // PQN-L6203L is renamed only under Control_Yarvel. Kindrel_Streaming_Deck, Cadmira_Zizi and
    // unknown editions all show "GRVMTQNA".
    QTest::newRow("L6203L in Yarvel") << "Control_Yarvel" << "PQN-L6203L" << "PQN-LM004";
    QTest::newRow("L6203L in Kindrel") << "Kindrel_Streaming_Deck" << "PQN-L6203L" << "GRVMTQNA";
    QTest::newRow("L6203L in Cadmira") << "Cadmira_Zizi" << "PQN-L6203L" << "GRVMTQNA";
    QTest::newRow("Q51 with no edition") << "NoSuchEdition" << "Orvane[Q51]" << "Orvane Q51";
    QTest::newRow("L6203L with no edition") << "NoSuchEdition" << "PQN-L6203L" << "GRVMTQNA";
}

void TestDeviceModelRegistry::brandedDisplayNames()
{
    QFETCH(QString, buildId);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    QCOMPARE(OVCoreConfiguration::getDeviceInfoName(id), expected);
    // getDeviceInfo must carry the same branded name, so the two forward lookups cannot drift
    // apart.
    QCOMPARE(OVCoreConfiguration::getDeviceInfo(id).value("name").toString(), expected);
}

// The reverse lookup accepts the branded names of every edition, not only the current one: under
// Cadmira_Zizi, "Fennick Dock" and "LM004" still resolve. No match gives an empty string, and
// matching is exact in letter case and blanks.
void TestDeviceModelRegistry::displayNameMapsBack_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString cadmira = "Cadmira_Zizi";
    // Each name is also its own row tag.
    for (const char *name : {"Orvane Q51", "Fennick Dock", "Varnix", "Quillan", "Stream Hollin LF-730"})
        QTest::newRow(name) << cadmira << name << "Orvane[Q51]";
    for (const char *name : {"PQN-L6201", "Stream Ardel", "LM004"})
        QTest::newRow(name) << cadmira << name << "PQN-L6201";
    QTest::newRow("Lumbra VT619") << cadmira << QString::fromUtf8("Lumbra™ VT619") << "PQN-L6201";
    QTest::newRow("TRM-V-500") << cadmira << "TRM-V-500" << "JRMQ51_D";
    QTest::newRow("JRMQ51_D") << cadmira << "JRMQ51_D" << "JRMQ51_D";
    QTest::newRow("GRVMTQNA") << cadmira << "GRVMTQNA" << "PQN-L6203L";
    QTest::newRow("PQN-LM004") << cadmira << "PQN-LM004" << "PQN-L6203L";
    QTest::newRow("Zenlo Pro in BRUNAX") << "Zenlo_Pro" << "Zenlo Pro" << "ZenloPro";
    // "Orvane Q64" is the one name here whose result depends on the edition. It gives orvaneQ64
    // under ORVANE_Q64 and Orvane[Q64] under ORVANE or an unknown edition.
    QTest::newRow("Q64 in orvaneQ64") << "ORVANE_Q64" << "Orvane Q64" << "orvaneQ64";
    QTest::newRow("Q64 in Nevric") << "ORVANE" << "Orvane Q64" << "Orvane[Q64]";
    QTest::newRow("Q64 with no edition") << "NoSuchEdition" << "Orvane Q64" << "Orvane[Q64]";
    // The trailing blank is part of Orvane[Q51V2]'s own name "Orvane Q51 ", so it resolves to that
    // model and not to Orvane[Q51].
    QTest::newRow("trailing blank") << cadmira << "Orvane Q51 " << "Orvane[Q51V2]";
    // Listed among ORVANE's hidden names, yet it resolves to nothing; the round-trip test skips it
    // for that reason.
    QTest::newRow("Q641 is no model") << "ORVANE" << "Orvane Q641" << "";
    QTest::newRow("empty") << cadmira << "" << "";
    QTest::newRow("other letter case") << cadmira << "orvane q51" << "";
    QTest::newRow("lower-case Q64 in orvaneQ64") << "ORVANE_Q64" << "orvane Q64" << "";
    QTest::newRow("identifier, not name") << cadmira << "TamblinDidaVur" << "";
    QTest::newRow("unknown device") << cadmira << "UnknownDevice" << "";
}

void TestDeviceModelRegistry::displayNameMapsBack()
{
    QFETCH(QString, buildId);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    QCOMPARE(OVCoreConfiguration::getDeviceByDeviceInfoName(name), expected);
}

// A device name an edition lists must lead to a model that the edition shows
// under that same name, or the device selector loses the device.
void TestDeviceModelRegistry::everyEditionDeviceNameRoundTrips()
{
    // The override changes several times within this one run; cleanup resets it only after the
    // last build id.
    for (const QString &buildId : kAllBuildIds) {
        OVCoreConfiguration::overrideBuildIdForTesting(buildId);
        const QStringList supported = OVCoreConfiguration::getSupportDevice();
        // An empty list would let the inner loop pass without checking anything, so each edition
        // must list at least one name. The build id is the failure message.
        QVERIFY2(!supported.isEmpty(), qPrintable(buildId));
        // Hidden names must round-trip too. For example, "Orvane Q51 " under ORVANE goes to
        // Orvane[Q51V2] and back.
        for (const QString &name : supported + OVCoreConfiguration::getHiddenDevices()) {
            if (name == "Orvane Q641")
                continue; // a hidden name without a model of its own
            const QString id = OVCoreConfiguration::getDeviceByDeviceInfoName(name);
            const QString where = buildId + ": " + name;
            QVERIFY2(!id.isEmpty(), qPrintable(where));
            // The forward lookup runs under the same edition and must give the exact name, so a
            // branded name comes back branded. "Fennick Dock" under Fennick_Dock gives
            // Orvane[Q51], which shows as "Fennick Dock" again.
            QVERIFY2(OVCoreConfiguration::getDeviceInfoName(id) == name, qPrintable(where));
        }
    }
}

// The largest key image depends on which models the edition serves. Width and height must both
// match, compared as one QSize.
void TestDeviceModelRegistry::largestKeyImagePerEdition_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QSize>("largest");
    QTest::newRow("one model") << "Cadmira_Zizi" << QSize(100, 100);
    QTest::newRow("small keys") << "ORVANE_KXM" << QSize(74, 74);
    // Widest of all is a knob's image.
    QTest::newRow("a knob among keys") << "ORVANE_QUORL_Test" << QSize(176, 112);
}

void TestDeviceModelRegistry::largestKeyImagePerEdition()
{
    QFETCH(QString, buildId);
    QFETCH(QSize, largest);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    QCOMPARE(OVCoreConfiguration::getLargestKeyImageSize(), largest);
}

// Creates a QCoreApplication without GUI and runs all slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDeviceModelRegistry)
#include "tst_devicemodelregistry.moc"
