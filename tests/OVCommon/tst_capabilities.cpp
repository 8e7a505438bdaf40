/*
 * Checks the device capability lists and lookups in the shared utilities. Three ordered identifier
 * lists are compared whole. Each identifier, and each USB vendor/product pair, is then checked
 * against the served, version, pages, brightness, logo and lamp queries. The local lists give the
 * expected contents in their exact order, and the table rows pick identifiers that are in some
 * lists but not others. The logo query must match brightness-list membership for every known
 * identifier. The USB whitelist is swept over all product ids of a fixed set of vendors, so the
 * total number of served pairs is fixed as well.
 */
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

#include "OVCommon/src/utilities.h"

namespace {

// The brightness list the code must return, in order. A QStringList QCOMPARE fails on a reordering
// as well as on a missing or extra entry. This list also serves as the set of identifiers that
// must show the logo after upload.
const QStringList kBrightnessOrder = {
    "Orvane[Q51V2]", "ZenloPro", "Hesk-YV4", "EJ_T400", "LF-730", "KivoDeviceVision02",
    "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D", "Orvane[Q51S]", "ZenloProV2",
    "UW-371", "L6202L", "WZR-ONE", "NT280", "KivoDeviceVision01", "PQN-L6203L", "VDR620",
    "VDR620E", "VDR620R", "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27", "JRMQ51S-ARA",
    "Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3", "GW340", "KEBA", "ZP6IN2", "JRMQ64_QZT",
    "Hesk-YV2", "GW21YV2", "WZR-TWO", "Hesk-YV2E", "VDR07", "VDR07E", "VDR07R", "ZenloProKB",
    "Z-618", "HB82", "Hesk-YV7"};

// The version-query list. Its first 27 entries match the brightness list. After that, the block of
// eight that follows there is placed later, and six more identifiers are added, giving 52 against
// 46. A set comparison would pass where this ordered one fails.
const QStringList kDeviceVersionOrder = {
    "Orvane[Q51V2]", "ZenloPro", "Hesk-YV4", "EJ_T400", "LF-730", "KivoDeviceVision02",
    "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D", "Orvane[Q51S]", "ZenloProV2",
    "UW-371", "L6202L", "WZR-ONE", "NT280", "KivoDeviceVision01", "PQN-L6203L", "VDR620",
    "VDR620E", "VDR620R", "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27", "JRMQ51S-ARA",
    "Hesk-YV2", "GW21YV2", "WZR-TWO", "Hesk-YV2E", "VDR07", "VDR07E", "VDR07R", "ZenloProKB",
    "Z-618", "HB82", "Hesk-YV7", "Orvane[Q58]", "Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3",
    "GW340", "KEBA", "ZP6IN2", "JRMQ64_QZT", "Orvane[Q09K]", "GW14R2", "UW-482",
    "Orvane[Q57K]", "Q29"};

// The pages list has two identifiers ahead of the brightness entries and one at the end. The
// brightness entries follow in the version list's order, so 2 + 46 + 1 = 49.
const QStringList kPagesOrder = {
    "Orvane[Q51]", "PQN-L6201", "Orvane[Q51V2]", "ZenloPro", "Hesk-YV4", "EJ_T400", "LF-730",
    "KivoDeviceVision02", "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D",
    "Orvane[Q51S]", "ZenloProV2", "UW-371", "L6202L", "WZR-ONE", "NT280", "KivoDeviceVision01",
    "PQN-L6203L", "VDR620", "VDR620E", "VDR620R", "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27",
    "JRMQ51S-ARA", "Hesk-YV2", "GW21YV2", "WZR-TWO", "Hesk-YV2E", "VDR07", "VDR07E", "VDR07R",
    "ZenloProKB", "Z-618", "HB82", "Hesk-YV7", "Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3",
    "GW340", "KEBA", "ZP6IN2", "JRMQ64_QZT", "SAMBREX"};

// The identifiers the application knows that are in no brightness list.
const QStringList kKnownWithoutBrightness = {
    "Orvane[Q51]", "PQN-L6201", "Orvane[Q54]", "Orvane[Q58]", "Orvane[Q09K]", "UW-482",
    "Orvane[Q57K]", "Q29", "Orvane-Q73", "SAMBREX", "GW14R2", "WP3307"};

} // namespace

class TestCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void listsInTheirOrder();
    void capabilitiesPerModel_data();
    void capabilitiesPerModel();
    void logoSetIsBrightnessSetOverAllKnownModels();
    void usbWhitelist_data();
    void usbWhitelist();
    void usbWhitelistHoldsExactly49Pairs();
    void lampControlDevice_data();
    void lampControlDevice();
};

void TestCapabilities::listsInTheirOrder()
{
    // Each getter is compared with its whole expected list, so order is checked as well as
    // content.
    QCOMPARE(Utilities::getSupportAdjustBrightnessDevices(), kBrightnessOrder);
    QCOMPARE(Utilities::getSupportGetDeviceVersionDevices(), kDeviceVersionOrder);
    QCOMPARE(Utilities::getSupportPagesDevices(), kPagesOrder);
    // The sizes check the expected lists themselves. An entry dropped from both the code and the
    // list above would still fail here.
    QCOMPARE(kBrightnessOrder.size(), 46);
    QCOMPARE(kDeviceVersionOrder.size(), 52);
    QCOMPARE(kPagesOrder.size(), 49);
}

void TestCapabilities::capabilitiesPerModel_data()
{
    // The served column checks the string overload of isSoftwareSupportDevice. The other three
    // columns are list memberships, and brightness also gives the expected logo result.
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("served");
    QTest::addColumn<bool>("deviceVersion");
    QTest::addColumn<bool>("pages");
    QTest::addColumn<bool>("brightness");

    QTest::newRow("full set") << "TamblinDidaVur" << true << true << true << true;
    QTest::newRow("model without USB id") << "EJ_T400" << true << true << true << true;
    QTest::newRow("WP3307: served only") << "WP3307" << true << false << false << false;
    QTest::newRow("SAMBREX: pages only") << "SAMBREX" << true << false << true << false;
    QTest::newRow("Q51: pages only") << "Orvane[Q51]" << true << false << true << false;
    QTest::newRow("L6201: pages only") << "PQN-L6201" << true << false << true << false;
    QTest::newRow("Q58: version only") << "Orvane[Q58]" << true << true << false << false;
    QTest::newRow("GW14R2: version only") << "GW14R2" << true << true << false << false;
    QTest::newRow("Q54: nothing") << "Orvane[Q54]" << true << false << false << false;
    QTest::newRow("Q73: nothing") << "Orvane-Q73" << true << false << false << false;
    // The last five rows show that lookup is exact. An unknown or empty identifier, a change of
    // letter case or a trailing blank is not served and is in no list.
    QTest::newRow("unknown device") << "UnknownDevice" << false << false << false << false;
    QTest::newRow("empty") << "" << false << false << false << false;
    QTest::newRow("other letter case") << "orvane[q51]" << false << false << false << false;
    QTest::newRow("other letter case, full set") << "tamblindidavur" << false << false << false << false;
    QTest::newRow("trailing blank") << "Orvane[Q51] " << false << false << false << false;
}

void TestCapabilities::capabilitiesPerModel()
{
    QFETCH(QString, id);
    QFETCH(bool, served);
    QFETCH(bool, deviceVersion);
    QFETCH(bool, pages);
    QFETCH(bool, brightness);

    // contains() compares case-sensitively by default, so the letter-case rows test the lists as
    // well as the served query.
    QCOMPARE(Utilities::isSoftwareSupportDevice(id), served);
    QCOMPARE(Utilities::getSupportGetDeviceVersionDevices().contains(id), deviceVersion);
    QCOMPARE(Utilities::getSupportPagesDevices().contains(id), pages);
    QCOMPARE(Utilities::getSupportAdjustBrightnessDevices().contains(id), brightness);
    // Showing the logo after upload is expected exactly where brightness is, in every row.
    QCOMPARE(Utilities::isSupportDisplayLogoAfterUpload(id), brightness);
}

