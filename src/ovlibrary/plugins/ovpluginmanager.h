#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "ovlibrary/ovlibrarytypes.h"

#include <functional>

class LanguageUtilities;
class QWebEngineLoadingInfo;

// The plugins of the application: reads every "*.ovPlugin" folder of the
// built-in and the installed plugin folders, starts each plugin's code with
// its registration values (a program as a process, a web page in a hidden
// page of its own), restarts a plugin that ends unexpectedly, and answers
// what the application asks about plugins and their actions. Registration
// UUIDs it issues are the only ones the plugin server accepts.
class OVPluginManager : public QObject
{
    Q_OBJECT

public:
    // Created on the first call; later calls ignore the arguments.
    static OVPluginManager *instance(LanguageUtilities *language = nullptr,
                                     QObject *parent = nullptr);
    // Stops every plugin process (terminate, then kill after a bounded wait),
    // deletes every plugin page and deletes the manager.
    static void release();
    static bool isCreated();
    // The manager when one was created, else null: asking never starts one.
    static OVPluginManager *existingInstance();

    struct Limits
    {
        int firstRestartDelay = 1000; // ms; doubles with every restart
        int maxRestartDelay = 30000;  // ms
        int maxRestarts = 5;          // in a row; a stable run resets the count
        int stableRunTime = 60000;    // ms of running that counts as stable
        int stopTimeout = 3000;       // ms between terminate and kill
    };
    void setLimits(const Limits &limits);

    // The folders whose "*.ovPlugin" sub-folders are read. Defaults: the
    // resources next to the program and the data folder's "plugins".
    void setPluginFolders(const QString &builtInFolder, const QString &installedFolder);

    // Reads both folders afresh and starts the code of every plugin that is
    // not running yet. Returns the number of plugins read.
    int loadPlugins();
    // The two halves of loadPlugins: reading alone gives the manifests at
    // once, while the code (a web page starts the web engine) can start later.
    int readPlugins();
    void startPlugins();

    // The edition and its product category, as the main window tells them.
    void setSoftwareUUID(const QString &edition) { m_softwareUUID = edition; }
    QString softwareUUID() const { return m_softwareUUID; }
    void setSoftwareCategory(const QString &category) { m_softwareCategory = category; }
    QString softwareCategory() const { return m_softwareCategory; }

    static bool isPluginRemoved(const QString &deviceModel, const QString &uuid);
    // Whether a plugin's folder (as findPluginPathByUUID gives it) is there.
    static bool isPluginFolder(const QString &pluginFolder);
    // While one lives, isPluginRemoved and isPluginFolder look at each
    // plugin's folder once on this thread: a page change asks about every key
    // several times.
    class PresenceSnapshot
    {
    public:
        PresenceSnapshot();
        ~PresenceSnapshot();
        PresenceSnapshot(const PresenceSnapshot &) = delete;
        PresenceSnapshot &operator=(const PresenceSnapshot &) = delete;
    };
    QString findPluginPathByUUID(const QString &uuid) const;
    QJsonObject findActionDataFromPluginByUUID(const QString &uuid) const;
    QJsonObject getThirdPartyPluginData(const QString &pluginName) const;
    QJsonObject getPrivatePluginData(const QString &pluginName) const;
    // The built-in plugins' manifests by folder name.
    QHash<QString, QJsonObject> getPrivatePluginsData() const;
    // The installed plugins, (folder name, manifest), in the order read.
    QList<QPair<QString, QJsonObject>> getThirdPartyPluginsData() const;

    // A plugin folder name is one path component ending ".ovPlugin"; names
    // from outside reach path joins and deletions only when they pass.
    static bool isPluginFolderName(const QString &name);
    // The keychain keys a plugin's global settings may be kept under: its
    // folder name and its registration key, the folder name without
    // ".ovPlugin". Empty for a name that is no plugin folder name.
    static QStringList globalSettingsKeys(const QString &pluginName);

    // How plugin texts are translated; the application sets it, as the
    // manager knows neither editions nor languages.
    struct Translations
    {
        // The language file of the plugin folder `pluginsFolder`/`pluginName`.
        std::function<QString(const QString &pluginsFolder, const QString &pluginName)> languageFile;
        // The title of plugins that name no category.
        std::function<QString()> customCategory;
    };
    void setTranslations(const Translations &translations);
    // The manifest's "Category" of a known plugin, replaced by its language
    // file's "Category" when that is set; else the custom category title.
    QString getPluginCategory(const QString &pluginName, const QString &pluginsFolder) const;
    // The category of the plugin that declares the action, as
    // getPluginCategory gives it; empty when no plugin declares it.
    QString getActionCategory(const QString &uuid) const;

