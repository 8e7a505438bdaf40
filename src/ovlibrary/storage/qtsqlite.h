#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// Small SQLite access object: one per call site, on the stack. Each call
// opens the database file (creating it when missing), runs one statement
// and closes the file again, so nothing is held between calls.
//
// Values always travel as bound parameters ("?" placeholders in the
// statement, filled from `bindings` in order); never paste values into the
// statement text. Table names, which cannot be bound, go through
// quoteIdentifier().
class QtSQLite : public QObject
{
    Q_OBJECT

public:
    explicit QtSQLite(QObject *parent = nullptr);

    // Runs a select. `first` receives the column names, `second` every value
    // of every result row, row after row. Nothing is added when the file or
    // the table is missing. Returns whether the statement ran.
    bool selectByGetTable(const char *databasePath, const char *sql, QList<QString> &first,
                          QList<QString> &second, const QVariantList &bindings = {});

    // Run one statement that returns no rows; false when it failed, in which
    // case it had no effect.
    bool executeSqlCmdByCallback(const char *databasePath, const char *sql, const QVariantList &bindings = {});
    bool executeSqlCmdBySetup(const char *databasePath, const char *sql, const QVariantList &bindings = {});

    // One statement of a transaction, values bound as above.
    struct SqlCommand
    {
        QByteArray sql;
        QVariantList bindings;
    };
    // Runs every command on one connection inside one transaction: either
    // all of them take effect or none (a failure rolls back).
    bool executeTransaction(const char *databasePath, const QList<SqlCommand> &commands);

    // Runs a select and returns every row as a list of column values.
    QList<QVariantList> selectRows(const char *databasePath, const char *sql, const QVariantList &bindings = {});

    // A prepared select holding its own connection until released.
    struct Stmt;
    // Null when the file cannot be opened or the statement not prepared.
    Stmt *getSQLStmt(const char *databasePath, const char *sql, const QVariantList &bindings = {});
    // Steps through every row: the object holds the values of the last row
    // under the column names (numbers, texts, nulls); empty without a row.
    QJsonObject stmtToJson(Stmt *statement);
    // Finalizes the statement and closes its connection; null is allowed.
    void releaseSQLStmt(Stmt *statement);

    // "name" with embedded double quotes doubled: safe as a table name.
    static QString quoteIdentifier(const QString &name);
};
