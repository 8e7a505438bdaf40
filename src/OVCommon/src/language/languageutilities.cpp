/*
 * Loads one JSON table of key-to-text pairs per supported language code from the edition's
 * resource folder, or from the test override, and answers lookups against the current language.
 * initLanguage must run first: until it does, no table exists and every lookup returns the
 * caller's default text. A code whose file does not exist borrows the table of a code that was
 * read, chosen by fallbackFor and stored by useFallbackTable. instance() creates the shared object
 * lazily, the destructor clears it, and translated() reaches the tables through it.
 */
#include "OVCommon/src/language/languageutilities.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

LanguageUtilities *LanguageUtilities::s_instance = nullptr;
// Empty means no override, so languageFolder picks the edition's folder.
QString LanguageUtilities::s_folderOverride;

LanguageUtilities::LanguageUtilities(QObject *parent)
    : QObject(parent)
{
}

// Start-up deletes the instance when the application object goes away; a
// later instance() call must not hand out the dangling pointer.
LanguageUtilities::~LanguageUtilities()
{
    // Only the registered instance clears the pointer, so deleting some other instance leaves it
    // in place.
    if (s_instance == this)
        s_instance = nullptr;
}

LanguageUtilities *LanguageUtilities::instance(QObject *parent)
{
    if (!s_instance)
        s_instance = new LanguageUtilities(parent);
    return s_instance;
}

void LanguageUtilities::overrideLanguageFolderForTesting(const QString &folder)
{
    s_folderOverride = folder;
}

QString LanguageUtilities::languageFolder(const QString &edition)
{
    // A non-empty override wins over every edition.
    if (!s_folderOverride.isEmpty())
        return s_folderOverride;
    // Edition names are compared exactly and case-sensitively; any other name, including an empty
    // one, falls through to the Common folder.
    if (edition == QLatin1String("Cadmira"))
        return QStringLiteral(":/JsonLanguage/Cadmira/");
    if (edition == QLatin1String("WZR-ONE"))
        return QStringLiteral(":/JsonLanguage/WZR-ONE/");
    if (edition == QLatin1String("BRUNAX"))
        return QStringLiteral(":/JsonLanguage/BRUNAX/");
    return QStringLiteral(":/JsonLanguage/Common/");
}

void LanguageUtilities::initLanguage(const QString &edition)
{
    // zh_HK has no file of its own: it reads the zh_CN table.
    m_languageCodes = {"ar", "de", "en", "es", "fr", "it", "ja",
                       "ko", "pl", "pt", "ru", "zh_CN", "zh_HK"};
    const QString folder = languageFolder(edition);
    QStringList missing;
    // Each path is the folder, the code and ".json", e.g. ":/JsonLanguage/Common/" + "de" +
    // ".json".
    for (const QString &code : std::as_const(m_languageCodes)) {
        // loadTable also returns true when an existing file fails to open, so that code is not
        // counted as missing and gets no fallback table.
        if (!loadTable(code, folder + code + QStringLiteral(".json")))
            missing.append(code);
    }
    // Chosen before any is filled in, so that a fallback is always a file read.
    QStringList fallbacks;
    // Every fallback is picked against the full missing list; e.g. with zh_CN read and zh_HK
    // missing, zh_HK takes zh_CN, and with both missing and en read, both take en.
    for (const QString &code : std::as_const(missing))
        fallbacks.append(fallbackFor(code, missing));
    // missing and fallbacks are parallel lists, so index i pairs a code with its own fallback.
    for (qsizetype i = 0; i < missing.size(); ++i)
        useFallbackTable(missing.at(i), fallbacks.at(i), folder);
}

// False only when the file does not exist; a file that exists but cannot be
// read is a fault of the build and logged as such.
bool LanguageUtilities::loadTable(const QString &code, const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote()
            << QStringLiteral("Unable to open file %1, error info: %2").arg(path, file.errorString());
        return true;
    }
    // Text that is not a JSON object yields an empty object, so the code is stored with an empty
    // table and still counts as loaded.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();

    Table table;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        table.insert(it.key(), it.value().toString());
    m_tables.insert(code, table);
    return true;
}

// A code read from its file with the same base language ("zh" for "zh_HK"),
// else English; empty when neither was read.
QString LanguageUtilities::fallbackFor(const QString &code, const QStringList &missing) const
{
    // The part before the first underscore: "zh_HK" gives "zh", and "en" stays "en".
    const QString base = code.section(QLatin1Char('_'), 0, 0);
    for (const QString &candidate : std::as_const(m_languageCodes)) {
        // The code being filled is itself in missing, so it can never be chosen as its own
        // fallback; the first read code in m_languageCodes order wins.
        if (!missing.contains(candidate) && candidate.section(QLatin1Char('_'), 0, 0) == base)
            return candidate;
    }
    // English is the last resort; empty only when en was not read either.
    return missing.contains(QStringLiteral("en")) ? QString() : QStringLiteral("en");
}

void LanguageUtilities::useFallbackTable(const QString &code, const QString &fallback,
                                         const QString &folder)
{
    if (fallback.isEmpty()) {
        qCritical().noquote() << QStringLiteral("No language file for %1 in %2 and no table to fall back to")
                                     .arg(code, folder);
        return;
    }
    // value() returns an empty table if the fallback has none stored, e.g. when its file existed
    // but could not be opened.
    m_tables.insert(code, m_tables.value(fallback));
    qInfo().noquote() << QStringLiteral("No language file for %1 in %2: using %3")
                             .arg(code, folder, fallback);
}

void LanguageUtilities::setLanguageString(const QString &code)
{
    // An unknown code leaves the current language as it was; before initLanguage the list is
    // empty, so every call is ignored.
    if (m_languageCodes.contains(code, Qt::CaseSensitive))
        m_currentLanguage = code;
}

QString LanguageUtilities::getLanguageString() const
{
    return m_currentLanguage;
}

QString LanguageUtilities::translated(const QString &key, const QString &defaultText)
{
    return instance(nullptr)->getTranslation(key, defaultText, QString());
}

QString LanguageUtilities::getTranslation(const QString &key, QString defaultText, const QString &lang)
{
    // An empty lang means the current language.
    const QString language = lang.isEmpty() ? m_currentLanguage : lang;
    const auto table = m_tables.constFind(language);
    if (table == m_tables.constEnd())
        return defaultText;
    const QString text = table->value(key);
    // A missing key and an empty text both give the default.
    return text.isEmpty() ? defaultText : text;
}

QString LanguageUtilities::labelColon() const
{
    // Both zh_CN and zh_HK start with "zh" and so get the full-width colon.
    return m_currentLanguage.startsWith(QLatin1String("zh")) ? QStringLiteral("：")
                                                             : QStringLiteral(":");
}

bool LanguageUtilities::isTranslationExist(const QString &key, const QString &text)
{
    // Empty text never counts, since value() returns empty text for a key a table lacks.
    if (text.isEmpty())
        return false;
    for (const QString &code : std::as_const(m_languageCodes)) {
        const auto table = m_tables.constFind(code);
        // Loops over the codes of initLanguage, so a table of a code no longer in the list is not
        // searched.
        if (table != m_tables.constEnd() && table->value(key) == text)
            return true;
    }
    return false;
}
