// Writes the built-in plugin folders that ship in resources/bundle/plugins/:
// each folder's manifest.json, its language files (en.json, zh_CN.json) and
// the key pictures under its Images/.
//
//   BuiltInPluginMaker <plugins folder> [<category icons folder> [<icon packs folder>]]
//
// Run it on resources/bundle/plugins (resources/images/CategoryIcon for the
// action library's category icons, resources/bundle/icons for the built-in
// icon pack) and commit the result. Files it does not write in the plugin
// folders (the back key's btn_back@2x.png) are left alone; the icon pack's
// folder is written afresh.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "artwork.h"
#include "builtiniconpack.h"
#include "output.h"

namespace {

// Prepended to action identifiers that do not already start with 'com.' and to plugin folder
// names; shortId strips it again to look up the Chinese texts.
const QString kPrefix = QStringLiteral("com.nevric.orvane.");

using namespace Tile;

// One action of a plugin manifest, turned into JSON by actionObject. The builder methods return
// *this so they can be chained onto a call to action().
struct Action
{
    QString uuid;
    QString name;
    QString tooltip;
    QString icon;
    // images and stateNames pair up by index; a picture without a name gets an empty name in
    // actionObject.
    QStringList images; // one per state
    QStringList stateNames;
    // Keypad only, unless onKnob or knobOnly replaces the list.
    QStringList controllers{"Keypad"};
    bool inMultiActions = true;
    // Written to the manifest only when true.
    bool onlyInMultiActions = false;
    bool visible = true;
    // Written only when not empty. with replaces the whole object; it does not merge.
    QJsonObject settings;

