/*
 * Finds plugin folders in a built-in and an installed folder, reads each one's manifest.json, and
 * runs its code: a web page in a hidden QWebEnginePage, a .js file under node, anything else as an
 * executable child process in a process group of its own. Each Plugin record holds what was read
 * and the state of its current run; every change to what runs emits runningCodeChanged, which the
 * monitor tools follow. Runs that end unexpectedly start again after a delay that doubles each
 * time, until the plugin is given up. The query methods look plugins up by folder, action UUID or
 * registration UUID, and PresenceSnapshot caches file checks on a thread while one is alive.
 */
#include "ovlibrary/plugins/ovpluginmanager.h"

#include "ovlibrary/ovlibrary.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "ovlibrary/storage/regularfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#ifndef OVLIBRARY_APPLICATION_VERSION
// Builds without a version report an empty version to the plugins.
#define OVLIBRARY_APPLICATION_VERSION ""
#endif

namespace {

// Set by instance(), cleared by release() and by the destructor.
OVPluginManager *s_instance = nullptr;

const QString kPluginSuffix = QStringLiteral(".ovPlugin");
// Manifests and language files are small; anything far larger is not a plugin's.
constexpr qint64 kMaxManifestBytes = RegularFile::kMaxJsonBytes;
// The function a plugin's web page defines to receive its registration values.
const QString kPageEntryPoint = QStringLiteral("connectOrvaneSocket");

// Case-insensitive: "index.HTML" counts as a web page.
bool isWebPage(const QString &codeFile)
{
    const QString suffix = QFileInfo(codeFile).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

// Web pages count too, so reloadJSPlugins() also loads pages again.
bool isJavaScript(const QString &codeFile)
{
    return isWebPage(codeFile) || QFileInfo(codeFile).suffix().toLower() == QLatin1String("js");
}

QString newUuid()
{
    // Upper case, without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString samePath(const QString &path)
{
    // Cleaned so that paths compare equal however written: "/x/plugins/../plugins/" becomes
    // "/x/plugins". An empty path stays empty.
    return path.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The JSON object of a small file; empty when it is missing, too large,
// not a regular file or no object.
QJsonObject readSmallJsonObject(const QString &path)
{
    return QJsonDocument::fromJson(RegularFile::read(path, kMaxManifestBytes)).object();
}

// Signals the process group a plugin was started in, so that helpers it
// started end with it. The group's id is its leader's process id; while any
// member of the group lives, no new process can get that id. So once the
// leader has been reaped, a live process with that id means the group is
// gone and the id was reused: that group is not ours.
void signalGroup(qint64 pid, int signal, bool leaderRunning)
{
#ifdef Q_OS_UNIX
    // A pid of 0 would turn into kill(0, …), which signals our own process group.
    if (pid <= 0)
        return;
    // kill(pid, 0) succeeding, or failing with EPERM, means a process with that id exists.
    if (!leaderRunning && (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
        return;
    ::kill(-pid_t(pid), signal);
#else
    Q_UNUSED(pid);
    Q_UNUSED(signal);
    Q_UNUSED(leaderRunning);
#endif
}

bool isRunning(const QProcess *process)
{
    // A null process counts as not running.
    return process && process->state() != QProcess::NotRunning;
}

// Console lines a plugin page may log per second, and their length.
constexpr int kConsoleLinesPerSecond = 100;
// Longer console messages are cut to this many characters.
constexpr int kMaxConsoleText = 4096;

// A plugin's hidden page; what its scripts write to the console goes to our
// log, at every level.
class PluginPage : public QWebEnginePage
{
public:
    PluginPage(QWebEngineProfile *profile, const QString &pluginName, QObject *parent)
        : QWebEnginePage(profile, parent), m_pluginName(pluginName)
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int line, const QString &source) override
    {
        // A fixed one-second window: with 150 lines in one second, 100 are logged, one warning is
        // written at the 101st, and the other 49 are dropped.
        if (!m_window.isValid() || m_window.elapsed() >= 1000) {
            m_window.start();
            m_lines = 0;
        }
        if (++m_lines > kConsoleLinesPerSecond) {
            if (m_lines == kConsoleLinesPerSecond + 1)
                qWarning().noquote() << "Plugin" << m_pluginName
                                     << "page writes too much to the console; dropping the rest of this second";
            return;
        }
        // Only the file name of the script's URL is shown.
        const QString text = QStringLiteral("Plugin %1 page console (%2:%3): %4")
                                 .arg(m_pluginName, QUrl(source).fileName())
                                 .arg(line)
                                 .arg(message.left(kMaxConsoleText));
        // Errors and warnings keep their level; every other level is logged as info.
        if (level == ErrorMessageLevel)
            qCritical().noquote() << text;
        else if (level == WarningMessageLevel)
            qWarning().noquote() << text;
        else
            qInfo().noquote() << text;
    }

private:
    QString m_pluginName;
    QElapsedTimer m_window;
    int m_lines = 0;
};

} // namespace

// One per plugin folder; its run fields describe the code now running, or the latest run once it
// has ended.
struct OVPluginManager::Plugin
{
    QString name;    // folder name, "<something>.ovPlugin"
    QString dirPath; // cleaned absolute folder path
    bool builtIn = false;
    QJsonObject manifest;
    QHash<QString, QJsonObject> actions; // action UUID -> manifest entry

    // Cleared whenever a run ends, so a stale UUID never matches a running plugin.
    QString registrationUUID; // of the running code; empty otherwise
    // Kept after the run ends, so restartPlugin() still finds a plugin whose process died.
    QString latestRunUUID;    // of the latest run, ended or not
    // Set by restartNow(); onPluginFinished() then starts the code again at once, counting nothing
    // as a failure.
    bool restartWhenEnded = false; // stopped to be started again at once
    QProcess *process = nullptr;
    qint64 pid = 0;
    QWebEnginePage *page = nullptr; // code that is a web page runs here instead
    QUrl pageUrl;
    QTimer *restartTimer = nullptr;
    QElapsedTimer runTime;
    bool registered = false;     // this run's code registered with the server
    // Compared in onCodeEnded(): a changed count means the server turned connections away during
    // this run.
    quint64 crowdedAtStart = 0;  // the server's crowded-out count at the start
    int restarts = 0;
    // startPlugins(), restartPlugin() and reloadJSPlugins() all skip a given-up plugin.
    bool givenUp = false; // code missing, unusable or exiting too often

    // True from start until the end is handled, including a process that failed to start but whose
    // error has not been handled yet.
    bool isRunning() const { return process || page; }
};

// `parent` is used only on the first call.
OVPluginManager *OVPluginManager::instance(LanguageUtilities *language, QObject *parent)
{
    Q_UNUSED(language);
    if (!s_instance)
        s_instance = new OVPluginManager(parent);
    return s_instance;
}

void OVPluginManager::release()
{
    delete s_instance;
    s_instance = nullptr;
}

bool OVPluginManager::isCreated()
{
    return s_instance != nullptr;
}

OVPluginManager *OVPluginManager::existingInstance()
{
    return s_instance;
}

// The constructor picks the default folders; setPluginFolders() replaces them.
OVPluginManager::OVPluginManager(QObject *parent)
    : QObject(parent),
      m_builtInFolder(QDir::cleanPath(OVLibrary::resourcePath(QStringLiteral("plugins")))),
      m_installedFolder(QDir::cleanPath(
          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/plugins"))
{
    // The server names the registering code by its UUID; only a running plugin with that
    // registration UUID is marked.
    connect(OVPluginServer::instance(), &OVPluginServer::sigRegisterPlugin, this,
            [this](const QString &uuid) {
                for (Plugin *plugin : std::as_const(m_plugins)) {
                    if (plugin->isRunning() && plugin->registrationUUID == uuid)
                        plugin->registered = true;
                }
            });
}

OVPluginManager::~OVPluginManager()
{
    // Set first: with it set, stopProcesses() emits nothing and the end handlers neither log nor
    // restart.
    m_stopping = true;
    // Blocks until every process has ended or been killed.
    stopProcesses(m_plugins);
    qDeleteAll(m_plugins);
    if (s_instance == this)
        s_instance = nullptr;
}

void OVPluginManager::setLimits(const Limits &limits)
{
    m_limits = limits;
}

void OVPluginManager::setPluginFolders(const QString &builtInFolder, const QString &installedFolder)
{
    // A folder given as empty is then skipped by readPluginFolder().
    m_builtInFolder = samePath(builtInFolder);
    m_installedFolder = samePath(installedFolder);
}

// ---- reading ---------------------------------------------------------------

int OVPluginManager::loadPlugins()
{
    // Returns the number of plugins known after reading.
    const int read = readPlugins();
    startPlugins();
    return read;
}

int OVPluginManager::readPlugins()
{
    // Keyed by cleaned folder path. The built-in folder is read first, so a folder found under
    // both counts as built-in.
    QHash<QString, Plugin *> found;
    readPluginFolder(m_builtInFolder, true, found);
    readPluginFolder(m_installedFolder, false, found);

    // Plugins already known keep their running code; their manifest is refreshed.
    QList<Plugin *> kept;
    for (Plugin *plugin : std::as_const(m_plugins)) {
        // take() removes the entry, so what stays in `found` is new.
        Plugin *fresh = found.take(plugin->dirPath);
        if (!fresh) {
            dropPlugin(plugin);
            continue;
        }
        // Running code keeps its run; a changed CodePath takes effect at the next start.
        plugin->manifest = fresh->manifest;
        plugin->actions = fresh->actions;
        delete fresh;
        kept.append(plugin);
    }
    // Built-in plugins first, so that they win a clash of action UUIDs.
    QList<Plugin *> added = found.values();
    // Built-in plugins first, then by folder path.
    std::sort(added.begin(), added.end(), [](const Plugin *a, const Plugin *b) {
        return a->builtIn != b->builtIn ? a->builtIn : a->dirPath < b->dirPath;
    });
    // Known plugins keep their place ahead of the new ones; pluginByAction() returns the first
    // plugin in this order that declares an action.
    m_plugins = kept + added;

    QSet<QString> declared;
    for (const Plugin *plugin : std::as_const(m_plugins)) {
        for (auto it = plugin->actions.constBegin(); it != plugin->actions.constEnd(); ++it) {
            // Only a warning: both plugins keep the action in their own table.
            if (declared.contains(it.key()))
                qWarning().noquote() << "Plugin" << plugin->name << "declares action" << it.key()
                                     << "which another plugin already declares; ignored there";
            declared.insert(it.key());
            // An action declared again is no longer reported as removed.
            m_removedActions.remove(it.key());
        }
    }
    emit runningCodeChanged(); // kept plugins may watch other applications now
    return m_plugins.size();
}

void OVPluginManager::startPlugins()
{
    for (Plugin *plugin : std::as_const(m_plugins)) {
        // A plugin waiting on its restart timer is left to it.
        if (!plugin->isRunning() && !plugin->givenUp && !plugin->restartTimer)
            startPlugin(plugin);
    }
}

void OVPluginManager::readPluginFolder(const QString &root, bool builtIn,
                                       QHash<QString, Plugin *> &found)
{
    if (root.isEmpty())
        return;
    const QDir dir(root);
    // Only folders whose names end with ".ovPlugin", in name order.
    const QStringList names = dir.entryList({"*" + kPluginSuffix}, QDir::Dirs | QDir::NoDotAndDotDot,
                                            QDir::Name);
    for (const QString &name : names) {
        const QString folder = QDir::cleanPath(dir.absoluteFilePath(name));
        // When both folders are the same, the built-in reading of a plugin wins.
        if (found.contains(folder))
            continue;
        if (Plugin *plugin = readPlugin(folder, builtIn))
            found.insert(folder, plugin);
    }
}

OVPluginManager::Plugin *OVPluginManager::readPlugin(const QString &folder, bool builtIn)
{
    RegularFile::Status status;
    const QByteArray bytes = RegularFile::read(folder + "/manifest.json", kMaxManifestBytes, status);
    if (status == RegularFile::Status::NotRegular)
        qWarning().noquote() << "Plugin manifest is not a regular file, skipped:" << folder;
    else if (status == RegularFile::Status::TooLarge)
        qWarning().noquote() << "Plugin manifest is too large, skipped:" << folder;
    else if (status != RegularFile::Status::Ok)
        qWarning().noquote() << "Plugin without readable manifest skipped:" << folder;
    // Every failure has been logged above; the folder is skipped.
    if (status != RegularFile::Status::Ok)
        return nullptr;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        qWarning().noquote() << "Plugin manifest is not a JSON object, skipped:" << folder;
        return nullptr;
    }
    auto *plugin = new Plugin;
    plugin->name = QFileInfo(folder).fileName();
    plugin->dirPath = folder;
    plugin->builtIn = builtIn;
    plugin->manifest = document.object();
    // Only where a plugin lies makes it built-in; an installed one cannot
    // claim it (built-in plugins cannot be uninstalled).
    if (!builtIn)
        plugin->manifest.remove(QStringLiteral("PrivateAPI"));
    for (const QJsonValue &value : plugin->manifest.value("Actions").toArray()) {
        const QJsonObject action = value.toObject();
        const QString uuid = action.value("UUID").toString();
        // Actions without a UUID are dropped; of duplicate UUIDs in one manifest the first is
        // kept.
        if (!uuid.isEmpty() && !plugin->actions.contains(uuid))
            plugin->actions.insert(uuid, action);
    }
    return plugin;
}

bool OVPluginManager::isPluginFolderName(const QString &name)
{
    // Examples: "foo.ovPlugin" passes; ".ovPlugin" alone is too short; "../foo.ovPlugin",
    // "a/foo.ovPlugin" and even "a..b.ovPlugin" fail.
    return name.size() > kPluginSuffix.size() && name.endsWith(kPluginSuffix)
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0)) && !name.contains(QLatin1String(".."));
}

QStringList OVPluginManager::globalSettingsKeys(const QString &pluginName)
{
    if (!isPluginFolderName(pluginName))
        return {};
    // For "foo.ovPlugin": {"foo.ovPlugin", "foo"}.
    return {pluginName, pluginName.chopped(kPluginSuffix.size())};
}

QPair<QString, QJsonObject> OVPluginManager::loadPlugin(const QString &pluginFolderPath)
{
    // Made absolute and cleaned, so it compares with the cleaned folder paths.
    const QString folder = samePath(QFileInfo(pluginFolderPath).absoluteFilePath());
    const QString name = QFileInfo(folder).fileName();
    const QString parent = QFileInfo(folder).path();
    // Only a folder directly inside one of the two plugin folders is accepted; a deeper one is
    // rejected.
    const bool builtIn = parent == m_builtInFolder;
    if (!isPluginFolderName(name) || (!builtIn && parent != m_installedFolder)) {
        qWarning().noquote() << "Plugin outside the plugin folders not loaded:" << pluginFolderPath;
        // Refused folders give their name with an empty manifest.
        return {name, QJsonObject()};
    }
    Plugin *fresh = readPlugin(folder, builtIn);
    if (!fresh)
        return {name, QJsonObject()};
    for (auto it = fresh->actions.constBegin(); it != fresh->actions.constEnd(); ++it)
        m_removedActions.remove(it.key());
    for (Plugin *plugin : std::as_const(m_plugins)) {
        // A known folder is only refreshed: its running code is not restarted.
        if (plugin->dirPath == folder) {
            plugin->manifest = fresh->manifest;
            plugin->actions = fresh->actions;
            delete fresh;
            emit runningCodeChanged();
            return {name, plugin->manifest};
        }
    }
    // A new folder is added and started at once.
    m_plugins.append(fresh);
    startPlugin(fresh);
    return {name, fresh->manifest};
}

void OVPluginManager::onUninstallPlugin(const QString &pluginName, const QString &pluginsFolder)
{
    if (!isPluginFolderName(pluginName))
        return;
    const QString folder = samePath(pluginsFolder + "/" + pluginName);
    for (Plugin *plugin : std::as_const(m_plugins)) {
        // Built-in plugins are never removed here.
        if (plugin->dirPath == folder && !plugin->builtIn) {
            // Removed from the list before dropPlugin() deletes it.
            m_plugins.removeOne(plugin);
            dropPlugin(plugin);
            return;
        }
    }
}

// The caller removes the plugin from m_plugins; this records its actions as removed, stops its
// code (waiting for a process to end) and deletes the record.
void OVPluginManager::dropPlugin(Plugin *plugin)
{
    for (auto it = plugin->actions.constBegin(); it != plugin->actions.constEnd(); ++it)
        m_removedActions.insert(it.key());
    stopProcesses({plugin});
    qInfo().noquote() << "Plugin no longer installed:" << plugin->dirPath;
    delete plugin;
}

// ---- code: processes -------------------------------------------------------

QString OVPluginManager::checkedCodeFile(const Plugin *plugin) const
{
    // No CodePath means no code to run: startPlugin() then gives the plugin up.
    const QString codePath = plugin->manifest.value("CodePath").toString();
    if (codePath.isEmpty()) {
        qInfo().noquote() << "Plugin" << plugin->name << "has no code to run";
        return QString();
    }
    // The code must stay inside the plugin's folder, links included.
    const QFileInfo code(QDir(plugin->dirPath).filePath(codePath));
    // Canonical paths resolve links, so a link inside the folder that points outside it is caught.
    const QString folder = QFileInfo(plugin->dirPath).canonicalFilePath();
    const QString target = code.canonicalFilePath();
    // canonicalFilePath() is empty for a target that does not exist, such as a dangling link.
    if (!code.exists() || target.isEmpty()) {
        qCritical().noquote() << "Plugin" << plugin->name << "code is missing:" << code.filePath();
        return QString();
    }
    // The "/" matters: for folder /p/a.ovPlugin, a target in /p/a.ovPlugin2 starts with the
    // folder's text but is outside it.
    if (QDir::isAbsolutePath(codePath) || !target.startsWith(folder + '/')) {
        qCritical().noquote() << "Plugin" << plugin->name << "code lies outside its folder:" << codePath;
        return QString();
    }
    return target;
}

bool OVPluginManager::prepareCommand(const Plugin *plugin, const QString &codeFile,
                                     QString &program, QStringList &arguments) const
{
    // A .js file (any case) runs under node from PATH, with the code as its only argument;
    // everything else must itself be an executable file.
    if (QFileInfo(codeFile).suffix().toLower() == QLatin1String("js")) {
        program = QStandardPaths::findExecutable("node");
        if (program.isEmpty()) {
            qCritical().noquote() << "Plugin" << plugin->name << "needs \"node\", which is not in PATH";
            return false;
        }
        arguments = {codeFile};
        return true;
    }
    if (!QFileInfo(codeFile).isFile() || !QFileInfo(codeFile).isExecutable()) {
        qCritical().noquote() << "Plugin" << plugin->name << "code is not executable:" << codeFile;
        return false;
    }
    program = codeFile;
    arguments.clear();
    return true;
}

// Port, plugin UUID, register event and information: what every plugin's
// code is started with, as arguments or as the page's registration call.
QStringList OVPluginManager::registrationValues(const Plugin *plugin) const
{
    return {QString::number(OVPluginServer::instance()->getServerPort()), plugin->registrationUUID,
            QStringLiteral("registerPlugin"), registrationInfo(plugin)};
}

QString OVPluginManager::registrationInfo(const Plugin *plugin) const
{
    // The "uuid" sent here is the full folder path without the ".ovPlugin" suffix:
    // "/x/plugins/foo.ovPlugin" gives "/x/plugins/foo".
    QString uuid = plugin->dirPath;
    if (uuid.endsWith(kPluginSuffix))
        uuid.chop(kPluginSuffix.size());
    const QJsonObject info{
        {"application", QJsonObject{{"platform", QSysInfo::productType()},
                                    {"platformVersion", QSysInfo::kernelVersion()},
                                    {"version", QStringLiteral(OVLIBRARY_APPLICATION_VERSION)}}},
        {"devicePixelRatio", 1},
        {"devices", QJsonArray()},
        {"plugin", QJsonObject{{"uuid", uuid},
                               {"version", plugin->manifest.value("Version").toString()}}},
    };
    // Compact, with keys in QJsonObject's sorted order.
    return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
}

void OVPluginManager::startPlugin(Plugin *plugin)
{
    // Nothing starts while the manager is being destroyed, nor twice for one plugin.
    if (m_stopping || plugin->isRunning())
        return;
    const QString codeFile = checkedCodeFile(plugin);
    // Each run gets a fresh UUID; without usable code both UUIDs become empty.
    plugin->registrationUUID = codeFile.isEmpty() ? QString() : newUuid();
    plugin->latestRunUUID = plugin->registrationUUID;
    plugin->registered = false;
    // Taken now so that onCodeEnded() can tell whether the server was crowded during this run.
    plugin->crowdedAtStart = OVPluginServer::instance()->crowdedOutCount();
    const bool started = !codeFile.isEmpty()
        && (isWebPage(codeFile) ? startPage(plugin, codeFile) : startProcess(plugin, codeFile));
    // Code that cannot even be started is not retried.
    if (!started) {
        plugin->registrationUUID.clear();
        plugin->givenUp = true;
    }
    // Emitted on failure too: the plugin's run state changed either way.
    emit runningCodeChanged();
}

bool OVPluginManager::startProcess(Plugin *plugin, const QString &codeFile)
{
    QString program;
    QStringList arguments;
    if (!prepareCommand(plugin, codeFile, program, arguments))
        return false;
    const QStringList values = registrationValues(plugin);
    // The code gets -port, -pluginUUID, -registerEvent and -info, each followed by its value.
    arguments << "-port" << values.at(0) << "-pluginUUID" << values.at(1) << "-registerEvent"
              << values.at(2) << "-info" << values.at(3);

    auto *process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(plugin->dirPath);
    // Input and output go nowhere; error output goes to our own.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A group of its own, so that stopping the plugin also ends its helpers;
    // and it ends with us, however we end. This thread forks and lives as
    // long as we do. Had we ended before prctl, nothing would tell it.
    const pid_t parent = ::getpid();
    // Runs in the child after fork and before exec. setpgid(0, 0) makes the group id equal the
    // child's pid, which signalGroup() relies on.
    process->setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If we ended between fork and prctl, the child now has another parent and ends itself.
        if (::getppid() != parent)
            ::_exit(127);
    });
#elif defined(Q_OS_UNIX)
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    connect(process, &QProcess::finished, this, [this, plugin] { onPluginFinished(plugin); });
    // After a failed start no finished signal follows, so the error itself ends the run.
    connect(process, &QProcess::errorOccurred, this, [this, plugin](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onPluginFinished(plugin);
    });
    // Set before start(), since onPluginFinished() ignores a plugin without a process.
    plugin->process = process;
    plugin->runTime.start();
    process->start();
    // 0 when the process did not start; it is then logged only through its error.
    plugin->pid = process->processId();
    if (plugin->pid > 0)
        qInfo().noquote() << "Plugin" << plugin->name << "started, process" << plugin->pid;
    // True even if the start fails later: that failure arrives through errorOccurred and is
    // handled as an ended run.
    return true;
}

void OVPluginManager::onPluginFinished(Plugin *plugin)
{
    QProcess *process = plugin->process;
    // A second report of the same end finds no process and does nothing.
    if (!process)
        return;
    process->disconnect(this);
    // Deleted later, as we are inside its own signal; it is still read below for its error and
    // exit code.
    process->deleteLater();
    plugin->process = nullptr;
    plugin->registrationUUID.clear();
    // The leader has been reaped, so its helpers are killed unless the group id was reused.
    signalGroup(plugin->pid, SIGKILL, false);
    plugin->pid = 0;
    if (m_stopping)
        return;
    emit runningCodeChanged();
    // A restart on request: at once, and not counted against the plugin.
    if (plugin->restartWhenEnded) {
        plugin->restartWhenEnded = false;
        startPlugin(plugin);
        return;
    }

    if (process->error() == QProcess::FailedToStart)
        qWarning().noquote() << "Plugin" << plugin->name << "failed to start:" << process->errorString();
    else
        qWarning().noquote() << "Plugin" << plugin->name << "exited unexpectedly with code"
                             << process->exitCode()
                             << (process->exitStatus() == QProcess::CrashExit ? "(crashed)" : "");
    onCodeEnded(plugin);
}

void OVPluginManager::onCodeEnded(Plugin *plugin)
{
    // Kept out by strangers on the server is no fault of the plugin's.
    if (!plugin->registered
        && OVPluginServer::instance()->crowdedOutCount() != plugin->crowdedAtStart) {
        qWarning().noquote() << "Plugin" << plugin->name
                             << "ended before it could register while the plugin server was crowded;"
                             << "not counted as an exit";
        startRestartTimer(plugin, m_limits.firstRestartDelay);
        return;
    }
    // A run that lasted long enough starts the count of consecutive exits afresh.
    if (plugin->runTime.elapsed() >= m_limits.stableRunTime)
        plugin->restarts = 0;
    scheduleRestart(plugin);
}

// ---- web pages -------------------------------------------------------------

namespace {

bool webEngineSandboxDisabled()
{
    const QByteArray flag = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The sandbox counts as off when QTWEBENGINE_DISABLE_SANDBOX is set to anything but "0", or
    // when the Chromium flags contain --no-sandbox.
    return (!flag.isEmpty() && flag != "0")
        || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

} // namespace

bool OVPluginManager::startPage(Plugin *plugin, const QString &codeFile)
{
    // The web engine needs a GUI application (and shared OpenGL contexts).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qCritical().noquote() << "Plugin" << plugin->name
                              << "code is a web page, which needs a graphical application";
        return false;
    }
    if (!QFileInfo(codeFile).isFile()) {
        qCritical().noquote() << "Plugin" << plugin->name << "code is not a file:" << codeFile;
        return false;
    }
    // For root the web engine ends the whole process unless its sandbox is
    // off, which only a test environment asks for.
    if (::geteuid() == 0 && !webEngineSandboxDisabled()) {
        qCritical().noquote() << "Plugin" << plugin->name
                              << "code is a web page, which the web engine does not run for the root user";
        return false;
    }
    // A profile of its own, off the record: pages of different plugins share
    // no storage, and nothing of them is written to disk. The page owns it,
    // so it goes only after the page.
    auto *profile = new QWebEngineProfile;
    auto *page = new PluginPage(profile, plugin->name, this);
    profile->setParent(page);
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this, plugin](const QWebEngineLoadingInfo &loading) { onPageLoading(plugin, loading); });
    // Any end of the render process, whatever its status, ends the run.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, plugin](QWebEnginePage::RenderProcessTerminationStatus, int exitCode) {
                onPageEnded(plugin, QStringLiteral("render process ended with code %1").arg(exitCode));
            });
    plugin->page = page;
    // Kept to check that a finished load is the plugin's own page.
    plugin->pageUrl = QUrl::fromLocalFile(codeFile);
    plugin->runTime.start();
    page->load(plugin->pageUrl);
    // A page without a view counts as hidden, and hidden pages get their
    // timers throttled. Only a loading page takes this at once.
    page->setVisible(true);
    qInfo().noquote() << "Plugin" << plugin->name << "started as a web page";
    return true;
}

