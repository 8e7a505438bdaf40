/*
 * Exercises the profile manager's per-device list of manifest profile names against a private test
 * home: generating new and copy names, detecting taken names, inserting and removing list entries,
 * binding a profile to an application, renaming, and the display order stored for a device.
 * Helpers write a manifest folder under the profile root and put the parsed manifest into the
 * manager's cache, so a test can check disk, cache and list after one call. Entries bound to a
 * real application also reach the front-application monitor, whose list the tests compare. Each
 * test starts from a wiped data folder and freshly released singletons.
 */
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/system/monitordisplayfrontapplicationtool.h"
#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/ovdatatypes.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

// Device id for every record unless a row names another; init saves it as the current device.
const QString kDevice = "TamblinDidaVur";

// Native separators keep these paths comparable with paths passed back to the manager.
QString folderPath(const QString &folderName)
{
    return QDir::toNativeSeparators(Utilities::getOrvaneProfilePath() + "/" + folderName);
}

QString manifestPathOf(const QString &folderName)
{
    return QDir::toNativeSeparators(folderPath(folderName) + "/manifest.json");
}

// The folder name becomes the record's first field, which folderNamesOf reads back as profileName.
// An empty app identifier means unbound, and the last field is always left empty.
ProfileInformation record(const QString &folderName, const QString &name,
                          const QString &appIdentifier = QString(),
                          const QString &device = kDevice)
{
    return ProfileInformation{folderName, folderPath(folderName), device, name, appIdentifier,
                              QString()};
}

// A main profile on disk, cached as a loader would leave it.
ProfileData makeProfile(const QString &folderName, const QByteArray &content)
{
    // QFile will not create missing folders, so the folder must exist before the open.
    QDir().mkpath(folderPath(folderName));
    QFile file(manifestPathOf(folderName));
    // If the open fails nothing is written, yet the parsed content is still cached below.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    file.close();
    // Truncated JSON parses to a null document, so the cached manifest is empty in that case.
    ProfileData profile(folderName, folderPath(folderName), manifestPathOf(folderName),
                        QJsonDocument::fromJson(content));
    OVProfileManager::instance()->addTemporaryProfileData(profile);
    return profile;
}

QJsonObject sceneManifest(const QString &appIdentifier = QString())
{
    // One action keeps the manifest from being empty. QJsonObject keeps its keys sorted, so the
    // bytes toJson writes do not depend on the order given here.
    QJsonObject manifest{{"Actions", QJsonObject{{"0,0", QJsonObject{{"UUID", "u"}}}}},
                         {"DeviceUUID", kDevice},
                         {"Name", "Work"},
                         {"Version", "1.0"}};
    // Without an identifier the key is left out, which is how an unbound profile looks.
    if (!appIdentifier.isEmpty())
        manifest.insert("AppIdentifier", appIdentifier);
    return manifest;
}

QList<ProfileInformation> monitored()
{
    return MonitorDisplayFrontApplicationTool::instance(nullptr)->monitoredApplications();
}

QStringList appIdentifiersOf(const QList<ProfileInformation> &records)
{
    QStringList identifiers;
    for (const ProfileInformation &entry : records)
        identifiers.append(entry.appIdentifier);
    return identifiers;
}

// Reads profileName, which holds the folder name that record was given.
QStringList folderNamesOf(const QList<ProfileInformation> &records)
{
    QStringList names;
    for (const ProfileInformation &entry : records)
        names.append(entry.profileName);
    return names;
}

QList<ProfileInformation> listOf(const QString &device)
{
    // value() gives an empty list for a device with no entries, so such a device counts as size 0.
    return OVProfileManager::instance()->getManifestProfileNameList().value(device);
}

} // namespace

class TestProfileLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newProfileName_data();
    void newProfileName();
    void copyName_data();
    void copyName();
    void existedProfileName();

    void insertRegistersApplicationBound_data();
    void insertRegistersApplicationBound();
    void insertTwiceKeepsFirst();
    void removeWithdraws();

    void binding_data();
    void binding();
    void renameKeepsRestOfManifest();
    void unreadableOrUnlistedWritesNothing_data();
    void unreadableOrUnlistedWritesNothing();

    void displayOrder_data();
    void displayOrder();

