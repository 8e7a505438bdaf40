/*
 * Tests the profile manager's import of the shipped default profiles against a private home. Each
 * case clears the data folder, sets a language and sometimes an overridden build id, and sets the
 * two copy flags in the configuration file. It then runs importDefaultProfile and checks the
 * registered display names, the profile folders and the flags afterwards. A RegistrationClock,
 * installed as an application event filter, records when each new profile appears, so one slow
 * archive shows up as a long gap. Other cases stop an import half-way with a file-size limit, load
 * an imported profile with its child folder, and read hotkey values from a shipped profile.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovdatatypes.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// Saved as the current device in init and used to pick this device's entries from the manifest
// list; the shipped profiles are expected in a folder of the same name.
const QString kDevice = "TamblinDidaVur";

QString defaultProfiles()
{
    // Resolved from the test binary's folder, so the build must have copied the Resources tree
    // beside it; initTestCase stops early when the English folder is absent.
    return QCoreApplication::applicationDirPath() + "/../Resources/defaultData/defaultProfiles";
}

// Folder of another edition's archives, made by the tests that need it.
QString stagedFolder()
{
    // cleanup removes this folder after every test, so staged archives never reach the next row.
    return defaultProfiles() + "/YV2";
}

// Display names in the manager's list order; empty when kDevice has no entry, since value() then
// returns a default-constructed list.
QStringList registeredNames()
{
    QStringList names;
    const QList<ProfileInformation> list =
        OVProfileManager::instance()->getManifestProfileNameList().value(kDevice);
    for (const ProfileInformation &entry : list)
        names.append(entry.name);
    return names;
}

QStringList profileFolders()
{
    // Only folders are listed; a stray archive left in the profile root is caught by the separate
    // file check in passes.
    return QDir(Utilities::getOrvaneProfilePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

bool yv2Flag()
{
    // A new QSettings is opened on each call so the value is read from the configuration file the
    // import wrote; a missing key reads as false.
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings.value("DefaultYV2ProfileCopyState/copyState", false).toBool();
}

void setYV2Flag(bool value)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    // The same key yv2Flag reads; passes sets it before the import to stand for whether the
    // catch-up pass already ran.
    settings.setValue("DefaultYV2ProfileCopyState/copyState", value);
}

// Notes, on every event the application handles, when another profile has
// been registered: the default import runs its own nested event loops.
class RegistrationClock : public QObject
{
public:
    // The timer starts here, so the first duration runs from the clock's creation to the first
    // registration.
    explicit RegistrationClock(QObject *parent = nullptr)
        : QObject(parent)
    {
        m_timer.start();
    }

    // One time is appended for each profile that appeared since the last call. When several appear
    // between two events they share one time, so the later ones get a zero duration; a count that
    // drops adds nothing.
    void check()
    {
        const qsizetype count = registeredNames().size();
        while (m_times.size() < count)
            m_times.append(m_timer.elapsed());
    }

    // Milliseconds from the start, or the registration before, to each
    // registration.
    QList<qint64> durations() const
    {
        // Example: registration times 120, 300 and 310 give durations 120, 180 and 10.
        QList<qint64> result;
        qint64 previous = 0;
        for (const qint64 time : m_times) {
            result.append(time - previous);
            previous = time;
        }
        return result;
    }

protected:
    // Returning false lets every event reach its receiver; the filter only samples the
    // registration count.
    bool eventFilter(QObject *, QEvent *) override
    {
        check();
        return false;
    }

private:
    QElapsedTimer m_timer;
    QList<qint64> m_times;
};

} // namespace

class TestDefaultProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void passes_data();
    void passes();
    void failedArchivesAreRetried();
    void importedProfileLoads();
    void shortcutKeysNameTheirKeys_data();
    void shortcutKeysNameTheirKeys();

private:
    // Archives for the YV2 folder of the edition "Nevric": two real ones
    // under names of the list and, when asked, a damaged one.
    void stageYV2Archives(bool damaged);
};

void TestDefaultProfiles::initTestCase()
{
    // The message says how the test must be started when the private home cannot be set up.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    LanguageUtilities::instance(nullptr)->initLanguage("Cadmira");
    QVERIFY2(QFileInfo::exists(defaultProfiles() + "/" + kDevice + "/en"),
             "the default profiles are copied into <build>/Resources");
}

void TestDefaultProfiles::init()
{
    // Clearing before the folders are made means the first test also starts from an empty data
    // folder, not only the ones after a cleanup.
    clearDataFolder();
    QVERIFY(makeDataFolders());
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
    // kDevice as current device and English as language are the defaults; single tests override
    // the language with saveLanguage.
    Utilities::saveCurrentDevice(kDevice);
}

void TestDefaultProfiles::cleanup()
{
    // passes overrides the build id on some rows; the empty id set here restores this build's
    // edition for the next test.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    // Released so the next test's call to instance() does not reuse this test's manager.
    OVProfileManager::release();
    QDir(stagedFolder()).removeRecursively();
    clearDataFolder();
}

void TestDefaultProfiles::stageYV2Archives(bool damaged)
{
    const QString english = defaultProfiles() + "/" + kDevice + "/en/";
    const QString target = stagedFolder() + "/en/";
    QVERIFY(QDir().mkpath(target));
    // A real English archive under a name the import looks for; it is registered as Music Console,
    // which the staged rows expect.
    QVERIFY(QFile::copy(english + "Music Console.orvaneProfile",
                        target + "Music Console.orvaneProfile"));
    // The last name of the list: the catch-up pass leaves it out.
    QVERIFY(QFile::copy(english + "Windows Controller.orvaneProfile",
                        target + "LOL.orvaneProfile"));
    // Plain text under a name of the list, so the import finds it but cannot unpack it.
    if (damaged)
        QVERIFY(writeBytes(target + "Word.orvaneProfile", "not an archive"));
}

void TestDefaultProfiles::passes_data()
{
    QTest::addColumn<QString>("buildId"); // empty: this build's edition
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("firstRunDone");
    QTest::addColumn<bool>("yv2Done");
    QTest::addColumn<bool>("damaged"); // a damaged archive in the YV2 folder
    QTest::addColumn<QStringList>("expected"); // display names, in order
    QTest::addColumn<bool>("firstRunAfter");
    QTest::addColumn<bool>("yv2After");

    // The English order also serves the row with an unsupported language, which falls back to the
    // English archives.
    const QStringList english = {"Windows Control", "Popular Websites", "Music Console"};
    const QStringList chinese = {QStringLiteral("WINDOWS 控制"), QStringLiteral("常用网站"),
                                 QStringLiteral("音乐控制台")};
    // LOL.orvaneProfile holds a copy of the Windows Controller archive, so it registers under the
    // Windows Control display name.
    const QStringList staged = {"Music Console", "Windows Control"};
    QTest::newRow("first start, English")
        << "" << 1 << false << false << false << english << true << false;
    QTest::newRow("first start, other language")
        << "" << 5 << false << false << false << english << true << false;
    QTest::newRow("first start, Chinese")
        << "" << 0 << false << false << false << chinese << true << false;
    QTest::newRow("catch-up finds no folder")
        << "" << 1 << true << false << false << QStringList() << true << true;
    QTest::newRow("everything done")
        << "" << 1 << true << true << false << QStringList() << true << true;
    // Under another build id the first start imports the staged folder instead of the device
    // folder and sets both flags.
    QTest::newRow("other edition: first start passes the YV2 folder")
        << "ORVANE" << 1 << false << false << false << staged << true << true;
    // The good archives are still registered, but a damaged one leaves both flags unset so a later
    // start can try again.
    QTest::newRow("other edition: first start, a damaged archive sets no flag")
        << "ORVANE" << 1 << false << false << true << staged << false << false;
    // The first-run flag is already set and only the catch-up pass runs; it skips the last list
    // name, so only Music Console appears.
    QTest::newRow("other edition: catch-up without the last name")
        << "ORVANE" << 1 << true << false << false << QStringList{"Music Console"} << true << true;
    QTest::newRow("other edition: catch-up, a damaged archive sets no flag")
        << "ORVANE" << 1 << true << false << true << QStringList{"Music Console"} << true << false;
    // Language 0 has no staged folder, so nothing is imported and the flag is still set.
    QTest::newRow("other edition: catch-up, Chinese folder missing")
        << "ORVANE" << 0 << true << false << false << QStringList() << true << true;
    // This build id finds nothing to import, and only the first-run flag ends up set.
    QTest::newRow("edition without default profiles")
        << "ORVANE_Merivah" << 1 << false << false << false << QStringList() << true << false;
}

void TestDefaultProfiles::passes()
{
    QFETCH(QString, buildId);
    QFETCH(int, language);
    QFETCH(bool, firstRunDone);
    QFETCH(bool, yv2Done);
    QFETCH(bool, damaged);
    QFETCH(QStringList, expected);
    QFETCH(bool, firstRunAfter);
    QFETCH(bool, yv2After);
    // Staging runs only for rows with a build id; a failed copy returns before the import would
    // run on a half-staged folder.
    if (!buildId.isEmpty()) {
        OVCoreConfiguration::overrideBuildIdForTesting(buildId);
        stageYV2Archives(damaged);
        if (QTest::currentTestFailed())
            return;
    }
    Utilities::saveLanguage(language);
    // Marks the first-run copy as done, so the row starts in the state an earlier start would
    // leave.
    if (firstRunDone)
        Utilities::alreadyCopyDefaultProfile();
    setYV2Flag(yv2Done);

    // The filter is installed only around the import so the durations measure the import alone;
    // the check after it catches registrations made after the last event.
    RegistrationClock clock;
    QCoreApplication::instance()->installEventFilter(&clock);
    OVProfileManager::instance()->importDefaultProfile();
    clock.check();
    QCoreApplication::instance()->removeEventFilter(&clock);

    QCOMPARE(registeredNames(), expected);
    // Nothing half made: one folder per registered profile, no archive copy.
    QCOMPARE(profileFolders().size(), expected.size());
    // No plain files in the profile root: an archive copied there to be unpacked must not remain.
    QVERIFY(QDir(Utilities::getOrvaneProfilePath()).entryList(QDir::Files).isEmpty());
    QCOMPARE(Utilities::isCopyDefaultProfile(), firstRunAfter);
    QCOMPARE(yv2Flag(), yv2After);
    // No archive waits for the timeout.
    for (const qint64 duration : clock.durations())
        QVERIFY2(duration < 1000, qPrintable(QString("%1 ms for one archive").arg(duration)));

    // The next start imports nothing again; it only tries the damaged
    // archive once more.
    const QStringList folders = profileFolders();
    // The folder list is taken before the release so the second import is compared against exactly
    // what the first one left.
    OVProfileManager::release();
    OVProfileManager::instance()->importDefaultProfile();
    // A fresh manager lists only what this second import registered, so an empty list means
    // nothing was imported again.
    QVERIFY(registeredNames().isEmpty());
    QCOMPARE(profileFolders(), folders);
}

// A first start that fails half-way (here a file-size limit: the largest
// archive cannot be unpacked) sets no flag; the next start imports only
// what is still missing.
void TestDefaultProfiles::failedArchivesAreRetried()
{
    Utilities::saveLanguage(1);
    {
        // The limit lasts only for this block, so the second import runs without it.
        FileSizeLimit limit(8 * 1024);
        OVProfileManager::instance()->importDefaultProfile();
    }
    // The two smaller archives import; Windows Control, stopped by the limit, is the only name the
    // second start adds.
    QCOMPARE(registeredNames(), (QStringList{"Popular Websites", "Music Console"}));
    QVERIFY(!Utilities::isCopyDefaultProfile());
    QCOMPARE(profileFolders().size(), 2);

    // The new manager lists only its own registrations, which is why one name is expected while
    // the folder count grows to three.
    OVProfileManager::release();
    OVProfileManager::instance()->importDefaultProfile();
    QCOMPARE(registeredNames(), QStringList{"Windows Control"});
    QVERIFY(Utilities::isCopyDefaultProfile());
    QCOMPARE(profileFolders().size(), 3);
}

// What the first start leaves is a whole profile: it loads like any other,
// with its folder child and the child's back key.
void TestDefaultProfiles::importedProfileLoads()
{
    Utilities::saveLanguage(1);
    OVProfileManager::instance()->importDefaultProfile();
    const QList<ProfileInformation> list =
        OVProfileManager::instance()->getManifestProfileNameList().value(kDevice);
    QCOMPARE(list.size(), 3);
    // profileName is the profile's folder name, unlike name, which holds the display name.
    const QString folder = list.first().profileName;

    // Released first so the profile is loaded through a new manager instance rather than the one
    // that imported it.
    OVProfileManager::release();
    const ProfileData profile = OVProfileManager::instance()->loadProfile(folder);
    QCOMPARE(profile.DeviceUUID, kDevice);
    const QList<ActionData> actions = ProfileDataToActionDataList(profile);
    QString child;
    for (const ActionData &action : actions) {
        QVERIFY(!action.ActionID.isEmpty());
        // The open-child action's ProfileUUID setting names the child folder; when there are
        // several, the last one found is used.
        if (action.UUID == "com.nevric.orvane.profile.openchild")
            child = action.Settings.value("ProfileUUID").toString();
    }
    QVERIFY(!child.isEmpty());
    const QString childPath = OVProfileManager::childFolderPath(profile.profilePath, child);
    const ProfileData childProfile =
        OVProfileManager::instance()->getProfileData(child, childPath);
    bool hasBackKey = false;
    // The flag stays true once set, so any back-to-parent action in the child is enough.
    for (const ActionData &action : ProfileDataToActionDataList(childProfile))
        hasBackKey = hasBackKey || action.UUID == "com.nevric.orvane.profile.backtoparent";
    QVERIFY(hasBackKey);
}

void TestDefaultProfiles::shortcutKeysNameTheirKeys_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ctrl");
    QTest::newRow("copy") << "Copy" << "C" << true;
    QTest::newRow("undo") << "Undo" << "Z" << true;
    QTest::newRow("select all") << "Select All" << "A" << true;
    QTest::newRow("lock") << "Lock" << "L" << false;
    QTest::newRow("task manager") << "Task Mgr" << "Esc" << true;
}

// The shipped shortcut keys hold the key table's values: Copy is Ctrl and C.
void TestDefaultProfiles::shortcutKeysNameTheirKeys()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QFETCH(bool, ctrl);
    Utilities::saveLanguage(1);
    OVProfileManager::instance()->importDefaultProfile();
    QString folder;
    const QList<ProfileInformation> list =
        OVProfileManager::instance()->getManifestProfileNameList().value(kDevice);
    for (const ProfileInformation &entry : list) {
        if (entry.name == "Windows Control")
            folder = entry.profileName;
    }
    QVERIFY(!folder.isEmpty());
    const ProfileData profile = OVProfileManager::instance()->loadProfile(folder);
    // Only the first action whose first state's Title matches is checked, and the slot then
    // returns; when none matches, the loop ends in QFAIL.
    for (const ActionData &action : ProfileDataToActionDataList(profile)) {
        if (action.States.at(0).toObject().value("Title").toString() != title)
            continue;
        const QJsonObject entry = action.Settings.value("Hotkeys").toArray().at(0).toObject();
        // VKeyCode is stored as a JSON number and narrowed to the unsigned short the key table
        // takes; getKey_Show turns it into the shown key name.
        const auto value = static_cast<unsigned short>(entry.value("VKeyCode").toInt());
        QCOMPARE(HotkeyKeyValueHandler::instance()->getKey_Show(value), key);
        QCOMPARE(entry.value("KeyCtrl").toBool(), ctrl);
        return;
    }
    QFAIL(qPrintable("No key titled " + title));
}

// Runs with a QCoreApplication, which applicationDirPath and the application event filter need.
QTEST_GUILESS_MAIN(TestDefaultProfiles)
#include "tst_defaultprofiles.moc"
