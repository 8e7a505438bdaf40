/*
 * Keeps the user's display order of profiles, per software and device, in an SQLite table inside
 * DataCache.db in the config folder. Every operation first makes sure the table exists, then runs
 * its statement through a fresh QtSQLite object. getDisplayProfileList seeds an empty table from
 * the caller's list, and updateDisplayProfileList rewrites the table whole in one transaction. The
 * single-row helpers insert, delete or rename entries without touching the other rows.
 */
#include "OVCommon/src/utilities.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "ovlibrary/storage/qtsqlite.h"

namespace {

QByteArray databasePath()
{
    return (Utilities::getOrvaneConfigPath() + QStringLiteral("/DataCache.db")).toUtf8();
}

void execute(const QByteArray &sql, const QVariantList &bindings = {})
{
    QtSQLite sqlite(nullptr);
    sqlite.executeSqlCmdByCallback(databasePath().constData(), sql.constData(), bindings);
}

// A model that was not current at the last start has no table yet; without
// this its order would silently not be stored.
QByteArray openProfileTable(const QString &softwareUUID, const QString &device)
{
    // The name goes through QtSQLite::quoteIdentifier before it is put into SQL text; profile
    // values are bound as parameters instead.
    const QByteArray table =
        QtSQLite::quoteIdentifier(Utilities::getDisplayProfileTableName(softwareUUID, device))
            .toUtf8();
    execute("CREATE TABLE IF NOT EXISTS " + table + "(Profile TEXT);");
    return table;
}

// All rows or none: a failure half-way (full disk) keeps the old order.
bool replaceRows(const QByteArray &table, const QStringList &profiles)
{
    QList<QtSQLite::SqlCommand> commands{{"DELETE FROM " + table, {}}};
    const QByteArray insert = "INSERT INTO " + table + " (Profile) VALUES (?)";
    for (const QString &profile : profiles)
        commands.append({insert, {profile}});
    QtSQLite sqlite(nullptr);
    if (sqlite.executeTransaction(databasePath().constData(), commands))
        return true;
    qWarning().noquote() << "The profile order could not be stored in" << table;
    return false;
}

} // namespace

QString Utilities::getDisplayProfileTableName(const QString &softwareUUID, const QString &device)
{
    // Device "K1" with softwareUUID "K1" gives table "K1Device"; any other device name is used as
    // it is.
    return device == softwareUUID ? device + QStringLiteral("Device") : device;
}

QStringList Utilities::getDisplayProfileList(const QString &softwareUUID, const QString &device,
                                             const QStringList &profiles)
{
    const QByteArray table = openProfileTable(softwareUUID, device);
    QList<QString> columns;
    QList<QString> stored;
    const QByteArray select = "SELECT * FROM " + table;
    QtSQLite sqlite(nullptr);
    sqlite.selectByGetTable(databasePath().constData(), select.constData(), columns, stored);
    // Stored rows win over the caller's list; removeDuplicates keeps the first occurrence of each
    // name.
    if (!stored.isEmpty()) {
        QStringList order = stored;
        order.removeDuplicates();
        return order;
    }
    // An empty table is seeded with the given list as it is, duplicates included; later reads drop
    // them.
    replaceRows(table, profiles);
    return profiles;
}

bool Utilities::updateDisplayProfileList(const QString &softwareUUID, const QString &device,
                                         const QStringList &profiles)
{
    QStringList distinct = profiles;
    distinct.removeDuplicates();
    return replaceRows(openProfileTable(softwareUUID, device), distinct);
}

void Utilities::insertDisplayProfileItem(const QString &softwareUUID, const QString &device,
                                         const QString &profile)
{
    const QByteArray table = openProfileTable(softwareUUID, device);
    // A name already present gets a second row, which later reads fold away.
    execute("INSERT INTO " + table + " (Profile) VALUES (?)", {profile});
}

void Utilities::deleteDisplayProfileItem(const QString &softwareUUID, const QString &device,
                                         const QString &profile)
{
    const QByteArray table = openProfileTable(softwareUUID, device);
    // Removes every row that holds that name.
    execute("DELETE FROM " + table + " WHERE Profile=?", {profile});
}

void Utilities::updateDisplayProfileItem(const QString &softwareUUID, const QString &device,
                                         const QString &newProfile, const QString &oldProfile)
{
    const QByteArray table = openProfileTable(softwareUUID, device);
    // Renames every row equal to oldProfile.
    execute("UPDATE " + table + " SET Profile=? WHERE Profile=?", {newProfile, oldProfile});
}
