#pragma once

#include "ovlibrary/ovlibrarytypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// Plain value records passed between the subsystems. Every member is a Qt
// value type or a scalar, so the compiler-generated copy and move do the
// right thing: a moved-from record is left with empty strings and containers,
// and a move assignment exchanges them. Their JSON forms are at the end.

// One configured action: the content of a slot, one multi-action item, or an
// action a plugin manifest offers. Members are named after their JSON keys.
struct ActionData
{
    // The record of an empty slot, position "-1,-1".
    ActionData() = default;
    explicit ActionData(int column, int row = -1, const QString &actionId = QString(),
                        const QJsonArray &actions = QJsonArray(),
                        const QString &icon = QString(), const QString &name = QString(),
                        const QString &propertyInspectorPath = QString(), int state = 0,
                        const QJsonArray &states = QJsonArray(),
                        const QJsonArray &controllers = QJsonArray(),
                        bool supportedInMultiActions = true,
                        bool onlySupportedInMultiActions = false,
                        const QString &tooltip = QString(), const QString &uuid = QString(),
                        bool disableCaching = false, bool visibleInActionsList = true,
                        bool userTitleEnabled = true);
    // Reads a manifest, drag or paste action object; "State" and "Controller"
    // are deliberately not read.
    explicit ActionData(const QJsonObject &object);

    QString coordinates = QStringLiteral("-1,-1"); // "column,row"; "-1,-1" no position
    QString ActionID;
    QJsonArray Actions; // multi-action items, each an action object
    QString Icon;       // on a "btn" slot: the button profile's folder name
    QString Name;
    QString PropertyInspectorPath;
    QJsonObject Settings;
    int State = 0;
    QJsonArray States;
    QString Controller; // slot kind the action sits on
    QJsonArray Controllers;
    bool SupportedInMultiActions = true;
    bool OnlySupportedInMultiActions = false;
    QString Tooltip;
    QString UUID; // action type; empty means the slot has no action
    bool DisableCaching = false;
    bool VisibleInActionsList = true;
    bool UserTitleEnabled = true;
    QString setTitleString; // title the key's plugin last set, not saved
    QString setImageString; // image the key's plugin last set, not saved
};

// One display state of an action, the native form of an element of States.
struct StatesData
{
    StatesData() = default;
    // The font size is kept as its decimal text, as the manifests hold it.
    explicit StatesData(const QString &image,
                        const QString &multiActionImage = QString(),
                        const QString &name = QString(), const QString &title = QString(),
                        bool showTitle = true, const QString &titleColor = QString(),
                        const QString &titleAlignment = QString(),
                        const QString &fontFamily = QString(),
                        const QString &fontStyle = QString(), int fontSize = 8,
                        bool fontUnderline = false);

    QString Image;
    QString MultiActionImage; // shown for the state inside a multi-action
    QString Name;
    QString Title;
    bool ShowTitle = true;
    QString TitleColor;
    QString TitleAlignment; // "top", "middle" or "bottom"
    QString FontFamily;
    QString FontStyle; // "Regular", "Bold", "Italic" or "Bold Italic"
    QString FontSize = QStringLiteral("8"); // decimal text
    bool FontUnderline = false;
};

// One entry of an action's Settings object.
struct SettingsData
{
    QString key;
    QJsonValue value;
};

// One loaded profile folder: a main profile, a page or a folder's child.
// An empty profileName or profilePath stands for a profile that does not exist.
struct ProfileData
{
    ProfileData() = default;
    explicit ProfileData(const QString &profileName,
                         const QString &profilePath = QString(),
                         const QString &manifestPath = QString(),
                         const QJsonDocument &manifest = QJsonDocument(),
                         const QString &deviceModel = QString(),
                         const QString &deviceUUID = QString(),
                         const QString &deviceSerialNumber = QString(),
                         const QString &name = QString(), const QString &version = QString(),
                         const QString &themeBackground = QString(),
                         const QString &themeBackgroundCover = QString(),
                         int themeBackgroundRotateAngle = 0);

