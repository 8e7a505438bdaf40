#include <QDir>
#include <QJsonObject>
#include <QTest>

#include "settings/ovdeviceaddress.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace TestSupport;

class TestOVDeviceAddress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(initTestHome(), "run through ctest (private home)"); }
    void cleanup() { clearDataFolder(); }

    void readsTheFile_data();
    void readsTheFile();
};

void TestOVDeviceAddress::readsTheFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("null");
    QTest::newRow("address") << QByteArray("{\"MAC\":\"00:11:22:33:44:55\",\"IP Address\":"
                                           "\"192.168.1.9\",\"Mask\":\"255.255.255.0\","
                                           "\"Gateway\":\"192.168.1.1\"}")
                             << false;
    QTest::newRow("no file") << QByteArray() << true;
    QTest::newRow("not json") << QByteArray("{\"MAC\":") << true;
    QTest::newRow("oversized") << QByteArray(100 * 1024, ' ') + "{}" << true;
}

void TestOVDeviceAddress::readsTheFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, null);
    QVERIFY(makeDataFolders());
    if (!content.isEmpty())
        QVERIFY(writeBytes(OVDeviceAddress::filePath(), content));
    const QJsonDocument document = OVDeviceAddress::getDeviceAddress();
    QCOMPARE(document.isNull(), null);
    if (!null) {
        QCOMPARE(document.object().value("Gateway").toString(), QString("192.168.1.1"));
        QCOMPARE(document, QJsonDocument::fromJson(content));
    }
}

QTEST_MAIN(TestOVDeviceAddress)
#include "tst_ovdeviceaddress.moc"
