// A Linux install: the generated udev rule gives the seat's user every USB
// id the program opens, the desktop entry names the installed program and
// its icon, and `cmake --install` puts the program with its Resources/ in
// lib/orvane/, a link to it in bin/, the entry and icon under share/ and the
// rule under lib/udev/rules.d/.
// A keypad node that may not be opened is reported with the rule's name.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcessEnvironment>
#include <QSize>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevicetransport.h"
#include "testsupport.h"

#include <cerrno>

namespace {

// Builds the exact text of one hidraw rule line for a USB id. Vendor and product are written as
// four zero-padded lower-case hex digits, so 0x0100 becomes "0100" and 0x0483 becomes "0483". An
// id below 0x1000 therefore keeps its leading zero.
QString ruleLine(int vid, int pid)
{
    return QStringLiteral("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                          "TAG+=\"uaccess\"")
        .arg(vid, 4, 16, QLatin1Char('0'))
        .arg(pid, 4, 16, QLatin1Char('0'));
}

// Reduces a rule file to the lines that matter. The split drops empty lines, and lines whose first
// character is '#' are dropped too, so comment lines may change without changing the result. A '#'
// line with leading spaces is still kept.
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
    // Needs the private home that the ctest run provides; the message tells how to run the test
    // when that home is missing.
    void initTestCase() { QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)"); }
    // Clears the build id override after every test function. Without it, the last row of
    // supportedIdsFollowTheEdition would leave its edition in place for the tests that follow,
    // which read the supported ids of the current build.
    void cleanup() { OVCoreConfiguration::overrideBuildIdForTesting(QString()); }
    void supportedIdsFollowTheEdition_data();
    void supportedIdsFollowTheEdition();
    void ruleGrantsEverySupportedId();
    void deniedOpenNamesTheRule_data();
    void deniedOpenNamesTheRule();
    void installLaysOutTheTree();
    void installedProgramFindsItsResources();
};

// Each row pairs a build id with one USB id and says whether that build lists it. The same id,
// 0x0483:0x5750, is listed by one build and not by the other.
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
    // The override must be set before getSupportedUsbIds is called, because that call reads the
    // supported ids of the overridden build.
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    const auto ids = OVCoreConfiguration::getSupportedUsbIds();
    QCOMPARE(ids.contains(qMakePair(vid, pid)), listed);
    // Every listed id must also resolve to a device name; the only id allowed to give
    // "UnknownDevice" is 0x6603:0x0001.
    for (const auto &id : ids) // what the program opens is what the rule lists
        QVERIFY(OVCoreConfiguration::getDeviceByVidPid(id.first, id.second) != "UnknownDevice"
                || (id == qMakePair(0x6603, 0x0001)));
}

void TestInstallFiles::ruleGrantsEverySupportedId()
{
    // The generated rule's file name must equal the name the transport puts into its open-failure
    // text, so the hint points at the file that is actually installed.
    QCOMPARE(QFileInfo(OV_UDEV_RULE).fileName(), QString(OVDeviceTransport::kUdevRuleFile));
    // Compared as ordered lists: the rule needs one line per supported id, in the order
    // getSupportedUsbIds returns them, and no other lines. The non-empty check stops an empty id
    // list from matching an empty rule.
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
    // EACCES and EPERM are the permission errors, and only these must name the rule file; ENOENT,
    // a node that has gone away, must not.
    QTest::newRow("permission denied") << EACCES << true;
    QTest::newRow("not permitted") << EPERM << true;
    QTest::newRow("gone") << ENOENT << false;
}

void TestInstallFiles::deniedOpenNamesTheRule()
{
    QFETCH(int, error);
    QFETCH(bool, namesRule);
    // Only the text up to the opening parenthesis is fixed. The rest is checked only for whether
    // it contains the rule file name.
    const QString text = OVDeviceTransport::openFailureText("/dev/hidraw3", error);
    QVERIFY(text.startsWith("cannot open /dev/hidraw3 ("));
    QCOMPARE(text.contains(OVDeviceTransport::kUdevRuleFile), namesRule);
}

