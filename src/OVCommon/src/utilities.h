#pragma once

#include <QDir>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>

#include <limits>

struct ActionData;

// Static helpers every layer calls. The implementation is split by topic
// over utilities*.cpp files.
class Utilities
{
public:
    // ---- Model capability lists (utilities_capabilities.cpp) ----
    static bool isSupportDisplayLogoAfterUpload(const QString &deviceId);
    static QStringList getSupportAdjustBrightnessDevices();
    static QStringList getSupportGetDeviceVersionDevices();
    static QStringList getSupportPagesDevices();
    static bool isSoftwareSupportDevice(const QString &deviceId);
    static bool isSoftwareSupportDevice(int vid, int pid);
    static bool isLampControlDevice(int vid, int pid);
    // (vendor id, product id) of the lamp accessory.
    static QPair<int, int> getLampControlUsbId();

    // ---- Data folders (utilities_paths.cpp) ----
    // Native separators, no trailing separator; nothing is created on disk.
    static QString getAppDataLocation();
    static QString getOrvaneConfigPath();
    static QString getOrvanePluginsPath();
    static QString getOrvaneIconsPath();
    static QString getOrvaneProfilePath();
    static QString getOrvaneAudioPath();
    static QString getOrvaneImagesPath();
    static QString getOrvaneStoreCachePath();
    static QString getOrvaneUpdatePath();
    // The folder that holds the built-in plugin folders, beside the program:
    // <program folder>/../Resources/plugins.
    static QString builtInPluginsFolder();

    // ---- Encoded data, random strings and secrets (utilities_encoding.cpp) ----
    static QByteArray getImageFromDataURIScheme(const QString &uri);
    static QString getTextFromDataURIScheme(const QString &uri);
    static QString getRandomString(unsigned length, bool upper, bool lower);
    static QString getRandomString(unsigned minLength, unsigned maxLength, bool upper,
                                   bool lower);
    static QString generateSalt();
    static QString generateSecret(QString password, QString salt);
    static bool checkAuthenticationString(QString secret, QString challenge,
                                          QString authentication);

    // ---- The host: system, network and application names (utilities_host.cpp) ----
    static QString getSysInfo();
    static QString getHostIpAddress();
    static QString getHostMacAddress();
    static quint16 getsARandomServerPort();
    static QString getApplicationFileName(QString path);

    // ---- Images (utilities_images.cpp) ----
    static bool pixmapIsOnly48Bit(const QPixmap &pixmap);
    static QImage resizeImage(QImage &image, int width, int height, QColor background);

    // ---- Settings file and per-device configuration (utilities_settings.cpp) ----
    // Each accessor opens OrvaneConfig.plist, touches one key and closes it.
    static QString getOrvaneConfigFilePath();
    static bool isResetData();
    static void updateResetDataState(bool state);
    static bool isCopyDefaultProfile();
    static void alreadyCopyDefaultProfile();
    static bool getShowQueryExitApplicationDialogFlag();
    static void setShowQueryExitApplicationDialogFlag(bool show);
    static bool getShowQueryReplaceActionDialogFlag();
    static void setShowQueryReplaceActionDialogFlag(bool show);
    static bool getShowQueryDeleteActionDialogFlag();
    static void setShowQueryDeleteActionDialogFlag(bool show);
    static QString getSaveFilePath();
    static void saveSaveFilePath(const QString &path);
    static QString getOpenFilePath();
    static void saveOpenFilePath(const QString &path);
    static QString getSelectAudioFilePath();
    static void saveSelectAudioFilePath(const QString &path);
    static void saveRotationAngle(int angle);
    static long long getScreenOffTime();
    static void saveScreenOffTime(long long time);
    static int getDeviceBrightness(const QString &edition, const QString &device);
    static void saveDeviceBrightness(const QString &device, int value);
    static void saveUseLargeIconFlags(bool useLargeIcon);
    static QString getCurrentDevice();
    static void saveCurrentDevice(const QString &device);
    static bool getDeviceConfig(const QString &device, QString &profileName,
                                QString &profilePath);
    static bool saveDeviceConfig(const QString &device, const QString &profileName,
                                 const QString &profilePath);
    // Identifiers drawn for this run only; never stored.
    static bool insertDeviceUUID(QString device);
    static QString getDeviceUUID(QString device);
    static bool removeDeviceUUID(QString device);
    static bool getDevicePacketSize(QString &device, int &size, int &sizePlusOne);

