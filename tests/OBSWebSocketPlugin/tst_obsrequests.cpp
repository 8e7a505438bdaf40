// The request methods of the OBS client against a loopback stand-in for
// OBS Studio: the frame each method sends, the keys it leaves out under its
// conditions, and what it returns with and without a connection.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "fakeobsserver.h"

// A row's call. It returns the method's result when that is the request id,
// and an invalid QVariant for the methods with a value result.
using RequestCall = std::function<QVariant(OBSWebSocketClient &, const QString &)>;
// Registers the std::function type with Qt's meta-type system, which QTest needs before
// addColumn<RequestCall> and QFETCH can store and read the call in a data row.
Q_DECLARE_METATYPE(RequestCall)

// CALL is for the methods whose result is the request id; it refuses to
// compile for a result that is no QString. CALL_VALUE is for the others,
// including the two whose text result is a value, not the id.
#define CALL(expression)                                                                           \
    [](OBSWebSocketClient &client, [[maybe_unused]] const QString &id) -> QVariant {                              \
        const QString result = client.expression;                                                  \
        return result;                                                                             \
    }
#define CALL_VALUE(expression)                                                                     \
    [](OBSWebSocketClient &client, [[maybe_unused]] const QString &id) -> QVariant {                              \
        client.expression;                                                                         \
        return QVariant();                                                                         \
    }