    Action &onKnob() { controllers = {"Keypad", "Knob"}; return *this; }
    Action &knobOnly() { controllers = {"Knob"}; return *this; }
    Action &notInMultiActions() { inMultiActions = false; return *this; }
    Action &itemOnly() { onlyInMultiActions = true; return *this; }
    Action &hidden() { visible = false; return *this; }
    Action &with(const QJsonObject &values) { settings = values; return *this; }
    // Replaces the single state set by action() with one state per picture, names matched by
    // index.
    Action &states(const QStringList &pictures, const QStringList &names)
    {
        images = pictures;
        stateNames = names;
        return *this;
    }
};

struct Plugin
{
    QString folder;
    QString name;
    QString category;
    QString description;
    QList<Action> actions;
    QList<Artwork> artwork;
};

// One action whose single state shows `picture`, also its list icon.
Action action(const QString &id, const QString &name, const QString &tooltip,
              const QString &picture)
{
    Action a;
    // Identifiers that already start with 'com.' are kept whole, such as the knob hotkey's. All
    // others get kPrefix, so 'page.next' becomes kPrefix + 'page.next'.
    a.uuid = id.startsWith(QLatin1String("com.")) ? id : kPrefix + id;
    a.name = name;
    a.tooltip = tooltip;
    a.icon = picture;
    a.images = {picture};
    // One state with an empty name, matching the single picture.
    a.stateNames = {QString()};
    return a;
}

QString image(const QString &name)
{
    // Picture paths are relative to the plugin folder and have no extension. writePlugin adds
    // '.png' when saving, while the manifest uses them as given.
    return QStringLiteral("Images/") + name;
}

// ---- hotkey settings --------------------------------------------------------

const QStringList kModifierFields{"KeyCmd", "RKeyCmd", "KeyCtrl", "RKeyCtrl",
                                  "KeyOption", "RKeyOption", "KeyShift", "RKeyShift"};

// One hotkey record in which each of the eight modifier flags is true only if its name is in held;
// e.g. held {"KeyCtrl"} sets KeyCtrl alone. With macFields, each flag gets a '_Mac' twin and
// VKeyCode_Mac copies keyValue. keyValue is -1 when none is given.
QJsonObject hotkeyEntry(const QStringList &held = {}, int keyValue = -1, bool macFields = false)
{
    QJsonObject entry{{"KeyModifiers", 65536}, {"NativeCode", -1}, {"QTKeyCode", -1},
                      {"VKeyCode", keyValue}};
    for (const QString &field : kModifierFields) {
        entry.insert(field, held.contains(field));
        if (macFields)
            entry.insert(field + "_Mac", held.contains(field));
    }
    if (macFields)
        entry.insert("VKeyCode_Mac", keyValue);
    return entry;
}

// The Hotkeys array always holds three copies of the same entry. The default entry has nothing
// held, key -1 and no '_Mac' fields.
QJsonObject hotkeySettings(const QJsonObject &entry = hotkeyEntry())
{
    return {{"Coalesce", true}, {"Hotkeys", QJsonArray{entry, entry, entry}}};
}

// A preset types the same keys from its "_Mac" fields and shows them from
// the plain ones. Key values are the virtual-key numbers of the key table.
QJsonObject preset(const QStringList &held, int keyValue)
{
    // e.g. preset({"KeyOption"}, Key::Left) sets KeyOption and KeyOption_Mac to true and puts 123
    // in both VKeyCode and VKeyCode_Mac.
    return hotkeySettings(hotkeyEntry(held, keyValue, true));
}

namespace Key {
constexpr int D = 2, H = 4, P = 35, Period = 47, V = 9, Escape = 53, F5 = 96;
constexpr int Left = 123, Right = 124, VolumeUp = 72, VolumeDown = 73, Mute = 74;
} // namespace Key

// ---- the catalogue ----------------------------------------------------------

Plugin navigationPlugin(const QString &folder, const QString &name, QList<Action> actions,
                        QList<Artwork> artwork)
{
    // The description repeats the name, and the category is always Navigation.
    return {folder, name, "Navigation", name, std::move(actions), std::move(artwork)};
}

// Hotkeys, media keys and the quick controls of the keypads with a
// control row; the built-in pictures of "actionIdx" live here too.
Plugin hotkeyPlugin()
{
    Plugin plugin{"system.hotkey", "Hotkey", "System", "Type key combinations", {}, {}};
    QList<Action> &a = plugin.actions;
    // The plain and keypad hotkeys store entries without '_Mac' fields, while the preset and knob
    // variants store empty ones with them. Actions without onKnob stay keypad only.
    a << action("system.hotkey", "Hotkey", "Press a key combination", image("btn_hotkey"))
             .onKnob()
             .with(hotkeySettings())
      << action("hardware.system.hotkey", "Hotkey (Keypad)", "Press a key combination",
                image("btn_hotkey"))
             .with(hotkeySettings())
      << action("system.super.hotkey", "Device Hotkey",
                "The keypad types the key combination as a keyboard", image("btn_super_hotkey"))
             .onKnob()
             .with(hotkeySettings())
      << action("super.hotkey", "Device Hotkey (Preset)",
                "The keypad types the key combination as a keyboard", image("btn_super_hotkey"))
             .with(hotkeySettings(hotkeyEntry({}, -1, true)))
      << action("hotkey", "Hotkey (Preset)", "Press a key combination", image("btn_hotkey"))
             .with(hotkeySettings(hotkeyEntry({}, -1, true)))
      << action("com.talvex.orvane.knob.hotkey", "Knob Hotkey",
                "Press a key combination on each turn and press", image("btn_knob_hotkey"))
             .onKnob()
             .with(hotkeySettings(hotkeyEntry({}, -1, true)));

    // Each preset yields one action and one picture; held and key are passed to preset().
    struct Preset
    {
        QString id, name, tooltip, picture, glyph;
        QStringList held;
        int key;
    };
    const QList<Preset> presets{
        {"browser.back", "Back", "Go back in the browser", "btn_browser_back", "@left", {"KeyOption"}, Key::Left},
        {"browser.forward", "Forward", "Go forward in the browser", "btn_browser_forward", "@right", {"KeyOption"}, Key::Right},
        {"browser.refresh", "Refresh", "Reload the page", "btn_browser_refresh", QString::fromUtf8("↻"), {}, Key::F5},
        {"browser.collect", "Bookmark", "Bookmark the page", "btn_browser_collect", QString::fromUtf8("★"), {"KeyCtrl"}, Key::D},
        {"quickcontrol.switchscreen", "Switch Display", "Choose how displays are used", "btn_switch_screen", "@mirror", {"KeyCmd"}, Key::P},
        {"quickcontrol.speechrecognition", "Voice Typing", "Start voice typing", "btn_speech", "@mic", {"KeyCmd"}, Key::H},
        {"quickcontrol.displaydesktop", "Show Desktop", "Show the desktop", "btn_show_desktop", QString::fromUtf8("▭"), {"KeyCmd"}, Key::D},
        {"quickcontrol.mute", "Mute", "Mute the sound", "btn_quick_mute", "@mute", {}, Key::Mute},
        {"quickcontrol.volumedown", "Volume Down", "Lower the volume", "btn_quick_volume_down", "@volume-", {}, Key::VolumeDown},
        {"quickcontrol.volumeup", "Volume Up", "Raise the volume", "btn_quick_volume_up", "@volume+", {}, Key::VolumeUp},
        {"quicktool.emoticons", "Emoji", "Pick an emoji", "btn_emoticons", QString::fromUtf8("☺"), {"KeyCtrl"}, Key::Period},
        {"quicktool.notification", "Notifications", "Show the notifications", "btn_notification", "!", {"KeyCmd"}, Key::V},
        {"quicktool.taskmanager", "System Monitor", "Show the running tasks", "btn_task_manager", "@stack", {"KeyCtrl", "KeyShift"}, Key::Escape},
    };
    // e.g. browser.back becomes action kPrefix + 'hotkey.browser.back', showing
    // Images/btn_browser_back on a kHotkey tile with the left shape and typing KeyOption held with
    // Key::Left.
    for (const Preset &p : presets) {
        a << action("hotkey." + p.id, p.name, p.tooltip, image(p.picture)).with(preset(p.held, p.key));
        plugin.artwork << Artwork{image(p.picture), kHotkey, p.glyph};
    }

    // Its picture follows "actionIdx"; the state names none.
    Action media = action("system.multimedia", "Multimedia", "Play, skip or change the volume",
                          QString())
                       .onKnob()
                       .notInMultiActions()
                       .with({{"actionIdx", 0}});
    // action() was given no picture, so the single state has an empty Image. The list icon is set
    // afterwards to the play/pause picture drawn from media19 below.
    media.icon = image("btn_media_play_pause");
    a << media;

    // These all stay out of multi actions, and the last three are also hidden from the actions
    // list.
    a << action("quickcontrol.microphone", "Microphone",
                "Turn to change the microphone volume, press to mute it", image("btn_microphone"))
             .knobOnly()
             .notInMultiActions()
      << action("quickcontrol.sleep", "Sleep", "Put the computer to sleep", image("btn_quick_sleep"))
             .notInMultiActions()
      << action("quicktool.calculator", "Calculator", "Open the calculator", image("btn_calculator"))
             .notInMultiActions()
      << action("quicktool.controlpanel", "Settings", "Open the system settings",
                image("btn_control_panel"))
             .notInMultiActions()
      << action("quicktool.mail", "Mail", "Open the mail program", image("btn_mail"))
             .notInMultiActions()
             .hidden()
      << action("quicktool.music", "Music", "Open the music player", image("btn_music"))
             .notInMultiActions()
             .hidden()
      << action("quicktool.homepage", "Home Page", "Open the browser's home page",
                image("btn_homepage"))
             .notInMultiActions()
             .hidden();

    // Pictures shared by actions above are drawn once each here; btn_hotkey, for instance, serves
    // both plain hotkey actions and the preset without '_Mac' fields.
    plugin.artwork << Artwork{image("btn_hotkey"), kHotkey, "@keycap"}
                   << Artwork{image("btn_super_hotkey"), kHotkey, "@kbdlight"}
                   << Artwork{image("btn_knob_hotkey"), kHotkey, QString::fromUtf8("⟳")}
                   << Artwork{image("btn_microphone"), kControl, "@mic"}
                   << Artwork{image("btn_quick_sleep"), kControl, QString::fromUtf8("☾")}
                   << Artwork{image("btn_calculator"), kControl, "="}
                   << Artwork{image("btn_control_panel"), kControl, QString::fromUtf8("⚙")}
                   << Artwork{image("btn_mail"), kControl, QString::fromUtf8("✉")}
                   << Artwork{image("btn_music"), kControl, QString::fromUtf8("♫")}
                   << Artwork{image("btn_homepage"), kControl, QString::fromUtf8("⌂")};

    // The nineteen pictures drawn for the multimedia key, all on kMedia tiles. No action lists
    // them as states; only btn_media_play_pause is referenced, as that action's icon.
    const QList<QPair<QString, QString>> media19{
        {"btn_media_prev_track", "@prev"}, {"btn_media_play_pause", "@playpause"},
        {"btn_media_next_track", "@next"}, {"btn_media_stop", "@stop"},
        {"btn_media_mute", "@mute"}, {"btn_media_volume_up", "@volume+"},
        {"btn_media_volume_down", "@volume-"}, {"btn_media_brightness_up", "@sun+"},
        {"btn_media_brightness_down", "@sun-"}, {"btn_media_contrast_up", "@contrast+"},
        {"btn_media_contrast_down", "@contrast-"}, {"btn_media_eject", "@eject"},
        {"btn_media_video_mirror", "@mirror"}, {"btn_media_fast_forward", "@ff"},
        {"btn_media_rewind", "@rewind"}, {"btn_media_kbdbrightness_up", "@kbd+"},
        {"btn_media_kbdbrightness_down", "@kbd-"}, {"btn_media_kbdbacklight", "@kbdlight"},
        {"btn_media_volume", "@speaker"}};
    for (const auto &[picture, glyph] : media19)
        plugin.artwork << Artwork{image(picture), kMedia, glyph};
    return plugin;
}

// One action of a table: identifier ending, name, tooltip and glyph.
struct Row
{
    QString id, name, tooltip, glyph;
};

Plugin systemControlPlugin()
{
    // Each row makes a touchbar.<id> action whose picture is Images/btn_control_<id> on a kControl
    // tile; e.g. 'mute' gives Images/btn_control_mute with the mute shape.
    const QList<Row> controls{
        {"dispatchcenter", "Window Overview", "Show every open window", "@stack"},
        {"focusonsearch", "Search", "Open the search", "@search"},
        {"siri", "Voice Assistant", "Start the voice assistant", "@mic"},
        {"notificationcenter", "Notification Center", "Show the notifications", "!"},
        {"dndmode", "Do Not Disturb", "Silence the notifications", QString::fromUtf8("☾")},
        {"screenshot", "Screenshot", "Take a screenshot", "@frame"},
        {"dictation", "Dictation", "Start dictation", "@mic"},
        {"inputmethod", "Input Method", "Switch the input method", "A/a"},
        {"launchpad", "App Launcher", "Show the applications", QString::fromUtf8("⠿")},
        {"showdesktop", "Show Desktop", "Show the desktop", QString::fromUtf8("▭")},
        {"desktopsaver", "Screen Saver", "Start the screen saver", QString::fromUtf8("✦")},
        {"screenlock", "Lock Screen", "Lock the screen", "@lock"},
        {"sleep", "Sleep", "Put the computer to sleep", QString::fromUtf8("☾")},
        {"increasescreenbrightness", "Brightness Up", "Brighten the screen", "@sun+"},
        {"decreasescreenbrightness", "Brightness Down", "Dim the screen", "@sun-"},
        {"previoustrack", "Previous Track", "Play the previous track", "@prev"},
        {"fastrewind", "Rewind", "Rewind the track", "@rewind"},
        {"playpause", "Play/Pause", "Play or pause", "@playpause"},
        {"fastforward", "Fast Forward", "Fast forward the track", "@ff"},
        {"nexttrack", "Next Track", "Play the next track", "@next"},
        {"volumeup", "Volume Up", "Raise the volume", "@volume+"},
        {"volumedown", "Volume Down", "Lower the volume", "@volume-"},
        {"mute", "Mute", "Mute the sound", "@mute"},
    };
    // Name and category are both 'System Controls', so the Chinese category table needs that exact
    // key.
    Plugin plugin{"touchbar", "System Controls", "System Controls", "Controls of the computer", {}, {}};
    for (const Row &c : controls) {
        const QString picture = image("btn_control_" + c.id);
        plugin.actions << action("touchbar." + c.id, c.name, c.tooltip, picture);
        plugin.artwork << Artwork{picture, kControl, c.glyph};
    }
    return plugin;
}

Plugin multiActionPlugin()
{
    // The delay action can be used only inside a multi action and starts with a delay setting of
    // 1000.
    return {"multiactions", "Multi Action", "Multi Action", "Several actions on one key",
            {action("multiactions.routine", "Multi Action", "Run several actions one after another",
                    image("btn_multiaction"))
                 .notInMultiActions(),
             action("multiactions.random", "Random Multi Action",
                    "Hold several actions on one key", image("btn_multiaction_random"))
                 .notInMultiActions(),
             action("multiactions.delay", "Delay", "Wait before the next action",
                    image("btn_delay"))
                 .itemOnly()
                 .with({{"delay", 1000}})},
            {{image("btn_multiaction"), kMulti, "@stack"},
             {image("btn_multiaction_random"), kMulti, "?"},
             {image("btn_delay"), kMulti, "@clock"}}};
}

// Record, stream, virtual camera and studio mode show state 0 while active
// and state 1 while not.
Plugin obsPlugin()
{
    Plugin plugin{"obsstudio", "OBS Studio", "OBS Studio", "Control OBS Studio", {}, {}};
    const QList<Row> toggles{
        {"record", "Record", "Start or stop recording", "@record"},
        {"stream", "Stream", "Start or stop streaming", "((o))"},
        {"virtualcamera", "Virtual Camera", "Start or stop the virtual camera", "CAM"},
        {"studiomode", "Studio Mode", "Turn studio mode on or off", "S|P"},
    };
    for (const Row &t : toggles) {
        // e.g. 'record' gives Images/btn_obs_record_on and Images/btn_obs_record_off. The on
        // picture is both the list icon and state 0, named Active.
        const QString on = image("btn_obs_" + t.id + "_on");
        const QString off = image("btn_obs_" + t.id + "_off");
        plugin.actions << action("obsstudio." + t.id, t.name, t.tooltip, on)
                              .states({on, off}, {"Active", "Inactive"});
        // Both pictures share the glyph and differ only in tile colour: kObsOn for on, kObs for
        // off.
        plugin.artwork << Artwork{on, kObsOn, t.glyph} << Artwork{off, kObs, t.glyph};
    }
    // One empty string, reused for every blank setting value below.
    const QString empty;
    plugin.actions
        << action("obsstudio.scene", "Scene", "Show a scene", image("btn_obs_scene"))
               .with({{"sceneCollection", empty}, {"scene", empty}})
        << action("obsstudio.source", "Source", "Show or hide a source", image("btn_obs_source"))
               .with({{"sceneCollection", empty}, {"sceneId", empty}, {"sceneItemId", empty},
                      {"sourceId", empty}, {"groupSourceId", empty}})
        << action("obsstudio.mixeraudio", "Audio Mixer", "Mute or unmute an audio source",
                  image("btn_obs_mixeraudio"))
               .with({{"sceneCollection", empty}, {"mixerSourceId", empty}})
        << action("obsstudio.screenshot", "Screenshot", "Save a screenshot of the output",
                  image("btn_obs_screenshot"))
        << action("obsstudio.transition", "Transition", "Run the studio mode transition",
                  image("btn_obs_transition"))
        << action("obsstudio.shortcutup", "Shortcut Up", "Press a key combination",
                  image("btn_obs_shortcut_up"))
               .with(hotkeySettings())
        << action("obsstudio.shortcutdn", "Shortcut Down", "Press a key combination",
                  image("btn_obs_shortcut_down"))
               .with(hotkeySettings());
    // Pictures of the actions without states, all on kObs tiles.
    plugin.artwork << Artwork{image("btn_obs_scene"), kObs, "@stack"}
                   << Artwork{image("btn_obs_source"), kObs, "@mirror"}
                   << Artwork{image("btn_obs_mixeraudio"), kObs, "@speaker"}
                   << Artwork{image("btn_obs_screenshot"), kObs, "@frame"}
                   << Artwork{image("btn_obs_transition"), kObs, QString::fromUtf8("⇄")}
                   << Artwork{image("btn_obs_shortcut_up"), kObs, "@keycap-up"}
                   << Artwork{image("btn_obs_shortcut_down"), kObs, "@keycap-down"};
    return plugin;
}

// Actions that talk to a network service.
Plugin networkPlugin()
{
    const QString empty;
    // The chat and viewer keys use kVideo tiles; the UDP and shortcut keys stay out of multi
    // actions.
    return {"network", "Network", "Network", "Network packets and online services",
            {action("network.udp", "UDP Packet", "Send a UDP packet", image("btn_network_udp"))
                 .notInMultiActions()
                 .with({{"networkIP", empty}, {"networkPort", empty}, {"networkPacket", empty}}),
             action("youtube.chatmessage", "YouTube Chat Message",
                    "Post a message to the live chat", image("btn_youtube_chat"))
                 .with({{"chatmessage", empty}}),
             action("youtube.viewers", "YouTube Viewers", "Show the live stream's viewer count",
                    image("btn_youtube_viewers")),
             action("vmix.shortcut", "vMix Shortcut", "Run a vMix shortcut",
                    image("btn_vmix_shortcut"))
                 .notInMultiActions()
                 .with({{"shortcutIdx", 0}})},
            {{image("btn_network_udp"), kNetwork, "UDP"},
             {image("btn_youtube_chat"), kVideo, "@play"},
             {image("btn_youtube_viewers"), kVideo, "0"},
             {image("btn_vmix_shortcut"), kNetwork, "vM"}}};
}

// Plugins in the order they are written; each folder name becomes kPrefix + folder + '.ovPlugin'
// in writePlugin.
QList<Plugin> catalogue()
{
    QList<Plugin> plugins;

    plugins << navigationPlugin(
        "profile.openchild", "Folder",
        {action("profile.openchild", "Create Folder", "Group keys in a folder of their own",
                image("btn_folder"))
             .notInMultiActions()},
        {{image("btn_folder"), kNavigation, "@folder"}});

    // The back key of every folder page; the profile store places it.
    Action back = action("profile.backtoparent", "Back", "Return to the parent folder",
                         image("btn_back"));
    // notInMultiActions and hidden change back in place and return it, so the list receives the
    // changed action. With no artwork, writePlugin draws nothing for this folder and writes only
    // its JSON files.
    plugins << navigationPlugin("profile.backtoparent", "Back", {back.notInMultiActions().hidden()},
                                {});

    plugins << navigationPlugin(
        "profile.rotate", "Switch Profile",
        {action("profile.rotate", "Switch Profile", "Switch to another preconfigured scenario",
                image("btn_switchProfile"))
             .notInMultiActions()
             .with({{"DeviceUUID", ""}, {"ProfileUUID", ""}})},
        {{image("btn_switchProfile"), kNavigation, QString::fromUtf8("⇄")}});

    // Five page actions share the one folder 'page'; page.change is the only one limited to the
    // knob.
    plugins << navigationPlugin(
        "page", "Pages",
        {action("page.previous", "Previous Page", "Show the previous page", image("btn_page_previous"))
             .notInMultiActions(),
         action("page.next", "Next Page", "Show the next page", image("btn_page_next"))
             .notInMultiActions(),
         action("page.goto", "Go to Page", "Show the chosen page", image("btn_page_goto"))
             .notInMultiActions()
             .with({{"PageIndex", 1}}),
         action("page.change", "Change Page",
                "Turn to page through the pages, press to switch profile", image("btn_page_change"))
             .knobOnly()
             .notInMultiActions()
             .with({{"ProfileUUID", ""}}),
         action("page.indicator", "Page Indicator", "Show the number of the page shown",
                image("btn_page_indicator"))
             .notInMultiActions()},
        {{image("btn_page_previous"), kNavigation, "@left"},
         {image("btn_page_next"), kNavigation, "@right"},
         {image("btn_page_goto"), kNavigation, QString::fromUtf8("↪")},
         {image("btn_page_change"), kNavigation, QString::fromUtf8("⇆")},
         {image("btn_page_indicator"), kNavigation, "#"}});

    // Its picture follows "actionIdx"; the state names none.
    Action brightness = action("device.brightness", "Key Brightness",
                               "Raise or lower the brightness of the keys", QString())
                            .onKnob()
                            .with({{"actionIdx", 0}});
    // Like the multimedia key, the action has no state picture. Its icon is the increase picture,
    // and the decrease picture is drawn beside it.
    brightness.icon = image("btn_keybrightness_increase");
    plugins << Plugin{"device.brightness", "Key Brightness", "Device", "Brightness of the keys",
                      {brightness},
                      {{image("btn_keybrightness_increase"), kNavigation, "@sun+"},
                       {image("btn_keybrightness_decrease"), kNavigation, "@sun-"}}};

    plugins << Plugin{"system.website", "Website", "System", "Open or call a web address",
                      {action("system.website", "Website", "Open a web address",
                              image("btn_website"))
                           .with({{"openInBrowser", true}, {"path", ""}})},
                      {{image("btn_website"), kSystem, "www"}}};

    plugins << hotkeyPlugin();

    plugins << Plugin{"mouse.event", "Mouse Event", "System", "Click, move or scroll the mouse",
                      {action("mouse.event", "Mouse Event", "Click, move or scroll the mouse",
                              image("btn_mouse"))},
                      {{image("btn_mouse"), kSystem, "@mouse"}}};

    // The list icon, launch_white, differs from the key picture. Its Artwork has an invalid
    // QColor, so it is drawn as a white glyph on a transparent background with no tile.
    Action open = action("system.open", "Open", "Open an app, file or folder", image("btn_launch"));
    open.icon = image("launch_white");
    plugins << Plugin{"system.open", "Open", "System", "Open an app, file or folder",
                      {open.with({{"path", ""}})},
                      {{image("btn_launch"), kSystem, "@stack"},
                       {image("launch_white"), QColor(), "@stack"}}};

    // Shared by the text and password actions and their keypad variants, four copies in all.
    const QJsonObject textSettings{{"isSendingEnter", false}, {"pastedText", ""},
                                   {"useCopyAndPaste", false}};
    plugins << Plugin{"system.text", "Text", "System", "Type a text",
                      {action("system.text", "Text", "Type a text", image("btn_text"))
                           .with(textSettings),
                       action("hardware.system.text", "Text (Keypad)", "Type a text",
                              image("btn_text"))
                           .with(textSettings)},
                      {{image("btn_text"), kSystem, "Aa"}}};

    plugins << Plugin{"system.password", "Password", "System", "Type a password",
                      {action("system.password", "Password",
                              "Type a password kept in the system keychain", image("btn_password"))
                           .with(textSettings),
                       action("hardware.system.password", "Password (Keypad)",
                              "Type a password kept in the system keychain", image("btn_password"))
                           .with(textSettings)},
                      {{image("btn_password"), kSystem, "***"}}};

    // The playing picture uses the brighter kSoundOn tile. Pictures and names pair by index, with
    // Stopped as state 0.
    plugins << Plugin{"soundboard", "Soundboard", "Soundboard", "Play sounds",
                      // The key shows its second state while its sound plays.
                      {action("soundboard.playaudio", "Play Audio", "Play a sound file",
                              image("btn_sound_play"))
                           .states({image("btn_sound_play"), image("btn_sound_playing")},
                                   {"Stopped", "Playing"})
                           .with({{"actionType", 0}, {"outputType", ""}, {"path", ""},
                                  {"volume", 50}}),
                       action("soundboard.stopaudioplay", "Stop Audio", "Stop every sound playing",
                              image("btn_sound_stop"))},
                      {{image("btn_sound_play"), kSound, QString::fromUtf8("♪")},
                       {image("btn_sound_playing"), kSoundOn, "@sounding"},
                       {image("btn_sound_stop"), kSound, "@stop"}}};

    plugins << systemControlPlugin();
    plugins << multiActionPlugin();
    plugins << obsPlugin();
    plugins << networkPlugin();

    plugins << Plugin{"plain.text", "Plain Text", "Plain Text", "Show a text on the key",
                      {action("plain.text", "Plain Text", "Show a text on the key",
                              image("btn_plain_text"))
                           .notInMultiActions()},
                      {{image("btn_plain_text"), kPlain, "T"}}};
    return plugins;
}


// ---- Chinese texts ------------------------------------------------------------

// Category, and per action (identifier less the common prefix) name and tooltip.
const QHash<QString, QString> kChineseCategories{
    {"Navigation", "导航"},
    {"Device", "设备"},
    {"System", "系统"},
    {"System Controls", "系统控制"},
    {"Soundboard", "音效板"},
    {"Multi Action", "多重操作"},
    {"OBS Studio", "OBS Studio"},
    {"Network", "网络"},
    {"Plain Text", "纯文本"},
};

// Keyed by shortId of each action's UUID; an action whose key is missing makes languageFiles fail
// and stops the run. The knob hotkey is keyed by its full 'com.' identifier, because shortId
// strips only kPrefix.
const QHash<QString, QPair<QString, QString>> kChineseActions{
    {"profile.openchild", {"创建文件夹", "将按键归入单独的文件夹"}},
    {"profile.backtoparent", {"返回", "返回上一级文件夹"}},
    {"profile.rotate", {"切换配置", "切换到另一个预设场景"}},
    {"page.previous", {"上一页", "显示上一页"}},
    {"page.next", {"下一页", "显示下一页"}},
    {"page.goto", {"跳转页面", "显示选定的页面"}},
    {"page.change", {"切换页面", "旋转翻页，按下切换配置"}},
    {"page.indicator", {"页码指示", "显示当前页码"}},
    {"device.brightness", {"按键亮度", "调高或调低按键亮度"}},
    {"system.website", {"网站", "打开网址"}},
    {"system.hotkey", {"快捷键", "按下组合键"}},
    {"hardware.system.hotkey", {"快捷键（设备）", "按下组合键"}},
    {"system.super.hotkey", {"设备快捷键", "由设备作为键盘输入组合键"}},
    {"super.hotkey", {"设备快捷键（预设）", "由设备作为键盘输入组合键"}},
    {"hotkey", {"快捷键（预设）", "按下组合键"}},
    {"com.talvex.orvane.knob.hotkey", {"旋钮快捷键", "每次旋转和按下时按下组合键"}},
    {"hotkey.browser.back", {"后退", "浏览器后退"}},
    {"hotkey.browser.forward", {"前进", "浏览器前进"}},
    {"hotkey.browser.refresh", {"刷新", "重新加载页面"}},
    {"hotkey.browser.collect", {"收藏", "收藏当前页面"}},
    {"hotkey.quickcontrol.switchscreen", {"切换显示器", "选择显示器的使用方式"}},
    {"hotkey.quickcontrol.speechrecognition", {"语音输入", "开始语音输入"}},
    {"hotkey.quickcontrol.displaydesktop", {"显示桌面", "显示桌面"}},
    {"hotkey.quickcontrol.mute", {"静音", "关闭声音"}},
    {"hotkey.quickcontrol.volumedown", {"音量减", "降低音量"}},
    {"hotkey.quickcontrol.volumeup", {"音量加", "提高音量"}},
    {"hotkey.quicktool.emoticons", {"表情", "选择表情符号"}},
    {"hotkey.quicktool.notification", {"通知", "显示通知"}},
    {"hotkey.quicktool.taskmanager", {"系统监视器", "显示正在运行的任务"}},
    {"system.multimedia", {"多媒体", "播放、切换曲目或调节音量"}},
    {"quickcontrol.microphone", {"麦克风", "旋转调节麦克风音量，按下静音"}},
    {"quickcontrol.sleep", {"睡眠", "使电脑进入睡眠"}},
    {"quicktool.calculator", {"计算器", "打开计算器"}},
    {"quicktool.controlpanel", {"设置", "打开系统设置"}},
    {"quicktool.mail", {"邮件", "打开邮件程序"}},
    {"quicktool.music", {"音乐", "打开音乐播放器"}},
    {"quicktool.homepage", {"主页", "打开浏览器主页"}},
    {"mouse.event", {"鼠标事件", "点击、移动或滚动鼠标"}},
    {"system.open", {"打开", "打开应用、文件或文件夹"}},
    {"system.text", {"文本", "输入文本"}},
    {"hardware.system.text", {"文本（设备）", "输入文本"}},
    {"system.password", {"密码", "输入保存在系统钥匙串中的密码"}},
    {"hardware.system.password", {"密码（设备）", "输入保存在系统钥匙串中的密码"}},
    {"soundboard.playaudio", {"播放音频", "播放声音文件"}},
    {"soundboard.stopaudioplay", {"停止音频", "停止所有正在播放的声音"}},
    {"touchbar.dispatchcenter", {"窗口概览", "显示所有打开的窗口"}},
    {"touchbar.focusonsearch", {"搜索", "打开搜索"}},
    {"touchbar.siri", {"语音助手", "启动语音助手"}},
    {"touchbar.notificationcenter", {"通知中心", "显示通知"}},
    {"touchbar.dndmode", {"勿扰模式", "关闭通知提醒"}},
    {"touchbar.screenshot", {"截屏", "截取屏幕"}},
    {"touchbar.dictation", {"听写", "开始听写"}},
    {"touchbar.inputmethod", {"输入法", "切换输入法"}},
    {"touchbar.launchpad", {"应用启动器", "显示应用程序"}},
    {"touchbar.showdesktop", {"显示桌面", "显示桌面"}},
    {"touchbar.desktopsaver", {"屏幕保护", "启动屏幕保护程序"}},
    {"touchbar.screenlock", {"锁屏", "锁定屏幕"}},
    {"touchbar.sleep", {"睡眠", "使电脑进入睡眠"}},
    {"touchbar.increasescreenbrightness", {"屏幕亮度加", "调亮屏幕"}},
    {"touchbar.decreasescreenbrightness", {"屏幕亮度减", "调暗屏幕"}},
    {"touchbar.previoustrack", {"上一曲", "播放上一曲"}},
    {"touchbar.fastrewind", {"快退", "快退当前曲目"}},
    {"touchbar.playpause", {"播放/暂停", "播放或暂停"}},
    {"touchbar.fastforward", {"快进", "快进当前曲目"}},
    {"touchbar.nexttrack", {"下一曲", "播放下一曲"}},
    {"touchbar.volumeup", {"音量加", "提高音量"}},
    {"touchbar.volumedown", {"音量减", "降低音量"}},
    {"touchbar.mute", {"静音", "关闭声音"}},
    {"multiactions.routine", {"多重操作", "依次执行多个操作"}},
    {"multiactions.random", {"随机多重操作", "在一个按键上放置多个操作"}},
    {"multiactions.delay", {"延时", "等待后执行下一个操作"}},
    {"obsstudio.record", {"录制", "开始或停止录制"}},
    {"obsstudio.stream", {"直播", "开始或停止直播"}},
    {"obsstudio.virtualcamera", {"虚拟摄像头", "开启或关闭虚拟摄像头"}},
    {"obsstudio.studiomode", {"工作室模式", "开启或关闭工作室模式"}},
    {"obsstudio.scene", {"场景", "显示场景"}},
    {"obsstudio.source", {"来源", "显示或隐藏来源"}},
    {"obsstudio.mixeraudio", {"音频混音器", "静音或取消静音音频来源"}},
    {"obsstudio.screenshot", {"截图", "保存输出画面的截图"}},
    {"obsstudio.transition", {"转场", "执行工作室模式转场"}},
    {"obsstudio.shortcutup", {"快捷键（抬起）", "按下组合键"}},
    {"obsstudio.shortcutdn", {"快捷键（按下）", "按下组合键"}},
    {"network.udp", {"UDP 数据包", "发送 UDP 数据包"}},
    {"youtube.chatmessage", {"YouTube 聊天消息", "向直播聊天发送消息"}},
    {"youtube.viewers", {"YouTube 观众", "显示直播观看人数"}},
    {"vmix.shortcut", {"vMix 快捷方式", "执行 vMix 快捷方式"}},
    {"plain.text", {"纯文本", "在按键上显示文本"}},
};

QString shortId(const QString &uuid)
{
    // e.g. kPrefix + 'page.next' gives 'page.next'; an identifier with any other prefix comes back
    // unchanged.
    return uuid.startsWith(kPrefix) ? uuid.mid(kPrefix.size()) : uuid;
}

} // namespace