void OVPluginManager::onPageLoading(Plugin *plugin, const QWebEngineLoadingInfo &loading)
{
    if (loading.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        onPageEnded(plugin, QStringLiteral("failed to load %1: %2")
                                .arg(loading.url().toString(), loading.errorString()));
    } else if (loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        // Only the plugin's own page learns the registration values.
        const QUrl url = loading.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
        if (url == plugin->pageUrl)
            callPageRegistration(plugin);
        else
            qWarning().noquote() << "Plugin" << plugin->name << "page went to" << url.toString()
                                 << "and is not registered there";
    }
}

void OVPluginManager::callPageRegistration(const Plugin *plugin)
{
    QJsonArray values;
    for (const QString &value : registrationValues(plugin))
        values.append(value);
    // The values go in as a JSON array literal and are passed as the entry point's arguments:
    // port, UUID, event name, information.
    const QString script = QStringLiteral(
        "(function (values) {"
        " if (typeof %1 !== 'function') return false;"
        " %1.apply(null, values); return true; })(%2)")
        .arg(kPageEntryPoint, QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)));
    // The name is copied, since the plugin may be gone when the answer comes.
    const QString name = plugin->name;
    plugin->page->runJavaScript(script, [name](const QVariant &result) {
        // No answer at all when the call threw or the page went away.
        if (result.typeId() == QMetaType::Bool && !result.toBool())
            qWarning().noquote() << "Plugin" << name << "page has no function" << kPageEntryPoint;
    });
}

