/*
 * Reads the configuration of the current edition. The build id, from ORVANE_BUILD_ID or a test
 * override, selects a resource folder whose OVCoreConfiguration.json names a SoftwareUUID and
 * holds that edition's settings under Software[SoftwareUUID]. Every public getter rereads and
 * reparses the file; nothing is cached. Failures yield empty strings or lists, except the splash
 * text flag, which defaults to true, and only getSupportDevice logs why it failed. Hidden devices
 * come from a table in code keyed by SoftwareUUID, and they count as supported.
 */
#include "core/ovcoreconfiguration.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>

#include "orvanebuildconfig.h"

namespace {

struct EditionRow
{
    const char *buildId;
    const char *folder;
};

// Compared in this order; the first equal build id selects the edition.
const EditionRow kEditions[] = {
    {"ORVANE", "Nevric"},
    {"ORVANE_KXM", "Kestam"},
    {"ORVANE_OMRU", "OMRU"},
    {"ORVANE_Merivah", "Merivah"},
    {"ORVANE_QZT", "QZT"},
    {"ORVANE_DORNIS", "DORNIS"},
    {"ORVANE_Q64", "orvaneQ64"},
    {"ORVANE_ZP_3", "OrvaneZP-3"},
    {"ORVANE_Z_618", "OrvaneZ-618"},
    {"Control_Vestra", "Pelquin-StreamArdel"},
    {"Control_Yarvel", "Pelquin-LM004"},
    {"Lumbra_Vantis_Stream_Interface", "Pelquin-VT619"},
    {"Kindrel_Streaming_Deck", "Pelquin-Kindrel"},
    {"Fennick_Dock", "Fennick"},
    {"Quelfar_Varnix", "Quelfar"},
    {"Quillan_Dock", "PeVa"},
    {"Zenlo_Pro", "BRUNAX"},
    {"ORVANE_QUORL", "QUORL"},
    {"ORVANE_QUORL_zh_CN", "QUORL_zh_CN"},
    {"ORVANE_QUORL_ru", "QUORL_ru"},
    {"Cadmira_Zizi", "Cadmira"},
    {"nenora_Control_Yarvel", "nenora"},
    {"Trusk_Deck", "Trusk"},
    {"ORVANE_ZP6IN2", "ZP6IN2"},
    {"ORVANE_Pindel", "Pindel"},
    {"KRAVON_DECK", "KRAVON_DECK"},
    {"Fellmark_Stream_Hollin", "Fellmark"},
    {"QOLEV_DECK", "Dalgrin"},
    {"Velka_Mode_Controller", "Velka"},
    {"WZR_ONE", "WZR-ONE"},
    {"Stream_Ardel_NT280", "PLENTOR"},
    {"ORBIQ_Studio_Controller", "ORBIQ"},
    {"SAMBREX", "SAMBREX"},
    {"L6202L_Control_Panel", "L6202L"},
    {"ORVANE_QUORL_Test", "QUORL_Test"},
};

// Devices an edition also supports without listing them in SupportDevices, matched by the
// SoftwareUUID read from the file.
struct HiddenDevices
{
    const char *softwareUUID;
    QStringList names;
};

// Built once, on first use, as a function-local static.
const QList<HiddenDevices> &hiddenDeviceTable()
{
    static const QStringList hesk = {"Hesk YV2", "Hesk YV4", "Hesk YV7"};
    static const QStringList quorl = {"QUORL VDR470"};
    static const QList<HiddenDevices> table = {
        {"Nevric",
         {"Orvane Q51", "Orvane Q51S", "Orvane Q51 ", "Hesk YV2", "Hesk YV4", "Hesk YV7", "Orvane Q54",
          "Orvane Q58", "Orvane Q64", "Orvane Q641", "Orvane Q09K", "Orvane Q57K", "Orvane Q73"}},
        {"Velka", {"Kivo Device V2"}},
        {"QUORL", quorl},
        {"QUORL_zh_CN", quorl},
        {"QUORL_ru", quorl},
        {"QUORL_Test", hesk},
        {"KRAVON_DECK", {"GW340"}},
        {"ORVANE_ZP6IN2", {"ZP6IN2"}},
        {"ORVANE_Pindel", {"UQ27"}},
        {"ORBIQ", {"UW-482"}},
    };
    return table;
}

// Guards only the test override; the built-in id is a compile-time macro.
QMutex &buildIdMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &buildIdOverride()
{
    static QString value;
    return value;
}

// Missing covers both an unknown build id, which gives an empty path, and a file that does not
// exist.
enum class ReadFailure { None, Missing, CannotOpen, Parse };

struct ConfigDocument
{
    QJsonObject root;
    ReadFailure failure = ReadFailure::None;
    QString parseError;
};

// Reads the file anew on each call. A parse error keeps its text for getSupportDevice to log. A
// top-level JSON array parses without error but yields an empty root object.
ConfigDocument readConfigDocument()
{
    ConfigDocument doc;
    const QString path = OVCoreConfiguration::getCoreConfigurationFilePath();
    if (path.isEmpty() || !QFile::exists(path)) {
        doc.failure = ReadFailure::Missing;
        return doc;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        doc.failure = ReadFailure::CannotOpen;
        return doc;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError) {
        doc.failure = ReadFailure::Parse;
        doc.parseError = error.errorString();
        return doc;
    }
    doc.root = json.object();
    return doc;
}

// The edition object: Software[SoftwareUUID], or nothing.
bool editionObject(const ConfigDocument &doc, QJsonObject *edition)
{
    if (doc.failure != ReadFailure::None)
        return false;
    // Example: SoftwareUUID "A" with Software {"A": {...}} yields that object. An empty uuid or a
    // missing key yields false. A non-object value yields true with an empty object.
    const QJsonObject software = doc.root.value("Software").toObject();
    const QString uuid = doc.root.value("SoftwareUUID").toString();
    if (uuid.isEmpty() || !software.contains(uuid))
        return false;
    *edition = software.value(uuid).toObject();
    return true;
}

// Empty on any read failure, a missing key or a non-string value.
QString readString(const char *key)
{
    QJsonObject edition;
    if (!editionObject(readConfigDocument(), &edition) || !edition.contains(key))
        return QString();
    return edition.value(key).toString();
}

} // namespace

