/*
 * Checks the per-edition values OVCoreConfiguration reads for a build id: identity strings,
 * supported and hidden device names, the name-support check, update and firmware addresses, and
 * splash settings. Each test forces an edition with overrideBuildIdForTesting, and cleanup clears
 * it again. The exception is builtEditionIsCadmira, which reads the edition the binary was built
 * for. The last test sets a build id that matches no edition. It then routes Qt's message handler
 * through captureCriticals to count the critical lines that getSupportDevice logs.
 */
#include <QStringList>
#include <QTest>

#include "core/ovcoreconfiguration.h"

namespace {
// Holds the text of every critical message seen while captureCriticals is installed. It lives at
// file scope because a QtMessageHandler is a plain function pointer with no place for context. The
// caller clears it before installing the handler.
QStringList g_criticalLines;

// Keeps only QtCriticalMsg text. While this handler is installed, other messages are dropped, not
// passed on to the previous handler.
void captureCriticals(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg)
        g_criticalLines.append(message);
}
} // namespace

// Slots run in declaration order; cleanup follows every test function and every data row.
class TestOVCoreConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    // Sets no override, so every getter reports the edition the binary was built for.
    void builtEditionIsCadmira();
    void everyEditionResourceMatchesItsRow_data();
    void everyEditionResourceMatchesItsRow();
    void hiddenDevices_data();
    void hiddenDevices();
    void isSupportThisDevice_data();
    void isSupportThisDevice();
    void addressesAndSplashPerEdition_data();
    void addressesAndSplashPerEdition();
    void unknownBuildIdGivesMissingValues();
};

void TestOVCoreConfiguration::cleanup()
{
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
}

void TestOVCoreConfiguration::builtEditionIsCadmira()
{
    QCOMPARE(OVCoreConfiguration::getBuildId(), QStringLiteral("Cadmira_Zizi"));
    // The Qt resource path of the built edition's configuration file.
    QCOMPARE(OVCoreConfiguration::getCoreConfigurationFilePath(),
             QStringLiteral(":/CoreConfiguration/Cadmira/OVCoreConfiguration.json"));
    QCOMPARE(OVCoreConfiguration::getSoftwareUUID(), QStringLiteral("Cadmira"));
    QCOMPARE(OVCoreConfiguration::getSoftwareName(), QStringLiteral("Cadmira Zizi"));
    QCOMPARE(OVCoreConfiguration::getCategory(), QStringLiteral("Cadmira Zizi"));
    QCOMPARE(OVCoreConfiguration::getSupportDevice(), QStringList{"Tamblin Deck One"});
    QCOMPARE(OVCoreConfiguration::getSupportedDefaultDevice(), QStringLiteral("Tamblin Deck One"));
    QCOMPARE(OVCoreConfiguration::getHiddenDevices(), QStringList());
    QCOMPARE(OVCoreConfiguration::getStoreDiscoverCustomParameter(), QStringLiteral("cl_en"));
    QCOMPARE(OVCoreConfiguration::getSplashImage_Mac(), QStringLiteral("../Resources/CoreConfiguration/splash.gif"));
    QCOMPARE(OVCoreConfiguration::getSoftwareIcon(), QStringLiteral("./CoreConfiguration/App-logo.png"));
    QCOMPARE(OVCoreConfiguration::getSplashCentreText(), QStringLiteral("Loading"));
    // The built edition draws splash text, with "Loading" as its centre text.
    QVERIFY(OVCoreConfiguration::getSplashDrawTextEnableFlags());
    // Only the path tail is pinned; the scheme and host are left free.
    QVERIFY(OVCoreConfiguration::getUpdateInformationUrl_Mac().endsWith("/Custom/Cadmira/version/app-version-check-macOS.json"));
}