void OVPluginManager::onPageEnded(Plugin *plugin, const QString &why)
{
    QWebEnginePage *page = plugin->page;
    if (!page)
        return;
    page->disconnect(this);
    // Deleted later, as we are inside one of the page's signals.
    page->deleteLater();
    plugin->page = nullptr;
    plugin->registrationUUID.clear();
    if (m_stopping)
        return;
    emit runningCodeChanged();
    qWarning().noquote() << "Plugin" << plugin->name << "page ended unexpectedly:" << why;
    onCodeEnded(plugin);
}

void OVPluginManager::scheduleRestart(Plugin *plugin)
{
    // Example: with maxRestarts 3, a plugin whose count is already 3 is given up, and the log
    // speaks of 4 exits in a row.
    if (plugin->restarts >= m_limits.maxRestarts) {
        plugin->givenUp = true;
        qCritical().noquote() << "Plugin" << plugin->name << "exited" << plugin->restarts + 1
                              << "times in a row; not restarted again";
        return;
    }
    // The shift is done in 64 bits so a high count cannot overflow an int. With a first delay of
    // 1000 ms and a cap of 30000 ms, counts 0 to 5 give 1000, 2000, 4000, 8000, 16000 and 30000
    // (not 32000).
    const int delay = int(qMin<qint64>(qint64(m_limits.firstRestartDelay) << plugin->restarts,
                                       m_limits.maxRestartDelay));
    ++plugin->restarts;
    startRestartTimer(plugin, delay);
}

