// The device network address page and its file, typed into as a user would.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QIcon>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QTest>

#include "settings/ovdeviceaddress.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace TestSupport;

namespace {
// Resource paths of the two icons that checkState compares a row's check action against;
// initTestCase makes sure both load and render differently.
const QString kOkIcon = QStringLiteral(":/images/check_ok_icon.png");
const QString kErrorIcon = QStringLiteral(":/images/check_error_icon.png");

// Rows by the name their field and check action carry.
QLineEdit *field(const OVDeviceAddress &page, const QString &row)
{
    // The field's object name is the row plus "LineEdit", e.g. "IP" gives "IPLineEdit"; callers
    // dereference the result directly, so a renamed field fails the test by crashing rather than
    // by a comparison.
    return page.findChild<QLineEdit *>(row + QStringLiteral("LineEdit"));
}

// Rendering at one fixed size turns an icon into pixels, so two QIcon objects built from the same
// file compare equal as images.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage();
}

// "ok", "error" or "?" for the icon the row's check action shows.
QString checkState(const OVDeviceAddress &page, const QString &row)
{
    // The action is looked up as "Check%1Action", e.g. "CheckMaskAction", and must also be
    // attached to the field, so an action that exists but is not on the field reads as "?". The
    // const_cast is there only because QList<QAction *>::contains takes a non-const pointer.
    const QAction *check = page.findChild<QAction *>(QStringLiteral("Check%1Action").arg(row));
    if (!check || !field(page, row)->actions().contains(const_cast<QAction *>(check)))
        return QStringLiteral("?");
    const QImage shown = iconImage(check->icon());
    if (shown == iconImage(QIcon(kOkIcon)))
        return QStringLiteral("ok");
    if (shown == iconImage(QIcon(kErrorIcon)))
        return QStringLiteral("error");
    // Any other image, including that of an empty icon, is neither state.
    return QStringLiteral("?");
}

// Only the IP row is stored under a different key, "IP Address"; every other row uses its own
// name, e.g. keyOf("Mask") is "Mask".
QString keyOf(const QString &row)
{
    return row == QLatin1String("IP") ? QStringLiteral("IP Address") : row;
}

// The four rows in the order unreadableFileIsKeptAside checks them.
const QStringList kRows = {"MAC", "IP", "Mask", "Gateway"};
} // namespace

class TestOVDeviceAddress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Each test function starts from freshly made data folders and cleanup clears them again, so
    // no address file carries over from one data row to the next.
    void init() { QVERIFY(makeDataFolders()); }
    void cleanup() { clearDataFolder(); }

    void readsTheFile_data();
    void readsTheFile();
    void typingIsCheckedAndStored_data();
    void typingIsCheckedAndStored();
    void gatewayAloneWithoutAFile();
    void startsFromTheFileAndKeepsOtherKeys();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void failedWriteLeavesTheOldFile();
    void hostAddressIsIPv4();
};

void TestOVDeviceAddress::initTestCase()
{
    // The test needs the private home that initTestHome sets up; the message says how to get it.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    // Without both icons, or if they rendered alike, checkState could not tell "ok" from "error"
    // and every check below would be meaningless.
    QVERIFY(!QIcon(kOkIcon).isNull());
    QVERIFY(!QIcon(kErrorIcon).isNull());
    QVERIFY(iconImage(QIcon(kOkIcon)) != iconImage(QIcon(kErrorIcon)));
}

void TestOVDeviceAddress::readsTheFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("null");
    // A complete address with all four keys; the test checks one value and then the whole document
    // against the parsed bytes.
    QTest::newRow("address") << QByteArray("{\"MAC\":\"00:11:22:33:44:55\",\"IP Address\":"
                                           "\"192.168.1.9\",\"Mask\":\"255.255.255.0\","
                                           "\"Gateway\":\"192.168.1.1\"}")
                             << false;
    // Empty content means no file is written at all.
    QTest::newRow("no file") << QByteArray() << true;
    // Truncated JSON must give a null document rather than a partial one.
    QTest::newRow("not json") << QByteArray("{\"MAC\":") << true;
    // The bytes end in valid JSON, yet the expected document is null, so the reader refuses a file
    // of roughly 100 KiB.
    QTest::newRow("oversized") << QByteArray(100 * 1024, ' ') + "{}" << true;
}

void TestOVDeviceAddress::readsTheFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, null);
    // Skipping the write for empty content is what leaves the "no file" row without a file.
    if (!content.isEmpty())
        QVERIFY(writeBytes(OVDeviceAddress::filePath(), content));
    const QJsonDocument document = OVDeviceAddress::getDeviceAddress();
    QCOMPARE(document.isNull(), null);
    if (!null) {
        QCOMPARE(document.object().value("Gateway").toString(), QString("192.168.1.1"));
        QCOMPARE(document, QJsonDocument::fromJson(content));
    }
}