namespace {

// Milliseconds allowed both for the Hello/Identify handshake in identify() and for the marker
// request to reach the server in framesUntilMarker().
constexpr int kWait = 10000;
// The request id most rows pass in and expect back. Rows that pass "" instead take their id from
// their own expected frame, so the result check compares against the id that was actually used.
const QString kId = QStringLiteral("Zq7Yw0Ab-3cDe-4fGh-5iJk-6lMnOpQrStUv");
// The marker's id must differ from every row's id (kId or ""), or framesUntilMarker() could take a
// row's own request for the marker and stop early.
const QString kMarker = QStringLiteral("end-of-row");

// Turns a received text frame into an object for comparison. Text that is not a JSON object gives
// an empty object, which then fails any comparison with a real frame.
QJsonObject parsed(const QString &frame)
{
    return QJsonDocument::fromJson(frame.toUtf8()).object();
}

// Builds the frame a request method is expected to send. requestData is always present, so a
// method that takes no parameters is expected to send an empty object rather than leave the key
// out. For example, getVersion should send
// {"op":6,"d":{"requestType":"GetVersion","requestId":kId,"requestData":{}}}.
QJsonObject requestFrame(const QString &type, const QJsonObject &data, const QString &id)
{
    return {{"op", 6},
            {"d", QJsonObject{{"requestType", type}, {"requestId", id}, {"requestData", data}}}};
}

// Adds one row holding the call, the id it uses and the exact frame expected. It only works inside
// a _data function after its three columns are added, and in that column order.
void sends(const char *tag, const RequestCall &call, const QString &type,
           const QJsonObject &data = {}, const QString &id = kId)
{
    // The id is stored twice: as its own column for the result check and inside the expected frame
    // for the wire check.
    QTest::newRow(tag) << call << id << requestFrame(type, data, id);
}

// The expected frame is empty: nothing may go out.
void sendsNothing(const char *tag, const RequestCall &call)
{
    // sendsItsRequest reads an empty expected frame as "zero frames and an empty id result".
    // unconnectedSendsNothing reads it as "no critical log line".
    QTest::newRow(tag) << call << kId << QJsonObject();
}

// Settings object shared by rows that pass an object through unchanged. The bool member checks
// that non-string values survive the round trip.
const QJsonObject kSettings{{"local_file", "/media/intro.mp4"}, {"looping", true}};

// Each *Rows function appends rows to the one data table, so every tag must be unique across all
// of them.
void generalRows()
{
    // CALL_VALUE rows check only the frame; their result is not compared.
    sends("getVersion", CALL_VALUE(getVersion(id)), "GetVersion");
    sends("getStats", CALL_VALUE(getStats(id)), "GetStats");
    sends("broadcastCustomEvent", CALL(broadcastCustomEvent(kSettings, id)),
          "BroadcastCustomEvent", {{"eventData", kSettings}});
    sends("callVendorRequest", CALL(callVendorRequest("obs-browser", "emit_event", kSettings, id)),
          "CallVendorRequest",
          {{"vendorName", "obs-browser"}, {"requestType", "emit_event"}, {"requestData", kSettings}});
    // An empty vendor object is still sent as requestData {}, not left out.
    sends("callVendorRequest without vendor data",
          CALL(callVendorRequest("obs-browser", "emit_event", {}, id)), "CallVendorRequest",
          {{"vendorName", "obs-browser"}, {"requestType", "emit_event"}, {"requestData", QJsonObject()}});
    sends("getHotkeyList", CALL(getHotkeyList(id)), "GetHotkeyList");
    sends("triggerHotkeyByName", CALL(triggerHotkeyByName("OBSBasic.Screenshot", id)),
          "TriggerHotkeyByName", {{"hotkeyName", "OBSBasic.Screenshot"}});
    // A zero frame count is kept in the frame, so zero is not treated as "unset" here.
    sends("sleep", CALL(sleep(250, 0, id)), "Sleep", {{"sleepMillis", 250}, {"sleepFrames", 0}});
}

// The video object is local, so the row that needs it uses a capturing lambda instead of the CALL
// macro.
void configurationRows()
{
    const QJsonObject video{{"fpsNumerator", 60},     {"fpsDenominator", 1},
                            {"baseWidth", 1920},      {"baseHeight", 1080},
                            {"outputWidth", 1280},    {"outputHeight", 720}};
    sends("getPersistentData", CALL(getPersistentData("realm", "slot", id)), "GetPersistentData",
          {{"realm", "realm"}, {"slotName", "slot"}});
    sends("setPersistentData", CALL(setPersistentData("realm", "slot", kSettings, id)),
          "SetPersistentData", {{"realm", "realm"}, {"slotName", "slot"}, {"slotValue", kSettings}});
    // The expected request type is GetSceneCollectionList even though the method's name asks for
    // the current collection.
    sends("getCurrentSceneCollection", CALL_VALUE(getCurrentSceneCollection(id)), "GetSceneCollectionList");
    sends("getSceneCollectionList", CALL_VALUE(getSceneCollectionList(id)), "GetSceneCollectionList");
    sends("setCurrentSceneCollection", CALL(setCurrentSceneCollection("Show", id)),
          "SetCurrentSceneCollection", {{"sceneCollectionName", "Show"}});
    sends("createSceneCollection", CALL(createSceneCollection("Show 2", id)),
          "CreateSceneCollection", {{"sceneCollectionName", "Show 2"}});
    sends("getProfileList", CALL(getProfileList(id)), "GetProfileList");
    sends("setCurrentProfile", CALL(setCurrentProfile("Main", id)), "SetCurrentProfile",
          {{"profileName", "Main"}});
    sends("createProfile", CALL(createProfile("New", id)), "CreateProfile", {{"profileName", "New"}});
    sends("removeProfile", CALL(removeProfile("Old", id)), "RemoveProfile", {{"profileName", "Old"}});
    sends("getProfileParameter", CALL(getProfileParameter("Output", "Mode", id)),
          "GetProfileParameter", {{"parameterCategory", "Output"}, {"parameterName", "Mode"}});
    sends("setProfileParameter", CALL(setProfileParameter("Output", "Mode", "1", id)),
          "SetProfileParameter",
          {{"parameterCategory", "Output"}, {"parameterName", "Mode"}, {"parameterValue", "1"}});
    sends("getVideoSettings", CALL(getVideoSettings(id)), "GetVideoSettings");
    // The macros build capture-less lambdas, which cannot see the local video object, so this row
    // writes its lambda by hand. It returns the method's QString result directly, so the id result
    // is still checked.
    sends("setVideoSettings: the members as they are",
          [video](OBSWebSocketClient &client, const QString &id) -> QVariant {
              return client.setVideoSettings(video, id);
          },
          "SetVideoSettings", video);
    // An empty settings object gives an empty requestData: the method adds nothing for members
    // that are absent.
    sends("setVideoSettings with nothing", CALL(setVideoSettings({}, id)), "SetVideoSettings");
    sends("getStreamServiceSettings", CALL(getStreamServiceSettings(id)), "GetStreamServiceSettings");
    sends("setStreamServiceSettings",
          CALL(setStreamServiceSettings("rtmp_custom", kSettings, id)), "SetStreamServiceSettings",
          {{"streamServiceType", "rtmp_custom"}, {"streamServiceSettings", kSettings}});
    sends("getRecordDirectory", CALL_VALUE(getRecordDirectory(id)), "GetRecordDirectory");
    sends("setRecordDirectory", CALL(setRecordDirectory("/home/me/Videos", id)),
          "SetRecordDirectory", {{"recordDirectory", "/home/me/Videos"}});
}

// The expected screenshot frames are built from one base object, so each row differs only in the
// keys the method adds or leaves out.
void sourceRows()
{
    // Source name and image format are always sent. The size and quality keys are optional and are
    // added further down.
    const QJsonObject named{{"sourceName", "Live"}, {"imageFormat", "png"}};
    QJsonObject scaled = named;
    scaled.insert("imageWidth", 320);
    scaled.insert("imageHeight", 180);
    scaled.insert("imageCompressionQuality", 90);
    // Expected for width -1, height 0, quality -5. Width and quality are left out and height 0 is
    // kept, so only negative numbers are dropped for getSourceScreenshot.
    QJsonObject heightOnly = named;
    heightOnly.insert("imageHeight", 0);
    QJsonObject saved = named;
    saved.insert("imageFilePath", "/tmp/shot.png");
    // Expected for the same -1, 0, -5 on saveSourceScreenshot. Here only -1 is dropped: height 0
    // and quality -5 both go out.
    QJsonObject savedSome = saved;
    savedSome.insert("imageHeight", 0);
    savedSome.insert("imageCompressionQuality", -5);

    sends("getSourceActive", CALL(getSourceActive("Camera", id)), "GetSourceActive",
          {{"sourceName", "Camera"}});
    sends("getSourceScreenshot with every number", CALL(getSourceScreenshot("Live", "png", 320, 180, 90, id)),
          "GetSourceScreenshot", scaled);
    sends("getSourceScreenshot leaves out negatives",
          CALL(getSourceScreenshot("Live", "png", -1, 0, -5, id)), "GetSourceScreenshot", heightOnly);
    sends("saveSourceScreenshot leaves out only -1",
          CALL(saveSourceScreenshot("Live", "png", "/tmp/shot.png", -1, 0, -5, id)),
          "SaveSourceScreenshot", savedSome);
    // All three numbers are -1, so only name, format and path are sent. The id passed is "", and
    // the expected frame carries that same empty id.
    sends("saveSourceScreenshot as the screenshot key sends it",
          CALL(saveSourceScreenshot("Live", "png", "/tmp/shot.png", -1, -1, -1, "")),
          "SaveSourceScreenshot", saved, "");
}

void sceneRows()
{
    sends("getSceneList", CALL_VALUE(getSceneList(id)), "GetSceneList");
    sends("getGroupList", CALL_VALUE(getGroupList(id)), "GetGroupList");
    sends("getCurrentProgramScene", CALL(getCurrentProgramScene(id)), "GetCurrentProgramScene");
    sends("setCurrentProgramScene", CALL(setCurrentProgramScene("Live", id)),
          "SetCurrentProgramScene", {{"sceneName", "Live"}});
    // An empty scene name is still sent as "" rather than left out.
    sends("setCurrentProgramScene with no name", CALL(setCurrentProgramScene("", id)),
          "SetCurrentProgramScene", {{"sceneName", ""}});
    sends("getCurrentPreviewScene", CALL(getCurrentPreviewScene(id)), "GetCurrentPreviewScene");
    sends("setCurrentPreviewScene", CALL(setCurrentPreviewScene("Next", id)),
          "SetCurrentPreviewScene", {{"sceneName", "Next"}});
    sends("createScene", CALL(createScene("New", id)), "CreateScene", {{"sceneName", "New"}});
    sends("removeScene", CALL(removeScene("Old", id)), "RemoveScene", {{"sceneName", "Old"}});
    sends("setSceneName", CALL(setSceneName("Old", "New", id)), "SetSceneName",
          {{"sceneName", "Old"}, {"newSceneName", "New"}});
    sends("getSceneSceneTransitionOverride", CALL(getSceneSceneTransitionOverride("Live", id)),
          "GetSceneSceneTransitionOverride", {{"sceneName", "Live"}});
    // A duration of -1 leaves transitionDuration out of the frame.
    sends("setSceneSceneTransitionOverride without a duration",
          CALL(setSceneSceneTransitionOverride("Live", "Fade", -1, id)),
          "SetSceneSceneTransitionOverride", {{"sceneName", "Live"}, {"transitionName", "Fade"}});
    // Duration 0 is kept, and an empty transition name is still sent, so only -1 counts as "no
    // duration".
    sends("setSceneSceneTransitionOverride with 0 and no name",
          CALL(setSceneSceneTransitionOverride("Live", "", 0, id)), "SetSceneSceneTransitionOverride",
          {{"sceneName", "Live"}, {"transitionName", ""}, {"transitionDuration", 0}});
}

void inputListRows()
{
    // An empty kind leaves inputKind out, giving an empty requestData.
    sends("getInputList of every kind", CALL_VALUE(getInputList("", id)), "GetInputList");
    sends("getInputList of one kind", CALL_VALUE(getInputList("ffmpeg_source", "")), "GetInputList",
          {{"inputKind", "ffmpeg_source"}}, "");
    // false leaves the unversioned key out; only true adds it.
    sends("getInputKindList versioned", CALL_VALUE(getInputKindList(false, id)), "GetInputKindList");
    sends("getInputKindList unversioned", CALL_VALUE(getInputKindList(true, id)), "GetInputKindList",
          {{"unversioned", true}});
    sends("getSpecialInputs", CALL(getSpecialInputs(id)), "GetSpecialInputs");
    // An empty settings object leaves inputSettings out for createInput, while sceneItemEnabled is
    // always sent, even when false.
    sends("createInput without settings, disabled",
          CALL(createInput("Live", "Clip", "ffmpeg_source", {}, false, id)), "CreateInput",
          {{"sceneName", "Live"}, {"inputName", "Clip"}, {"inputKind", "ffmpeg_source"},
           {"sceneItemEnabled", false}});
    sends("createInput with settings",
          CALL(createInput("Live", "Clip", "ffmpeg_source", kSettings, true, id)), "CreateInput",
          {{"sceneName", "Live"}, {"inputName", "Clip"}, {"inputKind", "ffmpeg_source"},
           {"inputSettings", kSettings}, {"sceneItemEnabled", true}});
    sends("removeInput", CALL(removeInput("Mic", id)), "RemoveInput", {{"inputName", "Mic"}});
    sends("setInputName", CALL(setInputName("Mic", "Voice", id)), "SetInputName",
          {{"inputName", "Mic"}, {"newInputName", "Voice"}});
    sends("getInputDefaultSettings", CALL(getInputDefaultSettings("ffmpeg_source", id)),
          "GetInputDefaultSettings", {{"inputKind", "ffmpeg_source"}});
    sends("getInputSettings", CALL(getInputSettings("Mic", id)), "GetInputSettings",
          {{"inputName", "Mic"}});
    sends("setInputSettings", CALL(setInputSettings("Mic", kSettings, false, id)),
          "SetInputSettings", {{"inputName", "Mic"}, {"inputSettings", kSettings}, {"overlay", false}});
}

void inputAudioRows()
{
    const QJsonObject tracks{{"1", true}, {"2", false}};
    sends("getInputMute", CALL_VALUE(getInputMute("Mic", id)), "GetInputMute", {{"inputName", "Mic"}});
    sends("setInputMute", CALL(setInputMute("Mic", false, id)), "SetInputMute",
          {{"inputName", "Mic"}, {"inputMuted", false}});
    sends("toggleInputMute", CALL(toggleInputMute("Mic", id)), "ToggleInputMute",
          {{"inputName", "Mic"}});
    sends("getInputVolume", CALL(getInputVolume("Mic", id)), "GetInputVolume", {{"inputName", "Mic"}});
    // The bool picks the key: false sends inputVolumeMul and true sends inputVolumeDb.
    sends("setInputVolume as a multiplier", CALL(setInputVolume("Mic", 0.5f, false, id)),
          "SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeMul", 0.5}});
    // The float 0.1f widened to double is 0.10000000149011612. The frame must carry that exact
    // double, so the value is not rounded back to 0.1 on the way out.
    sends("setInputVolume in dB, widened from float", CALL(setInputVolume("Mic", 0.1f, true, id)),
          "SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeDb", 0.10000000149011612}});
    sends("getInputAudioBalance", CALL(getInputAudioBalance("Mic", id)), "GetInputAudioBalance",
          {{"inputName", "Mic"}});
    sends("setInputAudioBalance", CALL(setInputAudioBalance("Mic", 0.25, id)),
          "SetInputAudioBalance", {{"inputName", "Mic"}, {"inputAudioBalance", 0.25}});
    sends("getInputAudioSyncOffset", CALL(getInputAudioSyncOffset("Mic", id)),
          "GetInputAudioSyncOffset", {{"inputName", "Mic"}});
    sends("setInputAudioSyncOffset", CALL(setInputAudioSyncOffset("Mic", -120, id)),
          "SetInputAudioSyncOffset", {{"inputName", "Mic"}, {"inputAudioSyncOffset", -120}});
    sends("getInputAudioMonitorType", CALL(getInputAudioMonitorType("Mic", id)),
          "GetInputAudioMonitorType", {{"inputName", "Mic"}});
    sends("setInputAudioMonitorType",
          CALL(setInputAudioMonitorType("Mic", "OBS_MONITORING_TYPE_MONITOR_ONLY", id)),
          "SetInputAudioMonitorType",
          {{"inputName", "Mic"}, {"monitorType", "OBS_MONITORING_TYPE_MONITOR_ONLY"}});
    sends("getInputAudioTracks", CALL(getInputAudioTracks("Mic", id)), "GetInputAudioTracks",
          {{"inputName", "Mic"}});
    // The tracks are passed as an initializer list and must arrive as the object tracks, keyed by
    // track number as text.
    sends("setInputAudioTracks", CALL(setInputAudioTracks("Mic", {{"1", true}, {"2", false}}, id)),
          "SetInputAudioTracks", {{"inputName", "Mic"}, {"inputAudioTracks", tracks}});
    sends("getInputPropertiesListPropertyItems",
          CALL(getInputPropertiesListPropertyItems("Window", "window", id)),
          "GetInputPropertiesListPropertyItems", {{"inputName", "Window"}, {"propertyName", "window"}});
    sends("pressInputPropertiesButton", CALL(pressInputPropertiesButton("Page", "refresh", id)),
          "PressInputPropertiesButton", {{"inputName", "Page"}, {"propertyName", "refresh"}});
}