// Builds one row for each of the 35 build ids, in the same order as kAllBuildIds in
// tst_devicemodelregistry.cpp. Name and category are equal in every row except Quelfar_Varnix,
// whose category is only "Varnix". An empty store column means an empty parameter.
void TestOVCoreConfiguration::everyEditionResourceMatchesItsRow_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("supported");
    QTest::addColumn<QString>("store");
    // The UUID differs from the build id in most rows (ORVANE gives "Nevric"), so it is checked
    // per row and never derived from the build id.
    QTest::newRow("ORVANE") << "ORVANE" << "Nevric" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"Orvane Q51S", "Hesk YV2", "Hesk YV4", "Hesk YV7"} << "";
    QTest::newRow("ORVANE_KXM") << "ORVANE_KXM" << "Kestam" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"Q29"} << "kxmen";
    QTest::newRow("ORVANE_OMRU") << "ORVANE_OMRU" << "OMRU" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"OMRU UQ27"} << "";
    QTest::newRow("ORVANE_Merivah") << "ORVANE_Merivah" << "Merivah" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"JRMQ51-ARA", "JRMQ51S-ARA"} << "en";
    QTest::newRow("ORVANE_QZT") << "ORVANE_QZT" << "QZT" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"JRMQ64_QZT"} << "en";
    QTest::newRow("ORVANE_DORNIS") << "ORVANE_DORNIS" << "DORNIS" << QStringLiteral("Stream Ossel") << QStringLiteral("Stream Ossel") << QStringList{"TRM-V-500"} << "dor_kr";
    QTest::newRow("ORVANE_Q64") << "ORVANE_Q64" << "orvaneQ64" << QStringLiteral("orvane Q64") << QStringLiteral("orvane Q64") << QStringList{"Orvane Q64"} << "";
    QTest::newRow("ORVANE_ZP_3") << "ORVANE_ZP_3" << "OrvaneZP-3" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"ZP-3"} << "";
    QTest::newRow("ORVANE_Z_618") << "ORVANE_Z_618" << "OrvaneZ-618" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"Z-618"} << "";
    QTest::newRow("Control_Vestra") << "Control_Vestra" << "Pelquin-StreamArdel" << QStringLiteral("Control Vestra") << QStringLiteral("Control Vestra") << QStringList{"Stream Ardel"} << "pqen";
    QTest::newRow("Control_Yarvel") << "Control_Yarvel" << "Pelquin-LM004" << QStringLiteral("Control Yarvel") << QStringLiteral("Control Yarvel") << QStringList{"LM004", "PQN-LM004"} << "pqen";
    QTest::newRow("Lumbra_Vantis_Stream_Interface") << "Lumbra_Vantis_Stream_Interface" << "Pelquin-VT619" << QStringLiteral("Lumbra™ Vantis Stream Interface") << QStringLiteral("Lumbra™ Vantis Stream Interface") << QStringList{"Lumbra™ VT619"} << "pqen";
    QTest::newRow("Kindrel_Streaming_Deck") << "Kindrel_Streaming_Deck" << "Pelquin-Kindrel" << QStringLiteral("Kindrel Streaming Deck") << QStringLiteral("Kindrel Streaming Deck") << QStringList{"GRVMTQNA"} << "pqen";
    QTest::newRow("Fennick_Dock") << "Fennick_Dock" << "Fennick" << QStringLiteral("Fennick Dock") << QStringLiteral("Fennick Dock") << QStringList{"Fennick Dock"} << "";
    QTest::newRow("Quelfar_Varnix") << "Quelfar_Varnix" << "Quelfar" << QStringLiteral("Quelfar Varnix") << QStringLiteral("Varnix") << QStringList{"Varnix"} << "";
    QTest::newRow("Quillan_Dock") << "Quillan_Dock" << "PeVa" << QStringLiteral("Quillan Dock") << QStringLiteral("Quillan Dock") << QStringList{"Quillan"} << "";
    QTest::newRow("Zenlo_Pro") << "Zenlo_Pro" << "BRUNAX" << QStringLiteral("Zenlo Pro") << QStringLiteral("Zenlo Pro") << QStringList{"Zenlo Pro", "Zenlo Pro-V2", "Zenlo Pro-KB"} << "";
    QTest::newRow("ORVANE_QUORL") << "ORVANE_QUORL" << "QUORL" << QStringLiteral("Orvane QUORL") << QStringLiteral("Orvane QUORL") << QStringList{"QUORL VDR620E"} << "QREN";
    QTest::newRow("ORVANE_QUORL_zh_CN") << "ORVANE_QUORL_zh_CN" << "QUORL_zh_CN" << QStringLiteral("Orvane QUORL") << QStringLiteral("Orvane QUORL") << QStringList{"QUORL VDR620"} << "QREN";
    QTest::newRow("ORVANE_QUORL_ru") << "ORVANE_QUORL_ru" << "QUORL_ru" << QStringLiteral("Orvane QUORL") << QStringLiteral("Orvane QUORL") << QStringList{"QUORL VDR620R"} << "QREN";
    QTest::newRow("Cadmira_Zizi") << "Cadmira_Zizi" << "Cadmira" << QStringLiteral("Cadmira Zizi") << QStringLiteral("Cadmira Zizi") << QStringList{"Tamblin Deck One"} << "cl_en";
    QTest::newRow("nenora_Control_Yarvel") << "nenora_Control_Yarvel" << "nenora" << QStringLiteral("nenora Control Yarvel") << QStringLiteral("nenora Control Yarvel") << QStringList{"UQ6"} << "nn_en";
    QTest::newRow("Trusk_Deck") << "Trusk_Deck" << "Trusk" << QStringLiteral("Trusk Deck") << QStringLiteral("Trusk Deck") << QStringList{"KEBA"} << "";
    QTest::newRow("ORVANE_ZP6IN2") << "ORVANE_ZP6IN2" << "ORVANE_ZP6IN2" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"ZP6IN2"} << "";
    QTest::newRow("ORVANE_Pindel") << "ORVANE_Pindel" << "ORVANE_Pindel" << QStringLiteral("Orvane") << QStringLiteral("Orvane") << QStringList{"UQ27"} << "";
    QTest::newRow("KRAVON_DECK") << "KRAVON_DECK" << "KRAVON_DECK" << QStringLiteral("KRAVON DECK") << QStringLiteral("KRAVON DECK") << QStringList{"GW270"} << "";
    QTest::newRow("Fellmark_Stream_Hollin") << "Fellmark_Stream_Hollin" << "Fellmark" << QStringLiteral("Stream Hollin") << QStringLiteral("Stream Hollin") << QStringList{"LF-730"} << "";
    QTest::newRow("QOLEV_DECK") << "QOLEV_DECK" << "Dalgrin" << QStringLiteral("QOLEV DECK") << QStringLiteral("QOLEV DECK") << QStringList{"HB47", "RV06"} << "";
    QTest::newRow("Velka_Mode_Controller") << "Velka_Mode_Controller" << "Velka" << QStringLiteral("Velka Mode Controller") << QStringLiteral("Velka Mode Controller") << QStringList{"Kivo Device V1"} << "en";
    QTest::newRow("WZR_ONE") << "WZR_ONE" << "WZR-ONE" << QStringLiteral("ZORVEK WZR") << QStringLiteral("ZORVEK WZR") << QStringList{"WZR-ONE"} << "WZR-ONE";
    QTest::newRow("Stream_Ardel_NT280") << "Stream_Ardel_NT280" << "PLENTOR" << QStringLiteral("Stream Ardel NT280") << QStringLiteral("Stream Ardel NT280") << QStringList{"NT280"} << "";
    QTest::newRow("ORBIQ_Studio_Controller") << "ORBIQ_Studio_Controller" << "ORBIQ" << QStringLiteral("ORBIQ Studio-Controller") << QStringLiteral("ORBIQ Studio-Controller") << QStringList{"UW-371"} << "";
    QTest::newRow("SAMBREX") << "SAMBREX" << "SAMBREX" << QStringLiteral("SAMBREX") << QStringLiteral("SAMBREX") << QStringList{"SAMBREX"} << "";
    QTest::newRow("L6202L_Control_Panel") << "L6202L_Control_Panel" << "L6202L" << QStringLiteral("L6202L Control-Panel") << QStringLiteral("L6202L Control-Panel") << QStringList{"L6202L"} << "";
    QTest::newRow("ORVANE_QUORL_Test") << "ORVANE_QUORL_Test" << "QUORL_Test" << QStringLiteral("Orvane QUORL") << QStringLiteral("Orvane QUORL") << QStringList{"Hesk YV2", "Hesk YV4", "Hesk YV7"} << "QREN";
}

