/*
 * Wraps the scene-transition requests: each method names a request type, packs its arguments into
 * a parameter object and passes that object, with the caller's id, to sendRequest. The getters
 * turn the text sendRequest returns into a value. The kind list and the current transition read
 * only the response data, while OBSTransition is built from the whole text. setTBarPosition is the
 * only method that checks its input before anything is sent.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"

QList<QString> OBSWebSocketClient::getTransitionKindList(const QString &requestId)
{
    const QString sent = sendRequest("GetTransitionKindList", {}, requestId);
    // The "transitionKinds" array of the response data is read as a list of texts.
    return OBSJsonValue::toTextList(obsResponseData(sent), "transitionKinds");
}

OBSTransition OBSWebSocketClient::getSceneTransitionList(const QString &requestId)
{
    // The whole text is passed, not only its response data, just as the GetSceneTransitionList
    // response handler does.
    return OBSTransition(sendRequest("GetSceneTransitionList", {}, requestId));
}

OBSTransitionSettings OBSWebSocketClient::getCurrentSceneTransition(const QString &requestId)
{
    const QString sent = sendRequest("GetCurrentSceneTransition", {}, requestId);
    // Only the response data object reaches the settings wrapper.
    return OBSTransitionSettings(obsResponseData(sent));
}

QString OBSWebSocketClient::setCurrentSceneTransition(const QString &transitionName,
                                                      const QString &requestId)
{
    return sendRequest("SetCurrentSceneTransition", {{"transitionName", transitionName}},
                       requestId);
}

// The duration is sent as given, with no range check on this side.
QString OBSWebSocketClient::setCurrentSceneTransitionDuration(int transitionDuration,
                                                              const QString &requestId)
{
    return sendRequest("SetCurrentSceneTransitionDuration",
                       {{"transitionDuration", transitionDuration}}, requestId);
}

// Both parameters are always sent together, so the overlay flag goes out with every settings
// change.
QString OBSWebSocketClient::setCurrentSceneTransitionSettings(QJsonObject transitionSettings,
                                                              bool overlay,
                                                              const QString &requestId)
{
    return sendRequest("SetCurrentSceneTransitionSettings",
                       {{"transitionSettings", transitionSettings}, {"overlay", overlay}},
                       requestId);
}

QString OBSWebSocketClient::getCurrentSceneTransitionCursor(const QString &requestId)
{
    return sendRequest("GetCurrentSceneTransitionCursor", {}, requestId);
}

QString OBSWebSocketClient::triggerStudioModeTransition(const QString &requestId)
{
    return sendRequest("TriggerStudioModeTransition", {}, requestId);
}

// A position off the bar is dropped quietly: a fader or dial may overshoot
// its ends while it moves. Written so that NaN is off the bar too.
QString OBSWebSocketClient::setTBarPosition(double position, bool release,
                                            const QString &requestId)
{
    // Both ends are inclusive, so 0.0 and 1.0 are sent, while 1.2 or -0.1 fail a comparison and
    // return an empty string without sending anything.
    if (!(position >= 0.0 && position <= 1.0))
        return QString();
    return sendRequest("SetTBarPosition", {{"position", position}, {"release", release}},
                       requestId);
}
