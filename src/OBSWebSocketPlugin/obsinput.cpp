/*
 * Accessors for one OBS input, kept as its raw JSON object. Getters read a key through
 * OBSJsonValue, so a missing key or a value of the wrong type reads as false or as empty text or
 * object. Setters insert the key and overwrite any value already there, leaving every other key as
 * received.
 */
#include "OBSWebSocketPlugin/obsinput.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"

OBSInput::OBSInput(const QJsonObject &data)
    : m_data(data)
{
}

void OBSInput::setInputData(const QJsonObject &data)
{
    // This replaces the whole object, including keys that have no accessor here.
    m_data = data;
}

QJsonObject OBSInput::getInputData() const
{
    return m_data;
}

QJsonObject OBSInput::defaultInputSettings() const
{
    return OBSJsonValue::toObject(m_data, "defaultInputSettings");
}

void OBSInput::setDefaultInputSettings(const QJsonObject &settings)
{
    m_data.insert(QLatin1String("defaultInputSettings"), settings);
}

QJsonObject OBSInput::inputSettings() const
{
    return OBSJsonValue::toObject(m_data, "inputSettings");
}

void OBSInput::setInputSettings(const QJsonObject &settings)
{
    m_data.insert(QLatin1String("inputSettings"), settings);
}

bool OBSInput::inputMuted() const
{
    return OBSJsonValue::toBool(m_data, "inputMuted");
}

void OBSInput::setInputMuted(bool muted)
{
    m_data.insert(QLatin1String("inputMuted"), muted);
}

QString OBSInput::inputName() const
{
    return OBSJsonValue::toText(m_data, "inputName");
}

void OBSInput::setInputName(const QString &name)
{
    m_data.insert(QLatin1String("inputName"), name);
}

QString OBSInput::inputKind() const
{
    return OBSJsonValue::toText(m_data, "inputKind");
}

void OBSInput::setInputKind(const QString &kind)
{
    m_data.insert(QLatin1String("inputKind"), kind);
}

QString OBSInput::unversionedInputKind() const
{
    return OBSJsonValue::toText(m_data, "unversionedInputKind");
}

void OBSInput::setUnversionedInputKind(const QString &kind)
{
    m_data.insert(QLatin1String("unversionedInputKind"), kind);
}