void TestOVCoreConfiguration::everyEditionResourceMatchesItsRow()
{
    QFETCH(QString, buildId);
    QFETCH(QString, uuid);
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QStringList, supported);
    QFETCH(QString, store);
    // Set per row; every getter below reads the resource of that edition.
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    QCOMPARE(OVCoreConfiguration::getSoftwareUUID(), uuid);
    QCOMPARE(OVCoreConfiguration::getSoftwareName(), name);
    QCOMPARE(OVCoreConfiguration::getCategory(), category);
    QCOMPARE(OVCoreConfiguration::getSupportDevice(), supported);
    // The default device is the first supported name. Every row lists at least one name, since
    // first() on an empty list is not allowed.
    QCOMPARE(OVCoreConfiguration::getSupportedDefaultDevice(), supported.first());
    QCOMPARE(OVCoreConfiguration::getStoreDiscoverCustomParameter(), store);
    // These paths are the same for every edition, so they are checked here rather than as columns.
    QCOMPARE(OVCoreConfiguration::getSoftwareIcon_Mac(), QStringLiteral("./CoreConfiguration/App-logo.icns"));
    QCOMPARE(OVCoreConfiguration::getSplashImage_Windows(), QStringLiteral("./CoreConfiguration/splash.gif"));
}

// Lists the names an edition accepts without listing them as supported, compared as ordered lists.
// ORVANE holds both "Orvane Q51" and "Orvane Q51 ", names of two different models, and also
// "Orvane Q641", which no model carries. Editions without hidden names, and unknown build ids,
// give an empty list.
void TestOVCoreConfiguration::hiddenDevices_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("Nevric") << "ORVANE"
                            << QStringList{"Orvane Q51", "Orvane Q51S", "Orvane Q51 ", "Hesk YV2", "Hesk YV4",
                                           "Hesk YV7", "Orvane Q54", "Orvane Q58", "Orvane Q64", "Orvane Q641",
                                           "Orvane Q09K", "Orvane Q57K", "Orvane Q73"};
    QTest::newRow("ZP6IN2 under its second identifier") << "ORVANE_ZP6IN2" << QStringList{"ZP6IN2"};
    QTest::newRow("Pindel") << "ORVANE_Pindel" << QStringList{"UQ27"};
    QTest::newRow("QUORL_ru") << "ORVANE_QUORL_ru" << QStringList{"QUORL VDR470"};
    QTest::newRow("QUORL_Test") << "ORVANE_QUORL_Test" << QStringList{"Hesk YV2", "Hesk YV4", "Hesk YV7"};
    QTest::newRow("KRAVON_DECK") << "KRAVON_DECK" << QStringList{"GW340"};
    QTest::newRow("Velka") << "Velka_Mode_Controller" << QStringList{"Kivo Device V2"};
    QTest::newRow("ORBIQ") << "ORBIQ_Studio_Controller" << QStringList{"UW-482"};
    QTest::newRow("Cadmira has none") << "Cadmira_Zizi" << QStringList();
    QTest::newRow("unknown build id") << "Nope" << QStringList();
}

