/*
 * Checks how action records travel between ActionData and JSON: three readers (the ActionData
 * constructor, Utilities::QJsonObjectToActionData used for paste, and ProfileDataToActionDataList
 * over a page manifest) and one writer, Utilities::getActionDataObject, plus PluginData's reading
 * of a plugin manifest. The helpers map a key name to its member and a reader name to a call, so
 * one data table can drive all three readers. Round-trip tests pass objects through JSON text, as
 * stored files and the clipboard do. Wrong types, missing keys and malformed manifests each pin
 * down which default a reader falls back to.
 */
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

#include "OVCommon/src/ovdatatypes.h"
#include "OVCommon/src/utilities.h"

namespace {

// Actions of these two kinds are the only ones whose nested item list is written; the match is
// case-sensitive.
const QString kRoutine = "com.nevric.orvane.multiactions.routine";
const QString kRandom = "com.nevric.orvane.multiactions.random";

// Input that is not a JSON object parses to an empty object.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The member of the same name as an action JSON key, as a JSON value.
QJsonValue member(const ActionData &action, const QString &key)
{
    // Each member converts implicitly to a QJsonValue, so a read value can be compared with what a
    // data table put in.
    if (key == "coordinates") return action.coordinates;
    if (key == "ActionID") return action.ActionID;
    if (key == "Actions") return action.Actions;
    if (key == "Icon") return action.Icon;
    if (key == "Name") return action.Name;
    if (key == "PropertyInspectorPath") return action.PropertyInspectorPath;
    if (key == "Settings") return action.Settings;
    if (key == "State") return action.State;
    if (key == "States") return action.States;
    if (key == "Controller") return action.Controller;
    if (key == "Controllers") return action.Controllers;
    if (key == "SupportedInMultiActions") return action.SupportedInMultiActions;
    if (key == "OnlySupportedInMultiActions") return action.OnlySupportedInMultiActions;
    if (key == "Tooltip") return action.Tooltip;
    if (key == "UUID") return action.UUID;
    if (key == "DisableCaching") return action.DisableCaching;
    if (key == "VisibleInActionsList") return action.VisibleInActionsList;
    if (key == "UserTitleEnabled") return action.UserTitleEnabled;
    if (key == "setTitleString") return action.setTitleString;
    if (key == "setImageString") return action.setImageString;
    // An unknown key aborts the run, so a misspelled key in a table cannot pass by comparing two
    // defaults.
    qFatal("unknown action key %s", qPrintable(key));
    // Never reached, since qFatal does not return; it only satisfies the return type.
    return {};
}

ProfileData profileWith(const QJsonDocument &manifest)
{
    // The name and paths are fixed; the tests vary only the manifest document.
    return ProfileData("P.ovProfile", "/profiles/P.ovProfile",
                       "/profiles/P.ovProfile/manifest.json", manifest);
}

// The one record a manifest holding `action` at position "3,1" gives.
ActionData readFromManifest(const QJsonObject &action)
{
    const QJsonObject manifest{{"Actions", QJsonObject{{"3,1", action}}}};
    const QList<ActionData> list = ProfileDataToActionDataList(profileWith(QJsonDocument(manifest)));
    // value(0) gives a default-constructed record when the manifest yields none.
    return list.value(0);
}

ActionData readWith(const QString &reader, const QJsonObject &object)
{
    if (reader == "constructor")
        return ActionData(object);
    if (reader == "paste")
        return Utilities::QJsonObjectToActionData(object);
    // Any reader name other than the two above means reading through a page manifest.
    return readFromManifest(object);
}

// Through text, as the clipboard and manifest files carry it.
QJsonObject throughText(const QJsonObject &object)
{
    // Writing and parsing back puts the object through the same text form the files and clipboard
    // carry.
    return parse(QJsonDocument(object).toJson());
}

QJsonArray multiActionItems()
{
    return QJsonArray{
        QJsonObject{{"ActionID", "item-1"}, {"UUID", "com.nevric.orvane.system.hotkey"}},
        QJsonObject{{"ActionID", "item-2"}, {"UUID", "com.x.plugin.action"}}};
}

QJsonArray twoStates()
{
    // FontSize is text in one state and a number in the other, so States must come back as stored,
    // whatever its inner types.
    return QJsonArray{QJsonObject{{"Image", "Images/a.png"}, {"FontSize", "8"}},
                      QJsonObject{{"Image", "Images/b.png"}, {"FontSize", 12}}};
}

} // namespace

