/*
 * Tests how the list of display devices is read, thinned, extended and updated for each build
 * edition. Every test starts from an empty data folder, picks an edition through the build-id
 * override, may save a current device, and runs the program's runtime check before reading or
 * writing the list. Results are compared both as getDisplayDeviceList returns them and as rows
 * stored in the edition's table, read and written through the test-support helpers rows and
 * insertRows. cleanup clears the override so the next test starts on the default edition.
 */
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTest>

#include "shell/orvane.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/storage/qtsqlite.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

} // namespace

class TestDeviceDisplayList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstCallStoresSupportedDevices_data();
    void firstCallStoresSupportedDevices();
    void storedListIsThinnedAndExtended_data();
    void storedListIsThinnedAndExtended();
    void hiddenCurrentDeviceStays();
    void updateDisplayDeviceList();
    void hostileNamesStayLiteral_data();
    void hostileNamesStayLiteral();

private:
    // Starts the way the program does: folders and tables for `buildId`.
    static void start(const QString &buildId, const QString &currentDevice);
};

void TestDeviceDisplayList::initTestCase()
{
    // Needs the private home folder that the ctest run provides; without it the data folder would
    // not be isolated.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestDeviceDisplayList::init()
{
    // Every test and data row begins with no stored list and no saved current device.
    clearDataFolder();
}

void TestDeviceDisplayList::cleanup()
{
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
}

void TestDeviceDisplayList::start(const QString &buildId, const QString &currentDevice)
{
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    // An empty name saves nothing; a saved name appears in the list in display form, e.g.
    // "Hesk-YV7" is appended as "Hesk YV7".
    if (!currentDevice.isEmpty())
        Utilities::saveCurrentDevice(currentDevice);
    // Runs last, so it sees the edition override and the saved current device.
    Orvane::checkRuntimeEnvironment();
}

void TestDeviceDisplayList::firstCallStoresSupportedDevices_data()
{
    QTest::addColumn<QString>("currentDevice");
    QTest::newRow("no current device") << "";
    QTest::newRow("current device is the supported one") << "TamblinDidaVur";
    QTest::newRow("unsupported current device") << "WZR-ONE";
}

void TestDeviceDisplayList::firstCallStoresSupportedDevices()
{
    QFETCH(QString, currentDevice);
    start(QString(), currentDevice);
    const QStringList expected{"Tamblin Deck One"};

    // Read twice: the first call stores the supported list and the second must return and keep the
    // same rows, with no current device, the supported one or an unsupported one.
    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), expected);
    QCOMPARE(rows("Cadmira"), expected);
    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), expected);
    QCOMPARE(rows("Cadmira"), expected);
}

void TestDeviceDisplayList::storedListIsThinnedAndExtended_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("currentDevice");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("unsupported names leave")
        << "" << "" << QStringList{"Old Deck", "Tamblin Deck One", "Old Deck"}
        << QStringList{"Tamblin Deck One"};
    QTest::newRow("duplicates stay") << "" << "TamblinDidaVur"
                                     << QStringList{"Tamblin Deck One", "Tamblin Deck One"}
                                     << QStringList{"Tamblin Deck One", "Tamblin Deck One"};
    // Only the current device is appended, not every missing supported one.
    QTest::newRow("supported name missing") << "ORVANE" << "" << QStringList{"Hesk YV4"}
                                            << QStringList{"Hesk YV4"};
    QTest::newRow("current device appended") << "ORVANE" << "Hesk-YV7" << QStringList{"Hesk YV4"}
                                             << QStringList{"Hesk YV4", "Hesk YV7"};
    // Once every stored name is dropped the list stays empty; it is not refilled with the
    // supported devices.
    QTest::newRow("only unsupported stored") << "" << "" << QStringList{"Old Deck"} << QStringList{};
}

