// Downloads the page starts in the store's web view: confirmed plugin and
// icon pack archives go to their folder and are unpacked there, everything
// else (sounds) goes to the audio folder.
#include "orvanestore/ovstore.h"

#include "OVCommon/src/utilities.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/storage/zipmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>

namespace {

// An archive never unpacks to more than this, and no sound comes near it.
constexpr qint64 kMaxDownloadBytes = 256LL * 1024 * 1024;
constexpr int kDownloadTimeoutMs = 30 * 60 * 1000;
constexpr int kMaxActiveDownloads = 16;

// Why a download into the data folder was cancelled, as the page shows it.
const char *const kFailureProperty = "orvaneFailure";
const QString kTooLarge =
    QStringLiteral("the file is larger than %1 MiB").arg(kMaxDownloadBytes >> 20);
const QString kTooSlow =
    QStringLiteral("the download took longer than %1 minutes").arg(kDownloadTimeoutMs / 60000);
const QString kTooManyDownloads =
    QStringLiteral("too many downloads at once, try again shortly");
const QString kRefusedSource =
    QStringLiteral("the archive came from an address plugins and icon packs may not come from");

void cancelWithReason(QWebEngineDownloadRequest *request, const QString &reason)
{
    request->setProperty(kFailureProperty, reason);
    request->cancel();
}

QString downloadFailure(const QWebEngineDownloadRequest *request)
{
    const QString reason = request->property(kFailureProperty).toString();
    if (!reason.isEmpty())
        return reason;
    if (request->state() == QWebEngineDownloadRequest::DownloadInterrupted)
        return QStringLiteral("the download failed: ") + request->interruptReasonString();
    return QStringLiteral("the download was cancelled");
}

bool isFinal(QWebEngineDownloadRequest::DownloadState state)
{
    return state == QWebEngineDownloadRequest::DownloadCompleted
        || state == QWebEngineDownloadRequest::DownloadCancelled
        || state == QWebEngineDownloadRequest::DownloadInterrupted;
}

bool samePath(const QString &a, const QString &b)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(a))
        == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

// "plugins" or "icons" for an archive in one of those folders, else empty.
QString archiveKind(const QString &folder)
{
    if (samePath(folder, Utilities::getOrvanePluginsPath()))
        return QStringLiteral("plugins");
    if (samePath(folder, Utilities::getOrvaneIconsPath()))
        return QStringLiteral("icons");
    return QString();
}

// Removes whatever is at `path`, a link that leads nowhere included.
void clearPath(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else
        Utilities::deleteFileOrFolder(path);
}

} // namespace

void OVStore::onDownloadRequested(QWebEngineDownloadRequest *request)
{
    if (m_destroying)
        return request->cancel();
    const quint32 id = request->id();
    const QString name = request->downloadFileName();
    const bool restart = m_activeDownloads.contains(id);
    // The engine hands a download it starts over again as a new request.
    const qsizetype pending = restart ? -1 : pendingDownloadIndex(name);
    if (!OVStoreCacheHandler::isStoreItemName(QStringLiteral("sounds"), name))
        return refuseDownload(request, pending, QStringLiteral("the file's name is refused"));
    if (!restart && m_activeDownloads.size() >= kMaxActiveDownloads)
        return refuseDownload(request, pending, kTooManyDownloads);
    // Into the plugins or icons folder only from where archives may come.
    if (pending >= 0 && !isArchiveSource(request->url().toString()))
        return refuseDownload(request, pending, kRefusedSource);
    StoreDownloadData record = m_downloads.value(id);
    if (pending >= 0)
        record = m_pendingDownloads.takeAt(pending);
    const QString folder = record.fileName.isEmpty() ? Utilities::getOrvaneAudioPath()
                                                     : record.savePath;
    QDir().mkpath(folder);
    request->setDownloadDirectory(folder);
    request->setDownloadFileName(name); // as the record expects, never a renamed copy
    connect(request, &QWebEngineDownloadRequest::stateChanged, this,
            [this, request] { onDownloadStateChanged(request); });
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, request, [request] {
        if (request->receivedBytes() > kMaxDownloadBytes || request->totalBytes() > kMaxDownloadBytes)
            cancelWithReason(request, kTooLarge);
    });
    QTimer::singleShot(kDownloadTimeoutMs, request, [request] {
        if (!request->isFinished())
            cancelWithReason(request, kTooSlow);
    });
    m_activeDownloads.insert(id);
    if (!record.fileName.isEmpty())
        m_downloads.insert(id, record);
    request->accept();
}

void OVStore::refuseDownload(QWebEngineDownloadRequest *request, qsizetype pending,
                             const QString &reason)
{
    qWarning().noquote() << "Store: download refused:" << request->downloadFileName() << reason;
    request->cancel();
    if (pending >= 0)
        tellInstallFailed(m_pendingDownloads.takeAt(pending), reason);
    releaseWebViewLater();
}

qsizetype OVStore::pendingDownloadIndex(const QString &fileName) const
{
    for (qsizetype i = 0; i < m_pendingDownloads.size(); ++i) {
        if (m_pendingDownloads.at(i).fileName == fileName)
            return i;
    }
    return -1;
}

