#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "ovlibrarytypes.h"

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
    QString builtInPluginFolder() const { return m_builtInFolder; }
    QString installedPluginFolder() const { return m_installedFolder; }

    // Reads both folders afresh and starts the code of every plugin that is
    // not running yet. Returns the number of plugins read.
    int loadPlugins();

    // The edition and its product category, as the main window tells them.
    void setSoftwareUUID(const QString &edition) { m_softwareUUID = edition; }
    QString softwareUUID() const { return m_softwareUUID; }
    void setSoftwareCategory(const QString &category) { m_softwareCategory = category; }
    QString softwareCategory() const { return m_softwareCategory; }

    // The built-in plugins' manifests by folder name, and the installed
    // plugins as (folder name, manifest) in folder-name order. The first
    // call of either loads the plugins (loadPlugins()), which starts their
    // code; later calls answer from what was read then.
    QHash<QString, QJsonObject> getPrivatePluginsData();
    QList<QPair<QString, QJsonObject>> getThirdPartyPluginsData();

    static bool isPluginRemoved(const QString &deviceModel, const QString &uuid);
    QString findPluginPathByUUID(const QString &uuid) const;
    QJsonObject findActionDataFromPluginByUUID(const QString &uuid) const;
    QJsonObject getThirdPartyPluginData(const QString &pluginName) const;
    QJsonObject getPrivatePluginData(const QString &pluginName) const;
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
    // The process id of a plugin's running code (for a web page, its render
    // process), 0 when it does not run.
    qint64 pluginProcessId(const QString &pluginPath) const;

private:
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
    void stopProcesses(const QList<Plugin *> &plugins);
    void dropPlugin(Plugin *plugin);
    const Plugin *pluginByFolder(const QString &folder) const;
    const Plugin *pluginByAction(const QString &uuid) const;
    QJsonObject manifestOf(const QString &pluginName, bool builtIn) const;

    void loadPluginsOnce();

    QString m_builtInFolder;
    QString m_softwareUUID;
    QString m_softwareCategory;
    bool m_loadedOnce = false;
    QString m_installedFolder;
    Limits m_limits;
    QList<Plugin *> m_plugins;             // built-in first, then installed
    QSet<QString> m_removedActions;        // actions of plugins gone since loading
    QSet<QString> m_inspectorUUIDs;
    bool m_stopping = false;
};