private:
    OVProfileManager *manager() { return OVProfileManager::instance(); }
};

void TestProfileLists::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    // Generated names are compared with English texts, so the language is set to English once for
    // all tests.
    language->initLanguage("Cadmira");
    language->setLanguageString("en");
}

void TestProfileLists::init()
{
    // The wipe removes whatever earlier rows left on disk; the current device is saved after the
    // folders are made again.
    clearDataFolder();
    QVERIFY(makeDataFolders());
    Utilities::saveCurrentDevice(kDevice);
}

void TestProfileLists::cleanup()
{
    // Releasing both singletons drops the listed names and monitored records, so no row sees
    // another row's entries.
    OVProfileManager::release();
    MonitorDisplayFrontApplicationTool::release();
}

// ---- Names ----

void TestProfileLists::newProfileName_data()
{
    // takenOn is the device whose list holds the taken names, and device is the one asked for a
    // new name.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("takenOn");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no profiles") << kDevice << kDevice << QStringList() << "Default Scene";
    QTest::newRow("default taken") << kDevice << kDevice << QStringList{"Default Scene"}
                                   << "Scene 1";
    QTest::newRow("Scene 1 taken") << kDevice << kDevice
                                   << QStringList{"Default Scene", "Scene 1"} << "Scene 2";
    // With "Default Scene" and "Scene 2" taken, the lowest free number wins: "Scene 1", not "Scene
    // 3".
    QTest::newRow("first free number") << kDevice << kDevice
                                       << QStringList{"Default Scene", "Scene 2"} << "Scene 1";
    // Names are compared with exact case, so "default scene" does not block "Default Scene".
    QTest::newRow("letter case differs") << kDevice << kDevice << QStringList{"default scene"}
                                         << "Default Scene";
    // Names listed for another device never count against this device.
    QTest::newRow("names of another device") << kDevice << "Orvane[Q51]"
                                             << QStringList{"Default Scene"} << "Default Scene";
    // The English table has no theme texts: the default texts apply.
    QTest::newRow("themes") << "Orvane[Q58]" << "Orvane[Q58]" << QStringList() << "默认主题";
    QTest::newRow("default theme taken")
        << "Orvane[Q58]" << "Orvane[Q58]" << QStringList{"默认主题"} << "主题 1";
}

void TestProfileLists::newProfileName()
{
    QFETCH(QString, device);
    QFETCH(QString, takenOn);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);

    // Each taken name gets its own folder, P0.ovProfile, P1.ovProfile and so on, because a second
    // insert with the same folder is refused, as insertTwiceKeepsFirst shows.
    int n = 0;
    for (const QString &name : taken)
        manager()->insertManifestProfileName(record(QString("P%1.ovProfile").arg(n++), name,
                                                    QString(), takenOn));
    QCOMPARE(manager()->getNewManifestProfileName(device), expected);
}

void TestProfileLists::copyName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");

    // The first clash adds " (copy)"; further clashes add a number from 1 after it, taking the
    // first one free.
    QTest::newRow("name free") << "Work" << QStringList() << "Work";
    QTest::newRow("name taken") << "Work" << QStringList{"Work"} << "Work (copy)";
    QTest::newRow("copy taken") << "Work" << QStringList{"Work", "Work (copy)"}
                                << "Work (copy) 1";
    QTest::newRow("copy 1 taken") << "Work" << QStringList{"Work", "Work (copy)", "Work (copy) 1"}
                                  << "Work (copy) 2";
    QTest::newRow("letter case differs") << "Work" << QStringList{"work"} << "Work";
    // The "%1" in the name must come back literally around the suffix.
    QTest::newRow("name holding %1") << "50%1" << QStringList{"50%1", "50%1 (copy)"}
                                     << "50%1 (copy) 1";
}