namespace {

// ---- writing ----------------------------------------------------------------

QJsonObject stateObject(const QString &picture, const QString &name)
{
    // Every state starts with an empty, shown title at the bottom in white at size 8; only the
    // picture and name vary.
    return {{"Image", picture}, {"MultiActionImage", ""}, {"Name", name}, {"Title", ""},
            {"ShowTitle", true}, {"TitleColor", "#ffffff"}, {"TitleAlignment", "bottom"},
            {"FontFamily", ""}, {"FontStyle", "Regular"}, {"FontSize", 8},
            {"FontUnderline", false}};
}

QJsonObject actionObject(const Action &a)
{
    QJsonArray states;
    // One state per picture. stateNames.value returns an empty string for an index past its end.
    for (qsizetype i = 0; i < a.images.size(); ++i)
        states.append(stateObject(a.images.at(i), a.stateNames.value(i)));
    QJsonObject object{{"UUID", a.uuid}, {"Name", a.name}, {"Icon", a.icon},
                       {"Tooltip", a.tooltip}, {"States", states},
                       {"Controllers", QJsonArray::fromStringList(a.controllers)},
                       {"SupportedInMultiActions", a.inMultiActions},
                       {"VisibleInActionsList", a.visible}};
    // Optional keys are left out rather than written as false or empty.
    if (a.onlyInMultiActions)
        object.insert("OnlySupportedInMultiActions", true);
    if (!a.settings.isEmpty())
        object.insert("Settings", a.settings);
    return object;
}

QJsonObject manifest(const Plugin &plugin)
{
    QJsonArray actions;
    for (const Action &a : plugin.actions)
        actions.append(actionObject(a));
    // The plugin icon is its first action's icon, e.g. Images/btn_hotkey for the hotkey plugin.
    // Every plugin in the catalogue has at least one action for first() to read.
    return {{"Actions", actions}, {"Author", "Nevric"}, {"Category", plugin.category},
            {"Description", plugin.description}, {"Icon", plugin.actions.first().icon},
            {"Name", plugin.name}, {"PrivateAPI", true}, {"SDKVersion", 2}, {"Version", "1.0"}};
}

// The plugin's language files: its category and each action's name and
// tooltip, in English and in Chinese. False when a text has no translation.
bool languageFiles(const Plugin &plugin, QJsonObject &english, QJsonObject &chinese)
{
    english = {{"Category", plugin.category}};
    // A missing Chinese category gives an empty string here, but the check in the loop then fails
    // the plugin, reported under its first action's UUID.
    chinese = {{"Category", kChineseCategories.value(plugin.category)}};
    for (const Action &a : plugin.actions) {
        // Looked up by the short identifier, while both files are keyed by the full UUID.
        const auto zh = kChineseActions.constFind(shortId(a.uuid));
        if (zh == kChineseActions.constEnd() || !kChineseCategories.contains(plugin.category)) {
            QTextStream(stderr) << "no Chinese text for " << a.uuid << "\n";
            return false;
        }
        english.insert(a.uuid, QJsonObject{{"Name", a.name}, {"Tooltip", a.tooltip}});
        chinese.insert(a.uuid, QJsonObject{{"Name", zh->first}, {"Tooltip", zh->second}});
    }
    return true;
}

bool writePlugin(const QString &root, const Plugin &plugin)
{
    // e.g. the folder 'page' under root gives root/<kPrefix>page.ovPlugin. mkpath creates it and
    // Images/ together and keeps any files already there.
    const QDir folder(root + "/" + kPrefix + plugin.folder + ".ovPlugin");
    if (!folder.mkpath("Images"))
        return false;
    // Each glyph is checked just before its own picture, so an unknown glyph stops the run after
    // the earlier pictures are already saved.
    for (const Artwork &art : plugin.artwork) {
        if (!ArtworkPainter::isKnownGlyph(art.glyph)) {
            QTextStream(stderr) << "unknown glyph " << art.glyph << "\n";
            return false;
        }
        // art.file already starts with Images/, so only the extension is added.
        if (!Output::savePicture(folder.filePath(art.file + ".png"), ArtworkPainter::draw(art)))
            return false;
    }
    QJsonObject english;
    QJsonObject chinese;
    // All texts are checked before any JSON is written, so a missing translation leaves the
    // existing JSON files untouched. The files then follow as en.json, zh_CN.json and
    // manifest.json, stopping at the first failure.
    return languageFiles(plugin, english, chinese)
        && Output::save(folder.filePath("en.json"), QJsonDocument(english).toJson())
        && Output::save(folder.filePath("zh_CN.json"), QJsonDocument(chinese).toJson())
        && Output::save(folder.filePath("manifest.json"), QJsonDocument(manifest(plugin)).toJson());
}

// The action library's category icons.
bool writeCategoryIcons(const QString &folder)
{
    // Only colour and glyph are used. The file field is empty because each picture is saved as
    // <name>.png directly in folder.
    const QList<QPair<QString, Artwork>> icons{
        {"orvane", {QString(), kNavigation, "@folder"}},
        {"system", {QString(), kSystem, "@keyboard"}},
        {"soundboard", {QString(), kSound, QString::fromUtf8("♪")}},
        {"touchbar", {QString(), kControl, "@playpause"}},
        {"multiAction", {QString(), kMulti, "@stack"}},
        {"obsstudio", {QString(), kObs, "@record"}},
        {"network", {QString(), kNetwork, "www"}},
        {"plainText", {QString(), kPlain, "T"}},
        {"customplugin", {QString(), kControl, "+"}},
    };
    // QDir() is the current directory, but folder is already absolute when main passes it in.
    if (!QDir().mkpath(folder))
        return false;
    for (const auto &[name, art] : icons) {
        if (!Output::savePicture(QDir(folder).filePath(name + ".png"), ArtworkPainter::draw(art)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The painter's fonts and text paths need a QGuiApplication to exist first.
    QGuiApplication app(argc, argv);
    // Takes one to three folder arguments. A wrong count exits with 2, and a failed write exits
    // with 1.
    if (argc < 2 || argc > 4) {
        QTextStream(stderr) << "usage: BuiltInPluginMaker <plugins folder> "
                               "[<category icons folder> [<icon packs folder>]]\n";
        return 2;
    }
    // Relative paths are resolved against the current directory.
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The first plugin that fails ends the run, so later plugins, the category icons and the icon
    // pack are not written.
    for (const Plugin &plugin : catalogue()) {
        if (!writePlugin(root, plugin))
            return 1;
    }
    // Category icons are written only when a second folder is given, and only after every plugin
    // has succeeded.
    if (argc >= 3 && !writeCategoryIcons(QDir(QString::fromLocal8Bit(argv[2])).absolutePath()))
        return 1;
    // The icon pack comes last and only with a third folder; its folder is replaced, unlike the
    // plugin folders.
    if (argc == 4 && !BuiltInIconPack::write(QDir(QString::fromLocal8Bit(argv[3])).absolutePath()))
        return 1;
    return 0;
}