class TestActionJson : public QObject
{
    Q_OBJECT

private slots:
    void constructorAndPasteDiffer();
    void keysRead_data();
    void keysRead();
    void wrongTypes_data();
    void wrongTypes();
    void keysWritten_data();
    void keysWritten();
    void roundTrip_data();
    void roundTrip();
    void profileActions_data();
    void profileActions();
    void pluginWindowSizeAndVersion_data();
    void pluginWindowSizeAndVersion();
    void pluginManifest();
};

void TestActionJson::constructorAndPasteDiffer()
{
    // The same object is given to the constructor and to the paste reader.
    const QJsonObject object{{"State", 2}, {"Controller", "Knob"}, {"UUID", "x"}};

    const ActionData dropped(object);
    QCOMPARE(dropped.UUID, QString("x"));
    // The constructor does not read State or Controller, so both keep their defaults despite being
    // present.
    QCOMPARE(dropped.State, 0);
    QCOMPARE(dropped.Controller, QString());

    const ActionData pasted = Utilities::QJsonObjectToActionData(object);
    QCOMPARE(pasted.UUID, QString("x"));
    // The paste reader takes both keys the constructor drops.
    QCOMPARE(pasted.State, 2);
    QCOMPARE(pasted.Controller, QString("Knob"));
}

// Which reader takes which key; a key not read leaves the member at its default.
void TestActionJson::keysRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("byConstructor");
    QTest::addColumn<bool>("byPaste");
    QTest::addColumn<bool>("byManifest");

    // The key doubles as the row's name, so a failure names the key.
    const auto row = [](const char *key, const QJsonValue &value, bool ctor, bool paste,
                        bool manifest) {
        QTest::newRow(key) << QString(key) << value << ctor << paste << manifest;
    };
    // The manifest reader takes a position only from the member's name, never from a coordinates
    // key.
    row("coordinates", "9,9", true, false, false);
    row("ActionID", "ab12-cd", true, true, true);
    row("Actions", multiActionItems(), true, true, true);
    row("Icon", "icon.png", true, false, false);
    row("Name", "Open", true, true, true);
    row("PropertyInspectorPath", "pi.html", true, false, false);
    row("Settings", QJsonObject{{"path", "/tmp/a"}}, true, true, true);
    row("State", 1, false, true, true);
    row("States", twoStates(), true, true, true);
    row("Controller", "Knob", false, true, false);
    row("Controllers", QJsonArray{"Keypad", "Knob"}, true, false, false);
    row("SupportedInMultiActions", false, true, false, false);
    row("OnlySupportedInMultiActions", true, true, false, false);
    row("Tooltip", "tip", true, false, false);
    row("UUID", "com.x.plugin.action", true, true, true);
    row("DisableCaching", true, true, false, false);
    row("VisibleInActionsList", false, true, false, false);
    row("UserTitleEnabled", false, true, false, false);
    row("setTitleString", "42", true, false, true);
    row("setImageString", "data:image/png;base64,AA==", true, false, true);
}

