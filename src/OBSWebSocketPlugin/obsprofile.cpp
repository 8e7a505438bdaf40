/*
 * A read-only view of a profile list, read from a message's "responseData". Each profile name that
 * is not text gives an empty entry.
 */
#include "OBSWebSocketPlugin/obsprofile.h"

#include "OBSWebSocketPlugin/obsjsonvalue.h"
#include "OBSWebSocketPlugin/obsmessage.h"

OBSProfile::OBSProfile(const QString &messageText)
    : m_data(obsResponseData(messageText))
{
}

QString OBSProfile::currentProfileName() const
{
    return OBSJsonValue::toText(m_data, "currentProfileName");
}

QList<QString> OBSProfile::profiles() const
{
    return OBSJsonValue::toTextList(m_data, "profiles");
}