void TestProfileLists::copyName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);

    int n = 0;
    for (const QString &takenName : taken)
        manager()->insertManifestProfileName(
            record(QString("P%1.ovProfile").arg(n++), takenName));
    QCOMPARE(manager()->getNewManifestProfileCopyName(kDevice, name), expected);
}

void TestProfileLists::existedProfileName()
{
    // An entry with an empty name is listed on purpose, to show an empty query still does not
    // match it.
    manager()->insertManifestProfileName(record("A.ovProfile", "Work"));
    manager()->insertManifestProfileName(record("B.ovProfile", QString()));

    // Only the name and device are compared; the folder of the query (X) differs from the listed A
    // and still matches.
    QVERIFY(manager()->existedProfileName(record("X.ovProfile", "Work")));
    QVERIFY(!manager()->existedProfileName(record("X.ovProfile", "work")));
    QVERIFY(!manager()->existedProfileName(record("X.ovProfile", QString())));
    QVERIFY(!manager()->existedProfileName(
        record("X.ovProfile", "Work", QString(), "Orvane[Q51]")));
}

// ---- List entries and the front-application monitor ----

void TestProfileLists::insertRegistersApplicationBound_data()
{
    QTest::addColumn<QString>("appIdentifier");
    QTest::addColumn<int>("registered");

    // "*" marks the default profile and, like no binding, is kept out of the monitor; only a real
    // identifier is registered.
    QTest::newRow("no binding") << QString() << 0;
    QTest::newRow("default profile") << "*" << 0;
    QTest::newRow("bound") << "/usr/bin/editor" << 1;
}

void TestProfileLists::insertRegistersApplicationBound()
{
    QFETCH(QString, appIdentifier);
    QFETCH(int, registered);

    manager()->insertManifestProfileName(record("A.ovProfile", "Work", appIdentifier));
    QCOMPARE(listOf(kDevice).size(), 1);
    QCOMPARE(monitored().size(), registered);
}

// The second insert of the same profile changes nothing, not even the
// record the monitor holds.
void TestProfileLists::insertTwiceKeepsFirst()
{
    manager()->insertManifestProfileName(record("A.ovProfile", "First", "/usr/bin/a"));
    // The refused insert logs a critical message; ignoreMessage silences it and fails the test if
    // it never comes.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("insertManifestProfileName "
                                                   + QStringLiteral("The same profile is already listed")));
    manager()->insertManifestProfileName(record("A.ovProfile", "Second", "/usr/bin/b"));

    QCOMPARE(listOf(kDevice).size(), 1);
    QCOMPARE(listOf(kDevice).first().name, QString("First"));
    QCOMPARE(appIdentifiersOf(monitored()), QStringList{"/usr/bin/a"});
}

void TestProfileLists::removeWithdraws()
{
    makeProfile("A.ovProfile", QJsonDocument(sceneManifest("/usr/bin/a")).toJson());
    manager()->insertManifestProfileName(record("A.ovProfile", "Work", "/usr/bin/a"));
    manager()->insertManifestProfileName(record("B.ovProfile", "Home"));

    // Removal goes by folder: X with the same name and identifier as A removes nothing from either
    // list.
    manager()->removeManifestProfileName(record("X.ovProfile", "Work", "/usr/bin/a"));
    QCOMPARE(listOf(kDevice).size(), 2);
    QCOMPARE(monitored().size(), 1);

    manager()->removeManifestProfileName(record("A.ovProfile", "Work", "/usr/bin/a"));
    QCOMPARE(folderNamesOf(listOf(kDevice)), QStringList{"B.ovProfile"});
    QVERIFY(monitored().isEmpty());
    // The folder and the cached record go later, with the profile's deletion.
    QVERIFY(QFileInfo::exists(manifestPathOf("A.ovProfile")));
    // The cached manifest is still returned after removal.
    QVERIFY(!manager()
                 ->getProfileData("A.ovProfile", folderPath("A.ovProfile"))
                 .manifest.isEmpty());
}