void TestActionJson::keysRead()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, byConstructor);
    QFETCH(bool, byPaste);
    QFETCH(bool, byManifest);

    // The object holds only the key under test, so every other member stays at its default.
    const QJsonObject object{{key, value}};
    // The default is taken from a default-constructed record, so each row needs no default value
    // of its own.
    const QJsonValue unchanged = member(ActionData(), key);

    QCOMPARE(member(ActionData(object), key), byConstructor ? value : unchanged);
    QCOMPARE(member(Utilities::QJsonObjectToActionData(object), key),
             byPaste ? value : unchanged);

    const ActionData stored = readFromManifest(object);
    // The manifest reader always sets "3,1" from the member name readFromManifest uses, so the
    // key's own value is not checked.
    if (key == "coordinates")
        QCOMPARE(stored.coordinates, QString("3,1")); // from the member name only
    else
        QCOMPARE(member(stored, key), byManifest ? value : unchanged);
}

// A present key of the wrong type reads as the type's empty value, even
// where the default is something else.
void TestActionJson::wrongTypes_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");

    // A text where a flag belongs reads as false, while an absent flag keeps its default of true,
    // as the next row shows.
    QTest::newRow("flag as text") << "constructor" << QByteArray(R"({"SupportedInMultiActions":"yes"})")
                                  << "SupportedInMultiActions" << QJsonValue(false);
    QTest::newRow("flag absent") << "constructor" << QByteArray(R"({"UUID":"x"})")
                                 << "SupportedInMultiActions" << QJsonValue(true);
    QTest::newRow("flag null") << "constructor" << QByteArray(R"({"UserTitleEnabled":null})")
                               << "UserTitleEnabled" << QJsonValue(false);
    // A number where a position belongs reads as an empty string, not as the default position.
    QTest::newRow("position as number") << "constructor" << QByteArray(R"({"coordinates":5})")
                                        << "coordinates" << QJsonValue("");
    QTest::newRow("settings as array") << "constructor" << QByteArray(R"({"Settings":[1]})")
                                       << "Settings" << QJsonValue(QJsonObject());
    // Text that looks like a number is not converted.
    QTest::newRow("pasted state as text") << "paste" << QByteArray(R"({"State":"2"})")
                                          << "State" << QJsonValue(0);
    // JSON numbers parse as doubles, so the reader must take 2.0 as 2 while turning a fractional
    // 1.5 into 0.
    QTest::newRow("pasted fractional state") << "paste" << QByteArray(R"({"State":1.5})")
                                             << "State" << QJsonValue(0);
    QTest::newRow("pasted state written as 2.0") << "paste" << QByteArray(R"({"State":2.0})")
                                                << "State" << QJsonValue(2);
    QTest::newRow("stored state as text") << "manifest" << QByteArray(R"({"State":"1","UUID":"x"})")
                                          << "State" << QJsonValue(0);
    // A UUID that is a number reads as an empty string.
    QTest::newRow("stored UUID as number") << "manifest" << QByteArray(R"({"UUID":7})")
                                           << "UUID" << QJsonValue("");
}

void TestActionJson::wrongTypes()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);

    QCOMPARE(member(readWith(reader, parse(json)), key), expected);
}

void TestActionJson::keysWritten_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("writesItems");

    // Only the two exact multi-action UUIDs add the nested item list; an upper-cased UUID or an
    // empty one does not.
    QTest::newRow("routine") << kRoutine << true;
    QTest::newRow("random") << kRandom << true;
    QTest::newRow("plugin action") << "com.x.plugin.action" << false;
    QTest::newRow("multi-action in other case") << kRandom.toUpper() << false;
    QTest::newRow("no action") << "" << false;
}

void TestActionJson::keysWritten()
{
    QFETCH(QString, uuid);
    QFETCH(bool, writesItems);

    // Every member set, so that anything written beyond the stored keys shows.
    ActionData action(4, 2, "ab12-cd", multiActionItems(), "icon.png", "Name",
                      "pi.html", 1, twoStates(), QJsonArray{"Keypad"}, false, true, "tip", uuid,
                      true, false, false);
    action.Settings = QJsonObject{{"k", 1}};
    action.Controller = "Keypad";
    action.setTitleString = "t";
    action.setImageString = "i";

    const QJsonObject object = Utilities::getActionDataObject(action);

    // The exact set of written keys: position, icon, tooltip, controllers, flags and the title and
    // image strings are never written, even when set.
    QSet<QString> expected{"ActionID", "Name", "Settings", "State", "States", "Controller",
                           "UUID"};
    if (writesItems)
        expected.insert("Actions");
    const QStringList keys = object.keys();
    // Comparing sets makes the check independent of key order.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()), expected);
    // State must be written as a number, not as text.
    QVERIFY(object.value("State").isDouble());
    if (writesItems)
        QCOMPARE(object.value("Actions").toArray(), multiActionItems());
}

