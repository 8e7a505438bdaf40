// The built-in plugin folders of <build>/Resources/plugins: every built-in
// action is declared exactly once, in the folder the action library loads
// it from; the manifests parse; every picture they or the key image
// composition name exists and loads; every action is named in English and
// Chinese.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "OVCommon/src/ovdatatypes.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "keyslot/ovstateimagepath.h"

namespace {

// Short identifiers in the table below get this prefix, and so do the folder names built by
// folderName; an identifier that already starts with "com." keeps its own form, so a full
// identifier from another namespace can sit in a folder's list.
const QString kPrefix = QStringLiteral("com.nevric.orvane.");

// Resolved one level above the test executable, so the tests expect the bundle copied into the
// build tree beside the binaries; initTestCase fails when the folder is missing.
QString builtInFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Resources/plugins");
}

// Every built-in identifier and the folder (less prefix and ".ovPlugin")
// that declares it.
const QList<QPair<QString, QString>> &declaredIdentifiers()
{
    // Built once in a function-local static, so every data function and test sees the same rows in
    // the same order; that order also becomes the order of the data rows in
    // identifierIsDeclaredOnceWhereExpected_data.
    static const QList<QPair<QString, QString>> table = [] {
        QList<QPair<QString, QString>> rows;
        // Each name is prefixed unless it starts with "com.", while the folder stays short until
        // folderName expands it: add("page", {"page.next"}) gives the row (kPrefix + "page.next",
        // "page").
        const auto add = [&rows](const QString &folder, const QStringList &names) {
            for (const QString &name : names)
                rows.append({name.startsWith("com.") ? name : kPrefix + name, folder});
        };
        add("profile.openchild", {"profile.openchild"});
        add("profile.backtoparent", {"profile.backtoparent"});
        add("profile.rotate", {"profile.rotate"});
        add("page", {"page.previous", "page.next", "page.goto", "page.change", "page.indicator"});
        add("device.brightness", {"device.brightness"});
        add("system.website", {"system.website"});
        // This folder declares the largest group of identifiers, including one full identifier
        // under another "com." namespace that add keeps unprefixed.
        add("system.hotkey",
            {"system.hotkey", "hardware.system.hotkey", "hotkey", "hotkey.browser.back",
             "hotkey.browser.forward", "hotkey.browser.refresh", "hotkey.browser.collect",
             "hotkey.quickcontrol.switchscreen", "hotkey.quickcontrol.speechrecognition",
             "hotkey.quickcontrol.displaydesktop", "hotkey.quickcontrol.mute",
             "hotkey.quickcontrol.volumedown", "hotkey.quickcontrol.volumeup",
             "hotkey.quicktool.emoticons", "hotkey.quicktool.notification",
             "hotkey.quicktool.taskmanager", "com.talvex.orvane.knob.hotkey",
             "system.super.hotkey", "super.hotkey", "system.multimedia",
             "quickcontrol.microphone", "quickcontrol.sleep", "quicktool.calculator",
             "quicktool.controlpanel", "quicktool.mail", "quicktool.music",
             "quicktool.homepage"});
        add("mouse.event", {"mouse.event"});
        add("system.open", {"system.open"});
        add("system.text", {"system.text", "hardware.system.text"});
        add("system.password", {"system.password", "hardware.system.password"});
        add("soundboard", {"soundboard.playaudio", "soundboard.stopaudioplay"});
        // Each of the 23 control names gets "touchbar." here and kPrefix in add, e.g. "mute"
        // becomes kPrefix + "touchbar.mute", all declared by the one "touchbar" folder.
        QStringList controls;
        for (const char *name :
             {"dispatchcenter", "focusonsearch", "siri", "notificationcenter", "dndmode",
              "screenshot", "dictation", "inputmethod", "launchpad", "showdesktop",
              "desktopsaver", "screenlock", "sleep", "increasescreenbrightness",
              "decreasescreenbrightness", "previoustrack", "fastrewind", "playpause",
              "fastforward", "nexttrack", "volumeup", "volumedown", "mute"})
            controls << QStringLiteral("touchbar.") + name;
        add("touchbar", controls);
        add("multiactions", {"multiactions.routine", "multiactions.random", "multiactions.delay"});
        add("obsstudio",
            {"obsstudio.record", "obsstudio.stream", "obsstudio.virtualcamera", "obsstudio.scene",
             "obsstudio.source", "obsstudio.mixeraudio", "obsstudio.studiomode",
             "obsstudio.screenshot", "obsstudio.transition", "obsstudio.shortcutup",
             "obsstudio.shortcutdn"});
        add("network", {"network.udp", "youtube.chatmessage", "youtube.viewers", "vmix.shortcut"});
        add("plain.text", {"plain.text"});
        return rows;
    }();
    return table;
}

