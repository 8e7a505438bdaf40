// Writes the default-profile archives that ship in
// resources/bundle/defaultData/defaultProfiles/. Each profile is built with
// the profile store and packed with its own export, so the archives are in
// exactly the format an import expects.
//
//   DefaultProfileMaker <output folder>
//
// writes <output folder>/TamblinDidaVur/en/... and .../zh/...; copy the two
// language folders over the ones in the bundle.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovdatatypes.h"
#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"

namespace {

// Passed as the device when profiles are created, and used as the top folder of the output tree.
const QString kDevice = QStringLiteral("TamblinDidaVur");
const QString kHotkeyUUID = QStringLiteral("com.nevric.orvane.system.hotkey");
const QString kWebsiteUUID = QStringLiteral("com.nevric.orvane.system.website");
const QString kMultimediaUUID = QStringLiteral("com.nevric.orvane.system.multimedia");
const QString kOpenChildUUID = QStringLiteral("com.nevric.orvane.profile.openchild");

// One keypad key: its grid position, the action uuid and name passed to the profile store, the
// title shown on the key, and settings that become one SettingsData entry per JSON member.
struct Key
{
    int column;
    int row;
    QString uuid;
    QString name;
    QString title;
    QJsonObject settings;
};

struct Folder
{
    Key key; // its "ProfileUUID" is filled in when the child exists
    QList<Key> children;
};

// fileName is the exported archive's name inside the output folder; name is written into the
// profile's manifest.
struct Profile
{
    QString fileName;
    QString name;
    QList<Key> keys;
    QList<Folder> folders;
};

// The key value comes from the key table the hotkey panel and the typing
// use; a letter's Qt key code is its upper-case character.
QJsonObject hotkeyEntry(const char *keyName, bool ctrl, bool shift = false, bool cmd = false,
                        int qtKey = -1)
{
    // The key name is looked up in the shared table, so "Esc" or "C" must be names that table
    // knows.
    const int keyValue = HotkeyKeyValueHandler::instance()->getValue(QString::fromLatin1(keyName));
    // QTKeyCode defaults to the first character's code: "C" gives 67, the Qt key code of C. For
    // "Esc" that would give 'E', so callers pass qtKey instead.
    return QJsonObject{{"KeyModifiers", 65536},
                       {"KeyCmd", cmd},
                       {"RKeyCmd", false},
                       {"KeyCtrl", ctrl},
                       {"RKeyCtrl", false},
                       {"KeyOption", false},
                       {"RKeyOption", false},
                       {"KeyShift", shift},
                       {"RKeyShift", false},
                       {"NativeCode", -1},
                       {"QTKeyCode", qtKey < 0 ? int(keyName[0]) : qtKey},
                       {"VKeyCode", keyValue}};
}

Key hotkey(int column, int row, const QString &title, const QJsonObject &entry)
{
    // The same entry fills all three slots of the Hotkeys array.
    return Key{column, row, kHotkeyUUID, QStringLiteral("Hotkey"), title,
               QJsonObject{{"Coalesce", true}, {"Hotkeys", QJsonArray{entry, entry, entry}}}};
}

Key website(int column, int row, const QString &title, const QString &address)
{
    return Key{column, row, kWebsiteUUID, QStringLiteral("Website"), title,
               QJsonObject{{"openInBrowser", true}, {"path", address}}};
}

Key media(int column, int row, const QString &title, int index)
{
    return Key{column, row, kMultimediaUUID, QStringLiteral("Multimedia"), title,
               QJsonObject{{"actionIdx", index}}};
}

// Settings start empty; makeProfile adds "ProfileUUID" once the child profile it opens exists.
Key folderKey(int column, int row, const QString &title)
{
    return Key{column, row, kOpenChildUUID, QStringLiteral("Folder"), title, QJsonObject()};
}

// Titles in the order: previous, play/pause, next, stop, mute, volume down,
// volume up.
QList<Key> mediaKeys(const QStringList &titles)
{
    // Keys fill columns 0 to 3 of row 0, then columns 0 to 2 of row 1; titles needs at least seven
    // entries, or at() fails.
    return {media(0, 0, titles.at(0), 0), media(1, 0, titles.at(1), 1),
            media(2, 0, titles.at(2), 2), media(3, 0, titles.at(3), 3),
            media(0, 1, titles.at(4), 4), media(1, 1, titles.at(5), 6),
            media(2, 1, titles.at(6), 5)};
}

// Titles in the order: copy, paste, cut, undo, redo, save, select all,
// show desktop, lock screen, task manager, media folder.
Profile windowsProfile(const QString &fileName, const QString &name, const QStringList &titles,
                       const QStringList &mediaTitles)
{
    // The Qt key code of Escape, needed because hotkeyEntry would otherwise take 'E' from "Esc".
    const int qtEscape = 0x01000000;
    // Ten hotkeys fill a 5 by 2 grid, and the media folder key sits at column 4, row 2, opening a
    // child built from mediaKeys; titles needs eleven entries.
    return Profile{
        fileName,
        name,
        {hotkey(0, 0, titles.at(0), hotkeyEntry("C", true)),
         hotkey(1, 0, titles.at(1), hotkeyEntry("V", true)),
         hotkey(2, 0, titles.at(2), hotkeyEntry("X", true)),
         hotkey(3, 0, titles.at(3), hotkeyEntry("Z", true)),
         hotkey(4, 0, titles.at(4), hotkeyEntry("Y", true)),
         hotkey(0, 1, titles.at(5), hotkeyEntry("S", true)),
         hotkey(1, 1, titles.at(6), hotkeyEntry("A", true)),
         hotkey(2, 1, titles.at(7), hotkeyEntry("D", false, false, true)),
         hotkey(3, 1, titles.at(8), hotkeyEntry("L", false, false, true)),
         hotkey(4, 1, titles.at(9), hotkeyEntry("Esc", true, true, false, qtEscape))},
        {Folder{folderKey(4, 2, titles.at(10)), mediaKeys(mediaTitles)}}};
}

QList<Profile> englishProfiles()
{
    // Shared by the Windows profile's media folder and the music console, so both label the same
    // actions alike.
    const QStringList mediaTitles = {"Previous", "Play/Pause", "Next", "Stop",
                                     "Mute", "Volume -", "Volume +"};
    // Three archives per language; chineseProfiles keeps the same layouts and changes only the
    // file names, names, titles and some sites.
    return {
        windowsProfile("Windows Controller.orvaneProfile", "Windows Control",
                       {"Copy", "Paste", "Cut", "Undo", "Redo", "Save", "Select All",
                        "Desktop", "Lock", "Task Mgr", "Media"},
                       mediaTitles),
        Profile{"Favorite Websites.orvaneProfile",
                "Popular Websites",
                {website(0, 0, "Wikipedia", "https://www.wikipedia.org"),
                 website(1, 0, "Maps", "https://www.openstreetmap.org"),
                 website(2, 0, "Archive", "https://archive.org"),
                 website(3, 0, "Books", "https://www.gutenberg.org")},
                {Folder{folderKey(4, 2, "Reference"),
                        {website(1, 0, "Dictionary", "https://www.wiktionary.org"),
                         website(2, 0, "Media", "https://commons.wikimedia.org"),
                         website(3, 0, "Quotes", "https://www.wikiquote.org")}}}},
        Profile{"Music Console.orvaneProfile", "Music Console", mediaKeys(mediaTitles), {}},
    };
}

QList<Profile> chineseProfiles()
{
    const QStringList mediaTitles = {
        QStringLiteral("上一曲"), QStringLiteral("播放/暂停"), QStringLiteral("下一曲"),
        QStringLiteral("停止"),   QStringLiteral("静音"),      QStringLiteral("音量 -"),
        QStringLiteral("音量 +")};
    return {
        windowsProfile(QStringLiteral("WINDOWS 控制.orvaneProfile"),
                       QStringLiteral("WINDOWS 控制"),
                       {QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("剪切"),
                        QStringLiteral("撤销"), QStringLiteral("重做"), QStringLiteral("保存"),
                        QStringLiteral("全选"), QStringLiteral("桌面"), QStringLiteral("锁屏"),
                        QStringLiteral("任务管理器"), QStringLiteral("媒体")},
                       mediaTitles),
        Profile{QStringLiteral("常用网站.orvaneProfile"),
                QStringLiteral("常用网站"),
                {website(0, 0, QStringLiteral("维基百科"), "https://zh.wikipedia.org"),
                 website(1, 0, QStringLiteral("地图"), "https://www.openstreetmap.org"),
                 website(2, 0, QStringLiteral("档案馆"), "https://archive.org"),
                 website(3, 0, QStringLiteral("图书"), "https://www.gutenberg.org")},
                {Folder{folderKey(4, 2, QStringLiteral("参考")),
                        {website(1, 0, QStringLiteral("词典"), "https://zh.wiktionary.org"),
                         website(2, 0, QStringLiteral("媒体"), "https://commons.wikimedia.org"),
                         website(3, 0, QStringLiteral("语录"), "https://zh.wikiquote.org")}}}},
        Profile{QStringLiteral("音乐控制台.orvaneProfile"), QStringLiteral("音乐控制台"),
                mediaKeys(mediaTitles), {}},
    };
}

bool insertKey(OVProfileManager *manager, const ProfileData &profile, const Key &key)
{
    // Only the title comes from the key; every other state argument is the same for all generated
    // keys.
    const StatesData state(QString(), QString(), QString(), key.title, true,
                           QStringLiteral("#ffffff"), QStringLiteral("bottom"), QString(),
                           QStringLiteral("Regular"), 8, false);
    QList<SettingsData> settings;
    for (auto it = key.settings.begin(); it != key.settings.end(); ++it)
        settings.append(SettingsData{it.key(), it.value()});
    // The store builds the action JSON; ActionID and Controller are added before conversion so the
    // resulting ActionData carries them.
    QJsonObject object = manager->prepareActionJsonObject(key.name, settings, 0, state, key.uuid);
    object.insert("ActionID", manager->getTheUniqueActionID());
    object.insert("Controller", QStringLiteral("Keypad"));
    ActionData action = Utilities::QJsonObjectToActionData(object);
    // Grid position as "column,row": the media folder key at column 4, row 2 gives "4,2".
    action.coordinates = QStringLiteral("%1,%2").arg(key.column).arg(key.row);
    action.Controller = QStringLiteral("Keypad");
    // The action is added to the profile named by profileName and profilePath; the result tells
    // whether the store accepted it.
    return manager->onInsertAction(profile.profileName, profile.profilePath, action);
}

// profile is taken by value, so only this copy is changed before it is saved.
bool rename(OVProfileManager *manager, ProfileData profile, const QString &name)
{
    // Both the manifest's "Name" and the Name field are updated, so the saved data agrees in both
    // places.
    QJsonObject manifest = profile.manifest.object();
    manifest.insert("Name", name);
    profile.manifest.setObject(manifest);
    profile.Name = name;
    return manager->saveProfileData(profile);
}

// Exports and waits for the outcome, at most 10000 ms.
bool exportAndWait(OVProfileManager *manager, const QString &profilePath, const QString &target)
{
    bool exported = false;
    QEventLoop loop;
    // Connected before exportProfile is called; the lambda ignores signals for any other target
    // path.
    QObject::connect(manager, &OVProfileManager::sigExportProfile, &loop,
                     [&](const QString &path, bool success) {
                         if (path != target)
                             return;
                         exported = success;
                         loop.quit();
                     });
    // If no matching signal arrives within 10000 ms the loop quits anyway and exported stays
    // false.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!manager->exportProfile(profilePath, target))
        return false;
    // Blocks here, running events, until the matching signal or the timeout ends the loop.
    loop.exec();
    return exported;
}

bool makeProfile(const Profile &profile, const QString &outputFolder)
{
    OVProfileManager *manager = OVProfileManager::instance();
    // An empty manifestPath is taken as a failed creation.
    const ProfileData main = manager->createProfile(kDevice, QString());
    if (main.manifestPath.isEmpty() || !rename(manager, main, profile.name))
        return false;
    // Read back after the rename; the inserts below use its profileName and profilePath.
    const ProfileData named = manager->getProfileData(main.profileName, main.profilePath);
    for (const Key &key : profile.keys) {
        if (!insertKey(manager, named, key))
            return false;
    }
    for (const Folder &folder : profile.folders) {
        // Each folder gets its own child profile, created under the main profile's name.
        const ProfileData child = manager->createFolderActionProfile(kDevice, main.profileName);
        if (child.manifestPath.isEmpty())
            return false;
        for (const Key &key : folder.children) {
            if (!insertKey(manager, child, key))
                return false;
        }
        // The opener is inserted only after the child exists and is filled, because its
        // ProfileUUID must name that child.
        Key opener = folder.key;
        opener.settings.insert("ProfileUUID", child.profileName);
        if (!insertKey(manager, named, opener))
            return false;
    }
    // Only the main profile is exported; the child profiles are reached through the ProfileUUID
    // settings of the opener keys.
    const QString target = outputFolder + QLatin1Char('/') + profile.fileName;
    return exportAndWait(manager, main.profilePath, target);
}

// Stops at the first profile that fails, so the later archives of that set are not written.
bool makeSet(const QList<Profile> &profiles, const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const Profile &profile : profiles) {
        if (!makeProfile(profile, folder)) {
            QTextStream(stderr) << "Could not write " << profile.fileName << "\n";
            return false;
        }
        // Prints each finished archive path, one per line.
        QTextStream(stdout) << folder << "/" << profile.fileName << "\n";
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // A data folder of its own: the user's profiles are never touched.
    QTemporaryDir home;
    // Set before QCoreApplication is built, so the profile and config paths resolve inside the
    // temporary folder, which is deleted when main returns.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    // Exit code 2 marks a usage error, 1 a failed build, 0 success.
    if (argc != 2) {
        QTextStream(stderr) << "usage: DefaultProfileMaker <output folder>\n";
        return 2;
    }
    LanguageUtilities::instance(nullptr)->initLanguage("Cadmira");
    // Creates the store's folders in the temporary home before any profile is created.
    QDir().mkpath(Utilities::getOrvaneProfilePath());
    QDir().mkpath(Utilities::getOrvaneConfigPath());

    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The Chinese set is built only if the English set succeeded.
    const bool ok = makeSet(englishProfiles(), output + "/" + kDevice + "/en")
        && makeSet(chineseProfiles(), output + "/" + kDevice + "/zh");
    // Released before returning, while the application object still exists.
    OVProfileManager::release();
    return ok ? 0 : 1;
}