void transitionRows()
{
    sends("getTransitionKindList", CALL_VALUE(getTransitionKindList(id)), "GetTransitionKindList");
    sends("getSceneTransitionList", CALL_VALUE(getSceneTransitionList(id)), "GetSceneTransitionList");
    sends("getCurrentSceneTransition", CALL_VALUE(getCurrentSceneTransition(id)),
          "GetCurrentSceneTransition");
    sends("setCurrentSceneTransition", CALL(setCurrentSceneTransition("Fade", id)),
          "SetCurrentSceneTransition", {{"transitionName", "Fade"}});
    sends("setCurrentSceneTransitionDuration", CALL(setCurrentSceneTransitionDuration(300, id)),
          "SetCurrentSceneTransitionDuration", {{"transitionDuration", 300}});
    sends("setCurrentSceneTransitionSettings",
          CALL(setCurrentSceneTransitionSettings(kSettings, true, id)),
          "SetCurrentSceneTransitionSettings", {{"transitionSettings", kSettings}, {"overlay", true}});
    sends("getCurrentSceneTransitionCursor", CALL(getCurrentSceneTransitionCursor(id)),
          "GetCurrentSceneTransitionCursor");
    sends("triggerStudioModeTransition", CALL(triggerStudioModeTransition(id)),
          "TriggerStudioModeTransition");
    // Both ends of the bar, 0 and 1, are accepted and sent.
    sends("setTBarPosition at 0", CALL(setTBarPosition(0.0, false, id)), "SetTBarPosition",
          {{"position", 0.0}, {"release", false}});
    sends("setTBarPosition at 1", CALL(setTBarPosition(1.0, true, id)), "SetTBarPosition",
          {{"position", 1.0}, {"release", true}});
    // Positions just outside [0, 1] and NaN produce no frame and an empty id. NaN fails every
    // comparison, so it falls outside the range check too.
    sendsNothing("setTBarPosition below 0", CALL(setTBarPosition(-0.01, true, id)));
    sendsNothing("setTBarPosition above 1", CALL(setTBarPosition(1.01, true, id)));
    sendsNothing("setTBarPosition NaN", CALL(setTBarPosition(std::nan(""), true, id)));
}