// Turns a table folder into its directory name, e.g. "page" into kPrefix + "page.ovPlugin"; tests
// compare this with the keys of m_manifests and with the file name of the path the plugin manager
// finds.
QString folderName(const QString &shortName)
{
    return kPrefix + shortName + ".ovPlugin";
}

// A missing file, a parse error and a top-level array all give an empty object, since
// QJsonDocument::object() is empty for an array, so manifestIsWellFormed reports all three as the
// same empty manifest.
QJsonObject readManifest(const QString &folder)
{
    QFile file(folder + "/manifest.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// As key image composition opens a plugin picture: the name, or the name
// with an image extension appended, or the same with "@2x".
QImage loadPicture(const QString &pluginFolder, const QString &name)
{
    // An empty path counts as a picture that does not load; the caller sees a null image either
    // way.
    const QString path = OVStateImagePath::pluginFile(pluginFolder, name);
    if (path.isEmpty())
        return {};
    QImage image = QImageReader(path).read();
    // The "@2x" file is read only when the resolved path itself fails to load, so when both exist
    // the plain one is checked.
    if (image.isNull())
        image = QImageReader(path + "@2x").read();
    return image;
}

// Pictures that follow "actionIdx" (key image composition's tables).
const QStringList kMultimediaPictures{
    "btn_media_volume", "btn_media_prev_track", "btn_media_play_pause",
    "btn_media_next_track", "btn_media_stop", "btn_media_mute", "btn_media_volume_up",
    "btn_media_volume_down", "btn_media_brightness_up", "btn_media_brightness_down",
    "btn_media_contrast_up", "btn_media_contrast_down", "btn_media_eject",
    "btn_media_video_mirror", "btn_media_fast_forward", "btn_media_rewind",
    "btn_media_kbdbrightness_up", "btn_media_kbdbrightness_down", "btn_media_kbdbacklight"};

} // namespace

// The tests share one load of the built-in folders: initTestCase reads every manifest into
// m_manifests and points the real plugin manager at the same folder, and later slots compare the
// files with what the manager reports.
class TestBuiltInPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void manifestIsWellFormed_data();
    void manifestIsWellFormed();
    void identifierIsDeclaredOnceWhereExpected_data();
    void identifierIsDeclaredOnceWhereExpected();
    void noOtherIdentifierIsDeclared();
    void namedPictureLoads_data();
    void namedPictureLoads();
    void actionIndexPictureLoads_data();
    void actionIndexPictureLoads();
    void backKeyPictureIsKept();
    void languageFilesTranslateEveryAction_data();
    void languageFilesTranslateEveryAction();

private:
    // Folder name -> manifest, for every "*.ovPlugin" folder.
    QHash<QString, QJsonObject> m_manifests;
    // A fresh, empty temporary folder handed to the manager as the installed-plugins location, so
    // only built-in folders are loaded and the plugin count in initTestCase matches the folder
    // count.
    QTemporaryDir m_installed;
};

void TestBuiltInPlugins::initTestCase()
{
    const QDir root(builtInFolder());
    QVERIFY2(root.exists(), "the bundle is copied into <build>/Resources");
    // A manifest that fails to parse is stored as an empty object rather than skipped, so it still
    // counts against loadPlugins below and manifestIsWellFormed reports it.
    for (const QString &name : root.entryList({"*.ovPlugin"}, QDir::Dirs | QDir::NoDotAndDotDot))
        m_manifests.insert(name, readManifest(root.filePath(name)));

    // The real plugin manager reads them, as the program does.
    OVPluginManager::instance()->setPluginFolders(builtInFolder(), m_installed.path());
    // The manager must load exactly as many plugins as there are "*.ovPlugin" folders; with
    // m_installed empty, a difference points at a built-in folder it skipped or added.
    QCOMPARE(OVPluginManager::instance()->loadPlugins(), int(m_manifests.size()));
}

