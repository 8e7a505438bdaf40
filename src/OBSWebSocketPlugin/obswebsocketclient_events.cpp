// Events OBS Studio pushes (op 5), turned into signals.
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include <QHash>

#include "OBSWebSocketPlugin/obsjsonvalue.h"

namespace {

using Client = OBSWebSocketClient;
using Handler = void (*)(Client *, const QJsonObject &);
using namespace OBSJsonValue;

// The five outputState values the handlers below compare against. A state that matches none of
// them falls through every branch, so nothing is emitted for it.
const QString kStarted = QStringLiteral("OBS_WEBSOCKET_OUTPUT_STARTED");
const QString kReconnected = QStringLiteral("OBS_WEBSOCKET_OUTPUT_RECONNECTED");
const QString kStopped = QStringLiteral("OBS_WEBSOCKET_OUTPUT_STOPPED");
const QString kPaused = QStringLiteral("OBS_WEBSOCKET_OUTPUT_PAUSED");
const QString kResumed = QStringLiteral("OBS_WEBSOCKET_OUTPUT_RESUMED");

// An output that only reports started and stopped.
template <void (Client::*Signal)(bool)>
void onOffOutput(Client *client, const QJsonObject &data)
{
    // Signal is fixed at compile time, so this one body serves both the replay buffer and the
    // virtual camera. Only started and stopped emit; paused, resumed and reconnected states are
    // dropped.
    const QString state = toText(data, "outputState");
    if (state == kStarted)
        emit (client->*Signal)(true);
    else if (state == kStopped)
        emit (client->*Signal)(false);
}

void streamState(Client *client, const QJsonObject &data)
{
    const QString state = toText(data, "outputState");
    // A reconnect emits true just as a start does, so listeners can receive true twice in a row
    // without a false between them.
    if (state == kStarted || state == kReconnected)
        emit client->sigOBSStreamStateChanged(true);
    else if (state == kStopped)
        emit client->sigOBSStreamStateChanged(false);
}

// A stopped recording is no longer paused either.
void recordState(Client *client, const QJsonObject &data)
{
    const QString state = toText(data, "outputState");
    if (state == kStarted) {
        // A start emits only the record signal; pause state is left as listeners last saw it.
        emit client->sigOBSRecordStateChanged(true);
    } else if (state == kStopped) {
        emit client->sigOBSRecordStateChanged(false);
        // Emitted after the record false, so a listener reacting to the record signal still sees
        // the old pause state at that moment.
        emit client->sigOBSPauseStateChanged(false);
    } else if (state == kPaused || state == kResumed) {
        // Paused gives true and resumed gives false, with no record signal; a resume reports the
        // same value as a stop does on the pause signal.
        emit client->sigOBSPauseStateChanged(state == kPaused);
    }
}

// The events the application follows. Others, the profile, transition,
// filter, volume meter and transform events among them, change nothing.
const QHash<QString, Handler> &eventHandlers()
{
    // The table is built once, on the first call, as a function-local static. The lambdas capture
    // nothing, which is what lets them convert to the plain Handler function pointer; adding a
    // capture would break that conversion. Each handler pulls its fields from the event data and
    // emits one signal, except the output-state functions.
    static const QHash<QString, Handler> handlers = {
        {"ExitStarted", [](Client *c, const QJsonObject &) { emit c->sigExitStarted(); }},
        {"CurrentSceneCollectionChanging", [](Client *c, const QJsonObject &d) {
             emit c->sigCurrentSceneCollectionChanging(toText(d, "sceneCollectionName")); }},
        {"CurrentSceneCollectionChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigCurrentSceneCollectionChanged(toText(d, "sceneCollectionName")); }},
        {"SceneCollectionListChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigSceneCollectionListChanged(toTextList(d, "sceneCollections")); }},
        {"SceneCreated", [](Client *c, const QJsonObject &d) {
             emit c->sigSceneCreated(toBool(d, "isGroup"), toText(d, "sceneName")); }},
        {"SceneRemoved", [](Client *c, const QJsonObject &d) {
             emit c->sigSceneRemoved(toBool(d, "isGroup"), toText(d, "sceneName")); }},
        {"SceneNameChanged", [](Client *c, const QJsonObject &d) {
             // Old name first, then new name, which is the reverse of the InputNameChanged order
             // below.
             emit c->sigSceneNameChanged(toText(d, "oldSceneName"), toText(d, "sceneName")); }},
        {"CurrentProgramSceneChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigCurrentProgramSceneChanged(toText(d, "sceneName")); }},
        {"CurrentPreviewSceneChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigCurrenePreviewSceneChanged(toText(d, "sceneName")); }},
        {"SceneListChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigSceneListChanged(toArray(d, "scenes")); }},
        {"InputCreated", [](Client *c, const QJsonObject &d) { emit c->sigInputCreated(OBSInput(d)); }},
        {"InputRemoved", [](Client *c, const QJsonObject &d) {
             emit c->sigInputRemoved(toText(d, "inputName")); }},
        {"InputNameChanged", [](Client *c, const QJsonObject &d) {
             // New name first, then old name; a listener shared with SceneNameChanged must swap
             // them.
             emit c->sigInputNameChanged(toText(d, "inputName"), toText(d, "oldInputName")); }},
        {"InputMuteStateChanged", [](Client *c, const QJsonObject &d) {
             // The mute flag comes before the input name, unlike most input signals here, which
             // lead with the name.
             emit c->sigInputMuteStateChanged(toBool(d, "inputMuted"), toText(d, "inputName")); }},
        {"InputVolumeChanged", [](Client *c, const QJsonObject &d) {
             // Volume is passed both in decibels and as a multiplier, in that order, after the
             // name.
             emit c->sigInputVolumeChanged(toText(d, "inputName"), toDouble(d, "inputVolumeDb"),
                                           toDouble(d, "inputVolumeMul")); }},
        {"InputAudioSyncOffsetChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigInputAudioSyncOffsetChanged(toInt(d, "inputAudioSyncOffset"),
                                                    toText(d, "inputName")); }},
        {"InputAudioTracksChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigInputAudioTracksChanged(toObject(d, "inputAudioTracks"), toText(d, "inputName")); }},
        {"InputAudioMonitorTypeChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigInputAudioMonitorTypeChanged(toText(d, "inputName"), toText(d, "monitorType")); }},
        {"StreamStateChanged", &streamState},
        {"RecordStateChanged", &recordState},
        {"ReplayBufferStateChanged", &onOffOutput<&Client::sigOBSReplayBufferStateChanged>},
        {"VirtualcamStateChanged", &onOffOutput<&Client::sigOBSVirtualcamStateChanged>},
        {"SceneItemCreated", [](Client *c, const QJsonObject &d) {
             emit c->sigSceneItemCreated(toInt(d, "sceneItemId"), toInt(d, "sceneItemIndex"),
                                         toText(d, "sceneName"), toText(d, "sourceName")); }},
        {"SceneItemRemoved", [](Client *c, const QJsonObject &d) {
             emit c->sigSceneItemRemoved(toInt(d, "sceneItemId"), toText(d, "sceneName"),
                                         toText(d, "sourceName")); }},
        {"SceneItemListReindexed", [](Client *c, const QJsonObject &d) {
             // Each entry of the sceneItems array is turned into an OBSSceneItem before the list
             // is emitted.
             emit c->sigSceneItemListReindexed(toItemList<OBSSceneItem>(d, "sceneItems"), toText(d, "sceneName")); }},
        {"SceneItemEnableStateChanged", [](Client *c, const QJsonObject &d) {
             // Enable state leads with the flag and then the item id, while the lock signal below
             // puts the id before the flag.
             emit c->sigSceneItemEnableStateChanged(toBool(d, "sceneItemEnabled"),
                                                    toInt(d, "sceneItemId"), toText(d, "sceneName")); }},
        {"SceneItemLockStateChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigSceneItemLockStateChanged(toInt(d, "sceneItemId"), toBool(d, "sceneItemLocked"),
                                                  toText(d, "sceneName")); }},
        {"SceneItemSelected", [](Client *c, const QJsonObject &d) {
             emit c->sigSceneItemSelected(toInt(d, "sceneItemId"), toText(d, "sceneName")); }},
        {"MediaInputPlaybackStarted", [](Client *c, const QJsonObject &d) {
             emit c->sigMediaInputPlaybackStarted(toText(d, "inputName")); }},
        {"MediaInputPlaybackEnded", [](Client *c, const QJsonObject &d) {
             emit c->sigMediaInputPlaybackEnded(toText(d, "inputName")); }},
        {"MediaInputActionTriggered", [](Client *c, const QJsonObject &d) {
             emit c->sigMediaInputActionTriggered(toText(d, "inputName"), toText(d, "mediaAction")); }},
        {"StudioModeStateChanged", [](Client *c, const QJsonObject &d) {
             emit c->sigOBSStudioModeStateChanged(toBool(d, "studioModeEnabled")); }},
        {"ScreenshotSaved", [](Client *c, const QJsonObject &d) {
             emit c->sigScreenshotSaved(toText(d, "savedScreenshotPath")); }},
    };
    return handlers;
}

} // namespace

// Called with the data part of an event message; the event name and its payload are both read from
// it.
void OBSWebSocketClient::handleEvents(const QJsonObject &messageData)
{
    // QHash::value returns a null function pointer for an event type missing from the table, and
    // that includes a missing eventType field. The check then skips the event without emitting
    // anything.
    const Handler handler = eventHandlers().value(toText(messageData, "eventType"));
    if (handler)
        handler(this, toObject(messageData, "eventData"));
}