void TestOVDeviceAddress::typingIsCheckedAndStored_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // what the field holds and the file stores
    // The icon state expected after the typing, "ok" or "error".
    QTest::addColumn<QString>("check");

    // Keystrokes the field refuses are dropped: lower-case "a" is refused, leaving "0", which as a
    // lone digit checks as error.
    QTest::newRow("MAC lower case") << "MAC" << "0a" << "0" << "error";
    // The dash after a colon-separated group is refused, and the following "2C" is refused too
    // because "1B" already holds two digits.
    QTest::newRow("MAC mixed separators") << "MAC" << "0A:1B-2C" << "0A:1B" << "error";
    // The seventh group is refused entirely, leaving six full groups that check as ok.
    QTest::newRow("MAC seventh group") << "MAC" << "0A:1B:2C:3D:4E:5F:6A"
                                       << "0A:1B:2C:3D:4E:5F" << "ok";
    // A group holds at most two digits, so "B" is refused.
    QTest::newRow("MAC third digit") << "MAC" << "0AB" << "0A" << "error";
    // One-digit groups are accepted keystroke by keystroke but the finished address is still an
    // error.
    QTest::newRow("MAC one-digit groups") << "MAC" << "0:1:2:3:4:5" << "0:1:2:3:4:5" << "error";
    QTest::newRow("MAC colons") << "MAC" << "0A:1B:2C:3D:4E:5F" << "0A:1B:2C:3D:4E:5F" << "ok";
    QTest::newRow("MAC dashes") << "MAC" << "0A-1B-2C-3D-4E-5F" << "0A-1B-2C-3D-4E-5F" << "ok";
    // "256" would exceed 255, so the "6" is refused and "25" stays.
    QTest::newRow("IP 256") << "IP" << "256" << "25" << "error";
    QTest::newRow("IP unfinished") << "IP" << "192.168.1." << "192.168.1." << "error";
    QTest::newRow("IP complete") << "IP" << "192.168.1.20" << "192.168.1.20" << "ok";
    QTest::newRow("IP fifth part") << "IP" << "10.0.0.1.5" << "10.0.0.15" << "ok";
    QTest::newRow("mask") << "Mask" << "255.255.255.0" << "255.255.255.0" << "ok";
    QTest::newRow("mask 256") << "Mask" << "255.256" << "255.25" << "error";
    // Leading zeros are accepted as typed and stored unchanged.
    QTest::newRow("gateway leading zeros") << "Gateway" << "010.000.00.1" << "010.000.00.1"
                                           << "ok";
    // A "1" followed by a backspace leaves the field empty, which is still stored (as an empty
    // string under "Gateway") and checks as error.
    QTest::newRow("emptied") << "Gateway" << "1\b" << "" << "error";
}

void TestOVDeviceAddress::typingIsCheckedAndStored()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, check);
    OVDeviceAddress page;
    // With no file, every row starts empty and in the error state.
    QCOMPARE(checkState(page, row), QString("error"));

    QTest::keyClicks(field(page, row), typed);
    QCOMPARE(field(page, row)->text(), shown);
    QCOMPARE(checkState(page, row), check);
    // The file holds only the edited row's key with exactly the text shown, so each edit is
    // written through and the file is created on the first one.
    const QJsonObject stored = readObject(OVDeviceAddress::filePath());
    QCOMPARE(stored, QJsonObject({{keyOf(row), shown}}));
}

void TestOVDeviceAddress::gatewayAloneWithoutAFile()
{
    OVDeviceAddress page;
    QTest::keyClicks(field(page, "Gateway"), "192.168.0.1");
    // The exact bytes show that the file is written as compact JSON.
    QCOMPARE(readBytes(OVDeviceAddress::filePath()), QByteArray("{\"Gateway\":\"192.168.0.1\"}"));
    QCOMPARE(checkState(page, "Gateway"), QString("ok"));
}

void TestOVDeviceAddress::startsFromTheFileAndKeepsOtherKeys()
{
    // The file has an extra nested key, an IP given as a number and a mask of only three parts, to
    // test what loading takes and what saving keeps.
    const QByteArray content = "{\"Extra\":{\"port\":[1,2]},\"IP Address\":7,"
                               "\"MAC\":\"0A-1B-2C-3D-4E-5F\",\"Mask\":\"255.255.0\"}";
    QVERIFY(writeBytes(OVDeviceAddress::filePath(), content));
    OVDeviceAddress page;
    QCOMPARE(field(page, "MAC")->text(), QString("0A-1B-2C-3D-4E-5F"));
    QCOMPARE(field(page, "Mask")->text(), QString("255.255.0"));
    // A value that is not a string leaves its field empty.
    QCOMPARE(field(page, "IP")->text(), QString()); // not a string
    QCOMPARE(field(page, "Gateway")->text(), QString());
    // A loaded value is checked like a typed one: the full MAC is ok, while the three-part mask
    // loads but shows error.
    QCOMPARE(checkState(page, "MAC"), QString("ok"));
    for (const QString row : {"IP", "Mask", "Gateway"})
        QCOMPARE(checkState(page, row), QString("error"));

    // Text set by the program is not an edit.
    field(page, "Gateway")->setText("10.0.0.1");
    // The file is byte for byte unchanged.
    QCOMPARE(readBytes(OVDeviceAddress::filePath()), content);

    QTest::keyClicks(field(page, "Mask"), ".0");
    QCOMPARE(checkState(page, "Mask"), QString("ok"));
    // The save rewrites the whole object, so "Extra" and the numeric "IP Address" survive and only
    // "Mask" changes.
    QJsonObject expected = QJsonDocument::fromJson(content).object();
    expected.insert("Mask", "255.255.0.0");
    QCOMPARE(readObject(OVDeviceAddress::filePath()), expected);
    // Comparing with Qt's own compact serialization of the expected object pins both the key order
    // and the formatting of the written file.
    QCOMPARE(readBytes(OVDeviceAddress::filePath()),
             QJsonDocument(expected).toJson(QJsonDocument::Compact));
}

