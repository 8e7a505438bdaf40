/*
 * Stores the transform object whole, with no parsing, and returns it unchanged.
 */
#include "OBSWebSocketPlugin/obssceneitemtransforminfo.h"

OBSSceneItemTransformInfo::OBSSceneItemTransformInfo(const QJsonObject &data)
    : m_data(data)
{
}

void OBSSceneItemTransformInfo::setSceneItemTransformData(const QJsonObject &data)
{
    m_data = data;
}

QJsonObject OBSSceneItemTransformInfo::getSceneItemTransformData() const
{
    return m_data;
}