void TestBuiltInPlugins::cleanupTestCase()
{
    // Releases both singletons only after every test has run, because the slots in between keep
    // querying the manager set up in initTestCase.
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestBuiltInPlugins::manifestIsWellFormed_data()
{
    QTest::addColumn<QString>("folder");
    // A set, because one folder declares several identifiers yet must give one data row.
    QSet<QString> folders;
    for (const auto &row : declaredIdentifiers())
        folders.insert(folderName(row.second));
    // Every folder the action library and the profile store name is there.
    QCOMPARE(QSet<QString>(m_manifests.keyBegin(), m_manifests.keyEnd()), folders);
    for (const QString &folder : std::as_const(folders))
        QTest::newRow(qPrintable(folder)) << folder;
}

void TestBuiltInPlugins::manifestIsWellFormed()
{
    QFETCH(QString, folder);
    const QJsonObject manifest = m_manifests.value(folder);
    QVERIFY2(!manifest.isEmpty(), "manifest.json parses as a JSON object");
    // Must be exactly the JSON boolean true: an absent key or the string "true" fails, as
    // QJsonValue compares type as well as value.
    QCOMPARE(manifest.value("PrivateAPI"), QJsonValue(true));
    QVERIFY(!manifest.value("Name").toString().isEmpty());
    QVERIFY(!manifest.contains("CodePath")); // built-in actions run in the program
    // The manager's copy, looked up by folder name, must equal the manifest read straight from
    // disk.
    QCOMPARE(OVPluginManager::instance()->getPrivatePluginData(folder), manifest);

    const QJsonArray actions = manifest.value("Actions").toArray();
    QVERIFY(!actions.isEmpty());
    // The only controller kinds an action may list; any other string fails the check below.
    const QSet<QString> slotKinds{"Keypad", "Knob", "Information", "SecondaryScreen"};
    for (const QJsonValue &value : actions) {
        const QJsonObject entry = value.toObject();
        const QString uuid = entry.value("UUID").toString();
        for (const char *key : {"UUID", "Name", "Icon", "Tooltip"})
            QVERIFY2(!entry.value(key).toString().isEmpty(), qPrintable(uuid + " " + key));
        for (const char *key : {"SupportedInMultiActions", "VisibleInActionsList"})
            QVERIFY2(entry.value(key).isBool(), qPrintable(uuid + " " + key));
        // States and Controllers are taken from ActionData's own parse of the entry, so the checks
        // cover what the program reads, not only the raw JSON keys.
        const ActionData action(entry);
        QVERIFY2(!action.States.isEmpty(), qPrintable(uuid));
        QVERIFY2(!action.Controllers.isEmpty(), qPrintable(uuid));
        for (const QJsonValue &kind : action.Controllers)
            QVERIFY2(slotKinds.contains(kind.toString()), qPrintable(uuid));
        // An action usable only inside multi-actions must also be allowed in them:
        // OnlySupportedInMultiActions true with SupportedInMultiActions false fails.
        QVERIFY2(!action.OnlySupportedInMultiActions || action.SupportedInMultiActions,
                 qPrintable(uuid));
    }
}

void TestBuiltInPlugins::identifierIsDeclaredOnceWhereExpected_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("folder");
    for (const auto &row : declaredIdentifiers())
        QTest::newRow(qPrintable(row.first)) << row.first << folderName(row.second);
}

void TestBuiltInPlugins::identifierIsDeclaredOnceWhereExpected()
{
    QFETCH(QString, uuid);
    QFETCH(QString, folder);
    QStringList declaredIn;
    // Every manifest is scanned, not just the expected one, so a second declaration elsewhere
    // shows up as a second entry in declaredIn.
    for (auto it = m_manifests.constBegin(); it != m_manifests.constEnd(); ++it) {
        for (const QJsonValue &value : it.value().value("Actions").toArray()) {
            if (value.toObject().value("UUID").toString() == uuid)
                declaredIn << it.key();
        }
    }
    // Exactly one folder, the expected one: an empty list means the identifier is undeclared, two
    // entries mean it is declared twice.
    QCOMPARE(declaredIn, QStringList{folder});
    // The manager's lookup must agree with the files, compared by the folder's last path component
    // only.
    const QString found = OVPluginManager::instance()->findPluginPathByUUID(uuid);
    QCOMPARE(QFileInfo(found).fileName(), folder);
}

void TestBuiltInPlugins::noOtherIdentifierIsDeclared()
{
    QSet<QString> expected;
    for (const auto &row : declaredIdentifiers())
        expected.insert(row.first);
    // The reverse of identifierIsDeclaredOnceWhereExpected: any declared UUID absent from the
    // table fails, so together the declared set equals the table.
    for (const QJsonObject &manifest : std::as_const(m_manifests)) {
        for (const QJsonValue &value : manifest.value("Actions").toArray())
            QVERIFY2(expected.contains(value.toObject().value("UUID").toString()),
                     qPrintable(value.toObject().value("UUID").toString()));
    }
    // That action belongs to its own plugin; a built-in declaration would win over it.
    QVERIFY(OVPluginManager::instance()->findPluginPathByUUID("com.vmix.shortcuts.shortcut")
                .isEmpty());
}