void OVPluginManager::startRestartTimer(Plugin *plugin, int delay)
{
    // One timer per plugin: a second call restarts it with the new delay.
    if (!plugin->restartTimer) {
        plugin->restartTimer = new QTimer(this);
        plugin->restartTimer->setSingleShot(true);
        // A coarse timer may fire up to 5 % early.
        plugin->restartTimer->setTimerType(Qt::PreciseTimer);
        connect(plugin->restartTimer, &QTimer::timeout, this, [this, plugin] {
            // Deleted later, as we are inside its own timeout.
            plugin->restartTimer->deleteLater();
            plugin->restartTimer = nullptr;
            startPlugin(plugin);
        });
    }
    qInfo().noquote() << "Plugin" << plugin->name << "restarts in" << delay << "ms";
    plugin->restartTimer->start(delay);
}

OVPluginManager::Plugin *OVPluginManager::pluginByLatestRun(const QString &uuid) const
{
    if (uuid.isEmpty())
        return nullptr;
    // Matches an ended run too, since latestRunUUID outlives it.
    for (Plugin *plugin : m_plugins) {
        if (plugin->latestRunUUID == uuid)
            return plugin;
    }
    return nullptr;
}

void OVPluginManager::restartPlugin(const QString &uuid)
{
    Plugin *plugin = pluginByLatestRun(uuid);
    if (!plugin) {
        qInfo().noquote() << "No plugin's latest run has the UUID" << uuid << "- not restarted";
        return;
    }
    // Requests are refused until changeReststartPluginProgressLoadedState() has been called.
    if (!m_restartsMayBeAsked) {
        qInfo().noquote() << "Plugin" << plugin->name
                          << "not restarted: the plugins are still starting";
        return;
    }
    if (plugin->givenUp) {
        qInfo().noquote() << "Plugin" << plugin->name << "not restarted: it was given up";
        return;
    }
    qInfo().noquote() << "Plugin" << plugin->name << "restarts on request";
    restartNow(plugin);
}

