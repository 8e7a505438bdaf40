/*
 * Converts ActionData to and from its stored JSON object form by handing each direction to the
 * matching stored-object helper.
 */
#include "OVCommon/src/utilities.h"

#include "OVCommon/src/ovdatatypes.h"

#include <QJsonObject>

ActionData Utilities::QJsonObjectToActionData(const QJsonObject &object)
{
    return actionDataFromStoredObject(object);
}

QJsonObject Utilities::getActionDataObject(const ActionData &action)
{
    return actionDataToStoredObject(action);
}
