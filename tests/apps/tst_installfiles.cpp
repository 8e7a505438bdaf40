// A Linux install: the generated udev rule gives the seat's user every USB
// id the program opens, the desktop entry names the installed program and
// its icon, and `cmake --install` lays out bin/, Resources/ and both files.
// A keypad node that may not be opened is reported with the rule's name.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevicetransport.h"
#include "testsupport.h"

#include <cerrno>

namespace {

QString ruleLine(int vid, int pid)
{
    return QStringLiteral("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                          "TAG+=\"uaccess\"")
        .arg(vid, 4, 16, QLatin1Char('0'))
        .arg(pid, 4, 16, QLatin1Char('0'));
}

QStringList ruleLines(const QByteArray &content)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(content).split('\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith('#'))
            lines << line;
    }
    return lines;
}

} // namespace

class TestInstallFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)"); }
    void cleanup() { OVCoreConfiguration::overrideBuildIdForTesting(QString()); }
    void supportedIdsFollowTheEdition_data();
    void supportedIdsFollowTheEdition();
    void ruleGrantsEverySupportedId();
    void deniedOpenNamesTheRule_data();
    void deniedOpenNamesTheRule();
    void installLaysOutTheTree();
};

void TestInstallFiles::supportedIdsFollowTheEdition_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("listed");

    QTest::newRow("Cadmira: its keypad") << "Cadmira_Zizi" << 0x0100 << 0x1000 << true;
    QTest::newRow("Cadmira: lamp accessory") << "Cadmira_Zizi" << 0x6603 << 0x0001 << true;
    QTest::newRow("Cadmira: another firm's keypad") << "Cadmira_Zizi" << 0x0483 << 0x5750 << false;
    QTest::newRow("Nevric: that keypad") << "ORVANE" << 0x0483 << 0x5750 << true;
}

void TestInstallFiles::supportedIdsFollowTheEdition()
{
    QFETCH(QString, buildId);
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(bool, listed);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    const auto ids = OVCoreConfiguration::getSupportedUsbIds();
    QCOMPARE(ids.contains(qMakePair(vid, pid)), listed);
    for (const auto &id : ids) // what the program opens is what the rule lists
        QVERIFY(OVCoreConfiguration::getDeviceByVidPid(id.first, id.second) != "UnknownDevice"
                || (id == qMakePair(0x6603, 0x0001)));
}

void TestInstallFiles::ruleGrantsEverySupportedId()
{
    QCOMPARE(QFileInfo(OV_UDEV_RULE).fileName(), QString(OVDeviceTransport::kUdevRuleFile));
    const QStringList lines = ruleLines(TestSupport::readBytes(OV_UDEV_RULE));
    QStringList expected;
    for (const auto &id : OVCoreConfiguration::getSupportedUsbIds())
        expected << ruleLine(id.first, id.second);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(lines, expected);
}

void TestInstallFiles::deniedOpenNamesTheRule_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("namesRule");
    QTest::newRow("permission denied") << EACCES << true;
    QTest::newRow("not permitted") << EPERM << true;
    QTest::newRow("gone") << ENOENT << false;
}

void TestInstallFiles::deniedOpenNamesTheRule()
{
    QFETCH(int, error);
    QFETCH(bool, namesRule);
    const QString text = OVDeviceTransport::openFailureText("/dev/hidraw3", error);
    QVERIFY(text.startsWith("cannot open /dev/hidraw3 ("));
    QCOMPARE(text.contains(OVDeviceTransport::kUdevRuleFile), namesRule);
}

void TestInstallFiles::installLaysOutTheTree()
{
    QTemporaryDir prefix;
    QProcess install;
    install.start(OV_CMAKE_COMMAND, {"--install", OV_BUILD_DIR, "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAllStandardError().constData());

    const QDir root(prefix.path());
    for (const char *file : {"bin/Orvane", "bin/LaunchBanner", "bin/RegionGrabber",
                             "Resources/CoreConfiguration/App-logo.png",
                             "Resources/defaultData/defaultPluginsCache.json"})
        QVERIFY2(QFileInfo(root.filePath(file)).isFile(), file);
    QVERIFY(QFileInfo(root.filePath("bin/Orvane")).isExecutable());
    QVERIFY(QFileInfo(root.filePath("Resources/plugins")).isDir());
    QCOMPARE(TestSupport::readBytes(root.filePath("lib/udev/rules.d/70-orvane-keypads.rules")),
             TestSupport::readBytes(OV_UDEV_RULE));

    QSettings entry(root.filePath("share/applications/orvane.desktop"), QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    QCOMPARE(entry.value("Type").toString(), QString("Application"));
    QCOMPARE(entry.value("Name").toString(), QString("Cadmira Zizi"));
    QCOMPARE(entry.value("Exec").toString(), root.filePath("bin/Orvane"));
    const QString icon = entry.value("Icon").toString();
    QCOMPARE(icon, root.filePath("Resources/CoreConfiguration/App-logo.png"));
}

QTEST_GUILESS_MAIN(TestInstallFiles)
#include "tst_installfiles.moc"