void OVPluginManager::changeReststartPluginProgressLoadedState()
{
    // Opens the gate checked by restartPlugin(); nothing closes it again.
    m_restartsMayBeAsked = true;
}

void OVPluginManager::reloadJSPlugins(bool running)
{
    for (Plugin *plugin : std::as_const(m_plugins)) {
        // With `running` false only JavaScript plugins that do not run are loaded again; with it
        // true the running ones are too. Given-up plugins are always skipped.
        if (plugin->givenUp || (plugin->isRunning() && !running)
            || !isJavaScript(plugin->manifest.value("CodePath").toString()))
            continue;
        qInfo().noquote() << "Plugin" << plugin->name << "is loaded again";
        restartNow(plugin);
    }
}

// A process is asked to end and started again once it has; one that does
// not end in time is killed. Nothing here waits.
void OVPluginManager::restartNow(Plugin *plugin)
{
    // A pending delayed restart is dropped; the plugin starts now instead.
    delete plugin->restartTimer;
    plugin->restartTimer = nullptr;
    // A page ends at once; with no process the code then starts again right away.
    if (plugin->page) {
        plugin->page->disconnect(this);
        plugin->page->deleteLater();
        plugin->page = nullptr;
        plugin->registrationUUID.clear();
        emit runningCodeChanged();
    }
    QProcess *process = plugin->process;
    if (!process) {
        startPlugin(plugin);
        return;
    }
    // A restart already under way absorbs this request.
    if (plugin->restartWhenEnded)
        return;
    plugin->restartWhenEnded = true;
    const qint64 pid = plugin->pid;
    // The group gets SIGTERM too, so helpers end with the plugin; the restart itself follows in
    // onPluginFinished().
    signalGroup(pid, SIGTERM, true);
    process->terminate();
    // With the process as context the timer is dropped once the process is deleted; the check
    // covers the time between its end and its deletion.
    QTimer::singleShot(m_limits.stopTimeout, process, [plugin, process, pid] {
        if (!isRunning(process)) // ended, waiting to be deleted
            return;
        qWarning().noquote() << "Plugin" << plugin->name << "did not stop in time; killed";
        signalGroup(pid, SIGKILL, isRunning(process));
        process->kill();
    });
}

