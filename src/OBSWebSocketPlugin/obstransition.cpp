/*
 * Reads one GetSceneTransitionList answer. Two getters read the current transition's name and
 * kind, and transitions() wraps each array element in an OBSTransitionSettings.
 */
#include "OBSWebSocketPlugin/obstransition.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

#include <QJsonArray>
#include <QJsonValue>

OBSTransition::OBSTransition(const QString &messageText)
    : m_data(obsResponseData(messageText))
{
}

QString OBSTransition::currentSceneTransitionName() const
{
    return OBSJsonValue::toText(m_data, "currentSceneTransitionName");
}

QString OBSTransition::currentSceneTransitionKind() const
{
    return OBSJsonValue::toText(m_data, "currentSceneTransitionKind");
}

QList<OBSTransitionSettings> OBSTransition::transitions() const
{
    QList<OBSTransitionSettings> transitions;
    // A new list is built on every call, so edits to it never reach m_data.
    for (const QJsonValue &element : OBSJsonValue::toArray(m_data, "transitions"))
        transitions.append(OBSTransitionSettings(element.toObject()));
    return transitions;
}