void TestCapabilities::logoSetIsBrightnessSetOverAllKnownModels()
{
    // This is 46 brightness identifiers plus 12 others. A set size of 58 shows the two lists share
    // no identifier, so each one is checked once.
    const QStringList known = kBrightnessOrder + kKnownWithoutBrightness;
    QCOMPARE(QSet<QString>(known.begin(), known.end()).size(), 58);
    for (const QString &id : known) {
        // The identifier is the failure message, so a failure names the one that was not served.
        QVERIFY2(Utilities::isSoftwareSupportDevice(id), qPrintable(id));
        QCOMPARE(Utilities::isSupportDisplayLogoAfterUpload(id), kBrightnessOrder.contains(id));
    }
}

void TestCapabilities::usbWhitelist_data()
{
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("served");

    // Rows marked "no model" are served pairs that match no identifier in the string rows. The USB
    // and string whitelists are checked separately.
    QTest::newRow("Tamblin keypad") << 0x0100 << 0x1000 << true;
    QTest::newRow("shared Q51 id") << 0x0483 << 0x5750 << true;
    QTest::newRow("Q54") << 0x0483 << 0x5751 << true;
    QTest::newRow("Q73") << 0x80a1 << 0x2201 << true;
    QTest::newRow("UQ6") << 0x3142 << 0x0007 << true;
    QTest::newRow("lamp control") << 0x6603 << 0x0001 << true;
    QTest::newRow("no model: 0100:1003") << 0x0100 << 0x1003 << true;
    QTest::newRow("no model: 0300:1002") << 0x0300 << 0x1002 << true;
    QTest::newRow("no model: 0b00:1001") << 0x0b00 << 0x1001 << true;
    QTest::newRow("no model: 6602:1002") << 0x6602 << 0x1002 << true;
    QTest::newRow("L6202L is not served") << 0x5548 << 0x6675 << false;
    QTest::newRow("SAMBREX is not served") << 0x0010 << 0x0001 << false;
    // A served vendor with an unlisted product is refused, so the check is on the whole pair, not
    // the vendor.
    QTest::newRow("vendor alone") << 0x0483 << 0x5752 << false;
    // Swapping vendor and product is refused, so argument order matters.
    QTest::newRow("ids swapped") << 0x1000 << 0x0100 << false;
    QTest::newRow("zero") << 0 << 0 << false;
}

void TestCapabilities::usbWhitelist()
{
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(bool, served);
    QCOMPARE(Utilities::isSoftwareSupportDevice(vid, pid), served);
}

// Catches a stray or mistyped pair anywhere under the served vendors.
void TestCapabilities::usbWhitelistHoldsExactly49Pairs()
{
    // 21 vendors × 65536 products = 1,376,256 lookups. A served pair under a vendor not in this
    // array is not counted.
    const int vendors[] = {0x0100, 0x0200, 0x0300, 0x0400, 0x0483, 0x0500, 0x0600,
                           0x0700, 0x0800, 0x0900, 0x0a00, 0x0b00, 0x0c00, 0x0e00,
                           0x3142, 0x33c3, 0x5500, 0x5548, 0x6602, 0x6603, 0x80a1};
    int served = 0;
    for (int vid : vendors) {
        // pid is an int, so the loop can run through 0xffff inclusive. A quint16 counter would
        // wrap to 0 and never stop.
        for (int pid = 0; pid <= 0xffff; ++pid)
            served += Utilities::isSoftwareSupportDevice(vid, pid) ? 1 : 0;
    }
    // 49 is the size of the whole whitelist only if every served pair falls under the vendors
    // above.
    QCOMPARE(served, 49);
}

void TestCapabilities::lampControlDevice_data()
{
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("lamp");

    // Only vendor 0x6603 with product 1 is a lamp. Its neighbouring products, vendor 0x6602 and
    // the swapped pair are all refused.
    QTest::newRow("lamp") << 0x6603 << 1 << true;
    QTest::newRow("same vendor, product 0") << 0x6603 << 0 << false;
    QTest::newRow("same vendor, product 2") << 0x6603 << 2 << false;
    QTest::newRow("keypad vendor, product 1") << 0x6602 << 1 << false;
    QTest::newRow("swapped") << 1 << 0x6603 << false;
}

void TestCapabilities::lampControlDevice()
{
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(bool, lamp);
    QCOMPARE(Utilities::isLampControlDevice(vid, pid), lamp);
}

// Builds a main on QCoreApplication, so no display is needed to run these tests.
QTEST_GUILESS_MAIN(TestCapabilities)
#include "tst_capabilities.moc"