void OVPluginManager::stopProcesses(const QList<Plugin *> &plugins)
{
    QList<Plugin *> running;
    for (Plugin *plugin : plugins) {
        // A stopped plugin keeps no pending restart and no restart request.
        delete plugin->restartTimer;
        plugin->restartTimer = nullptr;
        plugin->registrationUUID.clear();
        plugin->restartWhenEnded = false;
        if (plugin->page) {
            plugin->page->disconnect(this);
            // Deleted at once: nothing of the page's signals runs after this.
            delete plugin->page;
            plugin->page = nullptr;
        }
        if (!plugin->process)
            continue;
        // Disconnected first, so its end is neither logged nor restarted.
        plugin->process->disconnect(this);
        signalGroup(plugin->pid, SIGTERM, isRunning(plugin->process));
        plugin->process->terminate();
        running.append(plugin);
    }
    // One deadline for all, so that many plugins do not add up their waits.
    const QDeadlineTimer deadline(m_limits.stopTimeout);
    for (Plugin *plugin : std::as_const(running)) {
        QProcess *process = plugin->process;
        // Once the deadline has passed, later plugins get a wait of 0 ms and are killed at once if
        // still running.
        if (!process->waitForFinished(int(qMax<qint64>(0, deadline.remainingTime())))) {
            qWarning().noquote() << "Plugin" << plugin->name << "did not stop in time; killed";
            signalGroup(plugin->pid, SIGKILL, isRunning(process));
            process->kill();
            process->waitForFinished(1000);
        }
        // Any helpers still left in the group are killed, unless the group id was reused.
        signalGroup(plugin->pid, SIGKILL, isRunning(process));
        // Deleted at once, as nothing is connected to it any more.
        delete process;
        plugin->process = nullptr;
        plugin->pid = 0;
    }
    if (!m_stopping)
        emit runningCodeChanged();
}

