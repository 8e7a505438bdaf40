/*
 * Exercises the SQLite wrapper against a fresh database file in a new temporary folder for each
 * test. init runs before every test function and replaces the folder, so no test sees another's
 * tables. Every call takes the database path, opens it, runs one statement or a batch, and reports
 * success as a bool or returns rows. Table names go through quoteIdentifier and values are bound
 * to "?" placeholders, so quotes and SQL words stay data. Prepared statements from getSQLStmt must
 * be released with releaseSQLStmt.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QTest>

#include "ovlibrary/storage/qtsqlite.h"

class TestQtSQLite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void missingFileIsCreated();
    void hostileValuesAndNamesStayLiteral_data();
    void hostileValuesAndNamesStayLiteral();
    void missingTableGivesNoRows();
    void rowsKeepInsertionOrderAndTypes();
    void transactionIsAllOrNothing();
    void statementGivesTheLastRow();

private:
    // The path as bytes in the file system's encoding, the form every wrapper call takes.
    QByteArray dbPath() const { return QFile::encodeName(m_dir->filePath("DataCache.db")); }
    // Replaced in init; the old QTemporaryDir's destructor removes the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQtSQLite::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestQtSQLite::missingFileIsCreated()
{
    QtSQLite sql;
    // The database file does not exist beforehand; running a statement creates it.
    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "CREATE TABLE IF NOT EXISTS \"Cadmira\"(Device TEXT);"));
    QVERIFY(QFile::exists(QString::fromUtf8(dbPath())));
}

void TestQtSQLite::hostileValuesAndNamesStayLiteral_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("value");
    QTest::newRow("double quote") << "Tab\"le" << "Name \" with quote";
    QTest::newRow("single quote") << "O'Brien" << "it's";
    // Table name and value that would end the statement and drop the other table if they were
    // spliced into the SQL text.
    QTest::newRow("statement end") << "T; DROP TABLE x;--" << "a\"); DROP TABLE \"Cadmira\";--";
    QTest::newRow("keywords") << "SELECT" << "DELETE FROM Cadmira";
}

void TestQtSQLite::hostileValuesAndNamesStayLiteral()
{
    QFETCH(QString, table);
    QFETCH(QString, value);
    QtSQLite sql;
    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "CREATE TABLE \"Cadmira\"(Device TEXT);"));
    // The quoted name is used in every statement, so the odd table is created, filled and read
    // under the same name.
    const QByteArray quoted = QtSQLite::quoteIdentifier(table).toUtf8();
    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "CREATE TABLE " + quoted + "(Profile TEXT);"));
    // The value is bound to the placeholder, never spliced into the text.
    QVERIFY(sql.executeSqlCmdByCallback(dbPath(), "INSERT INTO " + quoted + " (Profile) VALUES (?)", {value}));

    QList<QString> columns, values;
    QVERIFY(sql.selectByGetTable(dbPath(), "SELECT * FROM " + quoted, columns, values));
    QCOMPARE(columns, QList<QString>{"Profile"});
    QCOMPARE(values, QList<QString>{value});

    // The other table is still there.
    values.clear();
    // Succeeds only if the "statement end" row dropped nothing.
    QVERIFY(sql.selectByGetTable(dbPath(), "SELECT * FROM \"Cadmira\"", columns, values));
}

void TestQtSQLite::missingTableGivesNoRows()
{
    QtSQLite sql;
    QList<QString> columns, values;
    // Selecting from a table that was never created fails and leaves the output lists empty;
    // inserting into it fails too.
    QVERIFY(!sql.selectByGetTable(dbPath(), "SELECT * FROM \"Nope\"", columns, values));
    QVERIFY(values.isEmpty());
    QVERIFY(!sql.executeSqlCmdByCallback(dbPath(), "INSERT INTO \"Nope\" (Profile) VALUES (?)", {"x"}));
}

void TestQtSQLite::rowsKeepInsertionOrderAndTypes()
{
    QtSQLite sql;
    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "CREATE TABLE t(Host TEXT, Port INTEGER);"));
    // Inserted as "b", "a", "b" so a sorted or deduplicated read would show: all three rows come
    // back in insertion order.
    for (const char *name : {"b", "a", "b"})
        QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "INSERT INTO t VALUES (?, ?)", {QString::fromLatin1(name), 4455}));
    const QList<QVariantList> rows = sql.selectRows(dbPath(), "SELECT * FROM t");
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).at(0).toString(), QStringLiteral("b"));
    QCOMPARE(rows.at(1).at(0).toString(), QStringLiteral("a"));
    // The INTEGER column reads back as the number 4455.
    QCOMPARE(rows.at(2).at(1).toInt(), 4455);
}

void TestQtSQLite::transactionIsAllOrNothing()
{
    QtSQLite sql;
    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "CREATE TABLE t(Profile TEXT);"));
    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "INSERT INTO t VALUES ('old')"));
    const QByteArray insert = "INSERT INTO t VALUES (?)";

    // The last command fails: the delete and the inserts before it go too.
    QVERIFY(!sql.executeTransaction(
        dbPath(), {{"DELETE FROM t", {}}, {insert, {"a"}}, {insert, {"b"}}, {"INSERT INTO nope VALUES (1)", {}}}));
    QCOMPARE(sql.selectRows(dbPath(), "SELECT * FROM t"), (QList<QVariantList>{{"old"}}));

    // The same batch without the failing command replaces 'old' with 'a' and 'b'.
    QVERIFY(sql.executeTransaction(dbPath(), {{"DELETE FROM t", {}}, {insert, {"a"}}, {insert, {"b"}}}));
    QCOMPARE(sql.selectRows(dbPath(), "SELECT * FROM t"), (QList<QVariantList>{{"a"}, {"b"}}));
}

void TestQtSQLite::statementGivesTheLastRow()
{
    QtSQLite sql;
    // Before the table exists no statement can be prepared, and the null result is accepted by
    // both stmtToJson and releaseSQLStmt.
    QVERIFY(!sql.getSQLStmt(dbPath(), "SELECT * FROM t"));
    QCOMPARE(sql.stmtToJson(nullptr), QJsonObject());
    sql.releaseSQLStmt(nullptr);

    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "CREATE TABLE t(Host TEXT, Port INTEGER, Note TEXT);"));
    QtSQLite::Stmt *empty = sql.getSQLStmt(dbPath(), "SELECT * FROM t");
    QVERIFY(empty);
    // A table with no rows gives an empty object.
    QCOMPARE(sql.stmtToJson(empty), QJsonObject());
    sql.releaseSQLStmt(empty);

    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "INSERT INTO t VALUES (?, ?, ?)", {"first", 1, "x"}));
    // A quote and "%1" in a value come back unchanged, and a null QVariant is stored as NULL.
    QVERIFY(sql.executeSqlCmdBySetup(dbPath(), "INSERT INTO t VALUES (?, ?, ?)",
                                     {QStringLiteral("a\"b%1c"), 4455, QVariant()}));
    QtSQLite::Stmt *stmt = sql.getSQLStmt(dbPath(), "SELECT * FROM t");
    const QJsonObject last = sql.stmtToJson(stmt);
    sql.releaseSQLStmt(stmt);
    // With two rows the object holds the last one, keyed by column name, and NULL becomes a JSON
    // null.
    QCOMPARE(last, (QJsonObject{{"Host", "a\"b%1c"}, {"Port", 4455}, {"Note", QJsonValue::Null}}));
}

QTEST_GUILESS_MAIN(TestQtSQLite)
#include "tst_qtsqlite.moc"