void filterRows()
{
    const QJsonObject named{{"sourceName", "Camera"}, {"filterName", "Blur"}};
    // Copies the source/filter pair and adds one key, so each expected frame is the shared pair
    // plus that method's own parameter.
    auto with = [named](const char *key, const QJsonValue &value) {
        QJsonObject data = named;
        data.insert(key, value);
        return data;
    };
    sends("getSourceFilterList", CALL(getSourceFilterList("Camera", id)), "GetSourceFilterList",
          {{"sourceName", "Camera"}});
    sends("getSourceFilterDefaultSettings", CALL(getSourceFilterDefaultSettings("mask_filter", id)),
          "GetSourceFilterDefaultSettings", {{"filterKind", "mask_filter"}});
    // Unlike createInput, createSourceFilter sends filterSettings even when the object is empty.
    QJsonObject created = with("filterKind", "mask_filter");
    created.insert("filterSettings", QJsonObject());
    sends("createSourceFilter with empty settings",
          CALL(createSourceFilter("Camera", "Blur", "mask_filter", {}, id)), "CreateSourceFilter",
          created);
    sends("removeSourceFilter", CALL(removeSourceFilter("Camera", "Blur", id)),
          "RemoveSourceFilter", named);
    sends("setSourceFilterName", CALL(setSourceFilterName("Camera", "Blur", "Soft", id)),
          "SetSourceFilterName", with("newFilterName", "Soft"));
    sends("getSourceFilter", CALL(getSourceFilter("Camera", "Blur", id)), "GetSourceFilter", named);
    sends("setSourceFilterIndex", CALL(setSourceFilterIndex("Camera", "Blur", 2, id)),
          "SetSourceFilterIndex", with("filterIndex", 2));
    // overlay false is still sent, so it is not left out when false.
    QJsonObject settings = with("filterSettings", kSettings);
    settings.insert("overlay", false);
    sends("setSourceFilterSettings without overlay",
          CALL(setSourceFilterSettings("Camera", "Blur", kSettings, false, id)),
          "SetSourceFilterSettings", settings);
    sends("setSourceFilterEnabled", CALL(setSourceFilterEnabled("Camera", "Blur", false, id)),
          "SetSourceFilterEnabled", with("filterEnabled", false));
}

