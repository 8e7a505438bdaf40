/*
 * Maps an edition name and a stored language index to a language code and to the name of a
 * plugin's translation file, and reads translated texts from JSON files. getLanguage reads the
 * index from the config file under one key, and on first use derives it from the edition and the
 * system language and stores it. languageCode and languageFile each turn that index into a
 * language through their own per-edition rules. The two single-language editions never consult the
 * index. Text lookups re-read their JSON file on every call, and scene names are delegated to
 * LanguageUtilities.
 */
#include "OVCommon/src/utilities.h"

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/storage/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>
#include <QString>

namespace {

const char kLanguageKey[] = "OrvaneLanguage/language";
// Default for a missing key; a stored -1 is treated the same way and replaced by a freshly derived
// default.
const int kNoLanguage = -1;

// Index of a first start, from the edition and the system language.
int defaultLanguageIndex(const QString &edition)
{
    // These editions start on index 0 whatever the system language is.
    static const QStringList firstLanguageEditions = {
        "PLENTOR", "QUORL_ru", "Merivah", "HeskQ64TC", "QUORL_zh_CN", "KRAVON_DECK"};
    if (firstLanguageEditions.contains(edition))
        return 0;
    if (edition == QLatin1String("DORNIS"))
        return 8;

    const QLocale::Language system = QLocale::system().language();
    // WZR-ONE uses its own short list in languageCode, so a French system gives 4, which that list
    // maps to "fr".
    if (edition == QLatin1String("WZR-ONE")) {
        switch (system) {
        case QLocale::French: return 4;
        case QLocale::Italian: return 3;
        case QLocale::Portuguese: return 1;
        case QLocale::Spanish: return 2;
        default: return 0;
        }
    }
    // Other editions use the common list: German gives 5, which commonLanguageCode maps to "de".
    // Russian and Hungarian both give 8, which languageCode turns into "ru" for Fellmark and QUORL
    // and into "en" for the rest.
    switch (system) {
    case QLocale::Chinese: return 0;
    case QLocale::French: return 6;
    case QLocale::German: return 5;
    case QLocale::Hungarian: return 8;
    case QLocale::Italian: return 4;
    case QLocale::Japanese: return 7;
    case QLocale::Portuguese: return 2;
    case QLocale::Russian: return 8;
    case QLocale::Spanish: return 3;
    default: return 1;
    }
}

// Indexes 0 to 7 mean the same language in most editions.
QString commonLanguageCode(int index, const QString &otherwise)
{
    static const QStringList codes = {"zh_CN", "en", "pt", "es", "it", "de", "fr", "ja"};
    // Negative indexes and indexes from 8 up return the caller's fallback.
    return index >= 0 && index < codes.size() ? codes.at(index) : otherwise;
}

// Single- and two-language editions are settled first; 8 and 9 carry their own meaning only for
// Fellmark and QUORL; everything else goes through the common list with "en" as fallback.
QString languageCode(const QString &edition, int index)
{
    if (edition == QLatin1String("PLENTOR"))
        return index == 1 ? "en" : "pl";
    if (edition == QLatin1String("DORNIS"))
        return commonLanguageCode(index, "ko");
    if (edition == QLatin1String("WZR-ONE")) {
        static const QStringList codes = {"en", "pt", "es", "it", "fr"};
        return index >= 0 && index < codes.size() ? codes.at(index) : "en";
    }
    if (edition == QLatin1String("QUORL_ru"))
        return "ru";
    if (edition == QLatin1String("Merivah"))
        return index == 1 ? "en" : "ar";
    if (edition == QLatin1String("HeskQ64TC"))
        return index == 1 ? "en" : index == 2 ? "ja" : "zh_HK";
    if (edition == QLatin1String("QUORL_zh_CN"))
        return "zh_CN";
    if (edition == QLatin1String("KRAVON_DECK"))
        return index == 1 ? "en" : "ko";
    if (index == 8 && (edition == QLatin1String("Fellmark") || edition == QLatin1String("QUORL")))
        return "ru";
    if (index == 9 && edition == QLatin1String("QUORL"))
        return "ar";
    return commonLanguageCode(index, "en");
}

// The file name of a plugin's language file; with fallbackToEnglish the name
// is used only when the file exists in the plugin folder, else "en.json".
struct LanguageFile
{
    QString name;
    bool fallbackToEnglish = false;
};

LanguageFile languageFile(const QString &edition)
{
    // These two editions have one language only: the index is not read.
    if (edition == QLatin1String("QUORL_ru"))
        return {"ru.json"};
    if (edition == QLatin1String("QUORL_zh_CN"))
        return {"zh_CN.json"};

    const int index = Utilities::getLanguage(edition);
    if (edition == QLatin1String("DORNIS")) {
        if (index == 8)
            return {"ko.json"};
        // For DORNIS, 0 to 7 follow the common list and 8 is Korean; any other index asks for
        // ko.json, but only if the plugin has it.
        if (index >= 0 && index < 8)
            return {commonLanguageCode(index, "en") + ".json"};
        return {"ko.json", true};
    }
    if (edition == QLatin1String("PLENTOR"))
        return index == 0 ? LanguageFile{"pl.json", true} : LanguageFile{"en.json"};
    if (edition == QLatin1String("Merivah"))
        return index == 0 ? LanguageFile{"ar.json", true} : LanguageFile{"en.json"};
    if (edition == QLatin1String("KRAVON_DECK"))
        return index == 0 ? LanguageFile{"ko.json", true} : LanguageFile{"en.json"};
    if (edition == QLatin1String("WZR-ONE"))
        return {languageCode(edition, index) + ".json"};
    if (edition == QLatin1String("HeskQ64TC")) {
        // Indexes above 2 name no language file of their own: English, as below.
        static const QStringList names = {"zh_HK.json", "en.json", "ja.json"};
        return {index >= 0 && index < names.size() ? names.at(index) : "en.json"};
    }
    if (index == 8 && (edition == QLatin1String("Fellmark") || edition == QLatin1String("QUORL")))
        return {"ru.json"};
    if (index == 9 && edition == QLatin1String("QUORL"))
        return {"ar.json", true};
    // Indexes 8 and 9 of the other editions name no language file of their
    // own; "en.json" keeps their plugin texts readable (their code is "en").
    return {commonLanguageCode(index, "en") + ".json"};
}

QJsonObject readJsonObject(const QString &filePath)
{
    return QJsonDocument::fromJson(RegularFile::read(filePath, RegularFile::kMaxJsonBytes))
        .object();
}

} // namespace

