/*
 * Reads one GetInputVolume answer and gives the volume both as a multiplier and in decibels, each
 * from its own key.
 */
#include "OBSWebSocketPlugin/obsvolumeinfo.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

OBSVolumeInfo::OBSVolumeInfo(const QString &messageText)
    : m_data(obsResponseData(messageText))
{
}

double OBSVolumeInfo::inputVolumeMul() const
{
    return OBSJsonValue::toDouble(m_data, "inputVolumeMul");
}

double OBSVolumeInfo::inputVolumeDb() const
{
    return OBSJsonValue::toDouble(m_data, "inputVolumeDb");
}