void sceneItemRows()
{
    const QJsonObject item{{"sceneName", "Live"}, {"sceneItemId", 7}};
    // Same pattern as in filterRows, built on the scene name and item id 7 that every scene-item
    // method sends.
    auto with = [item](const char *key, const QJsonValue &value) {
        QJsonObject data = item;
        data.insert(key, value);
        return data;
    };
    const QJsonObject transform{{"rotation", 90.0}};
    sends("getSceneItemList", CALL_VALUE(getSceneItemList("Live", id)), "GetSceneItemList",
          {{"sceneName", "Live"}});
    sends("getGroupSceneItemList", CALL_VALUE(getGroupSceneItemList("Group", id)),
          "GetGroupSceneItemList", {{"sceneName", "Group"}});
    // Offset 0 is kept in the frame.
    sends("getSceneItemId at offset 0", CALL(getSceneItemId("Live", "Camera", 0, id)),
          "GetSceneItemId", {{"sceneName", "Live"}, {"sourceName", "Camera"}, {"searchOffset", 0}});
    sends("createSceneItem disabled", CALL(createSceneItem("Live", "Camera", false, id)),
          "CreateSceneItem",
          {{"sceneName", "Live"}, {"sourceName", "Camera"}, {"sceneItemEnabled", false}});
    sends("removeSceneItem", CALL(removeSceneItem("Live", 7, id)), "RemoveSceneItem", item);
    // An empty destination scene name is still sent as "".
    sends("duplicateSceneItem into no named scene", CALL(duplicateSceneItem("Live", 7, "", id)),
          "DuplicateSceneItem", with("destinationSceneName", ""));
    sends("getSceneItemTransform", CALL(getSceneItemTransform("Live", 7, id)),
          "GetSceneItemTransform", item);
    // The braced list passed to the method must arrive as the same object as transform.
    sends("setSceneItemTransform", CALL(setSceneItemTransform("Live", 7, {{"rotation", 90.0}}, id)),
          "SetSceneItemTransform", with("sceneItemTransform", transform));
    sends("getSceneItemEnabled", CALL(getSceneItemEnabled("Live", 7, id)), "GetSceneItemEnabled", item);
    sends("setSceneItemEnabled", CALL(setSceneItemEnabled("Live", 7, false, id)),
          "SetSceneItemEnabled", with("sceneItemEnabled", false));
    sends("getSceneItemLocked", CALL(getSceneItemLocked("Live", 7, id)), "GetSceneItemLocked", item);
    sends("setSceneItemLocked", CALL(setSceneItemLocked("Live", 7, true, id)),
          "SetSceneItemLocked", with("sceneItemLocked", true));
    sends("getSceneItemIndex", CALL(getSceneItemIndex("Live", 7, id)), "GetSceneItemIndex", item);
    sends("setSceneItemIndex", CALL(setSceneItemIndex("Live", 7, 0, id)), "SetSceneItemIndex",
          with("sceneItemIndex", 0));
    sends("getSceneItemBlendMode", CALL(getSceneItemBlendMode("Live", 7, id)),
          "GetSceneItemBlendMode", item);
    sends("setSceneItemBlendMode",
          CALL(setSceneItemBlendMode("Live", 7, "OBS_BLEND_MULTIPLY", id)), "SetSceneItemBlendMode",
          with("sceneItemBlendMode", "OBS_BLEND_MULTIPLY"));
}