void TestOVCoreConfiguration::hiddenDevices()
{
    QFETCH(QString, buildId);
    QFETCH(QStringList, hidden);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    QCOMPARE(OVCoreConfiguration::getHiddenDevices(), hidden);
}

// The rows agree with exact membership in the supported or hidden names. Under ORVANE, "Orvane Q51
// " with one blank is a hidden name and passes, while two blanks do not. Cadmira_Zizi rejects
// "Orvane Q51", which it neither lists nor hides. An unknown build id rejects even Cadmira_Zizi's
// own name.
void TestOVCoreConfiguration::isSupportThisDevice_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("supported");
    QTest::newRow("Cadmira own") << "Cadmira_Zizi" << "Tamblin Deck One" << true;
    QTest::newRow("Cadmira other letter case") << "Cadmira_Zizi" << "tamblin deck one" << false;
    QTest::newRow("Cadmira Q51") << "Cadmira_Zizi" << "Orvane Q51" << false;
    QTest::newRow("Nevric hidden Q51") << "ORVANE" << "Orvane Q51" << true;
    QTest::newRow("Nevric Q51 with blank") << "ORVANE" << "Orvane Q51 " << true;
    QTest::newRow("Nevric Q51 two blanks") << "ORVANE" << "Orvane Q51  " << false;
    QTest::newRow("orvaneQ64 case") << "ORVANE_Q64" << "orvane Q64" << false;
    QTest::newRow("orvaneQ64 own") << "ORVANE_Q64" << "Orvane Q64" << true;
    QTest::newRow("empty name") << "Cadmira_Zizi" << "" << false;
    QTest::newRow("unknown build id") << "Nope" << "Tamblin Deck One" << false;
}