    // ---- Key layout and key image encoding (utilities_keylayout.cpp) ----
    // A key has a grid index (the order a device view creates its slots), a
    // 1-based location (the number the device shows its image under) and a key
    // code (what the device reports on a press). Unknown models use grid order.
    static int mapToDeviceLocation(const QString &model, int gridIndex);
    static int mapToSoftwareLocation(const QString &model, int keyCode);
    // -1 when the model has no key there.
    static int getLocationByCoordinates(const QString &model, int column, int row);
    static int getLocationByCoordinates(const QString &model, const QPoint &point);
    // `position` is "column,row"; anything but exactly one comma gives -1.
    static int getLocationByCoordinates(const QString &model, const QString &position);
    // (column, row); QPoint(-1, -1) when the location has none.
    static QPoint getCoordinatesByLocation(const QString &model, int location);
    // Key image size of a slot kind ("Keypad", "Knob", "Information",
    // "SecondaryScreen", "btn"); `size` is ignored.
    static QSize getDeviceSize(const QString &model, const QString &slotKind, QSize size);
    static bool useLargeIcon();
    static int getRotationAngle();
    // Whether the model's key images turn by the rotation setting.
    static bool followsRotationSetting(const QString &model);
    // JPEG of `image`, turned as the model needs, at the highest quality of
    // 100, 96, ..., 0 whose size is at most `byteBudget` (JpegQualitySearch,
    // which may settle one step lower to save encodes); when none fits, the
    // encoder's default quality, whatever its size. `image` is not changed.
    // `quality`, when given, holds on entry the quality that fitted the key's
    // previous picture (negative: none), where the search starts, and on
    // return the grid quality used (-1 when nothing fitted). Without one it
    // starts where pictures of the same kind ended (JpegSizeModel).
    // `rotationAngle`: the rotation setting, for a caller that read it once
    // for many pictures (and keyed them by it); kReadRotationSetting reads
    // it here. Models that do not follow the setting ignore it.
    static constexpr int kReadRotationSetting = std::numeric_limits<int>::min();
    static QByteArray getImageByteArrayData(const QString &model, QImage &image, int byteBudget,
                                            int *quality = nullptr,
                                            int rotationAngle = kReadRotationSetting);
    // The same search over the grid qualities up to `maxQuality`, starting
    // there: one encode when the picture fits at it.
    static QByteArray getImageByteArrayDataAtMost(const QString &model, QImage &image,
                                                  int byteBudget, int maxQuality,
                                                  int rotationAngle = kReadRotationSetting);

    // ---- Localisation (utilities_language.cpp) ----
    // The language index lives in the settings file; it means a language code
    // only together with the edition identifier.
    static int getLanguage(const QString &edition);
    static void saveLanguage(int index);
    static QString getLanguageString(const QString &edition);
    static QString getTranslatedFileName(const QString &edition);
    static QString getTranslatedFilePath(const QString &edition, const QString &folder);
    static QString getTranslatedFilePath(const QString &edition, const QString &folder,
                                         const QString &subFolder);
    static QString getPluginOrLocalizationTranslatedText(const QString &filePath,
                                                         const QString &key);
    static QString getActionTranslatedText(const QString &filePath, const QString &group,
                                           const QString &key);
    static bool isSceneNameExist(const QString &key, const QString &name);
    static QString getCurrentLanguageSceneName(const QString &key, const QString &defaultText);
    static QString getSoftwareDefaultFontFamily();