void outputRows()
{
    const QJsonObject output{{"outputName", "adv_file_output"}};
    // The virtual camera, replay buffer and output-list rows take only an id and send an empty
    // requestData.
    sends("getVirtualCamStatus", CALL_VALUE(getVirtualCamStatus(id)), "GetVirtualCamStatus");
    sends("toggleVirtualCam", CALL(toggleVirtualCam(id)), "ToggleVirtualCam");
    sends("startVirtualCam", CALL(startVirtualCam(id)), "StartVirtualCam");
    sends("stopVirtualCam", CALL(stopVirtualCam(id)), "StopVirtualCam");
    sends("getReplayBufferStatus", CALL_VALUE(getReplayBufferStatus(id)), "GetReplayBufferStatus");
    sends("toggleReplayBuffer", CALL(toggleReplayBuffer(id)), "ToggleReplayBuffer");
    sends("startReplayBuffer", CALL(startReplayBuffer(id)), "StartReplayBuffer");
    sends("stopReplayBuffer", CALL(stopReplayBuffer(id)), "StopReplayBuffer");
    sends("saveReplayBuffer", CALL(saveReplayBuffer(id)), "SaveReplayBuffer");
    sends("getLastReplayBufferReplay", CALL(getLastReplayBufferReplay(id)), "GetLastReplayBufferReplay");
    sends("getOutputList", CALL(getOutputList(id)), "GetOutputList");
    // The per-output rows send only the output's name, so they share one expected data object.
    sends("getOutputStatus", CALL(getOutputStatus("adv_file_output", id)), "GetOutputStatus", output);
    sends("toggleOutput", CALL(toggleOutput("adv_file_output", id)), "ToggleOutput", output);
    sends("startOutput", CALL(startOutput("adv_file_output", id)), "StartOutput", output);
    sends("stopOutput", CALL(stopOutput("adv_file_output", id)), "StopOutput", output);
    sends("getOutputSettings", CALL(getOutputSettings("adv_file_output", id)), "GetOutputSettings",
          output);
    sends("setOutputSettings", CALL(setOutputSettings("adv_file_output", kSettings, id)),
          "SetOutputSettings", {{"outputName", "adv_file_output"}, {"outputSettings", kSettings}});
}