void TestOVDeviceAddress::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("earlierBackup");
    // A file that cannot be used comes in four forms here: truncated JSON, an array at the top
    // level, an oversized file, and a broken file with a ".bak" already beside it.
    QTest::newRow("not json") << QByteArray("{\"MAC\":\"0A") << false;
    QTest::newRow("array") << QByteArray("[\"0A:1B:2C:3D:4E:5F\"]") << false;
    QTest::newRow("oversized") << QByteArray(100 * 1024, ' ') + "{\"Mask\":\"1\"}" << false;
    QTest::newRow("earlier backup kept") << QByteArray("{,}") << true;
}

void TestOVDeviceAddress::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, earlierBackup);
    const QString file = OVDeviceAddress::filePath();
    // The copy goes to ".bak", or to ".bak1" when ".bak" is already taken.
    QString backup = file + ".bak";
    QVERIFY(writeBytes(file, content));
    if (earlierBackup) {
        // The earlier backup is written before the page exists and must not be overwritten.
        QVERIFY(writeBytes(backup, "earlier"));
        backup = file + ".bak1";
    }

    OVDeviceAddress page;
    // An unusable file loads nothing, so all four rows are empty and in error.
    for (const QString &row : kRows) {
        QCOMPARE(field(page, row)->text(), QString());
        QCOMPARE(checkState(page, row), QString("error"));
    }
    QTest::keyClicks(field(page, "Mask"), "255");
    // The first edit replaces the unusable file with a new object holding just the edited key.
    QCOMPARE(readBytes(file), QByteArray("{\"Mask\":\"255\"}"));
    // The original bytes survive unchanged in the backup.
    QCOMPARE(readBytes(backup), content);
    if (earlierBackup)
        QCOMPARE(readBytes(file + ".bak"), QByteArray("earlier"));
    QCOMPARE(QDir(Utilities::getOrvaneConfigPath()).entryList(QDir::Files).size(),
             earlierBackup ? 3 : 2); // only the first edit kept a copy
}

void TestOVDeviceAddress::failedWriteLeavesTheOldFile()
{
    const QString file = OVDeviceAddress::filePath();
    // Two keys written before the page is built; the failing save below must leave these bytes in
    // place.
    const QByteArray old = "{\"Gateway\":\"192.168.1.1\",\"Mask\":\"255.255.255.0\"}";
    QVERIFY(writeBytes(file, old));
    OVDeviceAddress page;
    QJsonObject object{{"MAC", "0A:1B:2C:3D:4E:5F"}};
    {
        // While this FileSizeLimit object is in scope, saving is expected to fail, both when
        // called directly and when it is triggered by typing.
        FileSizeLimit limit(8);
        QVERIFY(!OVDeviceAddress::saveDeviceAddress(object));
        QTest::keyClicks(field(page, "MAC"), "0A:1B:2C:3D:4E:5F");
        QCOMPARE(checkState(page, "MAC"), QString("ok")); // the icon follows the text
    }
    // After the failures the old file is intact and the folder holds no backup or other file
    // beside it.
    QCOMPARE(readBytes(file), old);
    QCOMPARE(QDir(Utilities::getOrvaneConfigPath()).entryList(QDir::Files),
             QStringList({"OrvaneDeviceAddress.json"}));

    // The overload that takes a QJsonDocument writes the same compact bytes.
    QJsonDocument document(object);
    QVERIFY(OVDeviceAddress::saveDeviceAddress(document));
    QCOMPARE(readBytes(file), QByteArray("{\"MAC\":\"0A:1B:2C:3D:4E:5F\"}"));

    // With the config folder removed, saving reports failure and does not recreate the file.
    QVERIFY(QDir(Utilities::getOrvaneConfigPath()).removeRecursively());
    QVERIFY(!OVDeviceAddress::saveDeviceAddress(object));
    QVERIFY(!QFileInfo::exists(file));
}

void TestOVDeviceAddress::hostAddressIsIPv4()
{
    const QString ip = OVDeviceAddress::getIP();
    const QHostAddress address(ip);
    QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
    QVERIFY(address != QHostAddress(QHostAddress::AnyIPv4));
    QVERIFY(ip == "127.0.0.1" || QNetworkInterface::allAddresses().contains(address));
}

QTEST_MAIN(TestOVDeviceAddress)
#include "tst_ovdeviceaddress.moc"