// ---- Binding and renaming ----

void TestProfileLists::binding_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("monitoredAfter");

    // Each row binds the listed profile from before to after; only a real application path stays
    // in the monitor, "*" and empty both leave it empty.
    QTest::newRow("unbound to application") << QString() << "/usr/bin/a"
                                            << QStringList{"/usr/bin/a"};
    QTest::newRow("unbound to default") << QString() << "*" << QStringList();
    QTest::newRow("default to application") << "*" << "/usr/bin/a"
                                            << QStringList{"/usr/bin/a"};
    QTest::newRow("application to another") << "/usr/bin/a" << "/usr/bin/b"
                                            << QStringList{"/usr/bin/b"};
    QTest::newRow("same application again") << "/usr/bin/a" << "/usr/bin/a"
                                            << QStringList{"/usr/bin/a"};
    QTest::newRow("application to default") << "/usr/bin/a" << "*" << QStringList();
    QTest::newRow("application to none") << "/usr/bin/a" << QString() << QStringList();
}

void TestProfileLists::binding()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, monitoredAfter);

    makeProfile("A.ovProfile", QJsonDocument(sceneManifest(before)).toJson());
    manager()->insertManifestProfileName(record("A.ovProfile", "Work", before));

    // One call must update the manifest file, the cache, the list entry and the monitor, all
    // checked below.
    manager()->saveProfileAppIdentifier(record("A.ovProfile", "Work", after));

    QJsonObject expected = sceneManifest();
    // The key is written even when after is empty, so the "application to none" row expects
    // "AppIdentifier" with an empty string rather than no key.
    expected.insert("AppIdentifier", after);
    const QByteArray written = readBytes(manifestPathOf("A.ovProfile"));
    QCOMPARE(QJsonDocument::fromJson(written).object(), expected);
    // The byte comparison pins indented output with sorted keys, not just equal JSON.
    QCOMPARE(written, QJsonDocument(expected).toJson(QJsonDocument::Indented));
    QCOMPARE(manager()->getProfileData("A.ovProfile", folderPath("A.ovProfile")).manifest.object(),
             expected);
    QCOMPARE(listOf(kDevice).size(), 1);
    QCOMPARE(listOf(kDevice).first().appIdentifier, after);
    QCOMPARE(appIdentifiersOf(monitored()), monitoredAfter);
}

void TestProfileLists::renameKeepsRestOfManifest()
{
    makeProfile("A.ovProfile", QJsonDocument(sceneManifest("/usr/bin/a")).toJson());
    manager()->insertManifestProfileName(record("A.ovProfile", "Work", "/usr/bin/a"));

    // Only Name may change; the actions, device, version and binding in the manifest must survive.
    manager()->renameManifestProfileName(record("A.ovProfile", "Office", "/usr/bin/a"));

    QJsonObject expected = sceneManifest("/usr/bin/a");
    expected.insert("Name", "Office");
    QCOMPARE(OVProfileManager::readProfile(manifestPathOf("A.ovProfile")).object(), expected);
    QCOMPARE(manager()->getProfileData("A.ovProfile", folderPath("A.ovProfile")).manifest.object(),
             expected);
    QCOMPARE(listOf(kDevice).first().name, QString("Office"));
    QCOMPARE(monitored().size(), 1);
    // The monitored record follows the new name without a second registration.
    QCOMPARE(monitored().first().name, QString("Office"));
}

void TestProfileLists::unreadableOrUnlistedWritesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<bool>("listed");

    // Six rows: each operation against a missing manifest, a manifest that is not JSON, and a
    // record listed only for another device.
    for (const QString operation : {"rename", "bind"}) {
        QTest::addRow("%s, manifest missing", qPrintable(operation))
            << operation << "missing" << true;
        QTest::addRow("%s, manifest not JSON", qPrintable(operation))
            << operation << "invalid" << true;
        QTest::addRow("%s, not in the current device's list", qPrintable(operation))
            << operation << "valid" << false;
    }
}