void TestActionJson::roundTrip_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonArray>("items");

    QTest::newRow("plugin action") << "com.x.plugin.action" << QJsonArray();
    QTest::newRow("routine") << kRoutine << multiActionItems();
    QTest::newRow("random") << kRandom << multiActionItems();
}

// Copy and paste, and storing and loading a page, through JSON text.
void TestActionJson::roundTrip()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonArray, items);

    // The nested items are empty except for the two multi-action kinds.
    ActionData action(3, 1, "ab12-cd", items, "icon.png", "Open", "pi.html", 1, twoStates());
    action.UUID = uuid;
    action.Settings = QJsonObject{{"path", "/tmp/a"}, {"n", 2}};
    action.Controller = "Knob";
    const QJsonObject written = Utilities::getActionDataObject(action);

    const ActionData pasted = Utilities::QJsonObjectToActionData(throughText(written));
    QCOMPARE(pasted.ActionID, action.ActionID);
    QCOMPARE(pasted.Name, action.Name);
    QCOMPARE(pasted.Settings, action.Settings);
    QCOMPARE(pasted.State, 1);
    QCOMPARE(pasted.States, action.States);
    QCOMPARE(pasted.Controller, QString("Knob"));
    QCOMPARE(pasted.UUID, uuid);
    QCOMPARE(pasted.Actions, items);
    // The paste reader does not read a position, so the pasted record keeps the default "-1,-1".
    QCOMPARE(pasted.coordinates, QString("-1,-1"));
    // Icon is not written, so it cannot come back.
    QVERIFY(pasted.Icon.isEmpty());

    // A page manifest keys the action by its position; its reader takes the
    // position from there and does not read the controller back.
    const QJsonObject manifest{{"Actions", QJsonObject{{action.coordinates, written}}}};
    const QList<ActionData> loaded =
        ProfileDataToActionDataList(profileWith(QJsonDocument(throughText(manifest))));
    // One member in Actions gives exactly one record.
    QCOMPARE(loaded.size(), 1);
    const ActionData &stored = loaded.first();
    QCOMPARE(stored.coordinates, QString("3,1"));
    QCOMPARE(stored.ActionID, action.ActionID);
    QCOMPARE(stored.Name, action.Name);
    QCOMPARE(stored.Settings, action.Settings);
    QCOMPARE(stored.State, 1);
    QCOMPARE(stored.States, action.States);
    QCOMPARE(stored.UUID, uuid);
    QCOMPARE(stored.Actions, items);
    // The stored manifest carries a Controller key, but this reader drops it.
    QVERIFY(stored.Controller.isEmpty());
}