// ---- queries ---------------------------------------------------------------

const OVPluginManager::Plugin *OVPluginManager::pluginByFolder(const QString &folder) const
{
    // Compared after cleaning, so any way of writing the path matches.
    const QString wanted = samePath(folder);
    for (const Plugin *plugin : m_plugins) {
        if (plugin->dirPath == wanted)
            return plugin;
    }
    return nullptr;
}

const OVPluginManager::Plugin *OVPluginManager::pluginByAction(const QString &uuid) const
{
    if (uuid.isEmpty())
        return nullptr;
    // The first plugin in list order that declares the action wins.
    for (const Plugin *plugin : m_plugins) {
        if (plugin->actions.contains(uuid))
            return plugin;
    }
    return nullptr;
}

// Static; without a manager nothing counts as removed.
bool OVPluginManager::isPluginRemoved(const QString &deviceModel, const QString &uuid)
{
    // Plugins are not restricted per model here; the store cache does that.
    Q_UNUSED(deviceModel);
    if (!s_instance || uuid.isEmpty())
        return false;
    // An action of a known plugin counts as removed once that plugin's manifest.json is gone; an
    // unknown action only if it was recorded when its plugin was dropped.
    if (const Plugin *plugin = s_instance->pluginByAction(uuid))
        return !hasManifest(plugin->dirPath);
    return s_instance->m_removedActions.contains(uuid);
}

namespace {
// Per thread: a snapshot on one thread changes nothing on another.
thread_local int t_presenceSnapshots = 0;
thread_local QHash<QString, bool> t_manifestPresence;
thread_local QHash<QString, bool> t_folderPresence;

// Without a snapshot every call looks at the disk. Within one, the first answer for a path,
// present or not, holds until the outermost snapshot ends.
bool lookedAtOnce(QHash<QString, bool> &known, const QString &path, bool (*look)(const QString &))
{
    if (t_presenceSnapshots == 0)
        return look(path);
    const auto found = known.constFind(path);
    if (found != known.cend())
        return *found;
    const bool present = look(path);
    known.insert(path, present);
    return present;
}
} // namespace

// Snapshots nest; only the outermost one's end clears the caches.
OVPluginManager::PresenceSnapshot::PresenceSnapshot()
{
    ++t_presenceSnapshots;
}

OVPluginManager::PresenceSnapshot::~PresenceSnapshot()
{
    if (--t_presenceSnapshots == 0) {
        t_manifestPresence.clear();
        t_folderPresence.clear();
    }
}

bool OVPluginManager::hasManifest(const QString &pluginFolder)
{
    // Any file named manifest.json counts, whatever its type.
    return lookedAtOnce(t_manifestPresence, pluginFolder,
                        [](const QString &folder) { return QFileInfo::exists(folder + "/manifest.json"); });
}

bool OVPluginManager::isPluginFolder(const QString &pluginFolder)
{
    return lookedAtOnce(t_folderPresence, pluginFolder,
                        [](const QString &folder) { return QFileInfo(folder).isDir(); });
}

QString OVPluginManager::findPluginPathByUUID(const QString &uuid) const
{
    const Plugin *plugin = pluginByAction(uuid);
    // Empty when no plugin declares the action.
    return plugin ? QDir::toNativeSeparators(plugin->dirPath) : QString();
}

QJsonObject OVPluginManager::findActionDataFromPluginByUUID(const QString &uuid) const
{
    const Plugin *plugin = pluginByAction(uuid);
    return plugin ? plugin->actions.value(uuid) : QJsonObject();
}

QJsonObject OVPluginManager::manifestOf(const QString &pluginName, bool builtIn) const
{
    for (const Plugin *plugin : m_plugins) {
        // The first plugin with that folder name and origin.
        if (plugin->builtIn == builtIn && plugin->name == pluginName)
            return plugin->manifest;
    }
    return QJsonObject();
}

QJsonObject OVPluginManager::getThirdPartyPluginData(const QString &pluginName) const
{
    return manifestOf(pluginName, false);
}

QJsonObject OVPluginManager::getPrivatePluginData(const QString &pluginName) const
{
    return manifestOf(pluginName, true);
}

QHash<QString, QJsonObject> OVPluginManager::getPrivatePluginsData() const
{
    QHash<QString, QJsonObject> manifests;
    for (const Plugin *plugin : m_plugins) {
        // The first plugin per name is kept.
        if (plugin->builtIn && !manifests.contains(plugin->name))
            manifests.insert(plugin->name, plugin->manifest);
    }
    return manifests;
}

QList<QPair<QString, QJsonObject>> OVPluginManager::getThirdPartyPluginsData() const
{
    QList<QPair<QString, QJsonObject>> plugins;
    for (const Plugin *plugin : m_plugins) {
        if (!plugin->builtIn)
            plugins.append({plugin->name, plugin->manifest});
    }
    return plugins;
}

void OVPluginManager::setTranslations(const Translations &translations)
{
    m_translations = translations;
}

QString OVPluginManager::customCategory() const
{
    // Without a translation callback the fallback is the untranslated "Custom".
    return m_translations.customCategory ? m_translations.customCategory()
                                         : QStringLiteral("Custom");
}