// After the first call the index is stored, so it stays the same even if the system language
// changes later.
int Utilities::getLanguage(const QString &edition)
{
    {
        // The inner scope closes this reading QSettings before saveLanguage opens the same file to
        // write.
        QSettings settings(getOrvaneConfigFilePath(), QSettings::IniFormat);
        const int stored = settings.value(kLanguageKey, kNoLanguage).toInt();
        if (stored != kNoLanguage)
            return stored;
    }
    const int index = defaultLanguageIndex(edition);
    saveLanguage(index);
    return index;
}

void Utilities::saveLanguage(int index)
{
    QSettings settings(getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue(kLanguageKey, index);
}

QString Utilities::getLanguageString(const QString &edition)
{
    return languageCode(edition, getLanguage(edition));
}

QString Utilities::getTranslatedFileName(const QString &edition)
{
    // Same codes as getLanguageString; the single-language editions do not
    // need (and so do not store) an index.
    if (edition == QLatin1String("QUORL_ru"))
        return "ru";
    if (edition == QLatin1String("QUORL_zh_CN"))
        return "zh_CN";
    return getLanguageString(edition);
}

QString Utilities::getTranslatedFilePath(const QString &edition, const QString &folder)
{
    // The trailing separator lets the file name be appended directly.
    const QString base = QDir::toNativeSeparators(folder + QLatin1Char('/'));
    const LanguageFile file = languageFile(edition);
    // Only names flagged in languageFile fall back. For example, a PLENTOR index 0 plugin without
    // pl.json gets en.json from the same folder, while unflagged names are returned even if the
    // file is missing.
    if (file.fallbackToEnglish && !QFile::exists(base + file.name))
        return base + QStringLiteral("en.json");
    return base + file.name;
}

QString Utilities::getTranslatedFilePath(const QString &edition, const QString &folder,
                                         const QString &subFolder)
{
    return getTranslatedFilePath(
        edition, QDir::toNativeSeparators(folder + QLatin1Char('/') + subFolder));
}

QString Utilities::getPluginOrLocalizationTranslatedText(const QString &filePath, const QString &key)
{
    // Invalid JSON or a top-level array parses to an empty object and so gives a null string; a
    // key that is absent or not a string gives an empty string.
    const QJsonObject object = readJsonObject(filePath);
    return object.isEmpty() ? QString() : object.value(key).toString();
}

QString Utilities::getActionTranslatedText(const QString &filePath, const QString &group,
                                           const QString &key)
{
    // If the group is absent or not an object, toObject yields an empty object and the result is
    // null.
    const QJsonObject action = readJsonObject(filePath).value(group).toObject();
    return action.isEmpty() ? QString() : action.value(key).toString();
}

bool Utilities::isSceneNameExist(const QString &key, const QString &name)
{
    return LanguageUtilities::instance(nullptr)->isTranslationExist(key, name);
}

QString Utilities::getCurrentLanguageSceneName(const QString &key, const QString &defaultText)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(key, defaultText, QString());
}

QString Utilities::getSoftwareDefaultFontFamily()
{
    // A default-constructed QFont takes the application's default font, so this reports that
    // font's family.
    return QFont().family();
}