void TestActionJson::profileActions_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QStringList>("expected"); // "coordinates|UUID" per record

    // An empty document, an array document, a missing Actions key or Actions given as an array all
    // yield no records.
    QTest::newRow("empty document") << QByteArray() << QStringList();
    QTest::newRow("array document") << QByteArray("[1,2]") << QStringList();
    QTest::newRow("no Actions") << QByteArray(R"({"Name":"Page"})") << QStringList();
    QTest::newRow("Actions as array")
        << QByteArray(R"({"Actions":[{"UUID":"x"}]})") << QStringList();
    // An empty object member still yields a record, but with the default position and an empty
    // UUID, and records follow the key order, so "0,1" comes before "1,0".
    QTest::newRow("action and empty member")
        << QByteArray(R"({"Actions":{"1,0":{},"0,1":{"UUID":"x","ActionID":"a"}}})")
        << QStringList{"0,1|x", "-1,-1|"};
    // Members that are not objects also yield one default record each.
    QTest::newRow("member not an object")
        << QByteArray(R"({"Actions":{"0,0":"x","1,0":[1]}})")
        << QStringList{"-1,-1|", "-1,-1|"};
    // Keys sort as text, so "10,0" comes between "0,0" and "2,0".
    QTest::newRow("text order of positions")
        << QByteArray(R"({"Actions":{"2,0":{"UUID":"a"},"10,0":{"UUID":"b"},"0,0":{"UUID":"c"}}})")
        << QStringList{"0,0|c", "10,0|b", "2,0|a"};
}

void TestActionJson::profileActions()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QStringList, expected);

    QStringList records;
    // Each record is written as position and UUID joined by a bar, in reading order.
    for (const ActionData &action :
         ProfileDataToActionDataList(profileWith(QJsonDocument::fromJson(manifest))))
        records << action.coordinates + "|" + action.UUID;
    QCOMPARE(records, expected);
}

void TestActionJson::pluginWindowSizeAndVersion_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("sdkVersion");

    // An absent size gives the default 500 by 560 and an absent version gives 2.
    QTest::newRow("empty manifest") << QByteArray("{}") << QSize(500, 560) << 2;
    QTest::newRow("pair") << QByteArray(R"({"DefaultWindowSize":[800,600]})") << QSize(800, 600)
                          << 2;
    // Only an array of exactly two elements sets the size; one or three elements, or text, keep
    // the default.
    QTest::newRow("one element") << QByteArray(R"({"DefaultWindowSize":[800]})")
                                 << QSize(500, 560) << 2;
    QTest::newRow("three elements") << QByteArray(R"({"DefaultWindowSize":[800,600,1]})")
                                    << QSize(500, 560) << 2;
    QTest::newRow("size as text") << QByteArray(R"({"DefaultWindowSize":"800x600"})")
                                  << QSize(500, 560) << 2;
    // A pair of texts is accepted as the array but each text reads as 0, giving 0 by 0.
    QTest::newRow("pair of texts") << QByteArray(R"({"DefaultWindowSize":["800","600"]})")
                                   << QSize(0, 0) << 2;
    QTest::newRow("version 3") << QByteArray(R"({"SDKVersion":3})") << QSize(500, 560) << 3;
    // A version written as text reads as 0, not as the default 2.
    QTest::newRow("version as text") << QByteArray(R"({"SDKVersion":"3"})") << QSize(500, 560)
                                     << 0;
}

void TestActionJson::pluginWindowSizeAndVersion()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QSize, size);
    QFETCH(int, sdkVersion);

    const PluginData plugin(parse(manifest));
    QCOMPARE(plugin.DefaultWindowSize, size);
    QCOMPARE(plugin.SDKVersion, sdkVersion);
}

