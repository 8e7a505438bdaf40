#pragma once

#include <QString>
#include <QtGlobal>

class QWebSocket;

// The identity of a main profile in the per-device lists, in signals and in
// the front-application monitor. Filled member by member where needed.
struct ProfileInformation
{
    QString profileName;   // folder name, ending ".ovProfile"
    QString profilePath;   // absolute folder path
    QString deviceUUID;    // device model identifier, the key of its list
    QString name;          // display name, the manifest's "Name"
    QString appIdentifier; // "*" the device's default profile, "" no binding
    QString reserved;      // carried along for the monitor, never set or read
};

// Two records denote the same profile when folder name and folder path match
// exactly; display name and binding do not take part.
inline bool operator==(const ProfileInformation &a, const ProfileInformation &b)
{
    return a.profileName == b.profileName && a.profilePath == b.profilePath;
}

inline bool operator!=(const ProfileInformation &a, const ProfileInformation &b)
{
    return !(a == b);
}

// What the plugin manager knows about one registered connection of a plugin
// or of its property inspector.
struct PluginCodeInfo
{
    QString uuid;               // the code the connection registered with
    QString code;               // the plugin's code; key of its global settings
    QString dirPath;            // the plugin's folder
    QString type;               // what registered: a plugin or an inspector
    quintptr handle = 0;        // non-zero while the connection is live
    QWebSocket *socket = nullptr;
};
