#include "OVCommon/src/utilities.h"

#include "OVCommon/src/ovdatatypes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

ActionData Utilities::QJsonObjectToActionData(const QJsonObject &object)
{
    // Absent keys read as empty values, which equal the defaults; the
    // position, manifest-only members and plugin display data stay default.
    ActionData action;
    action.ActionID = object.value("ActionID").toString();
    action.Actions = object.value("Actions").toArray();
    action.Name = object.value("Name").toString();
    action.Settings = object.value("Settings").toObject();
    action.State = object.value("State").toInt();
    action.States = object.value("States").toArray();
    action.Controller = object.value("Controller").toString();
    action.UUID = object.value("UUID").toString();
    return action;
}

QJsonObject Utilities::getActionDataObject(const ActionData &action)
{
    QJsonObject object;
    object.insert("ActionID", action.ActionID);
    // Only multi-actions carry items; anything else in Actions is not stored.
    if (isMultiActionUUID(action.UUID))
        object.insert("Actions", action.Actions);
    object.insert("Name", action.Name);
    object.insert("Settings", action.Settings);
    object.insert("State", action.State);
    object.insert("States", action.States);
    object.insert("Controller", action.Controller);
    object.insert("UUID", action.UUID);
    return object;
}