// A non-empty override wins; setting it back to an empty string restores the built-in id.
QString OVCoreConfiguration::getBuildId()
{
    QMutexLocker lock(&buildIdMutex());
    if (!buildIdOverride().isEmpty())
        return buildIdOverride();
    return QStringLiteral(ORVANE_BUILD_ID);
}

void OVCoreConfiguration::overrideBuildIdForTesting(const QString &buildId)
{
    QMutexLocker lock(&buildIdMutex());
    buildIdOverride() = buildId;
}

QString OVCoreConfiguration::getCoreConfigurationFilePath()
{
    const QString buildId = getBuildId();
    // Compared in table order and the first match wins. An unknown id gives an empty path, which
    // readConfigDocument reports as Missing.
    for (const EditionRow &row : kEditions) {
        if (buildId == QLatin1String(row.buildId))
            return QStringLiteral(":/CoreConfiguration/%1/OVCoreConfiguration.json").arg(QLatin1String(row.folder));
    }
    return QString();
}

QString OVCoreConfiguration::getSoftwareUUID()
{
    const ConfigDocument doc = readConfigDocument();
    if (doc.failure != ReadFailure::None)
        return QString();
    return doc.root.value("SoftwareUUID").toString();
}

QStringList OVCoreConfiguration::getSupportDevice()
{
    const ConfigDocument doc = readConfigDocument();
    switch (doc.failure) {
    case ReadFailure::Missing:
        qCritical() << "Orvane core configuration file is not exists.";
        return {};
    case ReadFailure::CannotOpen:
        qCritical() << "Can not open Orvane core configuration file.";
        return {};
    case ReadFailure::Parse:
        qCritical().noquote() << doc.parseError;
        return {};
    case ReadFailure::None:
        break;
    }
    QJsonObject edition;
    // A missing or non-array SupportDevices gives an empty list, and non-string entries are
    // skipped.
    if (!editionObject(doc, &edition) || !edition.contains("SupportDevices"))
        return {};
    QStringList devices;
    for (const QJsonValue &value : edition.value("SupportDevices").toArray()) {
        if (value.isString())
            devices.append(value.toString());
    }
    return devices;
}

QString OVCoreConfiguration::getSupportedDefaultDevice()
{
    const QStringList devices = getSupportDevice();
    // The first listed device is the default; an empty list gives an empty name.
    return devices.isEmpty() ? QString() : devices.first();
}

QStringList OVCoreConfiguration::getHiddenDevices()
{
    // A failed read gives an empty uuid, which matches no entry, so no devices are hidden.
    const QString uuid = getSoftwareUUID();
    for (const HiddenDevices &entry : hiddenDeviceTable()) {
        if (uuid == QLatin1String(entry.softwareUUID))
            return entry.names;
    }
    return {};
}

bool OVCoreConfiguration::isSupportThisDevice(const QString &displayName)
{
    // Parses the file up to twice per call, once for the listed devices and, if needed, once more
    // for the uuid.
    return getSupportDevice().contains(displayName) || getHiddenDevices().contains(displayName);
}

bool OVCoreConfiguration::getSplashDrawTextEnableFlags()
{
    QJsonObject edition;
    // True when the file, the edition or the key is missing; a present value that is not a bool
    // reads as false.
    if (!editionObject(readConfigDocument(), &edition) || !edition.contains("SplashDrawTextEnableFlags"))
        return true;
    return edition.value("SplashDrawTextEnableFlags").toBool(false);
}

// Each getter here returns Software[SoftwareUUID][key] as a string, empty on any failure.
QString OVCoreConfiguration::getSoftwareName() { return readString("SoftwareName"); }
QString OVCoreConfiguration::getCategory() { return readString("Category"); }
QString OVCoreConfiguration::getSoftwareIcon() { return readString("SoftwareIcon"); }
QString OVCoreConfiguration::getSoftwareIcon_Windows() { return readString("SoftwareIcon_Windows"); }
QString OVCoreConfiguration::getSoftwareIcon_Mac() { return readString("SoftwareIcon_Mac"); }
QString OVCoreConfiguration::getSplashImage_Windows() { return readString("SplashImage_Windows"); }
QString OVCoreConfiguration::getSplashImage_Mac() { return readString("SplashImage_Mac"); }
QString OVCoreConfiguration::getSplashCentreText() { return readString("SplashCentreText"); }
QString OVCoreConfiguration::getStoreDiscoverCustomParameter() { return readString("StoreDiscoverCustomParameter"); }
QString OVCoreConfiguration::getUpdateInformationUrl_Windows() { return readString("UpdateInformationUrl_Windows"); }
QString OVCoreConfiguration::getUpdateInformationUrl_Mac() { return readString("UpdateInformationUrl_Mac"); }
QString OVCoreConfiguration::getFirmwareInformationUrl() { return readString("FirmwareInformationUrl"); }