void TestDeviceDisplayList::storedListIsThinnedAndExtended()
{
    QFETCH(QString, buildId);
    QFETCH(QString, currentDevice);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    start(buildId, currentDevice);
    const QString table = OVCoreConfiguration::getSoftwareUUID();
    // Rows go in before the first read, so that read must thin or extend them.
    QVERIFY(insertRows(table, stored));

    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), expected);
    QCOMPARE(rows(table), expected);
}

void TestDeviceDisplayList::hiddenCurrentDeviceStays()
{
    start("ORVANE", "Orvane[Q51]");
    QVERIFY(insertRows("Nevric", {"Hesk YV2", "Hesk YV4"}));
    const QStringList expected{"Hesk YV2", "Hesk YV4", "Orvane Q51"};

    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), expected);
    // Switching to a device already in the list adds nothing and keeps the earlier appended one.
    Utilities::saveCurrentDevice("Hesk-YV2");
    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), expected);
    QCOMPARE(rows("Nevric"), expected);
}

void TestDeviceDisplayList::updateDisplayDeviceList()
{
    start("ORVANE", "");

    // An empty name is refused before the table is even read, so no rows are created.
    QVERIFY(!OVCoreConfiguration::updateDisplayDeviceList(""));
    QVERIFY(rows("Nevric").isEmpty()); // the list was not even read

    const QStringList supported = OVCoreConfiguration::getSupportDevice();
    // The name is already supported, so this returns false, yet the read still fills the table
    // with the supported list.
    QVERIFY(!OVCoreConfiguration::updateDisplayDeviceList("Hesk YV4"));
    QCOMPARE(rows("Nevric"), supported);

    // A new name is appended and returns true; the same name again returns false.
    QVERIFY(OVCoreConfiguration::updateDisplayDeviceList("Orvane Q54"));
    QCOMPARE(rows("Nevric"), supported + QStringList{"Orvane Q54"});
    QVERIFY(!OVCoreConfiguration::updateDisplayDeviceList("Orvane Q54"));

    // Not checked against the edition here; the next read drops it.
    QVERIFY(OVCoreConfiguration::updateDisplayDeviceList("Old Deck"));
    QCOMPARE(rows("Nevric").last(), QString("Old Deck"));
    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), supported + QStringList{"Orvane Q54"});
}

void TestDeviceDisplayList::hostileNamesStayLiteral_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("double quote") << "Deck \"One\"";
    QTest::newRow("closes the value") << "x\") ; DROP TABLE \"TamblinDidaVur\"; --";
    QTest::newRow("matches every row") << "x\" OR 1=1 OR Device=\"";
    QTest::newRow("single quote") << "O'Deck'; DELETE FROM Cadmira; --";
    QTest::newRow("keywords") << "SELECT * FROM Cadmira";
    QTest::newRow("column name") << "Device";
}

void TestDeviceDisplayList::hostileNamesStayLiteral()
{
    QFETCH(QString, name);
    start(QString(), "TamblinDidaVur");
    // Rows of another table must come through untouched at the end.
    QVERIFY(insertRows("TamblinDidaVur", {"A.ovProfile"}));
    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), QStringList{"Tamblin Deck One"});

    // The name is stored as literal text, quotes and SQL keywords included.
    QVERIFY(OVCoreConfiguration::updateDisplayDeviceList(name));
    QCOMPARE(rows("Cadmira"), (QStringList{"Tamblin Deck One", name}));

    // The unsupported name is deleted alone.
    QCOMPARE(OVCoreConfiguration::getDisplayDeviceList(), QStringList{"Tamblin Deck One"});
    // Only the unsupported row is deleted; the supported row stays.
    QCOMPARE(rows("Cadmira"), QStringList{"Tamblin Deck One"});
    QCOMPARE(rows("TamblinDidaVur"), QStringList{"A.ovProfile"});
}

QTEST_GUILESS_MAIN(TestDeviceDisplayList)
#include "tst_devicedisplaylist.moc"
