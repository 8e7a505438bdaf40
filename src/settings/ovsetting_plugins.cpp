// The Plugins page's work: the built-in OBS Studio plugin switch and the
// import of a plugin folder or archive.
#include "settings/ovsetting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/storage/zipmanager.h"
#include "ovlibrary/ui/custommessagebox.h"

namespace {

const char *const kObsTitle = "OBS Studio";
// Folder name under which the built-in OBS Studio plugin is recorded. clickEnableOBSPluginCheckBox
// passes it, with kObsTitle, to the store cache and to sigUpdateActionList.
const char *const kObsFolder = "com.nevric.orvane.obsstudio.ovPlugin";

// The folder name a path imports as: "<name>.ovPlugin" of a folder, or of
// an archive "<name>.ovPlugin.zip"; empty for anything else.
QString importedFolderName(const QString &path, bool *archive)
{
    *archive = path.endsWith(QLatin1String(".ovPlugin.zip"));
    if (*archive)
        return QFileInfo(path).completeBaseName();
    if (path.endsWith(QLatin1String(".ovPlugin")) || path.endsWith(QLatin1String(".ovPlugin/")))
        return QFileInfo(QDir::cleanPath(path)).fileName();
    return QString();
}

// The one plugin folder an unpacked archive must hold, with its manifest.
QString unpackedPluginFolder(const QString &folder)
{
    // Hidden and system entries are listed too. Any extra file beside the folder, even a hidden
    // one, makes the count more than one, and the archive is refused.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A lone entry that is a symbolic link is refused even if it points at a folder.
    if (entries.size() != 1 || !entries.first().isDir() || entries.first().isSymLink())
        return QString();
    const QString name = entries.first().fileName();
    const QFileInfo manifest(entries.first().filePath() + QStringLiteral("/manifest.json"));
    // The folder name must pass the store's plugin name check, and the folder must hold a readable
    // manifest.json file. Otherwise the empty return tells the caller to refuse.
    if (!OVStoreCacheHandler::isStoreItemName(QStringLiteral("plugins"), name)
        || !manifest.isFile() || !manifest.isReadable())
        return QString();
    return name;
}

bool askToReplace()
{
    // Only Yes counts as consent. Any other answer, including closing the box, means no.
    return CustomMessageBox::showQuestion(
               LanguageUtilities::instance(nullptr), nullptr,
               Utilities::getCurrentLanguageSceneName(QStringLiteral("Tips"), QStringLiteral("提示")),
               Utilities::getCurrentLanguageSceneName(QStringLiteral("FindTheSamePlugin"),
                                                      QStringLiteral("插件目录中已存在相同的插件，是否继续？")))
        == QMessageBox::Yes;
}

void showImportError()
{
    CustomMessageBox::showError(
        LanguageUtilities::instance(nullptr), nullptr,
        Utilities::getCurrentLanguageSceneName(QStringLiteral("Error"), QStringLiteral("错误")),
        Utilities::getCurrentLanguageSceneName(QStringLiteral("PluginCannotBeInstalled"),
                                               QStringLiteral("此插件无法安装")));
}

} // namespace

// The plugin stays where it is built in; the store cache only says for
// which models its actions are offered.
void OVSetting::clickEnableOBSPluginCheckBox(bool checked)
{
    // The action list is updated only if the store cache accepted the change. On failure nothing
    // is emitted and the box keeps its new state.
    if (!OVStoreCacheHandler::setPluginEnabled(QLatin1String(kObsTitle), QLatin1String(kObsFolder),
                                               Utilities::getCurrentDevice(), checked))
        return;
    emit sigUpdateActionList(QLatin1String(kObsFolder), Utilities::builtInPluginsFolder(),
                             checked);
}

void OVSetting::importPlugin(const QString &path)
{
    bool archive = false;
    const QString name = importedFolderName(path, &archive);
    // The dropped path's name must pass the same store name check that unpacked archives face
    // later.
    if (name.isEmpty() || !OVStoreCacheHandler::isStoreItemName(QStringLiteral("plugins"), name))
        return;
    if (archive) {
        // An archive finishes asynchronously in placeUnpackedPlugin, where the folder name comes
        // from the archive's contents.
        unpackPluginArchive(path);
        return;
    }
    const QString plugins = Utilities::getOrvanePluginsPath();
    const QString destination = plugins + QLatin1Char('/') + name;
    // existed is read before copying. A failed copy then removes only a folder this import created
    // and leaves an existing plugin folder in place.
    const bool existed = QFileInfo::exists(destination);
    if (existed && !askToReplace())
        return;
    if (!Utilities::copyDirectoryFiles(path, destination, true)) {
        if (!existed)
            QDir(destination).removeRecursively();
        showImportError();
        return;
    }
    installImportedPlugin(name, destination);
}

// Unpacked beside the installed plugins, not over them: only an archive
// that holds one plugin folder with its manifest is moved into place.
void OVSetting::unpackPluginArchive(const QString &archive)
{
    const QString plugins = Utilities::getOrvanePluginsPath();
    QDir().mkpath(plugins);
    // QTemporaryDir fills XXXXXX with a unique suffix and deletes its folder when destroyed. Both
    // handlers hold the shared pointer, so the staging folder lives until their connections go
    // with the job.
    auto staging = std::make_shared<QTemporaryDir>(plugins + QStringLiteral("/.import-XXXXXX"));
    if (!staging->isValid()) {
        showImportError();
        return;
    }
    auto *job = new ZipManager(this);
    connect(job, &ZipManager::unPackageFinish, this, [this, job, staging] {
        // Each handler schedules deletion of the job. Only the finish handler goes on to check and
        // place the unpacked folder.
        job->deleteLater();
        placeUnpackedPlugin(staging->path());
    });
    connect(job, &ZipManager::unPackageError, this, [job, staging](const QString &error) {
        job->deleteLater();
        qWarning().noquote() << "Plugin import:" << error;
        showImportError();
    });
    // The archive path is made absolute before being unpacked into the staging folder.
    job->unPackage(QFileInfo(archive).absoluteFilePath(), staging->path(), QString(), false);
}

void OVSetting::placeUnpackedPlugin(const QString &staging)
{
    const QString name = unpackedPluginFolder(staging);
    if (name.isEmpty()) {
        showImportError();
        return;
    }
    const QString unpacked = staging + QLatin1Char('/') + name;
    const QString destination = Utilities::getOrvanePluginsPath() + QLatin1Char('/') + name;
    // An installed plugin of the same name is overwritten by copying, and only after consent. A
    // new one is moved out of staging by rename, and the emptied staging folder then goes with its
    // QTemporaryDir.
    if (QFileInfo::exists(destination)) {
        if (!askToReplace())
            return;
        if (!Utilities::copyDirectoryFiles(unpacked, destination, true)) {
            showImportError();
            return;
        }
    } else if (!QDir().rename(unpacked, destination)) {
        showImportError();
        return;
    }
    installImportedPlugin(name, destination);
}

// The record comes first: loading the plugin reads it.
void OVSetting::installImportedPlugin(const QString &name, const QString &destination)
{
    OVStoreCacheHandler::updateStoreCacheData(QStringLiteral("plugins"), QString(), name,
                                              destination, QString(), QStringLiteral("install"));
    // The load receives the plugin's folder name and the plugins root, not the full destination
    // path.
    emit sigLoadPlugin(name, Utilities::getOrvanePluginsPath());
}