QString OVPluginManager::getPluginCategory(const QString &pluginName,
                                           const QString &pluginsFolder) const
{
    // A name that is no plugin folder name gets the custom category.
    if (!isPluginFolderName(pluginName))
        return customCategory();
    const Plugin *plugin = pluginByFolder(pluginsFolder + "/" + pluginName);
    QString category = plugin ? plugin->manifest.value("Category").toString() : QString();
    // The language file is read only for a known plugin; an empty translation keeps the manifest's
    // category.
    if (plugin && m_translations.languageFile) {
        const QString file = m_translations.languageFile(pluginsFolder, pluginName);
        const QString translated = readSmallJsonObject(file).value("Category").toString();
        if (!translated.isEmpty())
            category = translated;
    }
    return category.isEmpty() ? customCategory() : category;
}

QString OVPluginManager::getActionCategory(const QString &uuid) const
{
    const Plugin *plugin = pluginByAction(uuid);
    if (!plugin)
        return QString();
    // The plugin's parent folder is passed as the plugins folder.
    return getPluginCategory(plugin->name, QFileInfo(plugin->dirPath).absolutePath());
}

PluginCodeInfo OVPluginManager::getPluginCode(const QString &code, const QString &pluginPath) const
{
    PluginCodeInfo info;
    const Plugin *plugin = nullptr;
    // A given code is either a running plugin's registration UUID or an issued inspector UUID;
    // anything else gives an empty answer.
    if (!code.isEmpty()) {
        for (const Plugin *candidate : m_plugins) {
            if (candidate->registrationUUID == code)
                plugin = candidate;
        }
        if (plugin) {
            info.type = QStringLiteral("plugin");
        } else if (m_inspectorUUIDs.contains(code)) {
            info.type = QStringLiteral("propertyInspector");
            // The inspector's plugin is found through the folder the server holds for it; if none
            // is found, the answer carries the UUID but no plugin name or folder.
            plugin = pluginByFolder(OVPluginServer::instance()->inspectorPluginFolder(code));
        } else {
            return info;
        }
        info.uuid = code;
    } else {
        // Without a code the plugin is found by path, and its UUID is that of its running code,
        // empty when it does not run.
        plugin = pluginByFolder(pluginPath);
        if (!plugin)
            return info;
        info.type = QStringLiteral("plugin");
        info.uuid = plugin->registrationUUID;
    }
    if (plugin) {
        // Global settings are kept under the folder name, whoever asks.
        info.code = plugin->name;
        info.dirPath = QDir::toNativeSeparators(plugin->dirPath);
    }
    if (!info.uuid.isEmpty())
        info.socket = OVPluginServer::instance()->socketForUUID(info.uuid);
    // The handle is the socket pointer's value as an integer.
    info.handle = reinterpret_cast<quintptr>(info.socket);
    return info;
}

QStringList OVPluginManager::getApplicationToMonitorByActionUUID(const QString &uuid) const
{
    QStringList applications;
    const Plugin *plugin = pluginByAction(uuid);
    if (!plugin)
        return applications;
    const QJsonObject monitored = plugin->manifest.value("ApplicationsToMonitor").toObject();
    // Only the "mac" list is read here, while monitoredApplications() also reads "windows".
    for (const QJsonValue &value : monitored.value("mac").toArray()) {
        if (!value.toString().isEmpty())
            applications.append(value.toString());
    }
    return applications;
}

// QUuid draws from the system random source; a context handed out once is
// never handed out again, even after it was spent.
QString OVPluginManager::getPluginUUID()
{
    // Drawn again on a clash with any UUID ever issued; m_spentInspectorUUIDs keeps them even
    // after forgetInspectorUUID().
    QString uuid = newUuid();
    while (m_spentInspectorUUIDs.contains(uuid))
        uuid = newUuid();
    m_spentInspectorUUIDs.insert(uuid);
    m_inspectorUUIDs.insert(uuid);
    return uuid;
}

QString OVPluginManager::pluginFolderForRegistration(const QString &uuid) const
{
    if (uuid.isEmpty())
        return QString();
    for (const Plugin *plugin : m_plugins) {
        // Only a running plugin's current UUID names a folder.
        if (plugin->isRunning() && plugin->registrationUUID == uuid)
            return plugin->dirPath;
    }
    return QString();
}

bool OVPluginManager::isInspectorUUIDIssued(const QString &uuid) const
{
    return m_inspectorUUIDs.contains(uuid);
}

void OVPluginManager::forgetInspectorUUID(const QString &uuid)
{
    m_inspectorUUIDs.remove(uuid);
}

QHash<QString, qint64> OVPluginManager::runningPluginProcesses() const
{
    QHash<QString, qint64> processes;
    for (const Plugin *plugin : m_plugins) {
        // Only processes with a known pid and a live run; pages are not listed.
        // MonitorPluginProgressTool polls these.
        if (plugin->process && plugin->pid > 0 && !plugin->registrationUUID.isEmpty())
            processes.insert(plugin->registrationUUID, plugin->pid);
    }
    return processes;
}

QHash<QString, QStringList> OVPluginManager::monitoredApplications() const
{
    QHash<QString, QStringList> watched;
    for (const Plugin *plugin : m_plugins) {
        if (!plugin->isRunning() || plugin->registrationUUID.isEmpty())
            continue;
        const QJsonObject lists = plugin->manifest.value("ApplicationsToMonitor").toObject();
        QStringList applications;
        // Both lists are merged, each application once, in the order first met; plugins that list
        // none are left out.
        for (const char *list : {"mac", "windows"}) {
            for (const QJsonValue &value : lists.value(QLatin1String(list)).toArray()) {
                const QString application = value.toString();
                if (!application.isEmpty() && !applications.contains(application))
                    applications.append(application);
            }
        }
        if (!applications.isEmpty())
            watched.insert(plugin->registrationUUID, applications);
    }
    return watched;
}

qint64 OVPluginManager::pluginProcessId(const QString &pluginPath) const
{
    const Plugin *plugin = pluginByFolder(pluginPath);
    if (!plugin)
        return 0;
    // For a page, the pid of its render process; for a process, its pid; 0 when nothing runs.
    if (plugin->page)
        return plugin->page->renderProcessPid();
    return plugin->process ? plugin->pid : 0;
}
