/*
 * Tests the language layer: the LanguageUtilities singleton that loads one JSON table per language
 * code for an edition, the Utilities helpers that turn a stored language index into a code or a
 * plugin file path, and the shipped tables themselves. A test may point the singleton at a
 * temporary folder of hand-written tables through overrideLanguageFolderForTesting and change the
 * stored index; cleanup() deletes the singleton, resets the folder and removes the settings file
 * so the next test starts fresh. Expected log lines are announced before loading, through
 * QTest::ignoreMessage or LevelCapture. The custom main() doubles as the child process that
 * firstStartFollowsSystemLanguage starts.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"

namespace {

// Runs one first start in a child process whose system language comes from
// the environment (QLocale::system() is fixed once a process has read it).
const char kFirstStartArgument[] = "--first-start-language";

// Settings key for the stored language index, which Utilities reads and which a first start
// writes.
const char kLanguageKey[] = "OrvaneLanguage/language";

// The twelve codes that must have a table in every shipped set; zh_HK is loaded as well but has no
// file, which is why loadedService expects a fallback line for it.
const QStringList kCodes = {"ar", "de", "en", "es", "fr", "it", "ja",
                            "ko", "pl", "pt", "ru", "zh_CN"};
// Resource folders under :/JsonLanguage/ whose tables tablesHoldEveryKey and the punctuation tests
// read.
const QStringList kSets = {"Common", "Cadmira", "WZR-ONE", "BRUNAX"};

// Every key of the language tables; "image" belongs to the Cadmira set only.
const QStringList kAllKeys = {
    "15Minute", "1Hour", "1Minute", "2Hour", "30Minute", "5Minute", "Abort", "AbortToolTips",
    "Accessibility", "AccessibilityTips", "Account_", "ACopyOf", "ActionCount", "AddActionTips",
    "All", "AllFile", "AlreadyIsLastVersion", "AmountOfWheelMovement_",
    "AmountOfWheelMovementToolTips", "App_", "AppleScriptsPermissions", "AppOrFile_",
    "AppUpdates", "AskNoMore", "Audio", "AudioIsPlayingToolTips", "AudioPlayer",
    "AutomaticScreenOff_", "BackgroundImageEditingWidget", "BackgroundImageLocation_",
    "BGImageSizeExceededLimitSize", "Bold", "Bottom", "Brighten", "Brightness_", "Cancel",
    "CancelDownload", "CancelPluginInstallTips", "CanNotAddDir", "Center",
    "ChangeActionIconToolTips", "ChangeBackgroundImage", "ChangeImage", "ChangeTitleStyle",
    "ChatMessageCannotBeEmpty", "ChatMessageOperationResultToolTips", "CheckForUpdates",
    "CheckOutTutorial", "Close", "Color", "CommandSpace", "ConnectingDevice", "ConnectToOBS",
    "ConnectWithOBS", "ConnectWithOBSToolTips", "ControlSpace", "ControlTwice", "Copy",
    "CreateScene", "CurrentMouseCoordinate", "Custom", "Custom_", "Darken", "Data_",
    "DataPlaceholderText", "DecompressionPlugin", "Default", "DefaultLocation", "DefaultScene",
    "DefaultSceneClashToolTips", "Delay_", "Delete", "DeleteActionToolTips", "DeselectImage",
    "Device", "DeviceAddress", "DeviceConnected", "DeviceConnected_", "DeviceNotDetected",
    "DeviceNotFound", "Disabled", "DisconnectFromOBS", "DisconnectFromOBSToolTips",
    "DistinguishLeftRightModifierKeys", "DoNotShowTitle", "DoNotShowTitleToolTips",
    "DownloadDamaged", "Downloaded", "DownloadedPlugin", "DownloadError_",
    "DownloadFinishedAndStartInstall", "DownloadInterrupted", "DownloadNotOffered",
    "DownloadNotSaved", "DownloadPlugin", "DownloadServerUnreachable", "DwonloadError",
    "DwonloadingNewVersion", "EditGif", "EditGifToolTips",
    "EditScene", "EditScreensaver", "EditScreensaverToolTips", "EnableOBSStudsioPlugin",
    "Enlarge", "EnsureNetworkCanWork", "EnterBGImagePath", "EnterGifPathToolTips", "Error",
    "Event_", "ExecuteGETRequest", "ExecutingChatMessageOperationToolTips",
    "ExecutingViewCountOperationToolTips", "Exit", "ExitAppInfo", "ExitAppInfo_1",
    "ExitScreenshot", "Export", "ExportScene", "ExportSelectedScene", "FaildToConnectOBS",
    "FailedToLoadPicture", "FailedToUpload", "FailedToUploadBGImage", "FastBackward",
    "FastForward", "File_", "FileSizeExceededLimitSize", "FindTheSamePlugin",
    "FinishScreenshot", "FirmwareFileDotNoExists", "FirmwareIsLatestVersion",
    "FirmwareVersion_", "FKey", "FollowSystem", "FontFamily", "FontSize", "Forum", "Function_",
    "Gateway_", "GatewayPlaceholderText", "General", "GetHotkeyToolTips", "GetInstallDirByExe",
    "GifDisplayMode", "GifFrameNumberToolTips", "GifLocation_", "GifPathPlaceholderText",
    "GifToolTips", "HaveNewVersion_", "HideItemBackground", "Hotkey_", "Icon", "IconLibrary",
    "Image", "image", "ImageCropping", "ImportPluginTips", "ImportScene", "ImportSceneFailed", "Include_",
    "IncreaseVolume", "InfoBoard", "InstallationNotStarted", "InstallingPlugin",
    "InstallOrUpdatevMixPlugin", "InstallPlugin", "InvalidDownloadAddress", "IPAddress_",
    "IPPlaceholderText", "Italic", "KeyboardSetting", "Keypad", "KeystrokeMode", "Knob",
    "Language_", "LargeIcons", "LargeIconsToolTips", "Left", "LeftToolTips",
    "LettersAndNumbers", "LiveOBSControlScene", "Loading", "LoggingInPleaseWait", "Login",
    "LoginYouTube", "Logout", "LogoutYouTube", "LoopOrStop", "LowerVolume", "MacControlScene",
    "MACPlaceholderText", "MakeSureDeviceConnedted", "MakeSureImageResolutionIs",
    "MakeSureImageResolutionLessThanOrEqualTo", "Mask_", "MaskPlaceholderText", "Message_",
    "MessageBoardScene", "Minimize", "MinimizeToolTips", "ModifierKeys_HotkeysOnly",
    "MouseButton_", "MouseClick", "MouseDoubleClick", "MouseHorizontalWheel", "MouseLeftButton",
    "MouseMove", "MouseRightButton", "MouseSideButton1", "MouseSideButton2",
    "MouseVerticalWheel", "MouseWheelScroll", "Multiaction", "MultiactionClickDelayToolTips",
    "MultiactionKeykeyDelayToolTips", "MultimediaOperation", "MusicConsoleScene", "Mute",
    "Network", "Never", "NewVersionInfo_", "Next", "NextScene", "No", "None", "NoNetwork",
    "NoNewVersionInfo_", "NonExecutionChatMessageOperation", "NonExecutionViewCountOperation",
    "NotConnectWithOBS", "NotDownload", "NotFilled", "NotUpdate", "OBSStudio", "Ok",
    "OpenApplicationFolder", "OpenIconLibrary", "OpenPluginDwonloadDir", "OpenPluginInstallDir",
    "Operation_", "OperationResult_", "OriginalImage", "Other", "Other...", "Output_", "Page_",
    "Password_", "PasswordEnter", "PasswordPlaceholderText", "Paste", "PasteFaild", "Path_",
    "PlainText", "Play", "PlayOrOverlap", "PlayOrPause", "PlayOrReplay", "PlayOrStop",
    "PleaseEnterCorrectFormat", "PleaseEnterText", "PleaseLogin", "PleaseSetOperations",
    "PluginCannotBeInstalled", "PluginDownloadState_", "PluginInstallationComplete",
    "PluginInstallationError", "PluginInstallDir_", "PluginInstallResult_", "Plugins",
    "PopularWebsiteScene", "Popup", "Port_", "PortPlaceholderText", "PowerOn",
    "PowerOnToolTips", "Press_", "Previous", "PreviousScene", "ProfileUploaded", "QuickPlay",
    "Redownload", "ReinsertDevice", "RemoveSceneToolTips", "RemoveSelectedScene", "Rename",
    "RenameSelectedScene", "Replace", "ReplaceBootLogo", "ResetConnect", "ResetConnectToolTips",
    "ResetData", "ResetDataToolTips", "ResetToDefault", "Resolution", "Retry", "Right",
    "RightToolTips",
    "Rotate", "Rotate_", "Save", "SaveFile", "SavePicture", "SaveScreenshot", "SaveToDevice",
    "Scene", "Scene_", "SceneCollection_", "ScreenCapture", "ScreensaverLocation_",
    "ScreensaverMode", "ScreensaverPathPlaceholderText", "ScreensaverToolTips", "Search",
    "SecondaryScreen", "SelectActionTips", "SelectApp", "SelectAudioFile",
    "SelectAudioOutputDevice", "SelectAudioPlaybackType", "SelectBackgroundImage",
    "SelectColor", "SelectDir", "SelectFile", "SelectFiles", "SelectGif", "SelectHotkey",
    "SelectHotkeyManually", "SelectIndividualFile", "SelectInstallDirToolTips",
    "SelectLocalFile", "SelectScene", "SelectScreensaver", "SelectUploadDir", "SerialNumber_",
    "ServerIP", "ServerIPToolTips", "ServerPassword", "ServerPort", "ServerPortToolTips",
    "ServerToolTips", "SetDefaultScene", "SetDefaultSceneTips", "SetPowerOnFaildToolTips",
    "Setting", "Shortcut", "ShortcutKey_", "ShowApp", "SoftwareVersion_", "Source_",
    "StartUpdate", "StartUpload", "StartUploadLogo", "StartUploadProfile", "Status_", "Stop",
    "Store", "SupportedFileFormats:", "SupportedFileFormats_", "SureCancelDownload",
    "SureDeleteFile", "SureDeleteOperation", "SureDownFile", "SureInstallIconLibrary",
    "SureInstallPlugin", "SureRelpaceOperation", "SureUninstallIconLibrary",
    "SureUninstallPlugin", "SwitchLanguageToolTips", "Text_", "TextEnter",
    "TextPlaceholderText", "Theme_", "ThemeName_", "Tips", "Title_", "Toggle", "Toolbox", "Top",
    "Touchbar", "TouchbarScene", "TryToConnectToServer", "Tutorials", "UnableToConnectToDevice",
    "UnderLine", "Uninstall", "UninstallIconLibrary", "UninstallIconLibraryInfo",
    "UninstallInfo", "UninstallTitle", "UpdateFirmware", "UpdateFirmwareToolTips", "UpdateGif",
    "UpdateScreensaver", "UploadBackgroundImage", "Uploading", "UploadingLogo",
    "UploadingProfile", "UploadLogo", "UploadProfile", "UploadProgress", "UploadProgress_",
    "UploadSuccessful", "UploadTheme", "Url_", "UseCopyAndPaste", "UseCroppedImages",
    "UseOriginalImage", "ViewConnectInfo", "ViewConnectInfoToolTips",
    "ViewCountOperationResultToolTips", "ViewersCounts_", "ViewersCountsTips",
    "vMixActionSelectToolTips", "vMixInstall", "vMixInstallToolTips", "vMixMultiCorder",
    "vMixNextInput", "vMixOutput", "vMixOutputImage", "vMixPluginInstaller",
    "vMixPluginInstallTips", "vMixPreviousInput", "vMixRecord", "vMixRestart",
    "vMixSetStreamPassword", "vMixSetStreamServer", "vMixStream", "Volume", "Volume_",
    "Warning", "WatchingForKeyInput", "WindowsControlScene", "WorkingPrincipleTips",
    "xCoordinate_", "xCoordinateToolTips", "yCoordinate_", "yCoordinateToolTips", "Yes",
    "YouTubeMessagePlaceholderText", "ZoomOut",
};

// Called in the test process and in the child process, so both resolve the same settings file and
// the parent can read the index the child stored.
void setUpApplicationNames()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
}

// The raw value, invalid when the key is absent, so a test can tell "never stored" from a stored
// 0.
QVariant storedLanguage()
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings.value(kLanguageKey);
}

// QSettings writes pending changes when destroyed at the end of this function, so the value is on
// disk before the next Utilities call.
void storeLanguage(const QVariant &value)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue(kLanguageKey, value);
}

// Replaces any existing file with the given bytes; the temporary language tables are built this
// way.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The exact info line the loader logs for a listed code without a file; expectMissingFile and the
// LevelCapture count both build it here, so the wording lives in one place.
QString fallbackLine(const QString &folder, const QString &code, const QString &fallback)
{
    return QString("No language file for %1 in %2: using %3").arg(code, folder, fallback);
}

// A listed code without a file reads another table and says so in one line.
void expectMissingFile(const QString &folder, const QString &code, const QString &fallback = "en")
{
    // QTest::ignoreMessage hides the line and fails the test if the line is never logged, so each
    // call also asserts that the fallback happened.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(fallbackLine(folder, code, fallback)));
}

// Every line logged while it lives, with its level.
struct LevelCapture
{
    // The previous handler is kept and restored by the destructor; while the capture lives,
    // handle() records every message and passes none on.
    LevelCapture() { previous = qInstallMessageHandler(&LevelCapture::handle); }
    ~LevelCapture() { qInstallMessageHandler(previous); }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        lines.append({type, message});
    }
    // Static so the static handle() can reach it; it outlives each capture, so a test clears it
    // after creating one.
    static inline QList<QPair<QtMsgType, QString>> lines;
    QtMessageHandler previous = nullptr;
};

LanguageUtilities *loadedService(const QString &edition, const QString &folder)
{
    // The shipped sets have no zh_HK table, so loading any of them logs one line that zh_HK reads
    // zh_CN; folder serves only to name the set in that line.
    expectMissingFile(folder, "zh_HK", "zh_CN");
    // instance() returns the one shared object; cleanup() deletes it after each test, so the next
    // call builds a new one.
    LanguageUtilities *service = LanguageUtilities::instance(nullptr);
    service->initLanguage(edition);
    return service;
}

LanguageUtilities *cadmiraService()
{
    return loadedService("Cadmira", ":/JsonLanguage/Cadmira/");
}

// An empty object when the resource is missing or its contents are not a JSON object.
QJsonObject readTable(const QString &set, const QString &code)
{
    QFile file(QString(":/JsonLanguage/%1/%2.json").arg(set, code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Sorted "%digit" tokens with duplicates kept, so two texts compare equal when they use the same
// placeholders the same number of times in any order, e.g. "%2 of %1" and "%1: %2" both give
// ["%1", "%2"].
QStringList placeholders(const QString &text)
{
    QStringList found;
    auto it = QRegularExpression("%\\d").globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

int runFirstStart(const QString &edition)
{
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // getLanguage runs first, on a settings file the parent removed in init(), so it chooses an
    // index from the system language and stores it; the service is then loaded and switched to the
    // code for that index.
    const int index = Utilities::getLanguage(edition);
    LanguageUtilities *service = LanguageUtilities::instance(nullptr);
    service->initLanguage(edition);
    service->setLanguageString(Utilities::getLanguageString(edition));
    // Three lines in UTF-8 so non-ASCII text survives: stored index, language code and the
    // default-scene text in that language, read back in this order by
    // firstStartFollowsSystemLanguage.
    out << index << '\n'
        << Utilities::getLanguageString(edition) << '\n'
        << service->getTranslation("DefaultScene", "默认场景", QString()) << '\n';
    return 0;
}

} // namespace

// Run by the custom main() at the end of this file under a QGuiApplication.
class TestLocalisation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void instanceIsCreatedOnceWithoutParent();
    void lookupFollowsCurrentLanguage();
    void setLanguageStringAcceptsOnlyLoadedCodes();
    void missingOrEmptyEntriesGiveDefaultText();
    void unreadableOrInvalidFilesGiveDefaultText();
    void missingFileReadsItsBaseLanguage_data();
    void missingFileReadsItsBaseLanguage();
    void isTranslationExistSearchesEveryLanguage();
    void languageSetFollowsEdition_data();
    void languageSetFollowsEdition();
    void sceneNameHelpersUseCurrentLanguage();
    void storedIndexGivesLanguageCode_data();
    void storedIndexGivesLanguageCode();
    void firstStartFollowsSystemLanguage_data();
    void firstStartFollowsSystemLanguage();
    void singleLanguageEditionsStoreNoIndexForFileNames();
    void translatedFilePath_data();
    void translatedFilePath();
    void translatedFilePathWithSubFolder();
    void pluginLocalisationReaders();
    void defaultFontFamilyIsApplicationFont();
    void tablesHoldEveryKey_data();
    void tablesHoldEveryKey();
    void languageNoticeSaysTheRestartIsImmediate_data();
    void languageNoticeSaysTheRestartIsImmediate();
    void onlyChineseTextsUseFullWidthPunctuation_data();
    void onlyChineseTextsUseFullWidthPunctuation();
};

void TestLocalisation::initTestCase()
{
    setUpApplicationNames();
}

void TestLocalisation::init()
{
    QFile::remove(Utilities::getOrvaneConfigFilePath());
    QVERIFY(!QFile::exists(Utilities::getOrvaneConfigFilePath()));
}

// Deleting the singleton makes the next instance() call create a new, unloaded object; without it
// a test would inherit the previous test's language and tables.
void TestLocalisation::cleanup()
{
    delete LanguageUtilities::instance(nullptr);
    // An empty folder restores the built-in resource folders for the next test.
    LanguageUtilities::overrideLanguageFolderForTesting(QString());
    QFile::remove(Utilities::getOrvaneConfigFilePath());
}

void TestLocalisation::instanceIsCreatedOnceWithoutParent()
{
    QObject owner;
    // The first call passes no parent; a later call with a real parent returns the same object
    // without adopting that parent, so destroying owner at the end of this test leaves the
    // singleton alive.
    LanguageUtilities *first = LanguageUtilities::instance(nullptr);
    QCOMPARE(first->parent(), nullptr);
    QCOMPARE(LanguageUtilities::instance(&owner), first);
    QCOMPARE(first->parent(), nullptr);
    // Before any initLanguage or setLanguageString call the current code is "en".
    QCOMPARE(first->getLanguageString(), QString("en"));
}

void TestLocalisation::lookupFollowsCurrentLanguage()
{
    LanguageUtilities *service = cadmiraService();
    // No language chosen yet: English.
    QCOMPARE(service->getTranslation("DefaultScene", "默认场景", QString()), QString("Default Scene"));
    // A non-empty third argument picks that language for one lookup without changing the current
    // one; an empty QString means the current language.
    QCOMPARE(service->getTranslation("DefaultScene", "默认场景", "de"), QString("Standardszene"));

    service->setLanguageString("de");
    QCOMPARE(service->getTranslation("Scene", "场景", QString()), QString("Szene"));
    QCOMPARE(service->getTranslation("Scene", "场景", "zh_CN"), QString("场景"));
    // A key absent from the table returns the caller's default text unchanged.
    QCOMPARE(service->getTranslation("NoSuchKey", "fallback", QString()), QString("fallback"));
}

void TestLocalisation::setLanguageStringAcceptsOnlyLoadedCodes()
{
    LanguageUtilities *service = cadmiraService();
    service->setLanguageString("de");
    // "EN" is rejected and the current code stays "de", as it does for the unknown "xx" below.
    service->setLanguageString("EN");
    QCOMPARE(service->getLanguageString(), QString("de"));
    service->setLanguageString("xx");
    QCOMPARE(service->getLanguageString(), QString("de"));

    // zh_HK has no file of its own and reads the zh_CN table.
    service->setLanguageString("zh_HK");
    QCOMPARE(service->getLanguageString(), QString("zh_HK"));
    QCOMPARE(service->getTranslation("Save", "default", QString()),
             service->getTranslation("Save", "default", "zh_CN"));
    QVERIFY(service->getTranslation("Save", "default", QString()) != "default");
}

void TestLocalisation::missingOrEmptyEntriesGiveDefaultText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    writeFile(folder + "en.json", R"({"Save": "Save", "Blank": ""})");
    writeFile(folder + "de.json", R"({"Save": "Speichern", "OnlyGerman": "Nur Deutsch", "Blank": "Leer"})");
    LanguageUtilities::overrideLanguageFolderForTesting(folder);
    // Only en and de have files here, so every other listed code, zh_HK included, logs a line
    // falling back to English; zh_HK would read zh_CN, but that file is missing too.
    for (const QString &code : kCodes + QStringList{"zh_HK"}) {
        if (code != "en" && code != "de")
            expectMissingFile(folder, code);
    }
    LanguageUtilities *service = LanguageUtilities::instance(nullptr);
    service->initLanguage("Cadmira");

    // English is current: the German entry of a key en.json lacks is not used.
    QCOMPARE(service->getTranslation("OnlyGerman", "default", QString()), QString("default"));
    // An empty string in the current table counts as missing and gives the default text, without
    // falling through to another table.
    QCOMPARE(service->getTranslation("Blank", "default", QString()), QString("default"));
    QCOMPARE(service->getTranslation("Save", "default", QString()), QString("Save"));
    // An explicit code reads that table directly, even for a key the English table lacks.
    QCOMPARE(service->getTranslation("OnlyGerman", "default", "de"), QString("Nur Deutsch"));
    // A code without a file reads the English table.
    QCOMPARE(service->getTranslation("Save", "default", "fr"), QString("Save"));
    // An empty entry never counts as an existing translation.
    QVERIFY(!service->isTranslationExist("Blank", ""));
    // isTranslationExist searches every loaded table: "Leer" is found in the German table while
    // English is current.
    QVERIFY(service->isTranslationExist("Blank", "Leer"));
}

void TestLocalisation::unreadableOrInvalidFilesGiveDefaultText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    for (const QString &code : kCodes)
        writeFile(folder + code + ".json", R"({"Save": "Saved text"})");
    // The German file is then overwritten with text that is not JSON.
    writeFile(folder + "de.json", "{ not json");
    LanguageUtilities::overrideLanguageFolderForTesting(folder);
    // Every listed code has a file, so the one expected fallback line is zh_HK reading zh_CN.
    LanguageUtilities *service = loadedService("Cadmira", folder);

    service->setLanguageString("de");
    QCOMPARE(service->getLanguageString(), QString("de"));
    // A table that failed to parse still leaves "de" selectable, but every lookup in it gives the
    // default text; other tables are unaffected.
    QCOMPARE(service->getTranslation("Save", "default", QString()), QString("default"));
    QCOMPARE(service->getTranslation("Save", "default", "fr"), QString("Saved text"));
}

void TestLocalisation::missingFileReadsItsBaseLanguage_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    const QStringList all = kCodes;
    QTest::newRow("zh_HK reads zh_CN") << all << "zh_HK" << "zh_CN text";
    // The negative look-ahead keeps every code except the one named, so that table is missing from
    // the folder.
    QTest::newRow("zh_HK without zh_CN reads English")
        << QStringList(all).filter(QRegularExpression("^(?!zh_CN)")) << "zh_HK" << "en text";
    QTest::newRow("another language reads English")
        << QStringList(all).filter(QRegularExpression("^(?!fr)")) << "fr" << "en text";
}

// A language the edition lists but the build lacks is not an error: it reads
// the table of its base language, else English, and one line says so.
void TestLocalisation::missingFileReadsItsBaseLanguage()
{
    QFETCH(QStringList, present);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + "/";
    for (const QString &file : present)
        writeFile(folder + file + ".json", QString(R"({"Save": "%1 text"})").arg(file).toUtf8());
    LanguageUtilities::overrideLanguageFolderForTesting(folder);
    LanguageUtilities *service = LanguageUtilities::instance(nullptr);
    {
        // The capture is created before loading so every line initLanguage logs is recorded; the
        // shared lines are cleared first so earlier tests do not count.
        LevelCapture capture;
        LevelCapture::lines.clear();
        service->initLanguage("Cadmira");
    }
    // The first word of expected names the table that answers, e.g. "zh_CN text" gives zh_CN,
    // which must appear in the line as the fallback.
    const QString fallback = expected.section(' ', 0, 0);
    // Exactly one line for the missing code; other codes may log lines of their own.
    QCOMPARE(LevelCapture::lines.count({QtInfoMsg, fallbackLine(folder, code, fallback)}), 1);
    // Every captured line must be informational: a missing file is not reported as a warning or an
    // error.
    for (const auto &line : std::as_const(LevelCapture::lines))
        QVERIFY2(line.first == QtInfoMsg, qPrintable(line.second));

    // A code without a file can still be selected, and lookups then read its fallback table.
    service->setLanguageString(code);
    QCOMPARE(service->getLanguageString(), code);
    QCOMPARE(service->getTranslation("Save", "default", QString()), expected);
}

void TestLocalisation::isTranslationExistSearchesEveryLanguage()
{
    LanguageUtilities *service = cadmiraService();
    // English is current, yet German and Chinese texts are found below, so every table is
    // searched.
    QCOMPARE(service->getLanguageString(), QString("en"));
    QVERIFY(service->isTranslationExist("Scene", "Szene"));
    QVERIFY(service->isTranslationExist("DefaultScene", "默认场景"));
    // Matching is exact, so a difference in case alone fails.
    QVERIFY(!service->isTranslationExist("Scene", "szene"));
    // The text must belong to the same key; "Standardszene" is the German text of another key.
    QVERIFY(!service->isTranslationExist("Scene", "Standardszene"));
    QVERIFY(!service->isTranslationExist("Scene", ""));
    QVERIFY(!service->isTranslationExist("NoSuchKey", "Szene"));
}

void TestLocalisation::languageSetFollowsEdition_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("hasImageKey");
    QTest::newRow("Cadmira") << "Cadmira" << ":/JsonLanguage/Cadmira/" << true;
    QTest::newRow("WZR-ONE") << "WZR-ONE" << ":/JsonLanguage/WZR-ONE/" << false;
    QTest::newRow("BRUNAX") << "BRUNAX" << ":/JsonLanguage/BRUNAX/" << false;
    // Editions other than the three named, and names that differ from them only in case, load the
    // Common set.
    QTest::newRow("other edition") << "QUORL" << ":/JsonLanguage/Common/" << false;
    QTest::newRow("edition compared case-sensitively") << "cadmira" << ":/JsonLanguage/Common/" << false;
}

void TestLocalisation::languageSetFollowsEdition()
{
    QFETCH(QString, edition);
    QFETCH(QString, folder);
    QFETCH(bool, hasImageKey);
    // The missing zh_HK line names the folder that was read.
    LanguageUtilities *service = loadedService(edition, folder);
    QCOMPARE(service->getTranslation("Save", "保存", QString()), QString("Save"));
    // Only the set with hasImageKey true holds an "image" entry reading "Image"; the others return
    // the fallback text.
    QCOMPARE(service->getTranslation("image", "fallback", QString()) == "Image", hasImageKey);
}

void TestLocalisation::sceneNameHelpersUseCurrentLanguage()
{
    LanguageUtilities *service = cadmiraService();
    service->setLanguageString("de");
    QCOMPARE(Utilities::getCurrentLanguageSceneName("DefaultScene", "默认场景"), QString("Standardszene"));
    // An unknown key returns the given default name unchanged.
    QCOMPARE(Utilities::getCurrentLanguageSceneName("NoSuchKey", "默认场景"), QString("默认场景"));
    // Found in English while German is current, so this check spans every language.
    QVERIFY(Utilities::isSceneNameExist("DefaultScene", "Default Scene"));
    QVERIFY(!Utilities::isSceneNameExist("DefaultScene", "Work"));
}

void TestLocalisation::storedIndexGivesLanguageCode_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("indexAfter");

    // none leaves the key absent, so the row tests a first start.
    const QVariant none;
    QTest::newRow("DORNIS first start") << "DORNIS" << none << "ko" << 8;
    QTest::newRow("DORNIS 5") << "DORNIS" << QVariant(5) << "de" << 5;
    QTest::newRow("KRAVON_DECK first start") << "KRAVON_DECK" << none << "ko" << 0;
    QTest::newRow("KRAVON_DECK 1") << "KRAVON_DECK" << QVariant(1) << "en" << 1;
    QTest::newRow("PLENTOR first start") << "PLENTOR" << none << "pl" << 0;
    QTest::newRow("PLENTOR 1") << "PLENTOR" << QVariant(1) << "en" << 1;
    // The same index means different codes per edition: 5 is "de" in two editions and "pl" in this
    // one, and 1 is "en" in several.
    QTest::newRow("PLENTOR 5") << "PLENTOR" << QVariant(5) << "pl" << 5;
    QTest::newRow("Merivah first start") << "Merivah" << none << "ar" << 0;
    QTest::newRow("HeskQ64TC 2") << "HeskQ64TC" << QVariant(2) << "ja" << 2;
    // Index 3 of this edition gives zh_HK, a code without a shipped table.
    QTest::newRow("HeskQ64TC 3") << "HeskQ64TC" << QVariant(3) << "zh_HK" << 3;
    QTest::newRow("QUORL_ru 1") << "QUORL_ru" << QVariant(1) << "ru" << 1;
    QTest::newRow("QUORL_zh_CN 1") << "QUORL_zh_CN" << QVariant(1) << "zh_CN" << 1;
    QTest::newRow("WZR-ONE 0") << "WZR-ONE" << QVariant(0) << "en" << 0;
    QTest::newRow("WZR-ONE 3") << "WZR-ONE" << QVariant(3) << "it" << 3;
    // Indexes such as 7, 8 or 9 read as "en" for the editions in these rows and stay stored as
    // they are.
    QTest::newRow("WZR-ONE 7") << "WZR-ONE" << QVariant(7) << "en" << 7;
    QTest::newRow("Cadmira 5") << "Cadmira" << QVariant(5) << "de" << 5;
    QTest::newRow("Cadmira 8") << "Cadmira" << QVariant(8) << "en" << 8;
    QTest::newRow("Cadmira 9") << "Cadmira" << QVariant(9) << "en" << 9;
    QTest::newRow("Fellmark 8") << "Fellmark" << QVariant(8) << "ru" << 8;
    QTest::newRow("Fellmark 9") << "Fellmark" << QVariant(9) << "en" << 9;
    QTest::newRow("QUORL 9") << "QUORL" << QVariant(9) << "ar" << 9;
    // A stored value that is not a number converts to 0, the index of zh_CN in this edition.
    QTest::newRow("not a number reads as 0") << "Cadmira" << QVariant("abc") << "zh_CN" << 0;
}

void TestLocalisation::storedIndexGivesLanguageCode()
{
    QFETCH(QString, edition);
    QFETCH(QVariant, stored);
    QFETCH(QString, code);
    QFETCH(int, indexAfter);
    // Rows with a stored value write it first; the others start with no key, since init() removed
    // the file.
    if (stored.isValid())
        storeLanguage(stored);

    QCOMPARE(Utilities::getLanguageString(edition), code);
    QCOMPARE(Utilities::getTranslatedFileName(edition), code);
    // getLanguage returns a stored index unchanged, or on a first start the index it chose.
    QCOMPARE(Utilities::getLanguage(edition), indexAfter);
    // Only first-start rows check storage, and they require the chosen index to have been written.
    if (!stored.isValid())
        QCOMPARE(storedLanguage().toInt(), indexAfter);
}

void TestLocalisation::firstStartFollowsSystemLanguage_data()
{
    // locale goes into every locale variable of the child; index, code and defaultSceneText are
    // the three lines the child must print.
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("defaultSceneText");
    QTest::newRow("Cadmira, German") << "Cadmira" << "de_DE.UTF-8" << 5 << "de" << "Standardszene";
    // For this edition a Russian locale gives index 8 yet the code "en", as index 8 does in
    // storedIndexGivesLanguageCode; a Polish locale gives index 1, also "en".
    QTest::newRow("Cadmira, Russian") << "Cadmira" << "ru_RU.UTF-8" << 8 << "en" << "Default Scene";
    QTest::newRow("Cadmira, Polish") << "Cadmira" << "pl_PL.UTF-8" << 1 << "en" << "Default Scene";
    QTest::newRow("Cadmira, Chinese") << "Cadmira" << "zh_CN.UTF-8" << 0 << "zh_CN" << "默认场景";
    QTest::newRow("WZR-ONE, French") << "WZR-ONE" << "fr_FR.UTF-8" << 4 << "fr" << "Default Scene";
    QTest::newRow("WZR-ONE, Portuguese") << "WZR-ONE" << "pt_BR.UTF-8" << 1 << "pt" << "Default Scene";
    QTest::newRow("WZR-ONE, German") << "WZR-ONE" << "de_DE.UTF-8" << 0 << "en" << "Default Scene";
}

void TestLocalisation::firstStartFollowsSystemLanguage()
{
    QFETCH(QString, edition);
    QFETCH(QString, locale);
    QFETCH(int, index);
    QFETCH(QString, code);
    QFETCH(QString, defaultSceneText);

    // The child inherits the parent's environment, with each locale variable set to the row's
    // locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG"})
        env.insert(name, locale);
    // LANGUAGE is removed so that only the variables set above decide the child's system language.
    env.remove("LANGUAGE");
    QProcess child;
    child.setProcessEnvironment(env);
    // The child is this test binary itself; main() sees the marker argument and runs runFirstStart
    // instead of the tests.
    child.start(QCoreApplication::applicationFilePath(), {kFirstStartArgument, edition});
    // A 30-second limit, so a child that hangs fails the row instead of blocking the run.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    // Joining the lines with '|' shows the whole output in the failure message when fewer than
    // three lines came back.
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('|')));
    QCOMPARE(lines.at(0).toInt(), index);
    QCOMPARE(lines.at(1), code);
    QCOMPARE(lines.at(2), defaultSceneText);
    // The parent reads the settings file the child wrote, which shows the chosen index was stored.
    QCOMPARE(storedLanguage().toInt(), index);
}

void TestLocalisation::singleLanguageEditionsStoreNoIndexForFileNames()
{
    QTemporaryDir plugin;
    QVERIFY(plugin.isValid());
    // For single-language editions the file-name and file-path helpers give the edition's one code
    // without storing anything.
    QCOMPARE(Utilities::getTranslatedFileName("QUORL_ru"), QString("ru"));
    QCOMPARE(Utilities::getTranslatedFileName("QUORL_zh_CN"), QString("zh_CN"));
    QVERIFY(Utilities::getTranslatedFilePath("QUORL_ru", plugin.path()).endsWith("ru.json"));
    QVERIFY(!storedLanguage().isValid());

    // getLanguageString always reads, so a first start stores an index.
    QCOMPARE(Utilities::getLanguageString("QUORL_ru"), QString("ru"));
    QCOMPARE(storedLanguage().toInt(), 0);
}

void TestLocalisation::translatedFilePath_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("fileName");

    const QStringList none;
    QTest::newRow("WZR-ONE 0") << "WZR-ONE" << 0 << none << "en.json";
    QTest::newRow("WZR-ONE 4") << "WZR-ONE" << 4 << none << "fr.json";
    // For some indexes the path names the code's file only if it exists in the plugin folder, else
    // en.json: index 0 of this edition gives ko.json only when ko.json is present.
    QTest::newRow("KRAVON_DECK 0 without ko.json") << "KRAVON_DECK" << 0 << none << "en.json";
    QTest::newRow("KRAVON_DECK 0 with ko.json") << "KRAVON_DECK" << 0 << QStringList{"ko.json"} << "ko.json";
    QTest::newRow("KRAVON_DECK 1") << "KRAVON_DECK" << 1 << QStringList{"ko.json"} << "en.json";
    // Index 8 of this edition names ko.json although no such file exists, while index 9 needs the
    // file.
    QTest::newRow("DORNIS 8 without ko.json") << "DORNIS" << 8 << none << "ko.json";
    QTest::newRow("DORNIS 9 without ko.json") << "DORNIS" << 9 << none << "en.json";
    QTest::newRow("DORNIS 9 with ko.json") << "DORNIS" << 9 << QStringList{"ko.json"} << "ko.json";
    QTest::newRow("DORNIS 0") << "DORNIS" << 0 << none << "zh_CN.json";
    QTest::newRow("PLENTOR 0 without pl.json") << "PLENTOR" << 0 << none << "en.json";
    QTest::newRow("Merivah 0 with ar.json") << "Merivah" << 0 << QStringList{"ar.json"} << "ar.json";
    QTest::newRow("Merivah 3") << "Merivah" << 3 << QStringList{"ar.json"} << "en.json";
    QTest::newRow("QUORL 8") << "QUORL" << 8 << none << "ru.json";
    QTest::newRow("QUORL 9 without ar.json") << "QUORL" << 9 << none << "en.json";
    QTest::newRow("QUORL 9 with ar.json") << "QUORL" << 9 << QStringList{"ar.json"} << "ar.json";
    QTest::newRow("Fellmark 8") << "Fellmark" << 8 << none << "ru.json";
    QTest::newRow("Cadmira 5") << "Cadmira" << 5 << none << "de.json";
    // Indexes without a language file of their own read English.
    QTest::newRow("Cadmira 8") << "Cadmira" << 8 << none << "en.json";
    QTest::newRow("Cadmira 9") << "Cadmira" << 9 << none << "en.json";
    // Index 0 of this edition names zh_HK.json with no file present, so existence is not checked
    // for it.
    QTest::newRow("HeskQ64TC 0") << "HeskQ64TC" << 0 << none << "zh_HK.json";
    QTest::newRow("HeskQ64TC 2") << "HeskQ64TC" << 2 << none << "ja.json";
    QTest::newRow("HeskQ64TC 3") << "HeskQ64TC" << 3 << none << "en.json";
    QTest::newRow("QUORL_zh_CN") << "QUORL_zh_CN" << 4 << none << "zh_CN.json";
}

void TestLocalisation::translatedFilePath()
{
    QFETCH(QString, edition);
    QFETCH(int, index);
    QFETCH(QStringList, present);
    QFETCH(QString, fileName);
    QTemporaryDir plugin;
    QVERIFY(plugin.isValid());
    // The files are empty JSON objects; only their existence affects the path.
    for (const QString &name : present)
        writeFile(plugin.filePath(name), "{}");
    // saveLanguage stores the index that the path helper then reads.
    Utilities::saveLanguage(index);

    // The result is the plugin folder joined with the chosen file name, in native separators.
    QCOMPARE(Utilities::getTranslatedFilePath(edition, plugin.path()),
             QDir::toNativeSeparators(plugin.path() + "/" + fileName));
}

void TestLocalisation::translatedFilePathWithSubFolder()
{
    QTemporaryDir plugin;
    QVERIFY(plugin.isValid());
    QVERIFY(QDir(plugin.path()).mkpath("pi/lang"));
    writeFile(plugin.filePath("ko.json"), "{}");
    Utilities::saveLanguage(0);

    // Only the joined folder is searched for the language file.
    QCOMPARE(Utilities::getTranslatedFilePath("KRAVON_DECK", plugin.path(), "pi/lang"),
             QDir::toNativeSeparators(plugin.path() + "/pi/lang/en.json"));
    // Once pi/lang holds ko.json, index 0 of this edition picks it.
    writeFile(plugin.filePath("pi/lang/ko.json"), "{}");
    QCOMPARE(Utilities::getTranslatedFilePath("KRAVON_DECK", plugin.path(), "pi/lang"),
             QDir::toNativeSeparators(plugin.path() + "/pi/lang/ko.json"));
}

void TestLocalisation::pluginLocalisationReaders()
{
    QTemporaryDir plugin;
    QVERIFY(plugin.isValid());
    const QString good = plugin.filePath("de.json");
    writeFile(good, R"({"Category": "Werkzeuge", "Description": "Beschreibung", "Version": 3,
                        "com.example.tool.open": {"Name": "Öffnen", "Tooltip": "Öffnet eine Datei"},
                        "com.example.tool.empty": {}})");
    const QString invalid = plugin.filePath("fr.json");
    writeFile(invalid, "{ \"Category\": ");

    // Top-level string values are returned; action entries nested as objects are read by
    // getActionTranslatedText.
    QCOMPARE(Utilities::getPluginOrLocalizationTranslatedText(good, "Category"), QString("Werkzeuge"));
    QCOMPARE(Utilities::getPluginOrLocalizationTranslatedText(good, "Description"), QString("Beschreibung"));
    // A non-string value such as the number 3 reads as an empty string, the same as a missing key.
    QCOMPARE(Utilities::getPluginOrLocalizationTranslatedText(good, "Version"), QString());
    QCOMPARE(Utilities::getPluginOrLocalizationTranslatedText(good, "Missing"), QString());
    QCOMPARE(Utilities::getActionTranslatedText(good, "com.example.tool.open", "Name"), QString("Öffnen"));
    QCOMPARE(Utilities::getActionTranslatedText(good, "com.example.tool.open", "Tooltip"),
             QString("Öffnet eine Datei"));
    QCOMPARE(Utilities::getActionTranslatedText(good, "com.example.tool.open", "Missing"), QString());
    // An action object without the field, a top-level key whose value is not an object, and an
    // unknown action all give an empty string.
    QCOMPARE(Utilities::getActionTranslatedText(good, "com.example.tool.empty", "Name"), QString());
    QCOMPARE(Utilities::getActionTranslatedText(good, "Category", "Name"), QString());
    QCOMPARE(Utilities::getActionTranslatedText(good, "com.example.other", "Name"), QString());

    // An invalid JSON file, a missing file and a folder all read as an empty string for both
    // readers.
    for (const QString &path : {invalid, plugin.filePath("missing.json"), plugin.path()}) {
        QCOMPARE(Utilities::getPluginOrLocalizationTranslatedText(path, "Category"), QString());
        QCOMPARE(Utilities::getActionTranslatedText(path, "com.example.tool.open", "Name"), QString());
    }
}

void TestLocalisation::defaultFontFamilyIsApplicationFont()
{
    const QFont original = QGuiApplication::font();
    QGuiApplication::setFont(QFont("Orvane Test Family"));
    const QString family = Utilities::getSoftwareDefaultFontFamily();
    // The application font is restored before comparing, so a failing comparison does not leave
    // the changed font to later tests.
    QGuiApplication::setFont(original);
    QCOMPARE(family, QString("Orvane Test Family"));
}

void TestLocalisation::tablesHoldEveryKey_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("code");
    // One row per set and code, 4 sets by 12 codes, 48 rows.
    for (const QString &set : kSets) {
        for (const QString &code : kCodes)
            QTest::newRow(qPrintable(set + "/" + code)) << set << code;
    }
}

void TestLocalisation::tablesHoldEveryKey()
{
    QFETCH(QString, set);
    QFETCH(QString, code);
    const QJsonObject table = readTable(set, code);
    const QJsonObject english = readTable(set, "en");
    // Empty means the resource is missing or not a JSON object (see readTable).
    QVERIFY(!table.isEmpty());

    for (const QString &key : kAllKeys) {
        // "image" is required in the one set the condition names and must be absent from the
        // others; every other key is required in every table.
        const bool expected = key != "image" || set == "Cadmira";
        QVERIFY2(table.contains(key) == expected, qPrintable(key));
        if (!expected)
            continue;
        const QString text = table.value(key).toString();
        // An empty entry would count as missing and show the caller's default text (see
        // missingOrEmptyEntriesGiveDefaultText).
        QVERIFY2(!text.isEmpty(), qPrintable(key));
        // Each text keeps the English placeholders of the same set in any order, e.g. an English
        // "%1 of %2" allows "%2 von %1" but not "%1".
        QVERIFY2(placeholders(text) == placeholders(english.value(key).toString()), qPrintable(key));
        // Keys ending in '_' label a value and must end with a colon, full-width in zh_CN and
        // ASCII elsewhere; HaveNewVersion_ is exempt.
        if (key.endsWith('_') && key != "HaveNewVersion_")
            QVERIFY2(text.endsWith(code == "zh_CN" ? QChar(0xFF1A) : QChar(':')), qPrintable(key));
    }
    // The reverse check: a table may hold no key outside kAllKeys, so stale keys fail too.
    for (const QString &key : table.keys())
        QVERIFY2(kAllKeys.contains(key), qPrintable(key));
}

void TestLocalisation::languageNoticeSaysTheRestartIsImmediate_data()
{
    // The same 48 set and code rows as tablesHoldEveryKey.
    tablesHoldEveryKey_data();
}

// The program restarts the moment the notice is closed, not when some other
// window is.
void TestLocalisation::languageNoticeSaysTheRestartIsImmediate()
{
    QFETCH(QString, set);
    QFETCH(QString, code);
    const QString text = readTable(set, code).value("SwitchLanguageToolTips").toString();
    // Wording that ties the restart to some window closing, in English, German and Chinese, must
    // appear in no table.
    static const QStringList kAfterAWindow = {
        "The program restarts automatically after this window is closed",
        "Das Programm startet nach dem Schließen dieses Fensters",
        "程序会在当前窗口关闭后自动重启"};
    for (const QString &wrong : kAfterAWindow)
        QVERIFY2(!text.contains(wrong), qPrintable(text));
    // The English table must hold exactly this text, %1 placeholder included.
    if (code == "en")
        QCOMPARE(text, "The language has been switched to %1. The program restarts as soon as this "
                       "message is closed.");
}

void TestLocalisation::onlyChineseTextsUseFullWidthPunctuation_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("code");
    for (const QString &set : kSets) {
        for (const QString &code : kCodes) {
            // zh_CN is left out, being the one table allowed full-width punctuation.
            if (code != "zh_CN")
                QTest::newRow(qPrintable(set + "/" + code)) << set << code;
        }
    }
}

// Texts outside Chinese use ASCII punctuation, and name modifier keys as the
// Linux keyboard does, not by the symbols of another system.
void TestLocalisation::onlyChineseTextsUseFullWidthPunctuation()
{
    QFETCH(QString, set);
    QFETCH(QString, code);
    // Full-width punctuation marks and modifier-key symbols; a match in any value fails the row
    // and names the key and text.
    static const QRegularExpression foreign(QString::fromUtf8("[！，：（）。？；、⌘⌃⌥⇧]"));
    const QJsonObject table = readTable(set, code);
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        QVERIFY2(!it.value().toString().contains(foreign), qPrintable(it.key() + ": " + it.value().toString()));
}

int main(int argc, char *argv[])
{
    // Child mode needs exactly two arguments, the marker and an edition; anything else runs the
    // tests.
    if (argc == 3 && qstrcmp(argv[1], kFirstStartArgument) == 0) {
        // A QCoreApplication is enough in the child, which only loads tables and prints.
        QCoreApplication app(argc, argv);
        setUpApplicationNames();
        return runFirstStart(QString::fromUtf8(argv[2]));
    }
    // The offscreen platform lets QGuiApplication start without a display, unless the caller
    // already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication rather than QCoreApplication, because defaultFontFamilyIsApplicationFont
    // sets the application font.
    QGuiApplication app(argc, argv);
    TestLocalisation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localisation.moc"