    // ---- Files and HTTP requests (utilities_files.cpp) ----
    // Copy and delete run on the caller's thread and report only by result.
    // A copy goes to a temporary file beside the target that is then renamed
    // over it, so a failed copy leaves an existing target whole.
    static bool copyFileToPath(QString source, QString target, bool overwrite);
    // What tells one version of a file from another: its size, modification
    // and change time (a file rewritten at the same size and given its old
    // time back has a new change time). One stat() and no time zone, so it
    // is cheap enough to ask for every key image. Empty for a built-in
    // resource, which never changes while the program runs. `regularFile`,
    // when given, tells whether the file is one (and not a folder or a pipe).
    static QByteArray fileVersionStamp(const QString &file, bool *regularFile = nullptr);
    // False as soon as one file fails to copy; without `overwrite` files
    // already in the target are kept (not a failure).
    static bool copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool overwrite);
    static bool deleteFileOrFolder(const QString &path);
    static bool deleteFile(const QString &path);
    static bool deleteFolder(const QString &path);
    // Empties the tree entry by entry (read-only files included), then removes
    // it and every parent folder that is left empty.
    static void deleteDir(const QString &path);
    static bool judgeDir(QDir dir);
    // Runs on a short-lived thread of its own and returns at once; failures
    // are only logged. Method 1 POST, 3 PUT, 4 DELETE, else GET. Requests go
    // to http and https addresses only; a reply that stalls for 30 s or runs
    // past 1 MiB is abandoned.
    static void sendHttpReqult(QString &url, qint32 method);

    // ---- Opening web addresses, files and programs (utilities_opening.cpp) ----
    // Addresses and files open on a short-lived thread of their own and
    // return at once; failures are only logged.
    static void openWebUrl(const QString &url);
    static void openFile(const QString &path);
    static void openFileUrl(const QString &path);
    static bool checkApplicationLaunchState(const QString &path);
    static void openExecutableFile(const QString &path);

    // ---- Profile display order (utilities_profileorder.cpp) ----
    // The user's order of a model's profile folder names, one table per model
    // in DataCache.db. Each function creates the model's table when missing.
    // The table of a model: its identifier, or the identifier followed by
    // "Device" when it equals the edition identifier (that name is the
    // edition's device table).
    static QString getDisplayProfileTableName(const QString &softwareUUID, const QString &device);
    // The stored order without repeats; when nothing is stored, `profiles` is
    // stored and returned unchanged.
    static QStringList getDisplayProfileList(const QString &softwareUUID, const QString &device,
                                             const QStringList &profiles);
    // Replaces the stored order by `profiles` without repeats, in one
    // transaction; false (old order kept) when it could not be stored.
    static bool updateDisplayProfileList(const QString &softwareUUID, const QString &device,
                                         const QStringList &profiles);
    static void insertDisplayProfileItem(const QString &softwareUUID, const QString &device,
                                         const QString &profile);
    static void deleteDisplayProfileItem(const QString &softwareUUID, const QString &device,
                                         const QString &profile);
    static void updateDisplayProfileItem(const QString &softwareUUID, const QString &device,
                                         const QString &newProfile, const QString &oldProfile);

    // ---- Plugin registration information (utilities_plugininfo.cpp) ----
    // What a plugin's property-inspector page is told about the application;
    // {} when the plugin folder does not exist.
    static QJsonObject prepareInfo(const QString &edition, const QString &pluginFolder);
    static QJsonObject prepareInfo(const QString &edition, const QString &pluginFolder,
                                   const QJsonObject &manifest);

    // ---- Action JSON conversions (utilities_actionjson.cpp) ----
    // Copy, paste and stored keys use these; they read and write only
    // "ActionID", "Actions", "Name", "Settings", "State", "States", "Controller"
    // and "UUID". "Actions" is written for the two multi-action types only.
    // They forward to the record mappings of ovdatatypes_json.cpp.
    static ActionData QJsonObjectToActionData(const QJsonObject &object);
    static QJsonObject getActionDataObject(const ActionData &action);
};