void TestOVCoreConfiguration::isSupportThisDevice()
{
    QFETCH(QString, buildId);
    QFETCH(QString, name);
    QFETCH(bool, supported);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    QCOMPARE(OVCoreConfiguration::isSupportThisDevice(name), supported);
}

// Some editions leave one or both addresses empty. For example, ORVANE_KXM has an update address
// but no firmware address, and ORVANE_ZP_3 has neither.
void TestOVCoreConfiguration::addressesAndSplashPerEdition_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("updatePathEnd"); // "" means the address is empty
    // As with updatePathEnd, "" expects an empty firmware address.
    QTest::addColumn<QString>("firmwarePathEnd");
    QTest::addColumn<bool>("drawText");
    // The text drawn at the splash centre: "KINDREL" for Kindrel_Streaming_Deck and "Loading" for
    // every other row here.
    QTest::addColumn<QString>("centreText");
    QTest::newRow("Nevric") << "ORVANE" << "/Orvane/version/app-version-check-macOS.json"
                            << "/Orvane/firmware/firmware-version-check.json" << true << "Loading";
    QTest::newRow("Kestam lacks firmware") << "ORVANE_KXM" << "/Kestam/KXM-Orvane-Version_Mac.txt" << "" << true
                                           << "Loading";
    QTest::newRow("ZP-3 empty") << "ORVANE_ZP_3" << "" << "" << true << "Loading";
    QTest::newRow("Z-618 empty") << "ORVANE_Z_618" << "" << "" << true << "Loading";
    QTest::newRow("Trusk empty") << "Trusk_Deck" << "" << "" << true << "Loading";
    QTest::newRow("Kindrel") << "Kindrel_Streaming_Deck" << "/Custom/PQN/Kindrel/version/app-version-check-macOS.json"
                             << "/Custom/PQN/Kindrel/firmware/firmware-version-check.json" << true << "KINDREL";
    QTest::newRow("QUORL_ru") << "ORVANE_QUORL_ru" << "/Custom/QUORL/ru/version/app-version-check-macOS.json"
                              << "/Custom/QUORL/ru/firmware/firmware-version-check.json" << true << "Loading";
    QTest::newRow("KRAVON") << "KRAVON_DECK" << "/zuderurezed/update/version/app-version-check-macOS.json"
                            << "/zuderurezed/update/firmware/firmware-version-check.json" << true << "Loading";
    QTest::newRow("SAMBREX no firmware") << "SAMBREX" << "/Custom/SAMBREX/version/app-version-check-macOS.json" << ""
                                         << true << "Loading";
    QTest::newRow("nenora no text") << "nenora_Control_Yarvel" << "/Custom/nenora/version/app-version-check-macOS.json"
                                    << "/Custom/nenora/firmware/firmware-version-check.json" << false << "Loading";
    QTest::newRow("WZR-ONE no text") << "WZR_ONE" << "/Custom/WZR-ONE/version/app-version-check-macOS.json"
                                     << "/Custom/WZR-ONE/firmware/firmware-version-check.json" << false << "Loading";
}

