/*
 * Reads and writes the program's settings in an INI-format file in the config folder, and keeps a
 * per-run table of random identifiers for device models. Each getter or setter goes through
 * readSetting or writeSetting with its own key and default. getOrvaneConfigFilePath decides which
 * file that is. Per-model settings rely on a prefix table that also decides which models are known
 * at all, both for stored configurations and for packet sizes.
 */
#include "OVCommon/src/utilities.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

namespace {

// Every access opens the file anew, so a value written anywhere is seen by
// the next read without any cache to refresh.
QVariant readSetting(const QString &key, const QVariant &defaultValue = {})
{
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

void writeSetting(const QString &key, const QVariant &value)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

QString folderWithSeparator(const QString &key, QStandardPaths::StandardLocation fallback)
{
    QString folder = readSetting(key).toString();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(fallback);
    // A stored folder /home/u/out comes back as /home/u/out/ in native separators; with nothing
    // stored, the fallback location is used instead.
    return QDir::toNativeSeparators(folder + QLatin1Char('/'));
}

// The settings group prefix of each model with a stored configuration.
const QHash<QString, QString> &deviceConfigPrefixes()
{
    // Keys are the model names callers pass in; values are the group prefix in the config file,
    // which may differ from the key, as with "Orvane[Q51]" stored under "OrvaneQ51".
    static const QHash<QString, QString> prefixes = {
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
    return prefixes;
}

QString deviceConfigGroup(const QString &device)
{
    const QString prefix = deviceConfigPrefixes().value(device);
    // "LF-730" gives "LF730DeviceConfig/"; a model not in the table gives an empty group, which
    // the config getter and setter report as false.
    return prefix.isEmpty() ? QString() : prefix + QStringLiteral("DeviceConfig/");
}

// Model identifier to the random identifier drawn for this run. Filled on
// the GUI thread, read from the multi-action worker too.
QMutex deviceUuidMutex;
// Each value is unique across models, as insertDeviceUUID ensures.
QHash<QString, QString> deviceUuids;

} // namespace

QString Utilities::getOrvaneConfigFilePath()
{
    const QString path = getOrvaneConfigPath() + QStringLiteral("/OrvaneConfig.plist");
    const QFileInfo info(path);
    // A path that does not exist yet is returned so the first write can create the file; an
    // existing regular file is used as is.
    if (!info.exists() || info.isFile())
        return path;
    // Reading a pipe there would stop the program for good. Without a file
    // name the settings live in memory only: defaults, nothing kept.
    static QAtomicInt logged;
    // Only the first caller that sees 0 wins testAndSetRelaxed, so the warning is printed at most
    // once per process, even across threads.
    if (logged.testAndSetRelaxed(0, 1))
        qWarning().noquote() << "Settings not kept, not a regular file:" << path;
    return {};
}

bool Utilities::isResetData()
{
    return readSetting(QStringLiteral("ResetDataState/resetData"), false).toBool();
}

void Utilities::updateResetDataState(bool state)
{
    writeSetting(QStringLiteral("ResetDataState/resetData"), state);
}

bool Utilities::isCopyDefaultProfile()
{
    return readSetting(QStringLiteral("DefaultProfileCopyState/copyState"), false).toBool();
}

void Utilities::alreadyCopyDefaultProfile()
{
    writeSetting(QStringLiteral("DefaultProfileCopyState/copyState"), true);
}

bool Utilities::getShowQueryExitApplicationDialogFlag()
{
    return readSetting(QStringLiteral("ShowQueryDialog/queryExitApplication"), true).toBool();
}

void Utilities::setShowQueryExitApplicationDialogFlag(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryExitApplication"), show);
}

bool Utilities::getShowQueryReplaceActionDialogFlag()
{
    return readSetting(QStringLiteral("ShowQueryDialog/queryReplaceAction"), true).toBool();
}

void Utilities::setShowQueryReplaceActionDialogFlag(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryReplaceAction"), show);
}

bool Utilities::getShowQueryDeleteActionDialogFlag()
{
    return readSetting(QStringLiteral("ShowQueryDialog/queryDeleteAction"), true).toBool();
}

void Utilities::setShowQueryDeleteActionDialogFlag(bool show)
{
    writeSetting(QStringLiteral("ShowQueryDialog/queryDeleteAction"), show);
}

QString Utilities::getSaveFilePath()
{
    return folderWithSeparator(QStringLiteral("SaveFilePath/filePath"),
                               QStandardPaths::DesktopLocation);
}

void Utilities::saveSaveFilePath(const QString &path)
{
    writeSetting(QStringLiteral("SaveFilePath/filePath"), path);
}

QString Utilities::getOpenFilePath()
{
    return folderWithSeparator(QStringLiteral("OpenFilePath/filePath"),
                               QStandardPaths::DesktopLocation);
}

void Utilities::saveOpenFilePath(const QString &path)
{
    writeSetting(QStringLiteral("OpenFilePath/filePath"), path);
}

QString Utilities::getSelectAudioFilePath()
{
    QString folder = readSetting(QStringLiteral("SelectAudioFilePath/filePath")).toString();
    // Falls back to the program's own audio folder rather than a platform location.
    if (folder.isEmpty())
        folder = getOrvaneAudioPath();
    return QDir::toNativeSeparators(folder + QLatin1Char('/'));
}

void Utilities::saveSelectAudioFilePath(const QString &path)
{
    writeSetting(QStringLiteral("SelectAudioFilePath/filePath"), path);
}

void Utilities::saveRotationAngle(int angle)
{
    writeSetting(QStringLiteral("RotationAngle/angle"), angle);
}

long long Utilities::getScreenOffTime()
{
    return readSetting(QStringLiteral("ScreenOffTime/time"), -10087LL).toLongLong();
}

void Utilities::saveScreenOffTime(long long time)
{
    writeSetting(QStringLiteral("ScreenOffTime/time"), time);
}

int Utilities::getDeviceBrightness(const QString &edition, const QString &device)
{
    // The edition only picks the default, 50 for QUORL_ru and 25 otherwise; the value itself is
    // kept per model under the DeviceBrightness group.
    const int defaultValue = edition == QLatin1String("QUORL_ru") ? 50 : 25;
    return readSetting(QStringLiteral("DeviceBrightness/") + device, defaultValue).toInt();
}

void Utilities::saveDeviceBrightness(const QString &device, int value)
{
    writeSetting(QStringLiteral("DeviceBrightness/") + device, value);
}

void Utilities::saveUseLargeIconFlags(bool useLargeIcon)
{
    writeSetting(QStringLiteral("OrvaneIconMode/LargeIcon"), useLargeIcon);
}

QString Utilities::getCurrentDevice()
{
    return readSetting(QStringLiteral("OrvaneCurrentDevice/Device"),
                       QStringLiteral("UnknownDevice"))
        .toString();
}

void Utilities::saveCurrentDevice(const QString &device)
{
    writeSetting(QStringLiteral("OrvaneCurrentDevice/Device"), device);
}

// Returns true for any model in the prefix table even when nothing was saved, and the outputs then
// become empty strings; for unknown models the outputs are left untouched.
bool Utilities::getDeviceConfig(const QString &device, QString &profileName,
                                QString &profilePath)
{
    const QString group = deviceConfigGroup(device);
    if (group.isEmpty())
        return false;
    const QSettings settings(getOrvaneConfigFilePath(), QSettings::IniFormat);
    profileName = settings.value(group + QStringLiteral("ovProfileName")).toString();
    profilePath = settings.value(group + QStringLiteral("ovProfilePath")).toString();
    return true;
}

bool Utilities::saveDeviceConfig(const QString &device, const QString &profileName,
                                 const QString &profilePath)
{
    const QString group = deviceConfigGroup(device);
    if (group.isEmpty())
        return false;
    QSettings settings(getOrvaneConfigFilePath(), QSettings::IniFormat);
    // The model name itself is stored as DeviceUUID inside the group.
    settings.setValue(group + QStringLiteral("DeviceUUID"), device);
    settings.setValue(group + QStringLiteral("ovProfileName"), profileName);
    settings.setValue(group + QStringLiteral("ovProfilePath"), profilePath);
    return true;
}

bool Utilities::insertDeviceUUID(QString device)
{
    // Empty names are refused without touching the table.
    if (device.isEmpty())
        return false;
    QMutexLocker locker(&deviceUuidMutex);
    // The set holds every identifier in use, this model's current one included, so a redrawn
    // identifier also differs from the old one.
    const QList<QString> taken = deviceUuids.values();
    const QSet<QString> takenSet(taken.cbegin(), taken.cend());
    QString uuid;
    do {
        uuid = getRandomString(32, true, false);
    } while (takenSet.contains(uuid));
    // insert replaces any identifier the model already had.
    deviceUuids.insert(device, uuid);
    return true;
}

QString Utilities::getDeviceUUID(QString device)
{
    // An empty argument means the current device from the config file; that read happens before
    // the lock is taken.
    if (device.isEmpty())
        device = getCurrentDevice();
    QMutexLocker locker(&deviceUuidMutex);
    // A model without an identifier gives an empty string.
    return deviceUuids.value(device);
}

bool Utilities::removeDeviceUUID(QString device)
{
    if (device.isEmpty())
        return false;
    QMutexLocker locker(&deviceUuidMutex);
    // True only when the model had an identifier.
    return deviceUuids.remove(device) > 0;
}

bool Utilities::getDevicePacketSize(QString &device, int &size, int &sizePlusOne)
{
    static const QSet<QString> small = {"Orvane[Q51]", "PQN-L6201", "Orvane[Q54]",
                                        "Orvane-Q73"};
    static const QSet<QString> large = {"Hesk-YV2", "ZenloProKB", "Z-618",  "Orvane[Q58]",
                                        "VDR07",    "VDR07E",     "VDR07R", "HB82",
                                        "Hesk-YV2E", "WZR-TWO",   "GW21YV2"};
    // "Orvane[Q54]" gives 64 and 65, "Hesk-YV2" gives 1024 and 1025, and a listed model in neither
    // set, such as "UQ6", gives 512 and 513.
    int packetSize = 512;
    if (small.contains(device))
        packetSize = 64;
    else if (large.contains(device))
        packetSize = 1024;
    else if (device == QLatin1String("SAMBREX") || !deviceConfigPrefixes().contains(device))
        return false;
    size = packetSize;
    sizePlusOne = packetSize + 1;
    return true;
}
