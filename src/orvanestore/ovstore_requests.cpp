// The page's requests that need the window: the sound folder, and the
// install, removal, download and delete requests with their questions.
#include "orvanestore/ovstore.h"

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "widgets/ovfolderopener.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTextDocument>
#include <QUrl>

namespace {

// Confirmed installs whose download never started are forgotten oldest
// first beyond this.
constexpr int kMaxPendingDownloads = 32;

const QString kPlugins = QStringLiteral("plugins");
const QString kIcons = QStringLiteral("icons");
const QString kSounds = QStringLiteral("sounds");

// x.ovPlugin for x.ovPlugin.zip; empty when the name is no zip archive's.
QString archiveFolderName(const QString &fileName)
{
    // Returns an empty name, not the file name, for anything that does not end in ".zip", so
    // "x.ovPlugin" alone yields "" for the name check that follows.
    return fileName.endsWith(QLatin1String(".zip")) ? fileName.chopped(4) : QString();
}

// The folder a store item is known by: the url's file name without its
// last extension (x.ovPlugin for x.ovPlugin.zip).
QString folderNameOf(const QString &url)
{
    return QFileInfo(QFileInfo(QUrl(url).path()).fileName()).completeBaseName();
}

QString pathIn(const QString &folder, const QString &name)
{
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

QString OVStore::urlFileName(const QString &url)
{
    return QFileInfo(QUrl(url).path()).fileName();
}

bool OVStore::isArchiveSource(const QString &url)
{
    // StrictMode makes a malformed address invalid, and a url with no host, such as a local
    // file's, is refused outright.
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    const QUrl catalogue(catalogueUrl(), QUrl::StrictMode);
    const bool web = catalogue.scheme() == QLatin1String("http")
        || catalogue.scheme() == QLatin1String("https");
    return catalogue.isValid() && web && !catalogue.host().isEmpty()
        && address.scheme() == catalogue.scheme() && address.host() == catalogue.host()
        && defaultPort(address) == defaultPort(catalogue);
}

void OVStore::openLibrary()
{
    const QString audio = Utilities::getOrvaneAudioPath();
    // The folder is made first so that the opener has something to show before any sound was
    // downloaded.
    QDir().mkpath(audio);
    OVFolderOpener::open(audio, this);
}

void OVStore::handle(void (OVStore::*handler)(const StoreRequest &), const StoreRequest &request)
{
    // The destructor sets m_destroying before it frees anything, so a request that arrives during
    // teardown is dropped here.
    if (!m_destroying)
        (this->*handler)(request);
}

// One question at a time: a request that comes while one is open is
// refused, so the page cannot stack boxes.
OVStore::Answer OVStore::ask(const QString &key, const QString &defaultText,
                             const StoreRequest &request)
{
    // The refusal goes through consented, so the page gets the request's cancel event, not
    // silence.
    if (m_asking) {
        qWarning() << "Store: a question is already open, request refused";
        return Answer::Refused;
    }
    // The key's translation, or the default text, with %1 replaced by the item's title.
    QString text = LanguageUtilities::translated(key, defaultText).arg(request.title);
    // A title from the catalogue is shown as it is written, never as markup.
    if (Qt::mightBeRichText(text))
        text = Qt::convertFromPlainText(text);
    // showQuestion waits for the user, and the window may be deleted meanwhile; the guard tells
    // whether members may still be touched afterwards.
    const QPointer<OVStore> self(this);
    m_asking = true;
    const auto button = CustomMessageBox::showQuestion(
        LanguageUtilities::instance(nullptr), nullptr,
        LanguageUtilities::translated(QStringLiteral("Store"), QStringLiteral("商店")), text,
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
    // m_asking is left as it is because the object no longer exists.
    if (!self)
        return Answer::Gone;
    m_asking = false;
    return button == QMessageBox::Ok ? Answer::Ok : Answer::Refused;
}

// Ok goes on; a refusal is answered with the cancel event; a window gone
// while the question was open does nothing more.
bool OVStore::consented(Answer answer, const StoreRequest &request, const QString &cancelEvent)
{
    // Gone gets no reply, since the bridge went with the window.
    if (answer == Answer::Refused)
        m_bridge->reply(request, cancelEvent);
    return answer == Answer::Ok;
}

void OVStore::addPendingDownload(const StoreDownloadData &record)
{
    // A forgotten record means a later download of that file no longer counts as a confirmed
    // install.
    if (m_pendingDownloads.size() >= kMaxPendingDownloads) {
        qWarning().noquote() << "Store: forgetting the install of"
                             << m_pendingDownloads.first().fileName;
        m_pendingDownloads.removeFirst();
    }
    m_pendingDownloads.append(record);
    // Each confirmation restarts the wait that releaseWebViewWhenIdle honours, so a closed window
    // keeps its page for the newest install.
    m_downloadStartWait.setRemainingTime(kDownloadStartWaitMs);
}

void OVStore::requestInstallPlugin(const StoreRequest &request)
{
    qInfo().noquote() << "Request to install the plugin" << request.title;
    const QString cancel = QStringLiteral("cancelInstallPlugin");
    const QString fileName = urlFileName(request.url);
    const QString folder = archiveFolderName(fileName);
    // Both the folder name and the archive's source are checked before any question, so a refused
    // request never shows a box.
    if (!OVStoreCacheHandler::isStoreItemName(kPlugins, folder) || !isArchiveSource(request.url)) {
        qWarning().noquote() << "Store: refused plugin archive" << fileName;
        return m_bridge->reply(request, cancel);
    }
    if (!consented(ask(QStringLiteral("SureInstallPlugin"),
                       QStringLiteral("确定要安装插件“%1”吗？"), request),
                   request, cancel))
        return;

    const QString plugins = Utilities::getOrvanePluginsPath();
    // An archive left by an earlier download would give the new one
    // another name.
    Utilities::deleteFile(pathIn(plugins, fileName));
    // Only a folder really there needs no download: a cache record alone
    // would leave the user without the plugin.
    const bool present = OVStoreCacheHandler::isPluginExist(plugins, folder);
    // When the plugin folder already exists, the cache gets a record with an empty path and the
    // existing plugin is shown again; nothing is queued.
    if (present) {
        OVStoreCacheHandler::updateStoreCacheData(request.module, request.title, folder,
                                                  QString(), request.url,
                                                  QStringLiteral("install"));
        emit sigShowRedownloadedPlugin(folder, plugins);
    } else {
        // onDownloadRequested later matches the page's download to this record by the file name,
        // e.g. "x.ovPlugin.zip".
        addPendingDownload({request.module, request.url, fileName, plugins, request.title});
    }
    // needToDownload tells the page whether to start the download at all: false when the folder
    // was already there.
    m_bridge->reply(request, QStringLiteral("confirmInstallPlugin"), {{"needToDownload", !present}});
}

void OVStore::requestUninstallPlugin(const StoreRequest &request)
{
    qInfo().noquote() << "Request to uninstall the plugin" << request.title;
    const QString cancel = QStringLiteral("cancelUninstallPlugin");
    // Uninstalling takes the folder name from any last extension, not only ".zip", so it is
    // checked separately here.
    const QString folder = folderNameOf(request.url);
    if (!OVStoreCacheHandler::isStoreItemName(kPlugins, folder)) {
        qWarning().noquote() << "Store: refused plugin name" << folder;
        return m_bridge->reply(request, cancel);
    }
    if (!consented(ask(QStringLiteral("SureUninstallPlugin"),
                       QStringLiteral("确定要卸载插件“%1”吗？"), request),
                   request, cancel))
        return;
    // The page hears the confirmation before the removal is carried out.
    m_bridge->reply(request, QStringLiteral("confirmUninstallPlugin"));
    // An installed plugin is removed by whoever handles sigUninstallPlugin; otherwise only the
    // page is sent an "uninstall" message for the title.
    if (OVStoreCacheHandler::isPluginInstall(request.title, folder)) {
        emit sigUninstallPlugin(folder, Utilities::getOrvanePluginsPath());
        return;
    }
    sendMessage({{"orvaneStoreModule", kPlugins},
                 {"orvaneStoreEvent", QStringLiteral("uninstall")},
                 {"payload", QJsonObject{{"title", request.title}}}});
}

void OVStore::requestInstallIconPack(const StoreRequest &request)
{
    qInfo().noquote() << "Request to install the icon pack" << request.title;
    const QString cancel = QStringLiteral("cancelInstallIconPack");
    const QString fileName = urlFileName(request.url);
    const QString folder = archiveFolderName(fileName);
    if (!OVStoreCacheHandler::isStoreItemName(kIcons, folder) || !isArchiveSource(request.url)) {
        qWarning().noquote() << "Store: refused icon pack archive" << fileName;
        return m_bridge->reply(request, cancel);
    }
    if (!consented(ask(QStringLiteral("SureInstallIconLibrary"),
                       QStringLiteral("确定要安装图标库“%1”吗？"), request),
                   request, cancel))
        return;
    const QString icons = Utilities::getOrvaneIconsPath();
    addPendingDownload({request.module, request.url, fileName, icons, request.title});
    // The page starts the download only after the reply below, so this leftover archive is gone by
    // then.
    Utilities::deleteFile(pathIn(icons, fileName));
    m_bridge->reply(request, QStringLiteral("confirmInstallIconPack"));
}

void OVStore::requestUninstallIconPack(const StoreRequest &request)
{
    qInfo().noquote() << "Request to uninstall the icon pack" << request.title;
    const QString cancel = QStringLiteral("cancelUninstallIconPack");
    const QString folder = folderNameOf(request.url);
    if (!OVStoreCacheHandler::isStoreItemName(kIcons, folder)) {
        qWarning().noquote() << "Store: refused icon pack name" << folder;
        return m_bridge->reply(request, cancel);
    }
    if (!consented(ask(QStringLiteral("SureUninstallIconLibrary"),
                       QStringLiteral("确定要卸载图标库“%1”吗？"), request),
                   request, cancel))
        return;
    const QString icons = Utilities::getOrvaneIconsPath();
    // The cache drops the pack first, then listeners unload it, and only then is its folder
    // deleted.
    OVStoreCacheHandler::updateStoreCacheData(request.module, request.title, folder, QString(),
                                              request.url, QStringLiteral("uninstall"));
    emit sigUninstallIconPack(folder, icons);
    // Also while the icon library is closed: the pack must not come back
    // when it opens next.
    Utilities::deleteFileOrFolder(pathIn(icons, folder));
    m_bridge->reply(request, QStringLiteral("confirmUninstallIconPack"));
}

void OVStore::requestDownloadAudio(const StoreRequest &request)
{
    qInfo().noquote() << "Request to download the sound file" << request.title;
    // The sound's file name is not checked here: onDownloadRequested checks it when the page's
    // download arrives.
    if (consented(ask(QStringLiteral("SureDownFile"), QStringLiteral("确定要下载“%1”吗？"),
                      request),
                  request, QStringLiteral("cancelDownloadAudio")))
        m_bridge->reply(request, QStringLiteral("confirmDownloadAudio"));
}

void OVStore::requestDeleteAudio(const StoreRequest &request)
{
    qInfo().noquote() << "Request to delete the sound file" << request.title;
    const QString cancel = QStringLiteral("cancelDeleteAudio");
    const QString fileName = urlFileName(request.url);
    // Only a name that isStoreItemName accepts for sounds is ever joined to the audio folder and
    // deleted.
    if (!OVStoreCacheHandler::isStoreItemName(kSounds, fileName)) {
        qWarning().noquote() << "Store: refused sound name" << fileName;
        return m_bridge->reply(request, cancel);
    }
    if (!consented(ask(QStringLiteral("SureDeleteFile"), QStringLiteral("确定要删除“%1”吗？"),
                       request),
                   request, cancel))
        return;
    // The downloaded file itself; the cache knows the sound by its name
    // without the extension.
    Utilities::deleteFile(pathIn(Utilities::getOrvaneAudioPath(), fileName));
    // completeBaseName drops only the last extension: "a.b.mp3" is recorded as "a.b".
    OVStoreCacheHandler::updateStoreCacheData(request.module, request.title,
                                              QFileInfo(fileName).completeBaseName(), QString(),
                                              request.url, QStringLiteral("uninstall"));
    m_bridge->reply(request, QStringLiteral("confirmDeleteAudio"));
}