    // Reads the plugin of that folder (again) and starts its code when it does
    // not run. The folder must lie directly in the built-in or the installed
    // plugins folder. Returns its folder name and manifest; the manifest is
    // empty when the folder was refused or its manifest unreadable.
    QPair<QString, QJsonObject> loadPlugin(const QString &pluginFolderPath);
    // An installed plugin was uninstalled: its code is stopped and the plugin
    // forgotten (its actions count as removed). Built-in plugins stay.
    void onUninstallPlugin(const QString &pluginName, const QString &pluginsFolder);
    PluginCodeInfo getPluginCode(const QString &code, const QString &pluginPath = QString()) const;
    QStringList getApplicationToMonitorByActionUUID(const QString &uuid) const;
    // A new property-inspector context; the plugin server accepts it once
    // per live connection until that connection closes.
    QString getPluginUUID();

    // For the plugin server: the folder of the running plugin that was
    // started with this registration UUID (empty when none).
    QString pluginFolderForRegistration(const QString &uuid) const;
    bool isInspectorUUIDIssued(const QString &uuid) const;
    void forgetInspectorUUID(const QString &uuid);
    // Stops the code of the plugin whose latest run was started with this
    // registration UUID and starts it again at once (with a new one); not
    // counted as an exit. Nothing before the plugins have finished loading
    // (changeReststartPluginProgressLoadedState), for an older run, or for a
    // plugin given up.
    void restartPlugin(const QString &uuid);
    // The plugins have had their time to start: restarts may be asked for.
    void changeReststartPluginProgressLoadedState();
    // Starts afresh the plugins whose code is JavaScript (a web page, or a
    // script run by node): all of them with `running` true, otherwise only
    // those whose code does not run now. Plugins given up stay so.
    void reloadJSPlugins(bool running);

    // The process id of a plugin's running code (for a web page, its render
    // process), 0 when it does not run.
    qint64 pluginProcessId(const QString &pluginPath) const;

    // The plugins whose code runs as a process now, by the registration
    // UUID of that run, with its process id.
    QHash<QString, qint64> runningPluginProcesses() const;
    // The applications each running plugin's manifest asks to hear of
    // ("ApplicationsToMonitor", both lists), by its registration UUID.
    QHash<QString, QStringList> monitoredApplications() const;

signals:
    // A plugin's code started or ended, or the manifests were read again:
    // what runningPluginProcesses() and monitoredApplications() answer may
    // have changed.
    void runningCodeChanged();

private:
    static bool hasManifest(const QString &pluginFolder);
    struct Plugin;

    explicit OVPluginManager(QObject *parent);
    ~OVPluginManager() override;

    void readPluginFolder(const QString &root, bool builtIn, QHash<QString, Plugin *> &found);
    Plugin *readPlugin(const QString &folder, bool builtIn);
    void startPlugin(Plugin *plugin);
    QString checkedCodeFile(const Plugin *plugin) const;
    bool startProcess(Plugin *plugin, const QString &codeFile);
    bool prepareCommand(const Plugin *plugin, const QString &codeFile, QString &program,
                        QStringList &arguments) const;
    bool startPage(Plugin *plugin, const QString &codeFile);
    void onPageLoading(Plugin *plugin, const QWebEngineLoadingInfo &loading);
    void callPageRegistration(const Plugin *plugin);
    void onPageEnded(Plugin *plugin, const QString &why);
    QStringList registrationValues(const Plugin *plugin) const;
    QString registrationInfo(const Plugin *plugin) const;
    void onPluginFinished(Plugin *plugin);
    void onCodeEnded(Plugin *plugin);
    void scheduleRestart(Plugin *plugin);
    void startRestartTimer(Plugin *plugin, int delay);
    void restartNow(Plugin *plugin);
    Plugin *pluginByLatestRun(const QString &uuid) const;
    void stopProcesses(const QList<Plugin *> &plugins);
    void dropPlugin(Plugin *plugin);
    const Plugin *pluginByFolder(const QString &folder) const;
    const Plugin *pluginByAction(const QString &uuid) const;
    QJsonObject manifestOf(const QString &pluginName, bool builtIn) const;
    QString customCategory() const;

    QString m_builtInFolder;
    QString m_softwareUUID;
    QString m_softwareCategory;
    QString m_installedFolder;
    Limits m_limits;
    QList<Plugin *> m_plugins;             // built-in first, then installed
    QSet<QString> m_removedActions;        // actions of plugins gone since loading
    QSet<QString> m_inspectorUUIDs;
    QSet<QString> m_spentInspectorUUIDs;
    Translations m_translations;
    bool m_stopping = false;
    bool m_restartsMayBeAsked = false;
};
