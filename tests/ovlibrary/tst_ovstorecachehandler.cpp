// Merging a cache file into the store cache: entries of the same name are
// replaced, others kept; a bad file changes nothing.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "ovstorecachehandler.h"
#include "testsupport.h"

using namespace TestSupport;

namespace {

// Written fresh before every row: two plugin entries and an Other section that rows expect either
// kept or replaced.
const QByteArray kCache =
    R"({"Plugins":{"a.ovPlugin":{"Devices":["UQ6"]},"b.ovPlugin":{"Devices":["HB47"]}},"Other":{"k":1}})";

} // namespace

class TestOVStoreCacheHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(initTestHome(), "run through ctest (private home)"); }
    // Runs before each row, so no cache or data left by one row reaches the next.
    void init() { clearDataFolder(); }

    void mergeStoreCacheData_data();
    void mergeStoreCacheData();
};

void TestOVStoreCacheHandler::mergeStoreCacheData_data()
{
    QTest::addColumn<QByteArray>("records"); // empty: no file at all
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QByteArray>("expected");

    // Worked case: b's Devices go from HB47 to UQ6, c is added, and a and the Other section stay
    // as they were.
    QTest::newRow("entries replaced by name, others kept")
        << QByteArray(R"({"Plugins":{"b.ovPlugin":{"Devices":["UQ6"]},"c.ovPlugin":{"Devices":[]}}})")
        << true
        << QByteArray(R"({"Other":{"k":1},"Plugins":{"a.ovPlugin":{"Devices":["UQ6"]},)"
                      R"("b.ovPlugin":{"Devices":["UQ6"]},"c.ovPlugin":{"Devices":[]}}})");
    // The Other object is replaced whole by an array; Plugins stays untouched.
    QTest::newRow("a section that is no object replaces the cache's")
        << QByteArray(R"({"Other":[1]})") << true
        << QByteArray(R"({"Other":[1],"Plugins":{"a.ovPlugin":{"Devices":["UQ6"]},)"
                      R"("b.ovPlugin":{"Devices":["HB47"]}}})");
    QTest::newRow("missing file") << QByteArray() << false << kCache;
    QTest::newRow("not JSON") << QByteArray("{\"Plugins\":") << false << kCache;
    QTest::newRow("an array") << QByteArray("[]") << false << kCache;
    // Valid JSON, but just over 4 MiB, so it must be refused and the cache left as kCache.
    QTest::newRow("over 4 MiB")
        << "{\"Pad\":\"" + QByteArray(4 * 1024 * 1024, 'x') + "\"}" << false << kCache;
}

void TestOVStoreCacheHandler::mergeStoreCacheData()
{
    QFETCH(QByteArray, records);
    QFETCH(bool, merged);
    QFETCH(QByteArray, expected);
    // Failing rows expect kCache back, so the cache must come out of them unchanged.
    QVERIFY(writeBytes(OVStoreCacheHandler::cacheFilePath(), kCache));
    QTemporaryDir folder;
    const QString path = folder.filePath("cache.json");
    if (!records.isEmpty())
        QVERIFY(writeBytes(path, records));

    QCOMPARE(OVStoreCacheHandler::mergeStoreCacheData(path), merged);

    // Compares parsed objects, so key order and spacing in the file do not matter.
    QCOMPARE(readObject(OVStoreCacheHandler::cacheFilePath()),
             QJsonDocument::fromJson(expected).object());
}

QTEST_GUILESS_MAIN(TestOVStoreCacheHandler)
#include "tst_ovstorecachehandler.moc"
