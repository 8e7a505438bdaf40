/*
 * Tests how Utilities keeps each model's display-profile order in the SQLite database.
 * initTestCase requires the private home from TestSupport. init then runs before every test: it
 * empties the data folder, remakes the config folder and creates the start tables, so no test sees
 * rows left by another. The tests cover table naming, storing and reading an order, failed writes,
 * single-item edits, tables made on demand and names full of SQL text. They check results through
 * rows() and tableNames() from TestSupport.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include "ovlibrary/storage/qtsqlite.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// The edition and model differ, so getDisplayProfileTableName gives the model name itself as the
// table name (see the "other model" row).
const QString kEdition = QStringLiteral("Cadmira");
const QString kModel = QStringLiteral("TamblinDidaVur");

// The tables the program creates at start, each with one row.
void createStartTables()
{
    // Each statement goes through executeSqlCmdBySetup on databasePath(). Only the edition table
    // gets a row; the model table starts empty, so the first getDisplayProfileList call sees no
    // stored order.
    QtSQLite sqlite;
    const char *const statements[] = {
        "CREATE TABLE \"Cadmira\"(Device TEXT);",
        "INSERT INTO \"Cadmira\" VALUES ('Tamblin Deck One');",
        "CREATE TABLE \"TamblinDidaVur\"(Profile TEXT);",
    };
    // QVERIFY inside this void helper returns from the helper on the first failed statement and
    // marks the calling test as failed.
    for (const char *sql : statements)
        QVERIFY(sqlite.executeSqlCmdBySetup(databasePath(), sql));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. init runs before each test
// function, and each _data slot feeds rows to the slot with the same name.
class TestProfileOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void tableName_data();
    void tableName();
    void firstCallStoresGivenList();
    void storedOrderIsReturnedAsIs();
    void updateKeepsFirstOfRepeats();
    void fullDiskKeepsOldOrder();
    void itemFunctions();
    void modelNamedLikeTheEdition();
    void modelWithoutTableKeepsOrder();
    void hostileNamesStayLiteral_data();
    void hostileNamesStayLiteral();
};

void TestProfileOrder::initTestCase()
{
    // A failure in initTestCase stops every test function from running, so no test can write into
    // a real home.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestProfileOrder::init()
{
    // The config folder is remade after clearing and before createStartTables writes to the
    // database.
    clearDataFolder();
    QVERIFY(QDir().mkpath(Utilities::getOrvaneConfigPath()));
    createStartTables();
}

void TestProfileOrder::tableName_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("table");
    // A device equal to the edition gets "Device" appended to its table name. Any other device is
    // its own table name. The match is exact and case-sensitive, so "wzr-one" and the longer
    // "SAMBREX2" are used as they stand.
    QTest::newRow("other model") << "Cadmira" << "TamblinDidaVur" << "TamblinDidaVur";
    QTest::newRow("own model") << "WZR-ONE" << "WZR-ONE" << "WZR-ONEDevice";
    QTest::newRow("case differs") << "WZR-ONE" << "wzr-one" << "wzr-one";
    QTest::newRow("prefix only") << "SAMBREX" << "SAMBREX2" << "SAMBREX2";
}

void TestProfileOrder::tableName()
{
    QFETCH(QString, edition);
    QFETCH(QString, device);
    QFETCH(QString, table);
    QCOMPARE(Utilities::getDisplayProfileTableName(edition, device), table);
}

void TestProfileOrder::firstCallStoresGivenList()
{
    // The repeat is on purpose. On an empty table the given list, B, A, B, is stored and returned
    // without change.
    const QStringList given{"B.ovProfile", "A.ovProfile", "B.ovProfile"};
    QCOMPARE(Utilities::getDisplayProfileList(kEdition, kModel, given), given);
    QCOMPARE(rows(kModel), given);
    // Once an order is stored, the given list is ignored. The returned list drops repeats, so B,
    // A, B reads back as B, A.
    QCOMPARE(Utilities::getDisplayProfileList(kEdition, kModel, {"C.ovProfile"}),
             (QStringList{"B.ovProfile", "A.ovProfile"}));
    QCOMPARE(rows(kModel), given);
}

void TestProfileOrder::storedOrderIsReturnedAsIs()
{
    Utilities::updateDisplayProfileList(kEdition, kModel, {"Gone.ovProfile", "A.ovProfile"});
    // A stored name whose profile was deleted is still returned.
    QCOMPARE(Utilities::getDisplayProfileList(kEdition, kModel, {"A.ovProfile", "B.ovProfile"}),
             (QStringList{"Gone.ovProfile", "A.ovProfile"}));
    // Reading never rewrites the table to match the given list.
    QCOMPARE(rows(kModel), (QStringList{"Gone.ovProfile", "A.ovProfile"}));
}

void TestProfileOrder::updateKeepsFirstOfRepeats()
{
    // Each update replaces the whole table, so X is gone afterwards. Repeats are dropped on write,
    // keeping the first of each.
    Utilities::updateDisplayProfileList(kEdition, kModel, {"X.ovProfile"});
    Utilities::updateDisplayProfileList(kEdition, kModel, {"B.ovProfile", "A.ovProfile", "B.ovProfile"});
    QCOMPARE(rows(kModel), (QStringList{"B.ovProfile", "A.ovProfile"}));
    // An empty list clears the table.
    Utilities::updateDisplayProfileList(kEdition, kModel, {});
    QVERIFY(rows(kModel).isEmpty());
}

// The database cannot grow (a file-size limit at its present size, as on a
// full disk): the update fails as a whole and the old 200 rows stay.
void TestProfileOrder::fullDiskKeepsOldOrder()
{
    QStringList old;
    QStringList reordered;
    // The new list is the old one reversed, with 60 extra characters per name. For example, i = 0
    // gives "0-xxx…x.ovProfile" at the end. It needs more space than the old rows, so the database
    // file must grow.
    for (int i = 0; i < 200; ++i) {
        old.append(QString("%1.ovProfile").arg(i));
        reordered.prepend(QString("%1-%2.ovProfile").arg(i).arg(QString(60, QLatin1Char('x'))));
    }
    QVERIFY(Utilities::updateDisplayProfileList(kEdition, kModel, old));
    const QString database = QString::fromUtf8(databasePath());

    bool updated = true;
    {
        // The limit lasts only for this block. It is set to the file's present size, so any growth
        // fails.
        FileSizeLimit limit(rlim_t(QFileInfo(database).size()));
        updated = Utilities::updateDisplayProfileList(kEdition, kModel, reordered);
    }
    // The update reports failure, and the old 200 rows are all still there in order, with no
    // partial write.
    QVERIFY(!updated);
    QCOMPARE(rows(kModel), old);
    // Once the limit is released at the closing brace, the same update succeeds.
    QVERIFY(Utilities::updateDisplayProfileList(kEdition, kModel, reordered));
    QCOMPARE(rows(kModel), reordered);
}

void TestProfileOrder::itemFunctions()
{
    Utilities::updateDisplayProfileList(kEdition, kModel, {"A", "B", "C"});
    // Insert appends even when the name is already present.
    Utilities::insertDisplayProfileItem(kEdition, kModel, "A");
    QCOMPARE(rows(kModel), (QStringList{"A", "B", "C", "A"}));
    // Delete removes every row with that name, so both copies of A go.
    Utilities::deleteDisplayProfileItem(kEdition, kModel, "A");
    QCOMPARE(rows(kModel), (QStringList{"B", "C"}));
    // The new name comes first and the old name second, so B becomes D in place.
    Utilities::updateDisplayProfileItem(kEdition, kModel, "D", "B");
    QCOMPARE(rows(kModel), (QStringList{"D", "C"}));
    // An old name that matches no row leaves the table unchanged.
    Utilities::updateDisplayProfileItem(kEdition, kModel, "E", "missing");
    QCOMPARE(rows(kModel), (QStringList{"D", "C"}));
}

void TestProfileOrder::modelNamedLikeTheEdition()
{
    QtSQLite sqlite;
    // This gives the edition its own table with a row, so a model spelled like the edition could
    // clash with it.
    QVERIFY(sqlite.executeSqlCmdBySetup(databasePath(), "CREATE TABLE \"WZR-ONE\"(Device TEXT);"));
    QVERIFY(sqlite.executeSqlCmdBySetup(databasePath(), "INSERT INTO \"WZR-ONE\" VALUES ('WZR-ONE');"));

    Utilities::updateDisplayProfileList("WZR-ONE", "WZR-ONE", {"B", "A"});
    QCOMPARE(Utilities::getDisplayProfileList("WZR-ONE", "WZR-ONE", {}), (QStringList{"B", "A"}));
    // The order goes to the table with "Device" appended. The edition's own table keeps its single
    // row.
    QCOMPARE(rows("WZR-ONEDevice"), (QStringList{"B", "A"}));
    QCOMPARE(rows("WZR-ONE"), QStringList{"WZR-ONE"});
}

// Without its table a model's order used to be dropped until the next start.
void TestProfileOrder::modelWithoutTableKeepsOrder()
{
    QVERIFY(!tableNames().contains("Hesk-YV4"));
    // The update creates the missing table, and the order is readable right away.
    Utilities::updateDisplayProfileList(kEdition, "Hesk-YV4", {"B", "A"});
    QCOMPARE(Utilities::getDisplayProfileList(kEdition, "Hesk-YV4", {"A", "B"}), (QStringList{"B", "A"}));

    // Each of insert, delete, item update and get creates the model's table when it is missing.
    // The final tableNames check shows one table per model touched.
    Utilities::insertDisplayProfileItem(kEdition, "Hesk-YV2", "A");
    QCOMPARE(rows("Hesk-YV2"), QStringList{"A"});
    Utilities::deleteDisplayProfileItem(kEdition, "Hesk-YV7", "A");
    Utilities::updateDisplayProfileItem(kEdition, "Orvane[Q54]", "B", "A");
    // On a new table the given list is stored and returned as is, repeats included. Read back
    // later, the repeat is dropped.
    QCOMPARE(Utilities::getDisplayProfileList(kEdition, "Orvane[Q58]", {"C", "C"}), (QStringList{"C", "C"}));
    QCOMPARE(Utilities::getDisplayProfileList(kEdition, "Orvane[Q58]", {}), QStringList{"C"});

    // The exact list: the two start tables plus one table per model touched above.
    QCOMPARE(tableNames(), (QStringList{"Cadmira", "Hesk-YV2", "Hesk-YV4", "Hesk-YV7", "Orvane[Q54]",
                                    "Orvane[Q58]", "TamblinDidaVur"}));
}

void TestProfileOrder::hostileNamesStayLiteral_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("profile");
    // Profile and model names carry quotes, statement separators, comments and SQL words. Each
    // must be stored as plain text.
    QTest::newRow("double quote") << kModel << "My \"best\".ovProfile";
    QTest::newRow("closes the value") << kModel << "x\"); DROP TABLE \"Cadmira\"; --";
    QTest::newRow("matches every row") << kModel << "x\" OR 1=1 OR Profile=\"";
    QTest::newRow("single quote") << kModel << "it's'; DELETE FROM Cadmira; --";
    QTest::newRow("keywords") << kModel << "SELECT * FROM sqlite_master";
    QTest::newRow("column name") << kModel << "Profile";
    QTest::newRow("quoted model") << "Q\"; DROP TABLE \"Cadmira\"; --" << "A.ovProfile";
    QTest::newRow("keyword model") << "SELECT" << "A'; DROP TABLE Cadmira; --";
}

void TestProfileOrder::hostileNamesStayLiteral()
{
    QFETCH(QString, device);
    QFETCH(QString, profile);
    // The hostile name sits between two plain names, so a misread would show up in its neighbours
    // too.
    const QStringList order{"Z.ovProfile", profile, "Y.ovProfile"};

    // The first call stores the order; the second call, with an empty list, must return that
    // stored order.
    QCOMPARE(Utilities::getDisplayProfileList(kEdition, device, order), order);
    QCOMPARE(Utilities::getDisplayProfileList(kEdition, device, {}), order);
    // Rename to name+"2", delete the renamed row, then append the original. The hostile name
    // should end up last.
    Utilities::updateDisplayProfileItem(kEdition, device, profile + "2", profile);
    Utilities::deleteDisplayProfileItem(kEdition, device, profile + "2");
    Utilities::insertDisplayProfileItem(kEdition, device, profile);
    QCOMPARE(rows(device), (QStringList{"Z.ovProfile", "Y.ovProfile", profile}));

    // The edition table still holds its one row and the other tables still exist, so none of the
    // text ran as a statement.
    QCOMPARE(rows("Cadmira"), QStringList{"Tamblin Deck One"});
    QVERIFY(tableNames().contains("TamblinDidaVur"));
    QVERIFY(tableNames().contains(device));
}

// Runs with a QCoreApplication only; these tests need no GUI.
QTEST_GUILESS_MAIN(TestProfileOrder)
#include "tst_profileorder.moc"
