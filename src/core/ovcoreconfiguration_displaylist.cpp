/*
 * Reads and keeps up to date the device selector's list in a table named after the running
 * edition. getDisplayDeviceList refills an empty table from the supported devices, or else drops
 * stored names the edition no longer supports. It then appends the name of the device in use when
 * that name is supported and missing. updateDisplayDeviceList runs that read first and inserts a
 * name only if it is still absent. Each helper opens its own QtSQLite object for every statement.
 */
#include "core/ovcoreconfiguration.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "ovlibrary/storage/qtsqlite.h"
#include "OVCommon/src/utilities.h"

// The device selector's list of display names, kept per edition in the
// edition's table of DataCache.db (created at start by the main window).

namespace {

QByteArray databasePath()
{
    return (Utilities::getOrvaneConfigPath() + QStringLiteral("/DataCache.db")).toUtf8();
}

QByteArray editionTable()
{
    // The edition id names the table, so it is quoted as an identifier; a table name cannot be a
    // bound parameter.
    return QtSQLite::quoteIdentifier(OVCoreConfiguration::getSoftwareUUID()).toUtf8();
}

QByteArray insertStatement(const QByteArray &table)
{
    // The device name goes in as a bound value, not spliced into the SQL text.
    return "INSERT INTO " + table + " (Device) VALUES (?)";
}

QStringList selectStoredNames(const QByteArray &table)
{
    // Only the values list filled by selectByGetTable is returned; the column-name list is
    // discarded.
    const QByteArray select = "SELECT * FROM " + table;
    QList<QString> columns;
    QList<QString> names;
    QtSQLite sqlite(nullptr);
    sqlite.selectByGetTable(databasePath().constData(), select.constData(), columns, names);
    return names;
}

void executeByCallback(const QByteArray &sql, const QVariantList &bindings = {})
{
    QtSQLite sqlite(nullptr);
    sqlite.executeSqlCmdByCallback(databasePath().constData(), sql.constData(), bindings);
}

// An empty table starts again from the edition's supported devices.
QStringList storeSupportedDevices(const QByteArray &table)
{
    const QStringList supported = OVCoreConfiguration::getSupportDevice();
    // The delete runs even though the table read as empty, so the refill always starts from no
    // rows.
    executeByCallback("DELETE FROM " + table);
    for (const QString &name : supported)
        executeByCallback(insertStatement(table), {name});
    return supported;
}

// Names the edition no longer supports leave the table and the result.
QStringList keepSupportedNames(const QByteArray &table, const QStringList &stored)
{
    QStringList kept;
    // Each unsupported name costs one DELETE statement. Repeats of a supported name stay in both
    // the table and the result.
    for (const QString &name : stored) {
        if (OVCoreConfiguration::isSupportThisDevice(name))
            kept.append(name);
        else
            executeByCallback("DELETE FROM " + table + " WHERE Device=?", {name});
    }
    return kept;
}

} // namespace

QStringList OVCoreConfiguration::getDisplayDeviceList()
{
    const QByteArray table = editionTable();
    const QStringList stored = selectStoredNames(table);
    QStringList names =
        stored.isEmpty() ? storeSupportedDevices(table) : keepSupportedNames(table, stored);

    const QString current = getDeviceInfoName(Utilities::getCurrentDevice());
    // The device in use is appended to both the result and the table when it is supported and not
    // yet listed.
    if (isSupportThisDevice(current) && !names.contains(current)) {
        names.append(current);
        executeByCallback(insertStatement(table), {current});
    }
    return names;
}

bool OVCoreConfiguration::updateDisplayDeviceList(const QString &displayName)
{
    // Empty names are refused before the database is touched.
    if (displayName.isEmpty())
        return false;
    // This read can itself insert rows, through a refill or the current device's name. A name
    // added that way is already contained, so the call returns false.
    if (getDisplayDeviceList().contains(displayName))
        return false;
    const QByteArray insert = insertStatement(editionTable());
    QtSQLite sqlite(nullptr);
    sqlite.executeSqlCmdBySetup(databasePath().constData(), insert.constData(), {displayName});
    return true;
}