void TestActionJson::pluginManifest()
{
    // The second entry of Actions is not an object, and the State, Controller and DeviceType
    // values have types or keys the reader ignores.
    const QJsonObject manifest = parse(R"({
        "Actions": [
            {"UUID": "com.x.plugin.a", "Name": "A", "Icon": "a", "Tooltip": "tip",
             "Controllers": ["Keypad", "Knob"], "SupportedInMultiActions": false,
             "State": 1, "Controller": "Knob"},
            "not an object"
        ],
        "Author": "X", "Category": "Tools", "CategoryIcon": "c", "CodePath": "bin/p",
        "CodePathMac": "p.app", "CodePathWin": "p.exe", "Description": "d",
        "Icon": "i", "Name": "Plugin", "PropertyInspectorPath": "pi.html",
        "URL": "https://example.invalid", "Version": "1.2",
        "Profiles": {"Name": "Prof", "DeviceType": 3, "Readonly": true},
        "OS": [{"Platform": "windows", "MinimumVersion": "10"}, {"Platform": "mac"}],
        "Software": {"MinimumVersion": "2.0"},
        "ApplicationsToMonitor": {"mac": ["com.a"], "windows": ["a.exe", 5]},
        "PrivateAPI": true
    })");

    const PluginData plugin(manifest);
    // The non-object entry still counts as an action.
    QCOMPARE(plugin.Actions.size(), 2);
    const ActionData &offered = plugin.Actions.at(0);
    QCOMPARE(offered.UUID, QString("com.x.plugin.a"));
    QCOMPARE(offered.Icon, QString("a"));
    QCOMPARE(offered.Tooltip, QString("tip"));
    QCOMPARE(offered.Controllers, QJsonArray({"Keypad", "Knob"}));
    QVERIFY(!offered.SupportedInMultiActions);
    // Actions in a plugin manifest are read as the constructor reads them, so State and Controller
    // keep their defaults.
    QCOMPARE(offered.State, 0);
    QVERIFY(offered.Controller.isEmpty());
    // The non-object entry becomes a default record with empty UUID and position "-1,-1".
    QVERIFY(plugin.Actions.at(1).UUID.isEmpty());
    QCOMPARE(plugin.Actions.at(1).coordinates, QString("-1,-1"));

    QCOMPARE(plugin.Author, QString("X"));
    QCOMPARE(plugin.CodePathWin, QString("p.exe"));
    QCOMPARE(plugin.Name, QString("Plugin"));
    QCOMPARE(plugin.PropertyInspectorPath, QString("pi.html"));
    QCOMPARE(plugin.Version, QString("1.2"));
    QCOMPARE(plugin.Profiles.Name, QString("Prof"));
    // DeviceType given as a number reads as an empty string.
    QCOMPARE(plugin.Profiles.DeviceType, QString());
    QVERIFY(plugin.Profiles.Readonly);
    // Absent from Profiles, this flag stays false.
    QVERIFY(!plugin.Profiles.DontAutoSwitchWhenInstalled);
    QCOMPARE(plugin.OS.size(), 2);
    QCOMPARE(plugin.OS.at(0).MinimumVersion, QString("10"));
    QCOMPARE(plugin.OS.at(1).Platform, QString("mac"));
    // An OS entry without MinimumVersion reads it as empty.
    QVERIFY(plugin.OS.at(1).MinimumVersion.isEmpty());
    QCOMPARE(plugin.Software.MinimumVersion, QString("2.0"));
    QCOMPARE(plugin.ApplicationsToMonitor.mac, QStringList{"com.a"});
    // The non-text entry 5 becomes an empty string but keeps its place in the list.
    QCOMPARE(plugin.ApplicationsToMonitor.windows, (QStringList{"a.exe", ""}));
    QVERIFY(plugin.PrivateAPI);
    // These two are not read from the manifest, so they stay empty.
    QVERIFY(plugin.pluginName.isEmpty());
    QVERIFY(plugin.pluginDirPath.isEmpty());

    // "Profiles" as an array gives nothing.
    const PluginData noProfiles(parse(R"({"Profiles":[{"Name":"Prof"}]})"));
    QVERIFY(noProfiles.Profiles.Name.isEmpty());

    // Braces make this an object; with parentheses the line would declare a function.
    const PluginData empty{QJsonObject()};
    QVERIFY(empty.Actions.isEmpty());
    QVERIFY(empty.Name.isEmpty());
    QVERIFY(empty.CodePath.isEmpty());
    QVERIFY(empty.Profiles.Name.isEmpty());
    // Every field of a plugin read from an empty object is empty or false.
    QVERIFY(!empty.PrivateAPI);
    QVERIFY(empty.OS.isEmpty());
    QVERIFY(empty.ApplicationsToMonitor.mac.isEmpty());
}

QTEST_MAIN(TestActionJson)
#include "tst_actionjson.moc"