void TestBuiltInPlugins::namedPictureLoads_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("picture");
    for (auto it = m_manifests.constBegin(); it != m_manifests.constEnd(); ++it) {
        for (const QJsonValue &value : it.value().value("Actions").toArray()) {
            const QJsonObject entry = value.toObject();
            // A set, so an Icon reused as a state Image is checked once per action.
            QSet<QString> pictures{entry.value("Icon").toString()};
            for (const QJsonValue &state : entry.value("States").toArray())
                pictures.insert(state.toObject().value("Image").toString());
            // The multimedia and brightness states name no picture, so that
            // their "actionIdx" picks one.
            pictures.remove(QString());
            // Rows are named by UUID and picture, so two actions naming the same picture each get
            // a row.
            for (const QString &picture : std::as_const(pictures))
                QTest::newRow(qPrintable(entry.value("UUID").toString() + " " + picture))
                    << it.key() << picture;
        }
    }
}

void TestBuiltInPlugins::namedPictureLoads()
{
    QFETCH(QString, folder);
    QFETCH(QString, picture);
    const QImage image = loadPicture(builtInFolder() + "/" + folder, picture);
    QVERIFY(!image.isNull());
    // Square and at least 72 px wide, whichever of the plain or "@2x" file loaded.
    QVERIFY(image.width() >= 72 && image.width() == image.height());
}

void TestBuiltInPlugins::actionIndexPictureLoads_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("picture");
    // Every multimedia picture is paired with the multimedia action; the test finds its folder
    // through the manager rather than through the table.
    for (const QString &picture : kMultimediaPictures)
        QTest::newRow(qPrintable(picture)) << kPrefix + "system.multimedia" << picture;
    for (const char *picture : {"btn_keybrightness_increase", "btn_keybrightness_decrease"})
        QTest::newRow(picture) << kPrefix + "device.brightness" << QString(picture);
}

void TestBuiltInPlugins::actionIndexPictureLoads()
{
    QFETCH(QString, uuid);
    QFETCH(QString, picture);
    // Resolved through the manager, so this also checks that the UUID maps to a folder; an empty
    // result makes the picture lookup below fail.
    const QString folder = OVPluginManager::instance()->findPluginPathByUUID(uuid);
    // These pictures sit under "Images/" and are named by the tables, not by the manifest, so
    // namedPictureLoads never sees them.
    QVERIFY(!loadPicture(folder, "Images/" + picture).isNull());
    // A state picture would hide the one "actionIdx" picks.
    for (const QJsonValue &state :
         OVPluginManager::instance()->findActionDataFromPluginByUUID(uuid).value("States").toArray())
        QCOMPARE(state.toObject().value("Image").toString(), QString());
}

// The back key of a new folder copies this very file (profile store).
void TestBuiltInPlugins::backKeyPictureIsKept()
{
    // Checked by exact file name, "@2x" included, instead of through loadPicture, because that
    // exact path is what gets copied.
    QVERIFY(QFileInfo(builtInFolder() + "/" + folderName("profile.backtoparent")
                      + "/Images/btn_back@2x.png")
                .isFile());
}

void TestBuiltInPlugins::languageFilesTranslateEveryAction_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    for (auto it = m_manifests.constBegin(); it != m_manifests.constEnd(); ++it) {
        // Two rows per folder, one for each language file.
        for (const char *file : {"en.json", "zh_CN.json"})
            QTest::newRow(qPrintable(it.key() + " " + file)) << it.key() << QString(file);
    }
}

void TestBuiltInPlugins::languageFilesTranslateEveryAction()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    const QString path = builtInFolder() + "/" + folder + "/" + file;
    QFile language(path);
    QVERIFY2(language.open(QIODevice::ReadOnly), qPrintable(path));
    // Parse errors are not checked here: an unparsable file gives an empty object, and the
    // Category check below fails instead.
    const QJsonObject texts = QJsonDocument::fromJson(language.readAll()).object();
    const QJsonObject manifest = m_manifests.value(folder);
    QVERIFY(!texts.value("Category").toString().isEmpty());
    // Only the English file must repeat the manifest's Category; the Chinese one must just be
    // non-empty.
    if (file == QLatin1String("en.json"))
        QCOMPARE(texts.value("Category"), manifest.value("Category"));
    for (const QJsonValue &value : manifest.value("Actions").toArray()) {
        const QJsonObject entry = value.toObject();
        const QString uuid = entry.value("UUID").toString();
        // Texts are keyed by the full UUID; a missing key gives an empty object, so the Name check
        // fails for that action.
        const QJsonObject action = texts.value(uuid).toObject();
        for (const char *key : {"Name", "Tooltip"}) {
            QVERIFY2(!action.value(key).toString().isEmpty(), qPrintable(uuid + " " + key));
            // English Name and Tooltip must equal the manifest's own text, while the Chinese ones
            // only need to be non-empty.
            if (file == QLatin1String("en.json"))
                QCOMPARE(action.value(key), entry.value(key));
        }
    }
}

// Runs under QCoreApplication, which is enough for reading image files with QImageReader.
QTEST_GUILESS_MAIN(TestBuiltInPlugins)
#include "tst_builtinplugins.moc"
