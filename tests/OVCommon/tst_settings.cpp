/*
 * Tests Utilities' settings, kept in an INI-format QSettings file at getOrvaneConfigFilePath().
 * initTestCase points HOME and the XDG data and config variables into a temporary folder and sets
 * the organization and application names. Together these decide that file's path. init deletes the
 * file, so every test starts without one. The tests cover defaults, the keys each setter writes,
 * and reads that see writes from outside. They also cover dialog folders, per-model config groups,
 * packet sizes and generated device UUIDs. openFile reads the file on its own, to check the exact
 * keys.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "OVCommon/src/utilities.h"

namespace {

// One model string and the settings group prefix expected for it.
struct PrefixRow
{
    const char *device;
    const char *prefix;
};

// Every model with a stored configuration and its settings group prefix.
constexpr PrefixRow kPrefixes[] = {
    {"Orvane[Q51]", "OrvaneQ51"},     {"PQN-L6201", "OrvanePQNL6201"},
    {"Orvane[Q51V2]", "OrvaneQ51V2"}, {"ZenloPro", "ZenloPro"},
    {"LF-730", "LF730"},              {"KivoDeviceVision02", "KivoDeviceV2"},
    {"TamblinDidaVur", "TamblinDidaVur"}, {"UQ6", "UQ6"},
    {"HB47", "HB47"},                 {"JRMQ51-ARA", "JRMQ51_ARA"},
    {"JRMQ51_D", "JRMQ51_D"},         {"Orvane[Q51S]", "OrvaneQ51S"},
    {"ZenloProV2", "ZenloProV2"},     {"L6202L", "L6202L"},
    {"UW-371", "UW-371"},             {"WZR-ONE", "WZR_ONE"},
    {"NT280", "NT280"},               {"KivoDeviceVision01", "KivoDeviceV1"},
    {"PQN-L6203L", "PQNL6203L"},      {"VDR620", "VDR620"},
    {"VDR620E", "VDR620E"},           {"VDR620R", "VDR620R"},
    {"GW270", "GW270"},               {"RV06", "RV06"},
    {"OMRU_UQ27", "OMRU_UQ27"},       {"Pindel_UQ27", "UQ27"},
    {"JRMQ51S-ARA", "JRMQ51S_ARA"},   {"Hesk-YV2", "Hesk YV2"},
    {"ZenloProKB", "Zenlo Pro-KB"},   {"Hesk-YV4", "Hesk YV4"},
    {"Z-618", "Z-618"},               {"Hesk-YV7", "Hesk YV7"},
    {"Orvane[Q54]", "OrvaneQ54"},     {"Orvane[Q58]", "OrvaneQ58"},
    {"Orvane[Q64]", "OrvaneQ64"},     {"orvaneQ64", "OrvaneQ641"},
    {"VDR470", "VDR470"},             {"ZP-3", "ZP-3"},
    {"GW340", "GW340"},               {"KEBA", "KEBA"},
    {"ZP6IN2", "ZP6IN2"},             {"JRMQ64_QZT", "JRMQ64_QZT"},
    {"Orvane[Q09K]", "OrvaneQ09K"},   {"UW-482", "UW-482"},
    {"Orvane[Q57K]", "OrvaneQ57K"},   {"Q29", "OrvaneQ29"},
    {"Orvane-Q73", "OrvaneQ73"},      {"SAMBREX", "SAMBREX"},
    {"VDR07", "VDR07"},               {"VDR07E", "VDR07E"},
    {"VDR07R", "VDR07R"},             {"EJ_T400", "EJ_T400"},
    {"HB82", "HB82"},                 {"Hesk-YV2E", "Hesk YV2 E"},
    {"WZR-TWO", "WZR-TWO"},           {"GW14R2", "GW14R2"},
    {"GW21YV2", "GW21YV2"},
};

// The models expected to use 64-byte packets. The large list below expects 1024, and every other
// listed model 512.
const QStringList kSmallPacketModels = {"Orvane[Q51]", "PQN-L6201", "Orvane[Q54]",
                                        "Orvane-Q73"};
const QStringList kLargePacketModels = {"Hesk-YV2", "ZenloProKB", "Z-618",  "Orvane[Q58]",
                                        "VDR07",    "VDR07E",     "VDR07R", "HB82",
                                        "Hesk-YV2E", "WZR-TWO",   "GW21YV2"};

// 32 characters, each an upper-case letter or a digit.
const QRegularExpression kDeviceUuidPattern(QStringLiteral("^[A-Z0-9]{32}$"));

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultsWithoutFile();
    void settersWriteTheirKeys();
    void readsSeeOutsideWrites();
    void dialogFolders();
    void deviceConfig_data();
    void deviceConfig();
    void deviceConfigWithoutPrefix_data();
    void deviceConfigWithoutPrefix();
    void packetSize_data();
    void packetSize();
    void deviceUuids();

private:
    // The caller owns the returned object. The tests hold it in a QScopedPointer, so it is
    // destroyed at the end of the scope.
    static QSettings *openFile();

    // Holds the fake home, data and config folders. It is removed when the test object is
    // destroyed.
    QTemporaryDir m_home;
};

QSettings *TestSettings::openFile()
{
    return new QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
}

void TestSettings::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Keep the settings file and the desktop folder away from the real home.
    qputenv("HOME", m_home.filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("xdgconfig").toUtf8());
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");

    // The file lands under the data folder, in organization/application/config, with native
    // separators.
    QCOMPARE(Utilities::getOrvaneConfigFilePath(),
             QDir::toNativeSeparators(m_home.filePath("data/Nevric/Orvane/config"))
                 + "/OrvaneConfig.plist");
}

void TestSettings::init()
{
    // Removing a file that does not exist does no harm.
    QFile::remove(Utilities::getOrvaneConfigFilePath());
}

void TestSettings::defaultsWithoutFile()
{
    QCOMPARE(Utilities::getCurrentDevice(), QString("UnknownDevice"));
    QCOMPARE(Utilities::getScreenOffTime(), -10087LL);
    QVERIFY(Utilities::getShowQueryExitApplicationDialogFlag());
    QVERIFY(Utilities::getShowQueryReplaceActionDialogFlag());
    QVERIFY(Utilities::getShowQueryDeleteActionDialogFlag());
    QVERIFY(!Utilities::isResetData());
    QVERIFY(!Utilities::isCopyDefaultProfile());
    // The default brightness depends on the edition: "QUORL_ru" gives 50, and any other edition
    // tried gives 25. The match is case-sensitive.
    QCOMPARE(Utilities::getDeviceBrightness("Cadmira", "TamblinDidaVur"), 25);
    QCOMPARE(Utilities::getDeviceBrightness("QUORL_ru", "TamblinDidaVur"), 50);
    QCOMPARE(Utilities::getDeviceBrightness("quorl_ru", "TamblinDidaVur"), 25);

    // Reading defaults never creates the file.
    QVERIFY(!QFileInfo::exists(Utilities::getOrvaneConfigFilePath()));
}

void TestSettings::settersWriteTheirKeys()
{
    Utilities::updateResetDataState(true);
    Utilities::alreadyCopyDefaultProfile();
    Utilities::setShowQueryExitApplicationDialogFlag(false);
    Utilities::setShowQueryReplaceActionDialogFlag(false);
    Utilities::setShowQueryDeleteActionDialogFlag(false);
    Utilities::saveRotationAngle(270);
    Utilities::saveScreenOffTime(5000000000LL);
    Utilities::saveDeviceBrightness("TamblinDidaVur", 80);
    Utilities::saveUseLargeIconFlags(true);
    Utilities::saveCurrentDevice("TamblinDidaVur");

    // Booleans are compared as the text "true" or "false" in the file.
    QScopedPointer<QSettings> file(openFile());
    QCOMPARE(file->value("ResetDataState/resetData").toString(), QString("true"));
    QCOMPARE(file->value("DefaultProfileCopyState/copyState").toString(), QString("true"));
    QCOMPARE(file->value("ShowQueryDialog/queryExitApplication").toString(), QString("false"));
    QCOMPARE(file->value("ShowQueryDialog/queryReplaceAction").toString(), QString("false"));
    QCOMPARE(file->value("ShowQueryDialog/queryDeleteAction").toString(), QString("false"));
    QCOMPARE(file->value("RotationAngle/angle").toInt(), 270);
    QCOMPARE(file->value("ScreenOffTime/time").toLongLong(), 5000000000LL);
    QCOMPARE(file->value("DeviceBrightness/TamblinDidaVur").toInt(), 80);
    QCOMPARE(file->value("OrvaneIconMode/LargeIcon").toString(), QString("true"));
    QCOMPARE(file->value("OrvaneCurrentDevice/Device").toString(), QString("TamblinDidaVur"));

    QVERIFY(Utilities::isResetData());
    QVERIFY(Utilities::isCopyDefaultProfile());
    QVERIFY(!Utilities::getShowQueryExitApplicationDialogFlag());
    QVERIFY(!Utilities::getShowQueryReplaceActionDialogFlag());
    QVERIFY(!Utilities::getShowQueryDeleteActionDialogFlag());
    QCOMPARE(Utilities::getScreenOffTime(), 5000000000LL);
    // A saved brightness for a model overrides the edition default. Another model still gets the
    // default.
    QCOMPARE(Utilities::getDeviceBrightness("QUORL_ru", "TamblinDidaVur"), 80);
    QCOMPARE(Utilities::getDeviceBrightness("QUORL_ru", "Orvane[Q51]"), 50);
    QCOMPARE(Utilities::getCurrentDevice(), QString("TamblinDidaVur"));
}

void TestSettings::readsSeeOutsideWrites()
{
    QCOMPARE(Utilities::getCurrentDevice(), QString("UnknownDevice"));
    {
        QScopedPointer<QSettings> file(openFile());
        file->setValue("OrvaneCurrentDevice/Device", "Hesk-YV4");
        file->setValue("DeviceBrightness/Hesk-YV4", "bright");
    }
    // Utilities reads the file again and does not cache an earlier value.
    QCOMPARE(Utilities::getCurrentDevice(), QString("Hesk-YV4"));
    // A text that is no number reads as Qt's conversion gives it.
    QCOMPARE(Utilities::getDeviceBrightness("Cadmira", "Hesk-YV4"), 0);
}

void TestSettings::dialogFolders()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // With nothing saved, both dialogs start at the desktop folder with a trailing separator.
    QCOMPARE(Utilities::getOpenFilePath(), QDir::toNativeSeparators(desktop + "/"));
    QCOMPARE(Utilities::getSaveFilePath(), QDir::toNativeSeparators(desktop + "/"));
    QCOMPARE(Utilities::getSelectAudioFilePath(),
             Utilities::getOrvaneAudioPath() + QDir::separator());

    Utilities::saveOpenFilePath("/tmp/x");
    Utilities::saveSaveFilePath("/tmp/y/");
    Utilities::saveSelectAudioFilePath("/tmp/sounds");
    // A separator is always appended on read, even to a path that already ends in one, so
    // "/tmp/y/" reads as "/tmp/y//".
    QCOMPARE(Utilities::getOpenFilePath(), QDir::toNativeSeparators("/tmp/x/"));
    QCOMPARE(Utilities::getSaveFilePath(), QDir::toNativeSeparators("/tmp/y//"));
    QCOMPARE(Utilities::getSelectAudioFilePath(), QDir::toNativeSeparators("/tmp/sounds/"));

    QScopedPointer<QSettings> file(openFile());
    // The file keeps each path exactly as it was saved.
    QCOMPARE(file->value("OpenFilePath/filePath").toString(), QString("/tmp/x"));
    QCOMPARE(file->value("SaveFilePath/filePath").toString(), QString("/tmp/y/"));
    QCOMPARE(file->value("SelectAudioFilePath/filePath").toString(), QString("/tmp/sounds"));
}

void TestSettings::deviceConfig_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("prefix");
    for (const PrefixRow &row : kPrefixes)
        QTest::newRow(row.device) << QString(row.device) << QString(row.prefix);
}

void TestSettings::deviceConfig()
{
    QFETCH(QString, device);
    QFETCH(QString, prefix);

    // Both outputs start non-empty to show that a model with no stored entry still returns true
    // and clears them.
    QString name = "stale";
    QString path = "stale";
    QVERIFY(Utilities::getDeviceConfig(device, name, path));
    QVERIFY(name.isEmpty());
    QVERIFY(path.isEmpty());

    QVERIFY(Utilities::saveDeviceConfig(device, "n.ovProfile", "/profiles/p"));
    QScopedPointer<QSettings> file(openFile());
    const QString group = prefix + "DeviceConfig/";
    // DeviceUUID is stored as the model string itself, under the group "<prefix>DeviceConfig/".
    QCOMPARE(file->value(group + "DeviceUUID").toString(), device);
    QCOMPARE(file->value(group + "ovProfileName").toString(), QString("n.ovProfile"));
    QCOMPARE(file->value(group + "ovProfilePath").toString(), QString("/profiles/p"));

    QVERIFY(Utilities::getDeviceConfig(device, name, path));
    QCOMPARE(name, QString("n.ovProfile"));
    QCOMPARE(path, QString("/profiles/p"));
}

void TestSettings::deviceConfigWithoutPrefix_data()
{
    QTest::addColumn<QString>("device");
    // These strings have no prefix: an unlisted model, the fallback device name, empty text,
    // another case, and a prefix used as a model.
    QTest::newRow("WP3307") << "WP3307";
    QTest::newRow("unknown") << "UnknownDevice";
    QTest::newRow("empty") << "";
    QTest::newRow("other case") << "tamblindidavur";
    QTest::newRow("prefix, not model") << "OrvaneQ51";
}

void TestSettings::deviceConfigWithoutPrefix()
{
    QFETCH(QString, device);

    // Saving fails and does not create the file.
    QVERIFY(!Utilities::saveDeviceConfig(device, "n", "p"));
    QVERIFY(!QFileInfo::exists(Utilities::getOrvaneConfigFilePath()));

    QString name = "kept name";
    QString path = "kept path";
    // Reading fails and leaves both outputs as they were.
    QVERIFY(!Utilities::getDeviceConfig(device, name, path));
    QCOMPARE(name, QString("kept name"));
    QCOMPARE(path, QString("kept path"));
}

void TestSettings::packetSize_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("size");

    for (const PrefixRow &row : kPrefixes) {
        const QString device(row.device);
        int size = 512;
        if (kSmallPacketModels.contains(device))
            size = 64;
        else if (kLargePacketModels.contains(device))
            size = 1024;
        // "SAMBREX" has a config prefix but no packet size, so it is expected to be unlisted.
        QTest::newRow(row.device) << device << (device != "SAMBREX") << size;
    }
    // For unlisted rows the size column is never compared.
    QTest::newRow("WP3307") << "WP3307" << false << 0;
    QTest::newRow("unknown") << "UnknownDevice" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestSettings::packetSize()
{
    QFETCH(QString, device);
    QFETCH(bool, listed);
    QFETCH(int, size);

    // The -1 values show that an unlisted model leaves both outputs untouched. A listed model sets
    // packet and packet + 1, for example 64 and 65.
    int packet = -1;
    int packetPlusOne = -1;
    QCOMPARE(Utilities::getDevicePacketSize(device, packet, packetPlusOne), listed);
    QCOMPARE(packet, listed ? size : -1);
    QCOMPARE(packetPlusOne, listed ? size + 1 : -1);
}

void TestSettings::deviceUuids()
{
    // Removing fails while no IDs exist, inserting fails for an empty model, and an unknown model
    // gives an empty ID.
    QVERIFY(!Utilities::removeDeviceUUID("TamblinDidaVur")); // empty table
    QVERIFY(!Utilities::insertDeviceUUID(""));
    QVERIFY(Utilities::getDeviceUUID("TamblinDidaVur").isEmpty());

    QVERIFY(Utilities::insertDeviceUUID("TamblinDidaVur"));
    const QString first = Utilities::getDeviceUUID("TamblinDidaVur");
    QVERIFY2(kDeviceUuidPattern.match(first).hasMatch(), qPrintable(first));

    // Inserting again for the same model replaces the ID with a new one.
    QVERIFY(Utilities::insertDeviceUUID("TamblinDidaVur"));
    const QString second = Utilities::getDeviceUUID("TamblinDidaVur");
    QVERIFY(kDeviceUuidPattern.match(second).hasMatch());
    QVERIFY(second != first);

    QSet<QString> drawn = {second};
    // 50 more models each get an ID. With the second ID above, 51 distinct values are expected, so
    // no two draws matched.
    for (int i = 0; i < 50; ++i) {
        const QString model = QStringLiteral("Model%1").arg(i);
        QVERIFY(Utilities::insertDeviceUUID(model));
        drawn.insert(Utilities::getDeviceUUID(model));
    }
    QCOMPARE(drawn.size(), 51);

    // An empty model means the current device.
    QVERIFY(Utilities::getDeviceUUID("").isEmpty()); // "UnknownDevice" has none
    Utilities::saveCurrentDevice("TamblinDidaVur");
    QCOMPARE(Utilities::getDeviceUUID(""), second);

    // An empty model does not resolve to the current device when removing.
    QVERIFY(!Utilities::removeDeviceUUID(""));
    QVERIFY(!Utilities::removeDeviceUUID("Hesk-YV4"));
    // Removing succeeds only once per model. A model without an ID gives false.
    QVERIFY(Utilities::removeDeviceUUID("TamblinDidaVur"));
    QVERIFY(Utilities::getDeviceUUID("TamblinDidaVur").isEmpty());
    QVERIFY(!Utilities::removeDeviceUUID("TamblinDidaVur"));
    for (int i = 0; i < 50; ++i)
        QVERIFY(Utilities::removeDeviceUUID(QStringLiteral("Model%1").arg(i)));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