void TestInstallFiles::installLaysOutTheTree()
{
    // Installs into a new temporary prefix, so files left by earlier runs cannot satisfy the
    // checks. The wait is bounded at 60 s, and a failed install reports cmake's stderr.
    QTemporaryDir prefix;
    QProcess install;
    install.start(OV_CMAKE_COMMAND, {"--install", OV_BUILD_DIR, "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAllStandardError().constData());

    // The program and its Resources in a folder of their own, as in the build tree.
    const QDir root(prefix.path());
    for (const char *file : {"lib/orvane/bin/Orvane", "lib/orvane/bin/LaunchBanner",
                             "lib/orvane/bin/RegionGrabber",
                             "lib/orvane/Resources/CoreConfiguration/App-logo.png",
                             "lib/orvane/Resources/defaultData/defaultPluginsCache.json"})
        QVERIFY2(QFileInfo(root.filePath(file)).isFile(), file);
    QVERIFY(QFileInfo(root.filePath("lib/orvane/bin/Orvane")).isExecutable());
    QVERIFY(QFileInfo(root.filePath("lib/orvane/Resources/plugins")).isDir());
    // Resources may exist only under lib/orvane, never at the top of the prefix.
    QVERIFY(!QFileInfo::exists(root.filePath("Resources")));
    // bin/ must hold exactly one entry, the link. System is included in the filter so that a
    // broken symlink would be listed too.
    QCOMPARE(QDir(root.filePath("bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{"orvane"});

    // On the path: a relative link to the program.
    const QFileInfo link(root.filePath("bin/orvane"));
    QVERIFY(link.isSymLink());
    // symLinkTarget returns an absolute path, so it is compared with the canonical path of the
    // installed program.
    QCOMPARE(link.symLinkTarget(), QFileInfo(root.filePath("lib/orvane/bin/Orvane")).canonicalFilePath());

    // The installed rule must be byte for byte the generated one, under the name
    // 70-orvane-keypads.rules.
    QCOMPARE(TestSupport::readBytes(root.filePath("lib/udev/rules.d/70-orvane-keypads.rules")),
             TestSupport::readBytes(OV_UDEV_RULE));

    // The desktop entry is read as an INI file. Exec and Icon must be absolute paths inside the
    // prefix, so they follow whatever --prefix was given.
    QSettings entry(root.filePath("share/applications/orvane.desktop"), QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    QCOMPARE(entry.value("Type").toString(), QString("Application"));
    QCOMPARE(entry.value("Name").toString(), QString("Cadmira Zizi"));
    QCOMPARE(entry.value("Exec").toString(), root.filePath("bin/orvane"));
    const QString icon = entry.value("Icon").toString();
    QCOMPARE(icon, root.filePath("share/icons/hicolor/256x256/apps/orvane.png"));
    // The icon must really be a 256x256 image, matching the hicolor folder it sits in.
    QCOMPARE(QImageReader(icon).size(), QSize(256, 256));
}

// Started through the link on the path, the installed program finds its
// Resources: the first start copies the default plugin from them.
void TestInstallFiles::installedProgramFindsItsResources()
{
    QTemporaryDir prefix;
    QProcess install;
    install.start(OV_CMAKE_COMMAND, {"--install", OV_BUILD_DIR, "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(60000));
    QCOMPARE(install.exitCode(), 0);

    QTemporaryDir home;
    QTemporaryDir runtime;
    // HOME and the XDG folders point at empty temporary folders, so this is a first start with no
    // user data. The offscreen platform means no display is needed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess orvane;
    orvane.setProcessEnvironment(environment);
    orvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started through the link in bin/, not from lib/orvane/bin directly.
    orvane.start(QDir(prefix.path()).filePath("bin/orvane"), {});
    QVERIFY(orvane.waitForStarted());
    const QString plugin = home.filePath(".local/share/Nevric/Orvane/plugins/"
                                         "com.nevric.orvane.clock.ovPlugin/manifest.json");
    // Waits up to 30 s for the copied manifest. It stops early if the program exits, so a crash
    // fails at once instead of after the timeout. The result is captured before terminate, and
    // terminate runs before the final check, so a failure still ends the program.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(plugin) || orvane.state() == QProcess::NotRunning, 30000);
    const bool copied = QFileInfo::exists(plugin);
    orvane.terminate();
    QVERIFY(orvane.waitForFinished(30000));
    QVERIFY(copied);
}

QTEST_GUILESS_MAIN(TestInstallFiles)
#include "tst_installfiles.moc"