// Setting one key over a manifest that could not be read would lose the
// rest of it; a record that is not listed changes nothing at all.
void TestProfileLists::unreadableOrUnlistedWritesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, manifest);
    QFETCH(bool, listed);

    QByteArray content;
    // Cut off after "Actions", so parsing fails and the cached manifest is empty.
    if (manifest == "invalid")
        content = R"({"Name": "Work", "Actions": )";
    if (manifest == "valid")
        content = QJsonDocument(sceneManifest()).toJson();
    // The missing case makes only the folder, so there is no file and no cached entry to compare.
    if (manifest == "missing")
        QDir().mkpath(folderPath("A.ovProfile"));
    else
        makeProfile("A.ovProfile", content);
    manager()->insertManifestProfileName(
        record("A.ovProfile", "Work", QString(), listed ? kDevice : "Orvane[Q51]"));
    // Snapshot of the cache, so the check after the call proves it was not replaced.
    const QJsonDocument cachedBefore =
        manifest == "missing" ? QJsonDocument()
                              : manager()->getProfileData("A.ovProfile", folderPath("A.ovProfile"))
                                    .manifest;

    const ProfileInformation changed = record("A.ovProfile", "Office", "/usr/bin/a");
    // Only the missing case logs, and its message names the manifest path.
    if (manifest == "missing")
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable(QStringLiteral("The file does not exist: ") + manifestPathOf("A.ovProfile")));
    if (operation == "rename")
        manager()->renameManifestProfileName(changed);
    else
        manager()->saveProfileAppIdentifier(changed);

    // The file's bytes must equal what was written, so a rewrite of any kind fails here.
    QCOMPARE(readBytes(manifestPathOf("A.ovProfile")), content);
    QCOMPARE(QFileInfo::exists(manifestPathOf("A.ovProfile")), manifest != "missing");
    if (manifest != "missing") {
        QCOMPARE(manager()->getProfileData("A.ovProfile", folderPath("A.ovProfile")).manifest,
                 cachedBefore);
    }
    // The list, and with it the monitor, still follow the caller.
    QCOMPARE(listOf(kDevice).size(), listed ? 1 : 0);
    if (listed) {
        // For both operations the list entry takes the caller's whole record, so even a bind
        // leaves the name "Office"; its identifier puts one record in the monitor.
        QCOMPARE(listOf(kDevice).first().name, QString("Office"));
        QCOMPARE(monitored().size(), 1);
    } else {
        QVERIFY(monitored().isEmpty());
    }
}

// ---- Display order ----

void TestProfileLists::displayOrder_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("expected");

    // The stored order comes first; listed profiles missing from it are added after it in
    // insertion order, so C ends up last.
    QTest::newRow("new profile goes last") << QStringList{"A", "B"} << QStringList{"B", "C", "A"}
                                           << QStringList{"A", "B", "C"};
    // Stored names with no listed profile, like X, are dropped from the result.
    QTest::newRow("stored name without profile") << QStringList{"A", "X", "B"}
                                                 << QStringList{"B", "A"}
                                                 << QStringList{"A", "B"};
    QTest::newRow("nothing stored") << QStringList() << QStringList{"B", "C", "A"}
                                    << QStringList{"B", "C", "A"};
}

void TestProfileLists::displayOrder()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, expected);

    // The order is stored per software UUID and device.
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    if (!stored.isEmpty())
        Utilities::updateDisplayProfileList(edition, kDevice, stored);
    for (const QString &name : listed)
        manager()->insertManifestProfileName(record(name, name));
    // An entry for another device must never show up in this device's order.
    manager()->insertManifestProfileName(record("Z", "other device", QString(), "Orvane[Q51]"));

    QCOMPARE(folderNamesOf(manager()->getProfileInformationList(kDevice)), expected);
    if (stored.isEmpty()) // the first listing stores the order it found
        QCOMPARE(Utilities::getDisplayProfileList(edition, kDevice, {}), listed);
}

QTEST_MAIN(TestProfileLists)
#include "tst_profilelists.moc"
