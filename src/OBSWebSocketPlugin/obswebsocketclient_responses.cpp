// Answers to requests (op 7), turned into signals by request type. The
// request status is not examined: a refused request answers with defaults.
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include <QHash>

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

namespace {

using Client = OBSWebSocketClient;
using namespace OBSJsonValue;

// The request id, the response data and the whole message text.
struct Response
{
    // The "requestId" field, so a signal can be matched to the call that sent the request.
    QString id;
    // The "responseData" object, which the handlers read their fields from.
    QJsonObject data;
    // Kept for wrappers such as OBSVersion and OBSScenes, which take the full message text rather
    // than its data.
    QString text;
};
using Handler = void (*)(Client *, const Response &);

// The table is built once, on first use, as a function-local static and then shared by every
// client. The lambdas capture nothing, so each converts to a plain function pointer.
const QHash<QString, Handler> &responseHandlers()
{
    // A request type missing from this table emits no signal at all, so the setters and toggles
    // are answered silently.
    static const QHash<QString, Handler> handlers = {
        {"GetVersion", [](Client *c, const Response &r) { emit c->sigGetVersion(r.id, OBSVersion(r.text)); }},
        {"GetRecordDirectory", [](Client *c, const Response &r) {
             emit c->sigGetRecordDirectory(r.id, toText(r.data, "recordDirectory")); }},
        {"GetStreamStatus", [](Client *c, const Response &r) {
             emit c->sigGetStreamStatus(r.id, OBSOutputStatus(r.text)); }},
        {"GetRecordStatus", [](Client *c, const Response &r) {
             emit c->sigGetRecordStatus(r.id, OBSOutputStatus(r.text)); }},
        {"GetReplayBufferStatus", [](Client *c, const Response &r) {
             // The replay buffer and the virtual camera both report through the same
             // "outputActive" field.
             emit c->sigGetReplayBufferStatus(r.id, toBool(r.data, "outputActive")); }},
        {"GetVirtualCamStatus", [](Client *c, const Response &r) {
             emit c->sigGetVirtualCamStatus(r.id, toBool(r.data, "outputActive")); }},
        {"GetStudioModeEnabled", [](Client *c, const Response &r) {
             emit c->sigGetStudioModeEnabled(r.id, toBool(r.data, "studioModeEnabled")); }},
        {"GetSceneCollectionList", [](Client *c, const Response &r) {
             // This is the one handler that emits two values read from the data: the current
             // collection name and the list of all collections.
             emit c->sigGetSceneCollectionList(r.id, toText(r.data, "currentSceneCollectionName"),
                                               toTextList(r.data, "sceneCollections")); }},
        {"GetSceneList", [](Client *c, const Response &r) { emit c->sigGetSceneList(r.id, OBSScenes(r.text)); }},
        {"GetSceneItemList", [](Client *c, const Response &r) {
             // Scene items and group scene items share the "sceneItems" key and the OBSSceneItem
             // element type.
             emit c->sigGetSceneItemList(r.id, toItemList<OBSSceneItem>(r.data, "sceneItems")); }},
        {"GetGroupSceneItemList", [](Client *c, const Response &r) {
             emit c->sigGetGroupSceneItemList(r.id, toItemList<OBSSceneItem>(r.data, "sceneItems")); }},
        {"GetInputList", [](Client *c, const Response &r) {
             emit c->sigGetInputList(r.id, toItemList<OBSInput>(r.data, "inputs")); }},
        {"GetInputMute", [](Client *c, const Response &r) {
             emit c->sigGetInputMute(r.id, toBool(r.data, "inputMuted")); }},
        {"GetGroupList", [](Client *c, const Response &r) {
             emit c->sigGetGroupList(r.id, toTextList(r.data, "groups")); }},
        {"GetInputKindList", [](Client *c, const Response &r) {
             emit c->sigGetInputKindList(r.id, toTextList(r.data, "inputKinds")); }},
        {"GetTransitionKindList", [](Client *c, const Response &r) {
             emit c->sigGetTransitionKindList(r.id, toTextList(r.data, "transitionKinds")); }},
        {"GetSceneTransitionList", [](Client *c, const Response &r) {
             // This is built from the whole text, the same way getSceneTransitionList builds its
             // return value.
             emit c->sigGetSceneTransitionList(r.id, OBSTransition(r.text)); }},
        {"GetCurrentSceneTransition", [](Client *c, const Response &r) {
             // This is built from the data object only, matching getCurrentSceneTransition.
             emit c->sigGetCurrentSceneTransition(r.id, OBSTransitionSettings(r.data)); }},
    };
    return handlers;
}

} // namespace

void OBSWebSocketClient::handleRequestResponse(const QString &messageText)
{
    const QJsonObject data = obsMessageData(messageText);
    // QHash::value returns a null Handler for an unknown request type.
    const Handler handler = responseHandlers().value(toText(data, "requestType"));
    // With a null handler nothing is emitted and the message is dropped.
    if (handler)
        handler(this, Response{toText(data, "requestId"), toObject(data, "responseData"), messageText});
}