// The record was taken when the download began: a download that is
// cancelled or fails takes it along, and a later one must be confirmed anew.
void OVStore::onDownloadStateChanged(QWebEngineDownloadRequest *request)
{
    const auto state = request->state();
    if (!isFinal(state) || !m_activeDownloads.remove(request->id()))
        return;
    request->disconnect(this);
    releaseWebViewLater();
    const StoreDownloadData record = m_downloads.take(request->id());
    if (m_destroying || record.fileName.isEmpty())
        return;
    if (state != QWebEngineDownloadRequest::DownloadCompleted) {
        qWarning().noquote() << "Store: download did not complete:" << record.fileName;
        QFile::remove(QDir(record.savePath).filePath(record.fileName));
        return tellInstallFailed(record, downloadFailure(request));
    }
    const QString path = QDir::toNativeSeparators(record.savePath + "/" + record.fileName);
    QTimer::singleShot(0, this, [this, record, path] {
        downloadFinished(record.module, record.title, record.serverFile, path);
    });
}

void OVStore::downloadFinished(const QString &module, const QString &title,
                               const QString &serverFile, const QString &filePath)
{
    const QFileInfo file(filePath);
    const QString name = file.fileName();
    if (!name.endsWith(QLatin1String(".zip"))) {
        OVStoreCacheHandler::updateStoreCacheData(module, title, name,
                                                  QDir::toNativeSeparators(filePath), serverFile,
                                                  QStringLiteral("install"));
        return;
    }
    const QString kind = archiveKind(file.absolutePath());
    const QString folderName = name.chopped(4);
    if (kind.isEmpty() || !OVStoreCacheHandler::isStoreItemName(kind, folderName)) {
        qWarning().noquote() << "Store: not unpacking" << filePath;
        return tellInstallFailed({module, serverFile, name, file.absolutePath(), title},
                                 QStringLiteral("the file is no plugin or icon pack archive"));
    }
    const QString folder = kind == QLatin1String("plugins") ? Utilities::getOrvanePluginsPath()
                                                            : Utilities::getOrvaneIconsPath();
    m_unpacks.append({{module, serverFile, name, folder, title},
                      QDir::toNativeSeparators(file.absoluteFilePath()),
                      folderName,
                      nullptr});
    startNextUnpack();
}

// One archive at a time through the one unpacker, each into a folder of
// its own beside its target: a refused or broken archive leaves an
// installed plugin or pack as it was.
void OVStore::startNextUnpack()
{
    while (!m_unpacking && !m_unpacks.isEmpty()) {
        Unpack &next = m_unpacks.first();
        next.staging = std::make_shared<QTemporaryDir>(next.record.savePath
                                                       + QStringLiteral("/.unpacking-XXXXXX"));
        if (next.staging->isValid()) {
            m_unpacking = true;
            m_zipManager->unPackage(next.archivePath, next.staging->path(), QString(), true);
            return;
        }
        qWarning().noquote() << "Store: cannot unpack into" << next.record.savePath;
        QFile::remove(next.archivePath);
        tellInstallFailed(m_unpacks.takeFirst().record,
                          QStringLiteral("no folder to unpack it in could be made"));
    }
}

void OVStore::unPackageFinished(const QString &filePath, const QString &dirName)
{
    Q_UNUSED(filePath); // the staging folder of the first archive
    m_unpacking = false;
    if (m_unpacks.isEmpty())
        return;
    const Unpack unpack = m_unpacks.takeFirst();
    const StoreDownloadData &record = unpack.record;
    const QString failure = moveIntoPlace(unpack, dirName);
    if (failure.isEmpty()) {
        const QString target = QDir::toNativeSeparators(record.savePath + "/" + dirName);
        // Recorded only now that the folder is really there.
        OVStoreCacheHandler::updateStoreCacheData(record.module, record.title, dirName, target,
                                                  record.serverFile, QStringLiteral("install"));
        if (dirName.endsWith(QLatin1String(".ovIconPack")))
            emit sigLoadIconPack(dirName, record.savePath);
        else if (dirName.endsWith(QLatin1String(".ovPlugin")))
            emit sigLoadPlugin(dirName, record.savePath);
        tellInstalled(record);
    } else {
        tellInstallFailed(record, failure);
    }
    startNextUnpack();
}

// The archive must hold the folder it is named after; that folder then
// takes the place of an earlier one.
QString OVStore::moveIntoPlace(const Unpack &unpack, const QString &dirName)
{
    if (dirName != unpack.folderName) {
        qWarning().noquote() << "Store: archive" << unpack.record.fileName << "holds" << dirName
                             << "instead of" << unpack.folderName;
        return QStringLiteral("the archive holds %1 instead of %2").arg(dirName, unpack.folderName);
    }
    const QString target = unpack.record.savePath + QLatin1Char('/') + dirName;
    clearPath(target);
    if (!QDir().rename(unpack.staging->path() + QLatin1Char('/') + dirName, target)) {
        qWarning().noquote() << "Store: cannot put" << dirName << "in place";
        return QStringLiteral("%1 could not be put in place").arg(dirName);
    }
    return QString();
}

void OVStore::onUnPackageError(const QString &error)
{
    m_unpacking = false;
    if (m_unpacks.isEmpty())
        return;
    // The unpacker has taken back what it wrote and removed the archive.
    qWarning().noquote() << "Store: archive" << m_unpacks.first().record.fileName
                         << "not installed:" << error;
    tellInstallFailed(m_unpacks.takeFirst().record,
                      QStringLiteral("the archive could not be unpacked: ") + error);
    startNextUnpack();
}

void OVStore::tellInstalled(const StoreDownloadData &record)
{
    m_bridge->reply({record.module, record.serverFile, record.title}, QStringLiteral("installed"),
                    {{"orvaneStoreCacheData", OVStoreBridge::storeCacheText()}});
}

void OVStore::tellInstallFailed(const StoreDownloadData &record, const QString &reason)
{
    m_bridge->reply({record.module, record.serverFile, record.title},
                    QStringLiteral("installFailed"), {{"reason", reason}});
}
