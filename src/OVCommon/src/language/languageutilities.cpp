#include "OVCommon/src/language/languageutilities.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

LanguageUtilities *LanguageUtilities::s_instance = nullptr;
QString LanguageUtilities::s_folderOverride;

LanguageUtilities::LanguageUtilities(QObject *parent)
    : QObject(parent)
{
}

// Start-up deletes the instance when the application object goes away; a
// later instance() call must not hand out the dangling pointer.
LanguageUtilities::~LanguageUtilities()
{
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
    if (!s_folderOverride.isEmpty())
        return s_folderOverride;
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
    // zh_HK stays in the list without a file: choosing it gives the callers'
    // default texts.
    m_languageCodes = {"ar", "de", "en", "es", "fr", "it", "ja",
                       "ko", "pl", "pt", "ru", "zh_CN", "zh_HK"};
    const QString folder = languageFolder(edition);
    for (const QString &code : std::as_const(m_languageCodes))
        loadTable(code, folder + code + QStringLiteral(".json"));
}

void LanguageUtilities::loadTable(const QString &code, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote()
            << QStringLiteral("Unable to open file %1, error info: %2").arg(path, file.errorString());
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();

    Table table;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        table.insert(it.key(), it.value().toString());
    m_tables.insert(code, table);
}

void LanguageUtilities::setLanguageString(const QString &code)
{
    if (m_languageCodes.contains(code, Qt::CaseSensitive))
        m_currentLanguage = code;
}

QString LanguageUtilities::getLanguageString() const
{
    return m_currentLanguage;
}

QString LanguageUtilities::getTranslation(const QString &key, QString defaultText, const QString &lang)
{
    const QString language = lang.isEmpty() ? m_currentLanguage : lang;
    const auto table = m_tables.constFind(language);
    if (table == m_tables.constEnd())
        return defaultText;
    const QString text = table->value(key);
    return text.isEmpty() ? defaultText : text;
}

bool LanguageUtilities::isTranslationExist(const QString &key, const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QString &code : std::as_const(m_languageCodes)) {
        const auto table = m_tables.constFind(code);
        if (table != m_tables.constEnd() && table->value(key) == text)
            return true;
    }
    return false;
}
