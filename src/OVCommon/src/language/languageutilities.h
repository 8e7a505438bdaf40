#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The translation service: every user-visible text is looked up by its
// English key in the language tables of the edition, with a default text
// given by the caller. The tables are loaded and the current language set
// once at start; afterwards the service is only read, on the GUI thread.
class LanguageUtilities : public QObject
{
    Q_OBJECT

public:
    // Creates the instance on the first call with the given parent; later
    // calls ignore the argument. No lock: the first call happens at start-up,
    // before any other thread exists.
    static LanguageUtilities *instance(QObject *parent);
    ~LanguageUtilities() override;

    void initLanguage(const QString &edition);
    void setLanguageString(const QString &code);
    QString getLanguageString() const;
    QString getTranslation(const QString &key, QString defaultText, const QString &lang);
    // The current language's text for `key`, or `defaultText`.
    static QString translated(const QString &key, const QString &defaultText);
    bool isTranslationExist(const QString &key, const QString &text);
    // The colon that ends a label composed in code: full-width in Chinese,
    // ASCII in every other language.
    QString labelColon() const;

    // Test seam: initLanguage reads the tables from this folder (ending in a
    // separator) instead of the edition's resources; an empty folder restores
    // them. Not for use by the application.
    static void overrideLanguageFolderForTesting(const QString &folder);

private:
    using Table = QHash<QString, QString>;

    explicit LanguageUtilities(QObject *parent);
    static QString languageFolder(const QString &edition);
    bool loadTable(const QString &code, const QString &path);
    QString fallbackFor(const QString &code, const QStringList &missing) const;
    void useFallbackTable(const QString &code, const QString &fallback, const QString &folder);

    QString m_currentLanguage = QStringLiteral("en");
    QStringList m_languageCodes;
    QHash<QString, Table> m_tables;

    static LanguageUtilities *s_instance;
    static QString s_folderOverride;
};
