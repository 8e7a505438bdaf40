/*
 * Wraps one transition object as given, with no parsing. Each getter looks up its key through
 * OBSJsonValue when called, and transitionSettings returns the nested settings object for the
 * caller to read further.
 */
#include "OBSWebSocketPlugin/obstransitionsettings.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"

OBSTransitionSettings::OBSTransitionSettings(const QJsonObject &data)
    : m_data(data)
{
}

QString OBSTransitionSettings::transitionName() const
{
    return OBSJsonValue::toText(m_data, "transitionName");
}

int OBSTransitionSettings::transitionDuration() const
{
    return OBSJsonValue::toInt(m_data, "transitionDuration");
}

QString OBSTransitionSettings::transitionKind() const
{
    return OBSJsonValue::toText(m_data, "transitionKind");
}

bool OBSTransitionSettings::transitionFixed() const
{
    return OBSJsonValue::toBool(m_data, "transitionFixed");
}

bool OBSTransitionSettings::transitionConfigurable() const
{
    return OBSJsonValue::toBool(m_data, "transitionConfigurable");
}

QJsonObject OBSTransitionSettings::transitionSettings() const
{
    return OBSJsonValue::toObject(m_data, "transitionSettings");
}
