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
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>

namespace {

// An archive never unpacks to more than this, and no sound comes near it.
constexpr qint64 kMaxDownloadBytes = 256LL * 1024 * 1024;
constexpr int kDownloadTimeoutMs = 30 * 60 * 1000;
constexpr int kMaxActiveDownloads = 16;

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
    const QString name = request->downloadFileName();
    if (m_activeDownloads >= kMaxActiveDownloads
        || !OVStoreCacheHandler::isStoreItemName(QStringLiteral("sounds"), name)) {
        qWarning().noquote() << "Store: download refused:" << name;
        return request->cancel();
    }
    StoreDownloadData record;
    const auto pending = std::find_if(m_pendingDownloads.cbegin(), m_pendingDownloads.cend(),
                                      [&name](const StoreDownloadData &d) {
                                          return d.fileName == name;
                                      });
    if (pending != m_pendingDownloads.cend()) {
        // Into the plugins or icons folder only from where archives may come.
        if (!isArchiveSource(request->url().toString())) {
            qWarning().noquote() << "Store: archive download from elsewhere refused:" << name;
            return request->cancel();
        }
        record = *pending;
        m_pendingDownloads.erase(pending);
    }
    const QString folder = record.fileName.isEmpty() ? Utilities::getOrvaneAudioPath()
                                                     : record.savePath;
    QDir().mkpath(folder);
    request->setDownloadDirectory(folder);
    request->setDownloadFileName(name); // as the record expects, never a renamed copy
    connect(request, &QWebEngineDownloadRequest::stateChanged, this,
            [this, request, record] { onDownloadStateChanged(request, record); });
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, request, [request] {
        if (request->receivedBytes() > kMaxDownloadBytes || request->totalBytes() > kMaxDownloadBytes)
            request->cancel();
    });
    QTimer::singleShot(kDownloadTimeoutMs, request, [request] {
        if (!request->isFinished())
            request->cancel();
    });
    ++m_activeDownloads;
    request->accept();
}

// The record was taken when the download began: a download that is
// cancelled or fails takes it along, and a later one must be confirmed anew.
void OVStore::onDownloadStateChanged(QWebEngineDownloadRequest *request,
                                     const StoreDownloadData &record)
{
    const auto state = request->state();
    if (!isFinal(state))
        return;
    --m_activeDownloads;
    request->disconnect(this);
    if (m_destroying || record.fileName.isEmpty())
        return;
    if (state != QWebEngineDownloadRequest::DownloadCompleted) {
        qWarning().noquote() << "Store: download did not complete:" << record.fileName;
        QFile::remove(QDir(record.savePath).filePath(record.fileName));
        return;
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
        return;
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
        m_unpacks.removeFirst();
    }
}

void OVStore::unPackageFinished(const QString &filePath, const QString &dirName)
{
    Q_UNUSED(filePath); // the staging folder of the first archive
    m_unpacking = false;
    if (m_unpacks.isEmpty())
        return;
    const Unpack unpack = m_unpacks.takeFirst();
    if (moveIntoPlace(unpack, dirName)) {
        const StoreDownloadData &record = unpack.record;
        const QString target = QDir::toNativeSeparators(record.savePath + "/" + dirName);
        // Recorded only now that the folder is really there.
        OVStoreCacheHandler::updateStoreCacheData(record.module, record.title, dirName, target,
                                                  record.serverFile, QStringLiteral("install"));
        if (dirName.endsWith(QLatin1String(".ovIconPack")))
            emit sigLoadIconPack(dirName, record.savePath);
        else if (dirName.endsWith(QLatin1String(".ovPlugin")))
            emit sigLoadPlugin(dirName, record.savePath);
    }
    startNextUnpack();
}

// The archive must hold the folder it is named after; that folder then
// takes the place of an earlier one.
bool OVStore::moveIntoPlace(const Unpack &unpack, const QString &dirName)
{
    if (dirName != unpack.folderName) {
        qWarning().noquote() << "Store: archive" << unpack.record.fileName << "holds" << dirName
                             << "instead of" << unpack.folderName;
        return false;
    }
    const QString target = unpack.record.savePath + QLatin1Char('/') + dirName;
    clearPath(target);
    if (!QDir().rename(unpack.staging->path() + QLatin1Char('/') + dirName, target)) {
        qWarning().noquote() << "Store: cannot put" << dirName << "in place";
        return false;
    }
    return true;
}

void OVStore::onUnPackageError(const QString &error)
{
    m_unpacking = false;
    if (m_unpacks.isEmpty())
        return;
    // The unpacker has taken back what it wrote and removed the archive.
    qWarning().noquote() << "Store: archive" << m_unpacks.first().record.fileName
                         << "not installed:" << error;
    m_unpacks.removeFirst();
    startNextUnpack();
}