void streamAndRecordRows()
{
    sends("getStreamStatus", CALL_VALUE(getStreamStatus(id)), "GetStreamStatus");
    sends("toggleStream", CALL(toggleStream(id)), "ToggleStream");
    sends("startStream", CALL(startStream(id)), "StartStream");
    sends("stopStream", CALL(stopStream(id)), "StopStream");
    sends("sendStreamCaption", CALL(sendStreamCaption("Hello", id)), "SendStreamCaption",
          {{"captionText", "Hello"}});
    sends("getRecordStatus", CALL_VALUE(getRecordStatus(id)), "GetRecordStatus");
    // With "" as the id, the frame carries an empty requestId and the expected result is "" as
    // well. Because that equals QString() as text, this row cannot tell a sent request from a
    // refused one by its result; only the frame count can.
    sends("toggleRecord with no id", CALL(toggleRecord("")), "ToggleRecord", {}, "");
    sends("toggleRecord", CALL(toggleRecord(id)), "ToggleRecord");
    sends("startRecord", CALL(startRecord(id)), "StartRecord");
    sends("stopRecord", CALL(stopRecord(id)), "StopRecord");
    sends("toggleRecordPause", CALL(toggleRecordPause(id)), "ToggleRecordPause");
    sends("pauseRecord", CALL(pauseRecord(id)), "PauseRecord");
    sends("resumeRecord", CALL(resumeRecord(id)), "ResumeRecord");
}

void mediaAndInterfaceRows()
{
    sends("getMediaInputStatus", CALL(getMediaInputStatus("Clip", id)), "GetMediaInputStatus",
          {{"inputName", "Clip"}});
    sends("setMediaInputCursor", CALL(setMediaInputCursor("Clip", 5000, id)),
          "SetMediaInputCursor", {{"inputName", "Clip"}, {"mediaCursor", 5000}});
    sends("offsetMediaInputCursor", CALL(offsetMediaInputCursor("Clip", -1000, id)),
          "OffsetMediaInputCursor", {{"inputName", "Clip"}, {"mediaCursorOffset", -1000}});
    sends("triggerMediaInputAction",
          CALL(triggerMediaInputAction("Clip", "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PAUSE", id)),
          "TriggerMediaInputAction",
          {{"inputName", "Clip"}, {"mediaAction", "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PAUSE"}});
    sends("getStudioModeEnabled", CALL_VALUE(getStudioModeEnabled(id)), "GetStudioModeEnabled");
    sends("setStudioModeEnabled", CALL(setStudioModeEnabled(false, id)), "SetStudioModeEnabled",
          {{"studioModeEnabled", false}});
    sends("openInputPropertiesDialog", CALL(openInputPropertiesDialog("Mic", id)),
          "OpenInputPropertiesDialog", {{"inputName", "Mic"}});
    sends("openInputFiltersDialog", CALL(openInputFiltersDialog("Mic", id)),
          "OpenInputFiltersDialog", {{"inputName", "Mic"}});
    sends("openInputInteractDialog", CALL(openInputInteractDialog("Page", id)),
          "OpenInputInteractDialog", {{"inputName", "Page"}});
    sends("getMonitorList", CALL(getMonitorList(id)), "GetMonitorList");
    // Empty geometry and monitor index -1 are both still sent rather than left out.
    sends("openVideoMixProjector windowed",
          CALL(openVideoMixProjector("OBS_WEBSOCKET_VIDEO_MIX_TYPE_PROGRAM", "", -1, id)),
          "OpenVideoMixProjector",
          {{"videoMixType", "OBS_WEBSOCKET_VIDEO_MIX_TYPE_PROGRAM"}, {"projectorGeometry", ""},
           {"monitorIndex", -1}});
    // The geometry text is passed through unchanged.
    sends("openSourceProjector", CALL(openSourceProjector("Camera", "AdnQywAD", 1, id)),
          "OpenSourceProjector",
          {{"sourceName", "Camera"}, {"projectorGeometry", "AdnQywAD"}, {"monitorIndex", 1}});
}

// Counts the refusals that sendRequest logs while a call runs.
int loggedCriticals = 0;

// Counts only critical messages. Other messages are dropped while this handler is installed.
void countCriticals(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtCriticalMsg)
        ++loggedCriticals;
}

} // namespace

// Runs each data row twice: once against a connected client, checking the exact frame and the id
// result, and once against an unconnected client, checking the refusal log and the empty id.
class TestOBSRequests : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init and cleanup around every data row, so each row gets a new server and client
    // with no frames left over from earlier rows.
    void init();
    void cleanup();
    void sendsItsRequest_data();
    void sendsItsRequest();
    // Reuses the same rows. The expected frame is then read only as "should this call log a
    // refusal?".
    void unconnectedSendsNothing_data() { sendsItsRequest_data(); }
    void unconnectedSendsNothing();

private:
    bool identify();
    QStringList framesUntilMarker();

    // Owned through unique_ptr so that cleanup can destroy the two objects in a chosen order.
    std::unique_ptr<FakeObsServer> m_server;
    std::unique_ptr<OBSWebSocketClient> m_client;
};

