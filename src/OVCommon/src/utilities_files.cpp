#include "OVCommon/src/utilities.h"

#include "OVCommon/src/utilities_internal.h"
#include "ovlibrary/storage/regularfile.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <QUrl>

#include <iterator>

#include <sys/stat.h>

namespace {

constexpr int kRequestStallTimeoutMs = 30000;
constexpr qint64 kMaxResponseBytes = 1024 * 1024;

// Qt's error texts quote the full address; put the loggable form in its place.
QString errorForLog(QString error, const QUrl &address)
{
    const QString safe = UtilitiesInternal::addressForLog(address);
    const QStringList forms = {address.toString(QUrl::FullyEncoded), address.toString(),
                               address.toDisplayString(), address.toString(QUrl::RemovePassword)};
    for (const QString &form : forms) {
        if (!form.isEmpty())
            error.replace(form, safe);
    }
    return error;
}

QNetworkReply *send(QNetworkAccessManager &manager, const QNetworkRequest &request,
                    qint32 method)
{
    switch (method) {
    case 1:
        return manager.post(request, QByteArray());
    case 3:
        return manager.put(request, QByteArray());
    case 4:
        return manager.deleteResource(request);
    default:
        return manager.get(request);
    }
}

void sendRequest(const QString &url, qint32 method)
{
    const QUrl address(url, QUrl::TolerantMode);
    QNetworkRequest request(address);
    request.setRawHeader("Content-Type", "application/json");
    // A peer that stops sending must not hold the thread for ever.
    request.setTransferTimeout(kRequestStallTimeoutMs);

    QNetworkAccessManager manager;
    QNetworkReply *reply = send(manager, request, method);
    // The body means nothing here: drop it as it comes, and stop a peer
    // that sends without end.
    qint64 received = 0;
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, &received] {
        received += reply->readAll().size();
        if (received > kMaxResponseBytes)
            reply->abort();
    });
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString error = errorForLog(errorForLog(reply->errorString(), address),
                                          reply->url());
        qCritical("request protobufHttp found error ... code: %d %d\n%s", status,
                  int(reply->error()), qUtf8Printable(error));
    }
    reply->readAll();
    delete reply;
}

bool isWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool removePath(const QFileInfo &info)
{
    // A link is removed itself: following it would empty the folder it points to.
    if (info.isFile() || info.isSymLink())
        return QFile::remove(info.absoluteFilePath());
    return QDir(info.absoluteFilePath()).removeRecursively();
}

// Written beside the target and renamed over it: a failed copy (full disk,
// size limit) leaves the old target whole.
bool copyReplacing(const QString &source, const QString &target)
{
    // Only a regular file is copied: reading a pipe would wait for a writer.
    QFile input;
    if (RegularFile::open(input, source) != RegularFile::Status::Ok)
        return false;
    // A link is replaced itself, never written through to where it points.
    if (QFileInfo(target).isSymLink() && !QFile::remove(target))
        return false;
    QSaveFile output(target);
    // Unbuffered, so a short write shows in the count.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    constexpr qint64 kBlockSize = 256 * 1024;
    while (!input.atEnd()) {
        const QByteArray block = input.read(kBlockSize);
        if (block.isEmpty() || output.write(block) != block.size()) {
            output.cancelWriting();
            return false;
        }
    }
    if (!output.commit())
        return false;
    QFile::setPermissions(target, QFile::permissions(source));
    return true;
}

} // namespace

bool Utilities::copyFileToPath(QString source, QString target, bool overwrite)
{
    source = QDir::toNativeSeparators(source);
    target = QDir::toNativeSeparators(target);
    if (source == target)
        return true;
    if (!QFile::exists(source))
        return false;
    if (!overwrite && QFileInfo::exists(target))
        return false;
    return copyReplacing(source, target);
}

bool Utilities::copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool overwrite)
{
    const QDir sourceDir(fromDir);
    QDir targetDir(toDir);
    if (!sourceDir.exists())
        return false;
    if (!targetDir.exists() && !targetDir.mkpath(targetDir.absolutePath()))
        return false;

    const QFileInfoList entries = sourceDir.entryInfoList();
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (entry.isDir()) {
            // A linked folder is not followed: a link loop would recurse
            // without end, and a link could pull in files from anywhere.
            if (entry.isSymLink()) {
                qWarning().noquote() << "copyDirectoryFiles: skipped linked folder" << entry.filePath();
                continue;
            }
            if (!copyDirectoryFiles(entry.filePath(), targetDir.filePath(name), overwrite))
                return false;
            continue;
        }
        // A pipe, socket or device is not copied: reading it could wait for ever.
        if (entry.exists() && !entry.isFile()) {
            qWarning().noquote() << "copyDirectoryFiles: skipped, not a regular file" << entry.filePath();
            continue;
        }
        // Without overwrite an existing file is kept on purpose.
        if (!overwrite && targetDir.exists(name))
            continue;
        if (!copyFileToPath(entry.filePath(), targetDir.filePath(name), true)) {
            qWarning().noquote() << "copyDirectoryFiles: could not copy" << entry.filePath();
            return false;
        }
    }
    return true;
}

bool Utilities::deleteFileOrFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile() && !info.isDir())
        return false;
    return removePath(info);
}

bool Utilities::deleteFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && removePath(info);
}

bool Utilities::deleteFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && removePath(info);
}

void Utilities::deleteDir(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo top(path);
    if (top.isSymLink()) {
        QFile::remove(top.absoluteFilePath());
        return;
    }

    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            deleteDir(entry.absoluteFilePath());
            continue;
        }
        // Permissions of a link would change its target, so only real files.
        if (!entry.isSymLink() && !entry.isWritable())
            QFile::setPermissions(entry.absoluteFilePath(), QFileDevice::WriteOwner);
        dir.remove(entry.fileName());
    }
    QDir().rmpath(dir.absolutePath());
}

bool Utilities::judgeDir(QDir dir)
{
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return false;
    return entries.first().isFile() || entries.first().isDir();
}

void Utilities::sendHttpReqult(QString &url, qint32 method)
{
    url = url.trimmed();
    // Only web requests: a file or any other scheme would read or reach
    // something a web hook was never meant to.
    const QUrl address(url, QUrl::TolerantMode);
    if (!isWebAddress(address)) {
        qWarning().noquote() << "sendHttpReqult: skipped a request to a non-web address"
                             << UtilitiesInternal::addressForLog(address);
        return;
    }
    UtilitiesInternal::startTask([url, method] { sendRequest(url, method); });
}

QByteArray Utilities::fileVersionStamp(const QString &file, bool *regularFile)
{
    if (regularFile)
        *regularFile = false;
    if (file.startsWith(QLatin1Char(':')))
        return {};
    struct stat status {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return QByteArrayLiteral("missing");
    if (regularFile)
        *regularFile = S_ISREG(status.st_mode);
    // The bytes a QDataStream writes for these numbers, without one: every
    // key image asks for a few stamps.
    const qint64 fields[] = {qint64(status.st_size), qint64(status.st_mtim.tv_sec),
                             qint64(status.st_mtim.tv_nsec), qint64(status.st_ctim.tv_sec),
                             qint64(status.st_ctim.tv_nsec)};
    QByteArray stamp(qsizetype(sizeof(fields)), Qt::Uninitialized);
    qToBigEndian<qint64>(fields, std::size(fields), stamp.data());
    return stamp;
}
