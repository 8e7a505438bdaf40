/*
 * Wraps the SQLite C API for QtSQLite. A Connection opens the file read-write, creating it if
 * needed, with a busy timeout. A Statement prepares one statement on that handle and binds Qt
 * variants to its positional parameters. Each public call builds both on the stack, steps through
 * the rows, converts columns to QVariant, text or JSON, and lets the destructors finalize the
 * statement before closing the connection. A failed open leaves a null handle, which makes the
 * Statement invalid, so every caller reports failure instead of touching a null connection.
 */
#include "ovlibrary/storage/qtsqlite.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>

#include <sqlite3.h>

namespace {

// One open connection, closed on scope exit.
class Connection
{
public:
    explicit Connection(const char *databasePath)
    {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
        // SQLite would wait on a pipe for ever; only a regular file is a database.
        const QFileInfo file(QFile::decodeName(databasePath));
        // Only an existing non-file is refused here; a missing path falls through and is created
        // by SQLITE_OPEN_CREATE.
        if (file.exists() && !file.isFile()) {
            qWarning().noquote() << "SQLite open refused, not a regular file:" << file.filePath();
            return;
        }
        // On failure SQLite may still return a handle carrying the error text, so the message is
        // read from it before it is closed and nulled.
        if (sqlite3_open_v2(databasePath, &m_db, flags, nullptr) != SQLITE_OK) {
            qWarning().noquote() << "SQLite open failed:"
                                 << (m_db ? sqlite3_errmsg(m_db) : "no connection");
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        // While another connection holds a lock, statements retry for up to 2000 ms before failing
        // as busy.
        sqlite3_busy_timeout(m_db, 2000);
    }
    // Closing a null handle does nothing, so a refused or failed open needs no special case here.
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// One prepared statement on a connection, finalized on scope exit.
class Statement
{
public:
    // SQLite parameters are 1-based, so binding i goes to placeholder i+1. More values than
    // placeholders makes bind fail and the statement invalid; placeholders left unfilled stay
    // NULL. Only the first statement of `sql` is compiled, because the tail pointer is discarded.
    Statement(sqlite3 *db, const char *sql, const QVariantList &bindings)
        : m_db(db)
    {
        if (!m_db)
            return;
        // Empty or comment-only SQL also prepares with SQLITE_OK but leaves m_stmt null, so
        // isValid() is false.
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            logError("prepare");
            return;
        }
        for (int i = 0; i < bindings.size(); ++i) {
            if (!bind(i + 1, bindings.at(i))) {
                logError("bind");
                sqlite3_finalize(m_stmt);
                m_stmt = nullptr;
                return;
            }
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *handle() const { return m_stmt; }

    // Steps once; SQLITE_ROW, SQLITE_DONE or an error code.
    int step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            logError("step");
        return rc;
    }

    // Steps to the end; true when the statement completed.
    bool run()
    {
        if (!isValid())
            return false;
        // Starting at SQLITE_ROW forces at least one step; any rows produced are thrown away, and
        // an error part-way returns false.
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = step();
        return rc == SQLITE_DONE;
    }

private:
    bool bind(int index, const QVariant &value)
    {
        // Bool becomes 0 or 1. A null variant of a listed type binds as 0, because this switch
        // runs before the null check. Unlisted types, such as ULongLong, Float or QByteArray, go
        // through toString() and are bound as text.
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::Bool:
            return sqlite3_bind_int64(m_stmt, index, value.toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
            return sqlite3_bind_double(m_stmt, index, value.toDouble()) == SQLITE_OK;
        default:
            break;
        }
        if (value.isNull())
            return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `text` is
        // destroyed when bind returns.
        return sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }

    void logError(const char *what) const
    {
        qWarning().noquote() << "SQLite" << what << "failed:" << (m_db ? sqlite3_errmsg(m_db) : "no connection");
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// Converts by the storage class of the current row. Both TEXT and BLOB come back as a UTF-8
// QString; the text pointer is fetched before the byte count so that the count matches the
// converted text.
QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    }
}

bool execute(const char *databasePath, const char *sql, const QVariantList &bindings)
{
    Connection connection(databasePath);
    Statement statement(connection.handle(), sql, bindings);
    return statement.run();
}

QJsonValue jsonValue(sqlite3_stmt *stmt, int column)
{
    const QVariant value = columnValue(stmt, column);
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
        return QJsonValue(value.toDouble());
    case QMetaType::QString:
        return QJsonValue(value.toString());
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

} // namespace

// Member order matters: connection is built first because statement needs its handle, and it is
// destroyed last, so the statement is finalized before the close.
struct QtSQLite::Stmt
{
    Stmt(const char *databasePath, const char *sql, const QVariantList &bindings)
        : connection(databasePath), statement(connection.handle(), sql, bindings)
    {
    }
    Connection connection;
    Statement statement;
};

QtSQLite::QtSQLite(QObject *parent) : QObject(parent) {}

// Appends without clearing. With 2 columns and 3 rows, `first` gains 2 names and `second` gains 6
// values, where row r, column c sits at r*2+c. NULL turns into an empty string. A step error keeps
// the values already appended and returns false.
bool QtSQLite::selectByGetTable(const char *databasePath, const char *sql, QList<QString> &first,
                                QList<QString> &second, const QVariantList &bindings)
{
    Connection connection(databasePath);
    Statement statement(connection.handle(), sql, bindings);
    if (!statement.isValid())
        return false;
    sqlite3_stmt *stmt = statement.handle();
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c)
        first.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            second.append(columnValue(stmt, c).toString());
    }
    return rc == SQLITE_DONE;
}

QList<QVariantList> QtSQLite::selectRows(const char *databasePath, const char *sql, const QVariantList &bindings)
{
    QList<QVariantList> rows;
    Connection connection(databasePath);
    Statement statement(connection.handle(), sql, bindings);
    if (!statement.isValid())
        return rows;
    sqlite3_stmt *stmt = statement.handle();
    const int columns = sqlite3_column_count(stmt);
    // A step error ends the loop just as the end of the rows does, so partial results look
    // complete.
    while (statement.step() == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row.append(columnValue(stmt, c));
        rows.append(row);
    }
    return rows;
}

bool QtSQLite::executeSqlCmdByCallback(const char *databasePath, const char *sql, const QVariantList &bindings)
{
    return execute(databasePath, sql, bindings);
}

bool QtSQLite::executeSqlCmdBySetup(const char *databasePath, const char *sql, const QVariantList &bindings)
{
    return execute(databasePath, sql, bindings);
}

bool QtSQLite::executeTransaction(const char *databasePath, const QList<SqlCommand> &commands)
{
    Connection connection(databasePath);
    sqlite3 *db = connection.handle();
    // IMMEDIATE takes the write lock before any command runs, so a busy database fails here rather
    // than part-way. An empty command list just begins and commits, and returns true.
    if (!Statement(db, "BEGIN IMMEDIATE", {}).run())
        return false;
    for (const SqlCommand &command : commands) {
        if (!Statement(db, command.sql.constData(), command.bindings).run()) {
            Statement(db, "ROLLBACK", {}).run();
            return false;
        }
    }
    if (Statement(db, "COMMIT", {}).run())
        return true;
    // A failed commit may leave the transaction open.
    if (!sqlite3_get_autocommit(db))
        Statement(db, "ROLLBACK", {}).run();
    return false;
}

QString QtSQLite::quoteIdentifier(const QString &name)
{
    QString quoted = name;
    // For example, my"t becomes "my""t", and an empty name becomes "".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QtSQLite::Stmt *QtSQLite::getSQLStmt(const char *databasePath, const char *sql,
                                     const QVariantList &bindings)
{
    // The caller owns the returned object and frees it through releaseSQLStmt.
    auto *stmt = new Stmt(databasePath, sql, bindings);
    if (stmt->statement.isValid())
        return stmt;
    delete stmt;
    return nullptr;
}

QJsonObject QtSQLite::stmtToJson(Stmt *statement)
{
    QJsonObject last;
    if (!statement)
        return last;
    sqlite3_stmt *stmt = statement->statement.handle();
    const int columns = sqlite3_column_count(stmt);
    // Each row overwrites the same keys, so only the last row survives. Duplicate column names
    // collapse into one key, with the later column winning.
    while (statement->statement.step() == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            last.insert(QString::fromUtf8(sqlite3_column_name(stmt, c)), jsonValue(stmt, c));
    }
    return last;
}

void QtSQLite::releaseSQLStmt(Stmt *statement)
{
    delete statement;
}