// Only the host is set here. The port is known only after the server starts in identify(), and the
// unconnected test never sets it.
void TestOBSRequests::init()
{
    m_server = std::make_unique<FakeObsServer>();
    m_client = std::make_unique<OBSWebSocketClient>();
    m_client->setWebSocketServerHost("127.0.0.1");
}

// The client is destroyed before the server it may still be connected to.
void TestOBSRequests::cleanup()
{
    m_client.reset();
    m_server.reset();
}

// Returns false if the server cannot listen or no Hello finishes within kWait. QVERIFY in the
// caller then fails the row before any call is made.
bool TestOBSRequests::identify()
{
    if (!m_server->start())
        return false;
    // The server's listening port is read after start(), so the port must be taken from it rather
    // than fixed.
    m_client->setWebSocketServerPort(m_server->port());
    // The spy is created before connecting so the signal cannot be emitted before anything is
    // listening for it.
    QSignalSpy hello(m_client.get(), &OBSWebSocketClient::sigHelloFinished);
    m_client->connectToOBSStudioWebSocketServer();
    return hello.wait(kWait);
}

// The frames received after the Identify, up to a marker request sent last:
// once the marker is in, everything sent before it is in too, so a row that
// must send nothing needs no waiting for a frame that never comes.
QStringList TestOBSRequests::framesUntilMarker()
{
    // The marker goes through sendRequest directly, the same path the methods use, and after the
    // row's call. Frames therefore arrive in order: the Identify, then the row's request if any,
    // then the marker.
    m_client->sendRequest("GetVersion", {}, kMarker);
    auto markerArrived = [this] {
        const QStringList frames = m_server->frames();
        return !frames.isEmpty()
               && parsed(frames.last()).value("d").toObject().value("requestId") == kMarker;
    };
    // On timeout this returns a single text entry. That fails the size check in a no-frame row,
    // and in a one-frame row it parses to an empty object and fails the frame comparison.
    if (!QTest::qWaitFor(markerArrived, kWait))
        return {"the marker request never arrived"};
    // Drops the first frame (the Identify) and the last (the marker). For example, [Identify,
    // request, marker] (size 3) gives mid(1, 1) = [request], and [Identify, marker] gives mid(1,
    // 0) = an empty list.
    return m_server->frames().mid(1, m_server->frames().size() - 2);
}

void TestOBSRequests::sendsItsRequest_data()
{
    // Column order must match the order in which sends() and sendsNothing() stream values into
    // each row.
    QTest::addColumn<RequestCall>("call");
    QTest::addColumn<QString>("requestId");
    QTest::addColumn<QJsonObject>("frame");
    generalRows();
    configurationRows();
    sourceRows();
    sceneRows();
    inputListRows();
    inputAudioRows();
    transitionRows();
    filterRows();
    sceneItemRows();
    outputRows();
    streamAndRecordRows();
    mediaAndInterfaceRows();
}

// Exactly one frame, the row's request, or none; a result that is the
// request id hands back the id when the request went out, empty otherwise.
void TestOBSRequests::sendsItsRequest()
{
    QFETCH(RequestCall, call);
    QFETCH(QString, requestId);
    QFETCH(QJsonObject, frame);
    // Each row connects anew, so the server's frame list starts with this client's Identify.
    QVERIFY(identify());
    // requestId, not kId, is passed, so rows whose expected frame uses "" also call with "".
    const QVariant result = call(*m_client, requestId);
    const QStringList frames = framesUntilMarker();
    // Exactly one frame, or none for an empty expected frame. A duplicate send would make this
    // comparison fail.
    QCOMPARE(frames.size(), frame.isEmpty() ? 0 : 1);
    if (!frame.isEmpty())
        QCOMPARE(parsed(frames.first()), frame);
    // Only CALL rows return a valid QVariant. CALL_VALUE rows return an invalid one and skip this
    // check.
    if (result.isValid())
        QCOMPARE(result.toString(), frame.isEmpty() ? QString() : requestId);
}

// Without a connection every request is refused with one log line (none
// for a T-bar position off the bar), and an id result is empty.
void TestOBSRequests::unconnectedSendsNothing()
{
    QFETCH(RequestCall, call);
    QFETCH(QJsonObject, frame);
    // Reset per row because the counter is global and the handler adds to it across calls.
    loggedCriticals = 0;
    // The handler is restored straight after the call so only that call's messages are counted and
    // QTest's own output is not lost.
    const QtMessageHandler previous = qInstallMessageHandler(countCriticals);
    // No identify() runs here, so the client created in init has never connected.
    const QVariant result = call(*m_client, kId);
    qInstallMessageHandler(previous);
    // For example, setTBarPosition(1.01) has an empty expected frame and must log nothing, while
    // getVersion has a frame and must log exactly once.
    QCOMPARE(loggedCriticals, frame.isEmpty() ? 0 : 1);
    if (result.isValid())
        QCOMPARE(result.toString(), QString());
}

// Provides main and the application object, whose event loop the signal spy and qWaitFor need.
QTEST_MAIN(TestOBSRequests)
#include "tst_obsrequests.moc"
