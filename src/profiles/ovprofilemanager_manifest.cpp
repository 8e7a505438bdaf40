/*
 * Reads and writes profile manifest files for OVProfileManager. Every save first flushes the
 * writer's queued page writes and then writes the document at once through OVManifestWriter, so a
 * queued write cannot land after it. Reading also flushes, then reads the file within a size cap
 * and parses it. It renames legacy per-state keys to their current names with converted values,
 * and if any were found it writes the upgraded document back before returning it.
 * withCurrentStateKeys applies the same renaming to a detached states array.
 */
#include "profiles/ovprofilemanager.h"

#include "ovlibrary/storage/regularfile.h"
#include "profiles/ovmanifestwriter.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1String>
#include <QStringList>

namespace {

// Far above any real profile; an imported archive may hold anything.
constexpr qint64 kMaxManifestBytes = 64 * 1024 * 1024;

bool writeManifest(const QString &manifestPath, const QJsonDocument &document)
{
    return OVManifestWriter::writeNow(manifestPath, document);
}

// Old manifests kept "TitleShow" as text or number; readers of "ShowTitle"
// expect a boolean.
QJsonValue showTitleValue(const QJsonValue &legacy)
{
    if (legacy.isBool())
        return legacy.toBool();
    if (legacy.isDouble())
        return legacy.toDouble() != 0.0;
    // Anything else is judged as text: " Yes " becomes "yes" and counts as true, while "2", "on"
    // or a null value (empty text) give false.
    const QString text = legacy.toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1")
        || text == QLatin1String("yes");
}

QJsonValue stringValue(const QJsonValue &legacy)
{
    return legacy.toString();
}

QJsonValue fontSizeValue(const QJsonValue &legacy)
{
    // A string is parsed as a base-10 integer: "12" gives 12, while "12px" or "1e2" fail and give
    // 0.
    if (legacy.isString() && !legacy.toString().isEmpty()) {
        bool ok = false;
        const int size = legacy.toString().toInt(&ok, 10);
        return ok ? size : 0;
    }
    // 0 unless a whole number within the int range.
    return legacy.toInt(0);
}

QJsonValue boolValue(const QJsonValue &legacy)
{
    return legacy.toBool(false);
}

// One row of the rename table: the legacy key, the current key, and the converter applied to the
// legacy value.
struct LegacyStateKey
{
    QLatin1String legacy;
    QLatin1String current;
    QJsonValue (*convert)(const QJsonValue &);
};

const LegacyStateKey kLegacyStateKeys[] = {
    {QLatin1String("TitleShow"), QLatin1String("ShowTitle"), showTitleValue},
    {QLatin1String("FFamily"), QLatin1String("FontFamily"), stringValue},
    {QLatin1String("FStyle"), QLatin1String("FontStyle"), stringValue},
    {QLatin1String("FSize"), QLatin1String("FontSize"), fontSizeValue},
    {QLatin1String("FUnderline"), QLatin1String("FontUnderline"), boolValue},
};

// True when the state held a legacy key.
bool upgradeState(QJsonObject &state)
{
    bool found = false;
    for (const LegacyStateKey &key : kLegacyStateKeys) {
        if (!state.contains(key.legacy))
            continue;
        // When a state holds both keys, the converted legacy value overwrites the current one; the
        // legacy key is then removed, so a second pass finds nothing to do.
        state.insert(key.current, key.convert(state.value(key.legacy)));
        state.remove(key.legacy);
        found = true;
    }
    return found;
}

// True when a state held a legacy key.
bool upgradeStates(QJsonArray &states)
{
    bool found = false;
    for (qsizetype i = 0; i < states.size(); ++i) {
        QJsonObject state = states.at(i).toObject();
        // The call is written first so every state is upgraded; as found || upgradeState(...) it
        // would be skipped after the first hit. An element that is not an object is written back
        // as an empty object.
        found = upgradeState(state) || found;
        states.replace(i, state);
    }
    return found;
}

// Upgrades the states of the manifest's own actions; the items inside a
// multi-action are left alone. The document changes only when a legacy key
// was found.
bool upgradeLegacyStateKeys(QJsonDocument &document)
{
    QJsonObject manifest = document.object();
    // A manifest without "Actions", or whose root is not an object, yields an empty object and so
    // reports no legacy key.
    QJsonObject actions = manifest.value("Actions").toObject();
    bool found = false;
    const QStringList positions = actions.keys();
    for (const QString &position : positions) {
        QJsonObject action = actions.value(position).toObject();
        QJsonArray states = action.value("States").toArray();
        if (states.isEmpty())
            continue;
        found = upgradeStates(states) || found;
        action.insert("States", states);
        actions.insert(position, action);
    }
    // Returning before setObject leaves an unchanged document untouched, so readProfile rewrites
    // the file only when a key was renamed.
    if (!found)
        return false;
    manifest.insert("Actions", actions);
    document.setObject(manifest);
    return true;
}

} // namespace

QJsonArray OVProfileManager::withCurrentStateKeys(const QJsonArray &states)
{
    // Works on a copy; the caller's array is not changed.
    QJsonArray upgraded = states;
    upgradeStates(upgraded);
    return upgraded;
}

bool OVProfileManager::saveProfile(const QString &manifestPath, const QJsonDocument &document)
{
    // A queued page write landing after this one would bring older content back.
    flushManifestWrites();
    return writeManifest(manifestPath, document);
}

bool OVProfileManager::saveProfile(const QString &manifestPath, const QJsonObject &object)
{
    return saveProfile(manifestPath, QJsonDocument(object));
}

void OVProfileManager::flushManifestWrites()
{
    m_manifestWriter->flush();
}

void OVProfileManager::setManifestWriteHook(std::function<void(const QString &)> hook)
{
    m_manifestWriter->setWriteHook(std::move(hook));
}

bool OVProfileManager::saveProfileData(const ProfileData &profile)
{
    addTemporaryProfileData(profile);
    return saveProfile(profile.manifestPath, profile.manifest);
}

QJsonDocument OVProfileManager::readProfile(const QString &manifestPath)
{
    // Flushing first makes the file reflect any page write still queued; without a manager
    // instance there is no writer to flush.
    if (instancePointer)
        instancePointer->flushManifestWrites();
    if (!QFile::exists(manifestPath)) {
        qCritical().noquote() << QStringLiteral("The file does not exist: ") + manifestPath;
        return QJsonDocument();
    }
    // Read-only: a plain read must never be able to damage the manifest.
    RegularFile::Status status;
    const QByteArray content = RegularFile::read(manifestPath, kMaxManifestBytes, status);
    if (status == RegularFile::Status::TooLarge)
        qCritical().noquote() << QStringLiteral("The file is too large: ") + manifestPath;
    else if (status != RegularFile::Status::Ok)
        qCritical().noquote() << QStringLiteral("Cannot open the file: ") + manifestPath;
    if (status != RegularFile::Status::Ok)
        return QJsonDocument();

    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // A parse failure returns an empty document without a log message, the same result as a
    // missing or unreadable file.
    if (error.error != QJsonParseError::NoError)
        return QJsonDocument();
    // The result of the rewrite is not checked; the upgraded document is returned either way.
    if (upgradeLegacyStateKeys(document))
        writeManifest(manifestPath, document);
    return document;
}