void TestOVCoreConfiguration::addressesAndSplashPerEdition()
{
    QFETCH(QString, buildId);
    QFETCH(QString, updatePathEnd);
    QFETCH(QString, firmwarePathEnd);
    QFETCH(bool, drawText);
    QFETCH(QString, centreText);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    const QString update = OVCoreConfiguration::getUpdateInformationUrl_Mac();
    const QString firmware = OVCoreConfiguration::getFirmwareInformationUrl();
    // An empty column demands an empty QString, not just a missing suffix, so an edition that
    // gains an address fails here.
    if (updatePathEnd.isEmpty())
        QCOMPARE(update, QString());
    else
        QVERIFY2(update.startsWith("https://") && update.endsWith(updatePathEnd), qPrintable(update));
    if (firmwarePathEnd.isEmpty())
        QCOMPARE(firmware, QString());
    else
        QVERIFY2(firmware.startsWith("https://") && firmware.endsWith(firmwarePathEnd), qPrintable(firmware));
    // nenora_Control_Yarvel and WZR_ONE turn text drawing off, yet still report the centre text
    // "Loading".
    QCOMPARE(OVCoreConfiguration::getSplashDrawTextEnableFlags(), drawText);
    QCOMPARE(OVCoreConfiguration::getSplashCentreText(), centreText);
}

void TestOVCoreConfiguration::unknownBuildIdGivesMissingValues()
{
    // Build ids are matched case-sensitively, so the lower-case form of the built edition's id
    // finds no edition.
    OVCoreConfiguration::overrideBuildIdForTesting("cadmira_zizi");
    QCOMPARE(OVCoreConfiguration::getCoreConfigurationFilePath(), QString());
    QCOMPARE(OVCoreConfiguration::getSoftwareUUID(), QString());
    QCOMPARE(OVCoreConfiguration::getSoftwareName(), QString());
    QCOMPARE(OVCoreConfiguration::getCategory(), QString());
    QCOMPARE(OVCoreConfiguration::getStoreDiscoverCustomParameter(), QString());
    QCOMPARE(OVCoreConfiguration::getUpdateInformationUrl_Mac(), QString());
    // With no edition found, the draw-text flag falls back to true while the string getters give
    // empty strings.
    QVERIFY(OVCoreConfiguration::getSplashDrawTextEnableFlags());
    QVERIFY(!OVCoreConfiguration::isSupportThisDevice("Tamblin Deck One"));

    // Cleared first so that earlier messages do not count.
    g_criticalLines.clear();
    // Only calls made from here on are counted; anything the getters above logged went to the
    // previous handler.
    const QtMessageHandler previous = qInstallMessageHandler(captureCriticals);
    // Called twice to show that each call logs again: two calls give two identical critical lines.
    QCOMPARE(OVCoreConfiguration::getSupportDevice(), QStringList());
    QCOMPARE(OVCoreConfiguration::getSupportDevice(), QStringList());
    // Restored before comparing, so messages from this point on reach the previous handler again.
    qInstallMessageHandler(previous);
    QCOMPARE(g_criticalLines,
             QStringList({"Orvane core configuration file is not exists.", "Orvane core configuration file is not exists."}));
}

// Creates a QCoreApplication without GUI and runs all slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOVCoreConfiguration)
#include "tst_ovcoreconfiguration.moc"
