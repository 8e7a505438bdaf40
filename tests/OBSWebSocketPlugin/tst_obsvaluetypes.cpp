/*
 * Unit tests for the plugin's value types, which wrap obs-websocket request responses or bare JSON
 * objects. Helpers build response messages around a responseData object, parse bare objects, and
 * fill a fixed scene item table. describe flattens that table into one string per entry, so a
 * whole table can be compared in a single check. The slots cover parsing of well-formed responses,
 * defaults for malformed or wrongly typed input, int range limits, and setters that replace stored
 * JSON. They also cover the OBSScenes item table's insert, remove, rename and lookup operations,
 * each of which must leave the scene list data unchanged.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include "OBSWebSocketPlugin/obsinput.h"
#include "OBSWebSocketPlugin/obsoutputstatechanged.h"
#include "OBSWebSocketPlugin/obsoutputstatus.h"
#include "OBSWebSocketPlugin/obsprofile.h"
#include "OBSWebSocketPlugin/obssceneitem.h"
#include "OBSWebSocketPlugin/obsscenes.h"
#include "OBSWebSocketPlugin/obsstats.h"
#include "OBSWebSocketPlugin/obstransition.h"
#include "OBSWebSocketPlugin/obsversion.h"
#include "OBSWebSocketPlugin/obsvolumeinfo.h"

namespace {

// A successful request response as obs-websocket 5 sends it.
QString responseText(const char *requestType, const char *responseData)
{
    // The two raw pieces join into one template. A single arg call fills %1 with the request type
    // and %2 with responseData verbatim, so callers must pass valid JSON text or the whole message
    // fails to parse.
    return QString(R"({"op":7,"d":{"requestType":"%1","requestId":"7f3e9a10",)"
                   R"("requestStatus":{"result":true,"code":100},"responseData":%2}})")
        .arg(QLatin1String(requestType), QLatin1String(responseData));
}

QJsonObject objectOf(const char *json)
{
    // Broken JSON or a top-level array gives an empty QJsonObject here, because
    // QJsonDocument::object() returns an empty object for any document that is not an object.
    return QJsonDocument::fromJson(json).object();
}

OBSSceneItem item(const QString &sourceName, int id, const QString &groupName = QString())
{
    OBSSceneItem item;
    item.setSourceName(sourceName);
    item.setSceneItemId(id);
    // A group name is set only when one is given, so ungrouped items keep the default empty
    // groupName and describe prints no " in" suffix for them.
    if (!groupName.isEmpty())
        item.setGroupName(groupName);
    return item;
}

// Items of Overlay sit in Main and, as a stray copy, in Break; the scene Main
// is also a source in Break; Intro holds the first two entries.
OBSScenes sceneTable()
{
    // The scene list lists only Main, and the item table below is filled separately from it, so
    // Intro and Break get items without being listed scenes.
    OBSScenes scenes(responseText("GetSceneList", R"({"currentProgramSceneName":"Main",)"
                                                  R"("scenes":[{"sceneName":"Main"}]})"));
    // None of these items has a scene name set. The expected tables carry no "[sceneName ...]"
    // suffix, which shows that insertSceneItem records the target scene in each item.
    scenes.insertSceneItem("Intro", item("Camera", 1));
    scenes.insertSceneItem("Intro", item("Title", 2));
    scenes.insertSceneItem("Main", item("Camera", 1));
    scenes.insertSceneItem("Main", item("Mic", 2));
    OBSSceneItem group = item("Overlay", 3);
    group.setIsGroup(true);
    scenes.insertSceneItem("Main", group);
    scenes.insertSceneItem("Main", item("Logo", 4, "Overlay"));
    // Break holds the scene Main as a source with id 1, so renaming the scene Main must rename
    // this entry too.
    scenes.insertSceneItem("Break", item("Main", 1));
    scenes.insertSceneItem("Break", item("Logo", 2, "Overlay"));
    // Ticker is inserted after Break's Overlay member, so groupSceneItemList("Overlay") is
    // expected to give Main/Logo, Break/Logo, Main/Ticker, in insertion order rather than grouped
    // by scene.
    scenes.insertSceneItem("Main", item("Ticker", 5, "Overlay"));
    scenes.insertSceneItem("Break", item("Mic", 3));
    return scenes;
}

// Every entry as "scene: source #id", with the group and a scene name that
// disagrees with the entry's scene, read scene by scene in table order.
QStringList describe(const OBSScenes &scenes)
{
    QStringList lines;
    // Show is in the fixed list only so that a scene renamed to Show prints after Break. Scenes
    // missing from this list, such as Outro, are never printed.
    for (const QString &scene : QStringList{"Intro", "Main", "Break", "Show"}) {
        for (const OBSSceneItem &entry : scenes.sceneItemList(scene)) {
            // The first arg call fills %1 and %2 with the strings, and the second fills the
            // remaining %3 with the id.
            QString line = QString("%1: %2 #%3").arg(scene, entry.sourceName()).arg(entry.sceneItemId());
            if (!entry.groupName().isEmpty())
                line += " in " + entry.groupName();
            // The suffix shows only when an item's stored scene name differs from the scene it was
            // listed under. This is how the tests prove that the table keeps scene names in step.
            if (entry.sceneName() != scene)
                line += " [sceneName " + entry.sceneName() + "]";
            lines << line;
        }
    }
    return lines;
}

// describe(sceneTable()) as built. The _data rows edit it by position: 0–1 Intro, 2–6 Main
// (Overlay at 4, its members at 5 and 6), 7–9 Break (Break's Overlay member at 8).
const QStringList tableAsFilled = {
    "Intro: Camera #1", "Intro: Title #2",
    "Main: Camera #1", "Main: Mic #2", "Main: Overlay #3", "Main: Logo #4 in Overlay",
    "Main: Ticker #5 in Overlay",
    "Break: Main #1", "Break: Logo #2 in Overlay", "Break: Mic #3"};

} // namespace

// Qt Test suite for the value types. Each slot ending in _data supplies rows that the slot of the
// same name without the suffix runs once per row.
class TestOBSValueTypes : public QObject
{
    Q_OBJECT

private slots:
    void nonMessageTextsGiveDefaults_data();
    void nonMessageTextsGiveDefaults();
    void stats();
    void version();
    void sceneListAndTransitions();
    void profilesAndVolume();
    void outputStatus_data();
    void outputStatus();
    void integerReads_data();
    void integerReads();
    void wrongTypesGiveDefaults();
    void sceneItemFromServer();
    void setters();
    void sceneTableOperations_data();
    void sceneTableOperations();
    void sceneTableLookups();
};

void TestOBSValueTypes::nonMessageTextsGiveDefaults_data()
{
    // Every row is text that is not a response carrying a responseData object, so every class must
    // fall back to its defaults.
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    // A bare string that is not JSON at all.
    QTest::newRow("request identifier") << "a3f1c6e2-4b7d-4e55-9a0e-2f1c3d4e5f60";
    // Truncated JSON that QJsonDocument cannot parse.
    QTest::newRow("not JSON") << "{\"op\":7,\"d\":";
    QTest::newRow("array") << "[{\"responseData\":{\"outputActive\":true}}]";
    // A failed request whose message has no responseData key.
    QTest::newRow("failed request") << R"({"op":7,"d":{"requestType":"GetStats",)"
                                       R"("requestStatus":{"result":false,"code":604}}})";
    // "d" holds a string, so no object can be read from it.
    QTest::newRow("d is text") << R"({"op":7,"d":"responseData"})";
    QTest::newRow("responseData is array")
        << R"({"op":7,"d":{"responseData":[{"outputActive":true}]}})";
    // The fields sit at the top level instead of under d.responseData, and they must not be picked
    // up from there.
    QTest::newRow("data at top level") << R"({"outputActive":true,"rpcVersion":1})";
}

void TestOBSValueTypes::nonMessageTextsGiveDefaults()
{
    QFETCH(QString, text);

    // Each class is built from the same text, and every accessor must return its type's default:
    // false, 0, 0.0 or an empty list.
    QVERIFY(!OBSOutputStatus(text).outputActive());
    QCOMPARE(OBSOutputStatus(text).outputBytes(), 0);
    QVERIFY(!OBSOutputStateChanged(text).outputActive());
    QCOMPARE(OBSVersion(text).rpcVersion(), 0.0);
    QVERIFY(OBSVersion(text).availableRequests().isEmpty());
    QVERIFY(OBSScenes(text).scenes().isEmpty());
    QVERIFY(OBSScenes(text).getScenesData().isEmpty());
    QCOMPARE(OBSStats(text).activeFps(), 0.0);
    QVERIFY(OBSTransition(text).transitions().isEmpty());
    QVERIFY(OBSProfile(text).profiles().isEmpty());
    QCOMPARE(OBSVolumeInfo(text).inputVolumeDb(), 0.0);
}

void TestOBSValueTypes::stats()
{
    const OBSStats stats(responseText("GetStats", R"({
        "cpuUsage": 3.25, "memoryUsage": 512.5, "availableDiskSpace": 102400.75,
        "activeFps": 60.0000024, "averageFrameRenderTime": 0.912,
        "renderSkippedFrames": 3, "renderTotalFrames": 123456,
        "outputSkippedFrames": 1, "outputTotalFrames": 120000,
        "webSocketSessionIncomingMessages": 42, "webSocketSessionOutgoingMessages": 43})"));

    QCOMPARE(stats.cpuUsage(), 3.25);
    QCOMPARE(stats.memoryUsage(), 512.5);
    QCOMPARE(stats.availableDiskSpace(), 102400.75);
    // QCOMPARE compares doubles fuzzily, so this checks that the many-digit JSON number comes back
    // as the same double.
    QCOMPARE(stats.activeFps(), 60.0000024);
    QCOMPARE(stats.averageFrameRenderTime(), 0.912);
    // Frame and message counts are JSON integers and are read back as int.
    QCOMPARE(stats.renderSkippedFrames(), 3);
    QCOMPARE(stats.renderTotalFrames(), 123456);
    QCOMPARE(stats.outputSkippedFrames(), 1);
    QCOMPARE(stats.outputTotalFrames(), 120000);
    QCOMPARE(stats.webSocketSessionIncomingMessages(), 42);
    QCOMPARE(stats.webSocketSessionOutgoingMessages(), 43);
}

void TestOBSValueTypes::version()
{
    const OBSVersion version(responseText("GetVersion", R"({
        "obsVersion": "30.0.2", "obsWebSocketVersion": "5.3.3", "rpcVersion": 1,
        "availableRequests": ["GetVersion", "GetStats", "GetSceneList"],
        "supportedImageFormats": ["bmp", "jpeg", "png"],
        "platform": "ubuntu", "platformDescription": "Ubuntu 22.04.3 LTS"})"));

    QCOMPARE(version.obsVersion(), QString("30.0.2"));
    // The obsWebSocketVersion key is read through pluginVersion().
    QCOMPARE(version.pluginVersion(), QString("5.3.3"));
    // The JSON integer 1 is read as the double 1.0.
    QCOMPARE(version.rpcVersion(), 1.0);
    QCOMPARE(version.availableRequests(), QList<QString>({"GetVersion", "GetStats", "GetSceneList"}));
    QCOMPARE(version.supportedImageFormats(), QList<QString>({"bmp", "jpeg", "png"}));
    QCOMPARE(version.platform(), QString("ubuntu"));
    QCOMPARE(version.platformDescription(), QString("Ubuntu 22.04.3 LTS"));
}

void TestOBSValueTypes::sceneListAndTransitions()
{
    // Outside studio mode the preview scene is null; OBS lists scenes last first.
    const OBSScenes scenes(responseText("GetSceneList", R"({
        "currentProgramSceneName": "Main", "currentPreviewSceneName": null,
        "scenes": [{"sceneIndex": 2, "sceneName": "Intro"}, {"sceneIndex": 1, "sceneName": "Main"},
                   {"sceneIndex": 0, "sceneName": "Break"}]})"));
    QCOMPARE(scenes.currentProgramSceneName(), QString("Main"));
    // A JSON null preview name reads as a null QString.
    QCOMPARE(scenes.currentPreviewSceneName(), QString());
    QStringList names;
    for (const QJsonValue &scene : scenes.scenes())
        names << scene.toObject().value("sceneName").toString();
    // Scenes are kept in the order sent, not sorted by sceneIndex.
    QCOMPARE(names, QStringList({"Intro", "Main", "Break"}));
    // Parsing a scene list does not fill the item table.
    QVERIFY(scenes.sceneItemList("Main").isEmpty());

    const OBSTransition transition(responseText("GetSceneTransitionList", R"({
        "currentSceneTransitionName": "Fade", "currentSceneTransitionKind": "fade_transition",
        "transitions": [
            {"transitionConfigurable": false, "transitionFixed": false,
             "transitionKind": "fade_transition", "transitionName": "Fade"},
            {"transitionConfigurable": false, "transitionFixed": true,
             "transitionKind": "cut_transition", "transitionName": "Cut"},
            "Stinger"]})"));
    QCOMPARE(transition.currentSceneTransitionName(), QString("Fade"));
    QCOMPARE(transition.currentSceneTransitionKind(), QString("fade_transition"));
    const QList<OBSTransitionSettings> list = transition.transitions();
    // The bare string "Stinger" still counts as an element, so the list has 3 entries rather than
    // 2.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].transitionName(), QString("Fade"));
    QVERIFY(!list[0].transitionFixed());
    QCOMPARE(list[1].transitionKind(), QString("cut_transition"));
    QVERIFY(list[1].transitionFixed());
    // A non-object element gives settings whose name is empty.
    QCOMPARE(list[2].transitionName(), QString());

    // OBSTransitionSettings is built straight from an object, not from a response.
    // transitionSettings stays a nested object.
    const OBSTransitionSettings current(objectOf(R"({
        "transitionName": "Swipe", "transitionKind": "swipe_transition", "transitionFixed": false,
        "transitionDuration": 700, "transitionConfigurable": true,
        "transitionSettings": {"direction": "left", "swipe_in": false}})"));
    QCOMPARE(current.transitionName(), QString("Swipe"));
    QCOMPARE(current.transitionDuration(), 700);
    QVERIFY(current.transitionConfigurable());
    QCOMPARE(current.transitionSettings().value("direction").toString(), QString("left"));
}

void TestOBSValueTypes::profilesAndVolume()
{
    const OBSProfile profile(responseText("GetProfileList", R"({
        "currentProfileName": "Streaming", "profiles": ["Untitled", "Streaming", 7, null]})"));
    QCOMPARE(profile.currentProfileName(), QString("Streaming"));
    // The number 7 and null become empty strings in their own positions, so the list keeps the
    // array's length of 4.
    QCOMPARE(profile.profiles(), QList<QString>({"Untitled", "Streaming", "", ""}));

    const OBSVolumeInfo volume(responseText("GetInputVolume",
                                            R"({"inputVolumeMul": 0.5, "inputVolumeDb": -6.02})"));
    QCOMPARE(volume.inputVolumeMul(), 0.5);
    QCOMPARE(volume.inputVolumeDb(), -6.02);

    // OBSOutputStateChanged also parses a request response, reading outputActive, outputState and
    // outputPath from responseData.
    const OBSOutputStateChanged changed(responseText("GetRecordStatus", R"({
        "outputActive": true, "outputState": "OBS_WEBSOCKET_OUTPUT_STARTED",
        "outputPath": "/home/me/Videos/2024-05-01 20-15-00.mkv"})"));
    QVERIFY(changed.outputActive());
    QCOMPARE(changed.outputState(), QString("OBS_WEBSOCKET_OUTPUT_STARTED"));
    QCOMPARE(changed.outputPath(), QString("/home/me/Videos/2024-05-01 20-15-00.mkv"));
}

void TestOBSValueTypes::outputStatus_data()
{
    // One column per accessor under test. Keys missing from a row's JSON are expected at their
    // default value.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<int>("duration");
    QTest::addColumn<double>("congestion");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("skippedFrames");
    QTest::addColumn<int>("totalFrames");

    // No outputPaused key here, so paused is expected to be false.
    QTest::newRow("stream") << responseText("GetStreamStatus", R"({
        "outputActive": true, "outputReconnecting": true, "outputTimecode": "00:10:05.123",
        "outputDuration": 605123, "outputCongestion": 0.25, "outputBytes": 123456789,
        "outputSkippedFrames": 4, "outputTotalFrames": 36307})")
                            << true << false << true << "00:10:05.123" << 605123 << 0.25
                            << 123456789 << 4 << 36307;
    // A recording past 2 GiB: the byte count no longer fits.
    QTest::newRow("record") << responseText("GetRecordStatus", R"({
        "outputActive": true, "outputPaused": true, "outputTimecode": "01:02:03.004",
        "outputDuration": 3723004, "outputBytes": 2147483648})")
                            << true << true << false << "01:02:03.004" << 3723004 << 0.0 << 0
                            << 0 << 0;
    // outputCongestion is the JSON integer 0, yet the accessor still yields the double 0.0.
    QTest::newRow("stopped stream") << responseText("GetStreamStatus", R"({
        "outputActive": false, "outputReconnecting": false, "outputTimecode": "00:00:00.000",
        "outputDuration": 0, "outputCongestion": 0, "outputBytes": 0,
        "outputSkippedFrames": 0, "outputTotalFrames": 0})")
                                    << false << false << false << "00:00:00.000" << 0 << 0.0
                                    << 0 << 0 << 0;
}

void TestOBSValueTypes::outputStatus()
{
    QFETCH(QString, text);
    const OBSOutputStatus status(text);

    // QTEST compares each value with the named column of the current row.
    QTEST(status.outputActive(), "active");
    QTEST(status.outputPaused(), "paused");
    QTEST(status.outputReconnecting(), "reconnecting");
    QTEST(status.outputTimecode(), "timecode");
    QTEST(status.outputDuration(), "duration");
    QTEST(status.outputCongestion(), "congestion");
    QTEST(status.outputBytes(), "bytes");
    QTEST(status.outputSkippedFrames(), "skippedFrames");
    QTEST(status.outputTotalFrames(), "totalFrames");
    // Status responses carry no outputPath key, so the path reads as empty for every row.
    QCOMPARE(status.outputPath(), QString());
}

void TestOBSValueTypes::integerReads_data()
{
    // Each value is spliced in raw as JSON text, so rows can hold numbers, strings, literals or
    // objects.
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("largest int") << "2147483647" << 2147483647;
    // 2147483648 is one past the int maximum. It reads as 0 and does not wrap to a negative
    // number.
    QTest::newRow("one past it") << "2147483648" << 0;
    // Written as -2147483647 - 1 because the literal 2147483648 has no int type, so negating it
    // would not give INT_MIN as an int.
    QTest::newRow("smallest int") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("one below it") << "-2147483649" << 0;
    // 2^64 is too large even for a 64-bit integer and still reads as 0.
    QTest::newRow("beyond 64 bits") << "18446744073709551616" << 0;
    QTest::newRow("huge") << "1e300" << 0;
    // A fraction reads as 0 and is not truncated to 12.
    QTest::newRow("fraction") << "12.5" << 0;
    // A whole number written with a decimal point is accepted as 12.
    QTest::newRow("whole number written with a point") << "12.0" << 12;
    // 1.5e3 is the whole number 1500, so exponent notation is accepted.
    QTest::newRow("exponent") << "1.5e3" << 1500;
    // A string holding digits is not converted to a number.
    QTest::newRow("text") << "\"12\"" << 0;
    QTest::newRow("true") << "true" << 0;
    QTest::newRow("null") << "null" << 0;
    QTest::newRow("object") << "{\"bytes\":12}" << 0;
}

void TestOBSValueTypes::integerReads()
{
    QFETCH(QString, value);
    QFETCH(int, expected);

    // The same value goes under three keys, so one row checks the same int reading in three
    // classes.
    const QByteArray data = "{\"outputBytes\":" + value.toUtf8() + ",\"sceneItemId\":"
                            + value.toUtf8() + ",\"renderTotalFrames\":" + value.toUtf8() + "}";
    QCOMPARE(OBSOutputStatus(responseText("GetRecordStatus", data.constData())).outputBytes(),
             expected);
    QCOMPARE(OBSStats(responseText("GetStats", data.constData())).renderTotalFrames(), expected);
    // OBSSceneItem reads the bare object, while the other two read it as a response's
    // responseData.
    QCOMPARE(OBSSceneItem(objectOf(data.constData())).sceneItemId(), expected);
}

void TestOBSValueTypes::wrongTypesGiveDefaults()
{
    // Each field has a JSON type other than the one its accessor reads, and every accessor must
    // return its default.
    const OBSSceneItem item(objectOf(R"({
        "inputKind": 5, "isGroup": "true", "sceneItemEnabled": 1, "sceneItemLocked": null,
        "sceneItemId": "3", "sceneItemIndex": [1], "sourceName": {"name": "Camera"},
        "sceneItemTransform": "none", "groupName": false})"));
    QCOMPARE(item.inputKind(), QString());
    // The string "true" is not taken as a boolean.
    QVERIFY(!item.isGroup());
    // The number 1 is not taken as true.
    QVERIFY(!item.sceneItemEnabled());
    QVERIFY(!item.sceneItemLocked());
    // The string "3" is not converted to 3.
    QCOMPARE(item.sceneItemId(), 0);
    QCOMPARE(item.sceneItemIndex(), 0);
    QCOMPARE(item.sourceName(), QString());
    QCOMPARE(item.groupName(), QString());
    // A string in place of the transform object gives a transform with empty data.
    QVERIFY(item.sceneItemTransform().getSceneItemTransformData().isEmpty());

    const OBSInput input(objectOf(R"({"inputSettings": [1, 2], "defaultInputSettings": "x",
                                      "inputMuted": "yes", "inputName": null})"));
    // An array where an object is expected gives an empty object.
    QVERIFY(input.inputSettings().isEmpty());
    QVERIFY(input.defaultInputSettings().isEmpty());
    QVERIFY(!input.inputMuted());
    QCOMPARE(input.inputName(), QString());

    // One response holds wrongly typed fields for several classes, since each class reads only its
    // own keys.
    const QString wrongLists = responseText("GetVersion", R"({
        "availableRequests": "GetStats", "supportedImageFormats": ["png", 1, {"f": "bmp"}],
        "rpcVersion": "1", "scenes": {"sceneName": "Main"}, "transitions": {"a": 1},
        "profiles": "Untitled"})");
    // A string where an array is expected gives an empty list.
    QVERIFY(OBSVersion(wrongLists).availableRequests().isEmpty());
    // Non-string array elements become empty strings in place, so the list keeps length 3.
    QCOMPARE(OBSVersion(wrongLists).supportedImageFormats(), QList<QString>({"png", "", ""}));
    // The string "1" is not read as a number.
    QCOMPARE(OBSVersion(wrongLists).rpcVersion(), 0.0);
    QVERIFY(OBSScenes(wrongLists).scenes().isEmpty());
    QVERIFY(OBSTransition(wrongLists).transitions().isEmpty());
    QVERIFY(OBSProfile(wrongLists).profiles().isEmpty());
}

void TestOBSValueTypes::sceneItemFromServer()
{
    // An input and a group as GetSceneItemList lists them; for inputs
    // "isGroup" is null, for groups "inputKind" is.
    const QJsonObject camera = objectOf(R"({
        "inputKind": "v4l2_input", "isGroup": null, "sceneItemBlendMode": "OBS_BLEND_NORMAL",
        "sceneItemEnabled": true, "sceneItemId": 3, "sceneItemIndex": 1, "sceneItemLocked": false,
        "sceneItemTransform": {"alignment": 5, "boundsType": "OBS_BOUNDS_NONE", "cropLeft": 0,
            "height": 540.0, "positionX": 960.0, "positionY": 0.0, "rotation": 0.0,
            "scaleX": 0.5, "scaleY": 0.5, "sourceHeight": 1080.0, "sourceWidth": 1920.0,
            "width": 960.0},
        "sourceName": "Camera", "sourceType": "OBS_SOURCE_TYPE_INPUT"})");
    const OBSSceneItem item(camera);
    QCOMPARE(item.inputKind(), QString("v4l2_input"));
    // A null isGroup, as sent for inputs, reads as false.
    QVERIFY(!item.isGroup());
    QCOMPARE(item.sceneItemBlendMode(), QString("OBS_BLEND_NORMAL"));
    QVERIFY(item.sceneItemEnabled());
    QCOMPARE(item.sceneItemId(), 3);
    QCOMPARE(item.sceneItemIndex(), 1);
    QVERIFY(!item.sceneItemLocked());
    QCOMPARE(item.sourceName(), QString("Camera"));
    QCOMPARE(item.sourceType(), QString("OBS_SOURCE_TYPE_INPUT"));
    // The server object has no scene name, so it stays empty outside the scene table.
    QCOMPARE(item.sceneName(), QString());
    QCOMPARE(item.sceneItemTransform().getSceneItemTransformData(),
             camera.value("sceneItemTransform").toObject());
    // The stored data equals the parsed object, with null values and every key kept.
    QCOMPARE(item.getSceneItemData(), camera);

    const OBSSceneItem group(objectOf(R"({"inputKind": null, "isGroup": true,
        "sceneItemId": 7, "sourceName": "Overlay", "sourceType": "OBS_SOURCE_TYPE_SCENE"})"));
    QVERIFY(group.isGroup());
    // A null inputKind, as sent for groups, reads as an empty string.
    QCOMPARE(group.inputKind(), QString());
    QCOMPARE(group.sourceType(), QString("OBS_SOURCE_TYPE_SCENE"));

    const OBSInput input(objectOf(R"({"inputName": "Mic/Aux", "inputKind": "pulse_input_capture",
        "unversionedInputKind": "pulse_input_capture", "inputSettings": {},
        "defaultInputSettings": {"device_id": "default"}})"));
    QCOMPARE(input.inputName(), QString("Mic/Aux"));
    QCOMPARE(input.inputKind(), QString("pulse_input_capture"));
    QCOMPARE(input.unversionedInputKind(), QString("pulse_input_capture"));
    QCOMPARE(input.defaultInputSettings().value("device_id").toString(), QString("default"));
    // With no inputMuted key, the input reads as not muted.
    QVERIFY(!input.inputMuted());
}

void TestOBSValueTypes::setters()
{
    // Setters replace the value whatever its type was.
    OBSOutputStatus status(responseText("GetRecordStatus",
                                        R"({"outputActive": "yes", "outputBytes": 2147483648})"));
    // This overwrites the string "yes" with a real boolean.
    status.setOutputActive(true);
    status.setOutputPaused(true);
    // INT_MAX fits, unlike the 2^31 that was parsed above.
    status.setOutputBytes(2147483647);
    status.setOutputCongestion(0.5);
    status.setOutputTimecode("00:00:01.000");
    QVERIFY(status.outputActive());
    QVERIFY(status.outputPaused());
    QCOMPARE(status.outputBytes(), 2147483647);
    QCOMPARE(status.outputCongestion(), 0.5);
    QCOMPARE(status.outputTimecode(), QString("00:00:01.000"));
    // setOutputStatus replaces the whole stored object, so outputActive, set just before, goes
    // back to false.
    status.setOutputStatus(objectOf(R"({"outputPath": "/tmp/a.mkv"})"));
    QVERIFY(!status.outputActive());
    QCOMPARE(status.outputPath(), QString("/tmp/a.mkv"));

    OBSSceneItem item;
    OBSSceneItemTransformInfo transform;
    transform.setSceneItemTransformData(objectOf(R"({"scaleX": 2.0})"));
    item.setSceneItemTransform(transform);
    item.setIsGroup(true);
    item.setSceneItemIndex(-1);
    item.setSourceType("OBS_SOURCE_TYPE_SCENE");
    // A default item starts with empty data, so its data holds exactly the four keys set. The
    // transform is stored as its nested object.
    QCOMPARE(item.getSceneItemData(),
             objectOf(R"({"sceneItemTransform": {"scaleX": 2.0}, "isGroup": true,
                          "sceneItemIndex": -1, "sourceType": "OBS_SOURCE_TYPE_SCENE"})"));
    // setSceneItemData replaces all fields, which drops isGroup.
    item.setSceneItemData(objectOf(R"({"sourceName": "Camera"})"));
    QCOMPARE(item.sourceName(), QString("Camera"));
    QVERIFY(!item.isGroup());

    OBSInput input(objectOf(R"({"inputName": "Mic"})"));
    input.setInputMuted(true);
    input.setInputSettings(objectOf(R"({"volume": 1})"));
    input.setInputName("Mic 2");
    // The setters write keys next to the existing inputName.
    QCOMPARE(input.getInputData(),
             objectOf(R"({"inputName": "Mic 2", "inputMuted": true, "inputSettings": {"volume": 1}})"));
    // An empty object clears every field.
    input.setInputData(QJsonObject());
    QCOMPARE(input.inputName(), QString());

    // The scene list's data and its item table are kept apart.
    OBSScenes scenes = sceneTable();
    // Changing the preview name and the scene array leaves the program name in place.
    scenes.setCurrentPreviewSceneName("Break");
    scenes.setScenes(QJsonArray({objectOf(R"({"sceneName": "Break"})")}));
    QCOMPARE(scenes.currentPreviewSceneName(), QString("Break"));
    QCOMPARE(scenes.currentProgramSceneName(), QString("Main"));
    QCOMPARE(scenes.scenes().size(), 1);
    // Clearing the scene data resets the program name but leaves every item table entry as filled.
    scenes.setScenesData(QJsonObject());
    QCOMPARE(scenes.currentProgramSceneName(), QString());
    QCOMPARE(describe(scenes), tableAsFilled);
}

void TestOBSValueTypes::sceneTableOperations_data()
{
    // operation picks the OBSScenes call, and first and second are its two arguments. expected is
    // the describe output afterwards.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("expected");

    // An empty operation matches no branch, so the table must stay exactly as filled.
    QTest::newRow("as filled") << "" << "" << "" << tableAsFilled;

    QStringList table = tableAsFilled;
    // The replacement has id 22. An existing Main/Mic is overwritten at its own position.
    table[3] = "Main: Mic #22";
    QTest::newRow("insert a listed source replaces it in place")
        << "insert" << "Main" << "Mic" << table;
    table = tableAsFilled;
    // A source new to Main goes after Main's last entry, Ticker.
    table.insert(7, "Main: Music #22");
    QTest::newRow("insert a new source appends it") << "insert" << "Main" << "Music" << table;
    table = tableAsFilled;
    // Mic exists in Main and Break, but Intro has none, so the new entry goes after Intro's Title.
    table.insert(2, "Intro: Mic #22");
    QTest::newRow("insert a source of another scene") << "insert" << "Intro" << "Mic" << table;
    table = tableAsFilled;
    // Source names are compared with case, so "mic" does not match Mic and is appended.
    table.insert(7, "Main: mic #22");
    QTest::newRow("insert compares case") << "insert" << "Main" << "mic" << table;

    table = tableAsFilled;
    table.removeAt(3);
    QTest::newRow("remove an item") << "removeItem" << "Main" << "Mic" << table;
    table = tableAsFilled;
    // Removing the group Overlay from Main also drops Logo and Ticker in Main, but Break's Overlay
    // member stays.
    table.remove(4, 3);
    QTest::newRow("remove a group with its items in that scene only")
        << "removeItem" << "Main" << "Overlay" << table;
    table = tableAsFilled;
    table.removeAt(0);
    QTest::newRow("remove the first entry") << "removeItem" << "Intro" << "Camera" << table;
    QTest::newRow("remove from an unknown scene")
        << "removeItem" << "Outro" << "Camera" << tableAsFilled;
    // Scene names are compared with case, so "main" matches nothing.
    QTest::newRow("remove compares case") << "removeItem" << "main" << "Mic" << tableAsFilled;

    QTest::newRow("remove the scene of the first two entries")
        << "removeScene" << "Intro" << "" << tableAsFilled.mid(2);
    table = tableAsFilled;
    // Main's entries, positions 2 to 6, are all dropped, wherever they were inserted.
    table.remove(2, 5);
    QTest::newRow("remove a scene spread over the table")
        << "removeScene" << "Main" << "" << table;

    // Renaming Main moves its items under Show with matching scene names, and also renames Break's
    // source named Main.
    QTest::newRow("rename a scene that is a source elsewhere") << "renameScene" << "Main" << "Show"
        << QStringList{"Intro: Camera #1", "Intro: Title #2",
                       "Break: Show #1", "Break: Logo #2 in Overlay", "Break: Mic #3",
                       "Show: Camera #1", "Show: Mic #2", "Show: Overlay #3",
                       "Show: Logo #4 in Overlay", "Show: Ticker #5 in Overlay"};
    table = tableAsFilled;
    // Renaming the group renames its own item and the groupName of every member, Break's included.
    table[4] = "Main: Stage #3";
    table[5] = "Main: Logo #4 in Stage";
    table[6] = "Main: Ticker #5 in Stage";
    table[8] = "Break: Logo #2 in Stage";
    QTest::newRow("rename a group") << "renameScene" << "Overlay" << "Stage" << table;
    table = tableAsFilled;
    // The input is renamed in every scene that lists it, here Intro and Main.
    table[0] = "Intro: Webcam #1";
    table[2] = "Main: Webcam #1";
    QTest::newRow("rename an input") << "renameInput" << "Camera" << "Webcam" << table;
    QTest::newRow("rename an input that is not listed")
        << "renameInput" << "Desktop" << "Screen" << tableAsFilled;
}

void TestOBSValueTypes::sceneTableOperations()
{
    QFETCH(QString, operation);
    QFETCH(QString, first);
    QFETCH(QString, second);

    OBSScenes scenes = sceneTable();
    // The scene list data is saved so the check at the end can prove that no table operation
    // touches it.
    const QJsonObject data = scenes.getScenesData();
    if (operation == "insert") {
        OBSSceneItem replacement = item(second, 22);
        // The scene name is set to another scene. The expected rows show no suffix, so
        // insertSceneItem overwrites it with the target scene.
        replacement.setSceneName("elsewhere");
        scenes.insertSceneItem(first, replacement);
    } else if (operation == "removeItem") {
        scenes.removeSceneItem(first, second);
    } else if (operation == "removeScene") {
        scenes.removeSceneName(first);
    } else if (operation == "renameScene") {
        scenes.updateSceneName(first, second);
    } else if (operation == "renameInput") {
        scenes.updateInputName(first, second);
    }

    QTEST(describe(scenes), "expected");
    // Table operations must leave the scene list data unchanged.
    QCOMPARE(scenes.getScenesData(), data);
}

void TestOBSValueTypes::sceneTableLookups()
{
    const OBSScenes scenes = sceneTable();

    // Lookup by scene and source name. Mic exists in Main and Break with different ids.
    QCOMPARE(scenes.sceneItem("Main", "Mic").sceneItemId(), 2);
    // The scene name was filled in by insertSceneItem.
    QCOMPARE(scenes.sceneItem("Main", "Mic").sceneName(), QString("Main"));
    QCOMPARE(scenes.sceneItem("Break", "Mic").sceneItemId(), 3);
    // Lookup by scene and item id. Ids repeat across scenes, such as 1 in Intro, Main and Break.
    QCOMPARE(scenes.sceneItem("Break", 2).sourceName(), QString("Logo"));
    QCOMPARE(scenes.sceneItem("Intro", 1).sourceName(), QString("Camera"));

    // The misses are an unknown source, a scene name with the wrong case, an unknown id and an
    // unknown scene.
    for (const OBSSceneItem &missing : {scenes.sceneItem("Main", "Title"),
                                        scenes.sceneItem("main", "Mic"),
                                        scenes.sceneItem("Main", 9),
                                        scenes.sceneItem("Outro", 1)}) {
        // A miss returns an item with empty data, not the nearest match.
        QVERIFY(missing.getSceneItemData().isEmpty());
        QCOMPARE(missing.sceneItemId(), 0);
        QCOMPARE(missing.sourceName(), QString());
    }

    QStringList members;
    for (const OBSSceneItem &member : scenes.groupSceneItemList("Overlay"))
        members << member.sceneName() + "/" + member.sourceName();
    // Members from every scene in insertion order, each with its own scene name.
    QCOMPARE(members, QStringList({"Main/Logo", "Break/Logo", "Main/Ticker"}));
    // The id filter keeps only members whose item id matches.
    QCOMPARE(scenes.groupSceneItemList("Overlay", 5).size(), 1);
    QCOMPARE(scenes.groupSceneItemList("Overlay", 5).first().sourceName(), QString("Ticker"));
    // Id 2 matches only Break's Logo, since Main's Logo has id 4.
    QCOMPARE(scenes.groupSceneItemList("Overlay", 2).first().sceneName(), QString("Break"));
    // Id 1 belongs to no Overlay member, so the result is empty.
    QVERIFY(scenes.groupSceneItemList("Overlay", 1).isEmpty());
    // Group names are compared with case.
    QVERIFY(scenes.groupSceneItemList("overlay").isEmpty());
    QVERIFY(scenes.sceneItemList("Outro").isEmpty());
}

// QTEST_MAIN makes a main that creates the application object and runs every private slot. The
// .moc include after it is needed because this Q_OBJECT class is declared in the source file.
QTEST_MAIN(TestOBSValueTypes)
#include "tst_obsvaluetypes.moc"
