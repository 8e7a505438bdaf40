/*
 * Runs Orvane::checkRuntimeEnvironment over a cleared private data folder and checks what it
 * leaves behind: the data folders and the two DataCache.db tables, whose names depend on the build
 * id and the saved current device. A second run without the reset flag must keep table rows,
 * profile files and settings. With the reset flag set, it must empty the folder but keep the
 * language and current device, clear the flag and reset the screen-off time. tableSchemas reads
 * the database back, so each test compares the complete set of tables and columns instead of
 * probing single ones.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTest>

#include "shell/orvane.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/storage/qtsqlite.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// The nine folders that must exist under the app data location after every run, including the run
// that performs a data reset.
const QStringList kDataFolders = {"audio",   "config",   "icons",      "images", "logs",
                                  "plugins", "profiles", "storecache", "update"};

// Every table of DataCache.db with its columns as "name type".
QMap<QString, QStringList> tableSchemas()
{
    QtSQLite sqlite;
    QMap<QString, QStringList> schemas;
    const auto tables = sqlite.selectRows(databasePath(), "SELECT name FROM sqlite_master WHERE type='table'");
    for (const QVariantList &table : tables) {
        const QString name = table.value(0).toString();
        const auto columns = sqlite.selectRows(databasePath(), "SELECT name, type FROM pragma_table_info(?)", {name});
        for (const QVariantList &column : columns)
            schemas[name].append(column.value(0).toString() + ' ' + column.value(1).toString());
    }
    return schemas;
}

} // namespace

// Each test starts from a cleared data folder, and cleanup clears any build id override. The
// window is never constructed here: only the static environment check runs.
class TestOrvaneRuntime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createsFoldersAndTables_data();
    void createsFoldersAndTables();
    void startWithoutResetKeepsData();
    void dataResetKeepsLanguageAndDevice();
};

void TestOrvaneRuntime::initTestCase()
{
    // The data folder is deleted before every test: never the real one.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOrvaneRuntime::init()
{
    clearDataFolder();
}

void TestOrvaneRuntime::cleanup()
{
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
}

void TestOrvaneRuntime::createsFoldersAndTables_data()
{
    QTest::addColumn<QString>("buildId");
    // The expected profile table name gains a "Device" suffix when the saved device equals the
    // device table's name, and becomes "UnknownDevice" when no device was saved.
    QTest::addColumn<QString>("currentDevice"); // empty: nothing saved
    QTest::addColumn<QString>("deviceTable");
    QTest::addColumn<QString>("profileTable");

    QTest::newRow("first start") << "" << "" << "Cadmira" << "UnknownDevice";
    QTest::newRow("own keypad") << "" << "TamblinDidaVur" << "Cadmira" << "TamblinDidaVur";
    QTest::newRow("model named like the edition")
        << "WZR_ONE" << "WZR-ONE" << "WZR-ONE" << "WZR-ONEDevice";
    QTest::newRow("other model in that edition")
        << "WZR_ONE" << "TamblinDidaVur" << "WZR-ONE" << "TamblinDidaVur";
}

void TestOrvaneRuntime::createsFoldersAndTables()
{
    QFETCH(QString, buildId);
    QFETCH(QString, currentDevice);
    QFETCH(QString, deviceTable);
    QFETCH(QString, profileTable);
    // Both the override and the saved device must be in place before the check, which reads them
    // to choose the table names.
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    if (!currentDevice.isEmpty())
        Utilities::saveCurrentDevice(currentDevice);

    Orvane::checkRuntimeEnvironment();

    for (const QString &folder : kDataFolders)
        QVERIFY2(QFileInfo(Utilities::getAppDataLocation() + '/' + folder).isDir(), qPrintable(folder));
    QMap<QString, QStringList> expected;
    // Exactly two tables, each with one TEXT column: the whole map is compared, so any extra table
    // or column fails the test.
    expected[deviceTable] = QStringList{"Device TEXT"};
    expected[profileTable] = QStringList{"Profile TEXT"};
    QCOMPARE(tableSchemas(), expected);
    QVERIFY(rows(deviceTable).isEmpty());
    QVERIFY(rows(profileTable).isEmpty());
}

void TestOrvaneRuntime::startWithoutResetKeepsData()
{
    // The first run creates the tables; the rows, the profile file and the screen-off time written
    // afterwards stand for a user's data that the second run must leave untouched.
    Utilities::saveCurrentDevice("TamblinDidaVur");
    Orvane::checkRuntimeEnvironment();
    QVERIFY(insertRows("Cadmira", {"Tamblin Deck One"}));
    QVERIFY(insertRows("TamblinDidaVur", {"A.ovProfile"}));
    const QString profileFile = Utilities::getOrvaneProfilePath() + "/A.ovProfile/manifest.json";
    QVERIFY(writeBytes(profileFile, "x"));
    Utilities::saveScreenOffTime(300);

    Orvane::checkRuntimeEnvironment();

    QCOMPARE(rows("Cadmira"), QStringList{"Tamblin Deck One"});
    QCOMPARE(rows("TamblinDidaVur"), QStringList{"A.ovProfile"});
    QVERIFY(QFile::exists(profileFile));
    QCOMPARE(Utilities::getScreenOffTime(), 300LL);
}

void TestOrvaneRuntime::dataResetKeepsLanguageAndDevice()
{
    Utilities::saveCurrentDevice("TamblinDidaVur");
    Orvane::checkRuntimeEnvironment();
    QVERIFY(insertRows("Cadmira", {"Tamblin Deck One"}));
    QVERIFY(insertRows("TamblinDidaVur", {"A.ovProfile"}));
    // One file in each kind of place the reset must clear: a profile, a plugin, a log, and a loose
    // file at the top of the data folder.
    const QStringList otherFiles = {Utilities::getOrvaneProfilePath() + "/A.ovProfile/manifest.json",
                                    Utilities::getOrvanePluginsPath() + "/p.ovPlugin/manifest.json",
                                    Utilities::getAppDataLocation() + "/logs/orvane.log",
                                    Utilities::getAppDataLocation() + "/stray.txt"};
    for (const QString &path : otherFiles)
        QVERIFY(writeBytes(path, "x"));
    // Language, screen-off time and the reset flag are all saved before the run that performs the
    // reset.
    Utilities::saveLanguage(3);
    Utilities::saveScreenOffTime(300);
    Utilities::updateResetDataState(true);

    Orvane::checkRuntimeEnvironment();

    QCOMPARE(Utilities::getLanguage("Cadmira"), 3);
    QCOMPARE(Utilities::getCurrentDevice(), QString("TamblinDidaVur"));
    QVERIFY(!Utilities::isResetData());
    // The screen-off time is not kept across the reset; it returns to -10087.
    QCOMPARE(Utilities::getScreenOffTime(), -10087LL);
    for (const QString &path : otherFiles)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString &folder : kDataFolders)
        QVERIFY2(QFileInfo(Utilities::getAppDataLocation() + '/' + folder).isDir(), qPrintable(folder));
    // After the reset, only the two tables exist again, and both are empty.
    QCOMPARE(tableSchemas().keys(), (QStringList{"Cadmira", "TamblinDidaVur"}));
    QVERIFY(rows("Cadmira").isEmpty());
    QVERIFY(rows("TamblinDidaVur").isEmpty());
}

QTEST_GUILESS_MAIN(TestOrvaneRuntime)
#include "tst_orvaneruntime.moc"