    QString profileName; // folder name, ending ".ovProfile"
    QString profilePath; // absolute folder path
    QString manifestPath;
    QJsonDocument manifest;
    QString DeviceModel;
    QString DeviceUUID; // device model identifier
    QString DeviceSerialNumber; // set only when a profile is created
    QString Name;
    QString Version;
    QString ThemeBackground;
    QString ThemeBackgroundCover;
    int ThemeBackgroundRotateAngle = 0;
};

struct ProfilesData
{
    QString Name;
    QString DeviceType;
    bool Readonly = false;
    bool DontAutoSwitchWhenInstalled = false;
};

struct OSData
{
    QString Platform;
    QString MinimumVersion;
};

struct SoftwareData
{
    QString MinimumVersion;
};

struct ApplicationsToMonitorData
{
    QStringList mac;
    QStringList windows;
};

// A plugin manifest in memory. The plugin's folder name and path are not in
// the manifest; whoever builds the record sets them afterwards.
struct PluginData
{
    PluginData() = default;
    explicit PluginData(const QJsonObject &manifest);

    QList<ActionData> Actions;
    QString Author;
    QString Category;
    QString CategoryIcon;
    QString CodePath;
    QString CodePathMac;
    QString CodePathWin;
    QString Description;
    QString Icon;
    QString Name;
    ProfilesData Profiles;
    QString PropertyInspectorPath;
    QSize DefaultWindowSize = QSize(500, 560);
    QString URL;
    QString Version;
    int SDKVersion = 2;
    QList<OSData> OS;
    SoftwareData Software;
    ApplicationsToMonitorData ApplicationsToMonitor;
    bool PrivateAPI = false;
    QString pluginName;    // the plugin's folder name
    QString pluginDirPath; // the plugin's folder path
};

// A file chosen or dropped for an open or soundboard action.
struct FileInformation
{
    FileInformation() = default;
    explicit FileInformation(const QString &baseName,
                             const QString &fileName = QString(),
                             const QString &filePath = QString(),
                             const QString &originalFilePath = QString(),
                             const QString &canonicalFilePath = QString(),
                             const QString &path = QString(), const QPixmap &icon = QPixmap());

    QString baseName;
    QString fileName; // of the canonical target for executables and links
    QString filePath;
    QString originalFilePath; // the path passed in, never replaced
    QString canonicalFilePath;
    QString path; // the folder that contains the file
    QPixmap icon; // null unless the file is an executable, shortcut or link
};

// The two multi-action kinds, whose "Actions" hold their items.
bool isMultiActionUUID(const QString &uuid);

// ---- JSON forms of the records (ovdatatypes_json.cpp) ----
// The constructors from JSON above live there too. Each mapping has its own
// set of keys on purpose: those sets are the stored file format.

// The actions of a loaded profile's "Actions" object, one record per member in
// the object's (ascending) key order; a member that is not a non-empty object
// gives a record without action.
QList<ActionData> ProfileDataToActionDataList(const ProfileData &profile);
// Copies the main-profile members of the record's manifest into the record.
void readProfileManifestFields(ProfileData &profile);

// The stored form of an action, in profile manifests, copied keys and
// multi-action items: "ActionID", "Actions" (multi-actions only), "Name",
// "Settings", "State", "States", "Controller" and "UUID".
QJsonObject actionDataToStoredObject(const ActionData &action);
// Reads those keys; every other member keeps its default.
ActionData actionDataFromStoredObject(const QJsonObject &object);
// The stored form plus the title and image the key's plugin last set, as the
// profile cache holds an action whose display data changed.
QJsonObject actionDataToCachedObject(const ActionData &action);

// One element of "States"; "FontSize" is written as the text the record holds.
QJsonObject statesDataToObject(const StatesData &state);
// A "Settings" object of the entries in order; a repeated key keeps its last value.
QJsonObject settingsDataToObject(const QList<SettingsData> &settings);
// A new action with one state; no "ActionID", "Actions" or "Controller".
QJsonObject newActionObject(const QString &name, const QList<SettingsData> &settings,
                            int state, const StatesData &stateData, const QString &uuid);
